// iCalendar into the data files of the current directory. Everything is added, never
// replaced or removed, through the writers the editors use (the directory lock, the backup,
// the atomic replace), and what is already there is not added again.
//
// - A VEVENT becomes a line of YOTEIKA.DAT on each local date it covers; a timed event has its
//   start time in front of its text on its first day ("10:00会議"). CATEGORIES picks the
//   category when it names one of ours (else その他), CLASS PRIVATE or CONFIDENTIAL makes the
//   line secret, a VALARM sets the notice flag, X-YOTEIKA-LINE puts the line in its place.
// - A yearly, monthly or weekly RRULE without an end, exceptions or other parts becomes a line
//   of YOTEIKA.CAL (a yearly one whose DESCRIPTION gives the year of its DTSTART, as
//   "1990年生まれ", a birthday with the age); any other rule is expanded over the window.
// - A VTODO without a due date becomes a fuzzy plan while the fuzzy file has room.
// - A day keeps at most seven lines; what does not fit is reported. A line is added only where
//   its day holds fewer lines of its text than the import gives for that date, so importing a
//   file twice changes nothing.
// - No imported text starts with "*": it would make a recurring line an execution reservation.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "calendar/dates.h"

namespace ical {

// The dates over which rules that are not kept as recurring lines are expanded (both ends
// included). Single events come in whatever their date.
struct ImportWindow {
  calendar::Date from;
  calendar::Date to;
};

// The default window around today: one year back, two years ahead.
ImportWindow DefaultWindow(calendar::Date today);

// What an import did, for the user (Shift-JIS lines).
struct ImportReport {
  std::vector<std::string> lines;
  bool partial = false;  // something was cut, replaced, skipped or refused
  bool refused = false;  // a file was refused whole
  // 0: every item added or already there; 1: something partial; 2: the file refused whole.
  int Status() const { return refused ? 2 : partial ? 1 : 0; }
};

struct ImportedItems;

// The items of one or more iCalendar texts, then applied to the data files in one go.
class ImportBatch {
 public:
  explicit ImportBatch(ImportWindow window);
  ~ImportBatch();
  ImportBatch(const ImportBatch&) = delete;
  ImportBatch& operator=(const ImportBatch&) = delete;

  // Reads the items of one iCalendar text (`name` names it in the report). A text that is
  // not UTF-8 iCalendar, or is cut short, is refused whole: false, and it adds nothing.
  bool Add(std::string_view bytes, std::string_view name, ImportReport& report);

  // Adds the items to the data files of the current directory (with `dry_run`, only tells
  // what it would add), and reports each item.
  void Apply(bool dry_run, ImportReport& report);

 private:
  ImportWindow window_;
  std::unique_ptr<ImportedItems> items_;
};

}  // namespace ical

// The data files of the current directory as iCalendar items: each line of YOTEIKA.DAT an
// all-day VEVENT, each recurring event of YOTEIKA.CAL a VEVENT with its RRULE, each fuzzy plan
// a VTODO without a due date. Execution reservations and comment lines are not exported.
//
// A UID stays the same while its item is unchanged: it is derived from the item's date (or its
// rule), its text and which of the equal lines of its day it is, never from its flags or its
// category, so an edit of a flag reaches a peer as a change of one item. The order of a day's
// lines, of the recurring events and of the plans goes with each item (X-YOTEIKA-LINE), so an
// import restores it.
#pragma once

#include <ctime>
#include <string>
#include <vector>

#include "calendar/dates.h"

namespace ical {

inline constexpr const char* kProductId = "-//YOTEIKA//YOTEIKA Ver 3.15//JA";

// Recurring events start in this year (a leap year, so 29 February is a valid first date).
inline constexpr int kRecurringFirstYear = 2000;

enum class ItemKind { kEntry, kYearly, kMonthly, kWeekly, kBirthday, kPlan };

struct ExportItem {
  ItemKind kind = ItemKind::kEntry;
  std::string uid;
  calendar::Date start;  // the entry's date, or the first date of a recurring event
  std::string summary;   // UTF-8
  int category = -1;     // entries and plans: CATEGORIES; -1 for recurring events
  bool secret = false;   // CLASS:PRIVATE
  bool notice = false;   // a VALARM seven days ahead (entries), X-YOTEIKA-NOTICE (plans)
  int place = 0;  // 1-based place among the lines of its day, the recurring events or the plans
  int birth_year = 0;  // birthdays: the year of birth, also in DESCRIPTION
};

struct ExportOptions {
  bool omit_secret = false;  // leave secret entries and plans out
};

// What the data files give; `ok` is false (and `error` says why, Shift-JIS) when a file exists
// but could not be read, and then there are no items, so that nothing is exported from half
// a file.
struct ExportSet {
  bool ok = true;
  std::string error;
  std::vector<ExportItem> items;
  std::vector<std::string> skipped;  // lines that have no iCalendar form, Shift-JIS
};

// Reads the three data files of the current directory.
ExportSet CollectExportItems(const ExportOptions& options);

// The mark of the current data directory that every exported item carries
// (X-YOTEIKA-SOURCE), so a vdir export knows its own items from anyone else's.
std::string SourceOfCurrentDirectory();

// One VCALENDAR holding all items, DTSTAMP `stamp`.
std::string CalendarText(const std::vector<ExportItem>& items, const std::string& source,
                         std::time_t stamp);
// One VCALENDAR holding the one item.
std::string ItemCalendarText(const ExportItem& item, const std::string& source, std::time_t stamp);

// The Japanese DESCRIPTION of a birthday ("1990年生まれ"), UTF-8.
std::string BirthYearDescription(int year);

}  // namespace ical

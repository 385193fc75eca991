// What the import read from the iCalendar texts, before it reaches the data files: the lines
// to add to each file and, for the report, a record of every item.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "calendar/dates.h"

namespace ical {

inline constexpr int kNoPlace = 1 << 30;  // an item without X-YOTEIKA-LINE goes after the others

// One item of the files as the report tells it (Shift-JIS texts).
struct ItemRecord {
  std::string label;               // what the item is: its date or rule and its text
  std::vector<std::string> notes;  // what was changed to make it fit
  std::string skipped;             // why nothing of it is added (empty: it is added)
  int lines = 0;                   // lines it gives
  int added = 0;
  int present = 0;                   // lines that were there already
  std::vector<calendar::Date> full;  // days that had no room for its line
  bool no_room = false;              // a plan for which the fuzzy file had no room
};

// A line for YOTEIKA.DAT.
struct EntryLine {
  calendar::Date date;
  int category = 2;
  int secret = 0;
  int notice = 0;
  std::string text;
  int place = kNoPlace;
  std::size_t item = 0;
};

// A line for YOTEIKA.CAL, in the layout EVTADD writes (type 4 in its field layout).
struct CalendarLine {
  std::string line;
  int place = kNoPlace;
  std::size_t item = 0;
};

// A fuzzy plan.
struct PlanLine {
  int category = 2;
  int secret = 0;
  int notice = 0;
  std::string text;
  int place = kNoPlace;
  std::size_t item = 0;
};

struct ImportedItems {
  std::vector<ItemRecord> records;
  std::vector<EntryLine> entries;  // in the order read
  std::vector<CalendarLine> recurring;
  std::vector<PlanLine> plans;
};

}  // namespace ical

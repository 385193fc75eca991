// The loaded month of the schedule file: its lines, the day markers of the three months on the
// main screen, the day selection flags, and what the load saw of the file.
//
// LoadMonth reads the file through a small buffer and passes over the lines of other months by
// their first bytes. It remembers a digest of the entries of each day of the loaded month and the
// identity of the file (inode, size, change times), which the store compares before it replaces
// lines (schedule_store.h).
//
// Lines of days the month does not have (30 February) are in neither the table nor the marks:
// no view shows them, and a rewrite keeps them.
//
// Days beyond the table. The month table keeps the first 216 lines of a month; a day with
// lines after those is flagged in lines_beyond_table, and LinesOfDay reads such a day from the
// file, so an editor that rebuilds the day from LinesOfDay never drops its stored lines.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/screen.h"
#include "data/files.h"
#include "data/schedule_line.h"

namespace data {

inline constexpr int kMonthTableSlots = 217;
inline constexpr int kMonthTableKept = 216;  // lines of a month kept in the table

using DayMarkArray = std::array<console::ColorCode, kDayIndexes>;

// Digests of the entries of each day of one month (a day without entries has the start value),
// so that a change to a day's lines shows without keeping the lines.
struct DayDigests {
  DayDigests();
  // Adds one entry of the month, field by field.
  void Add(const ScheduleEntry& e);
  std::array<std::uint64_t, kDayIndexes> days{};
};

// The digests of the days of the month in a file's bytes.
DayDigests DigestDays(std::string_view bytes, int year, int month);

// Calls `visit` with the entries of the schedule file in file order from the lines of the month
// on: a line that begins as a line of an earlier month is passed over without being read whole,
// as LoadMonth passes it. When `visit` returns false no more entries are wanted; the rest of the
// file is still read, so that a file that cannot be read to its end counts as unreadable. False
// when the file is missing or could not be read to its end.
bool ForEachEntryFromMonth(int year, int month,
                           const std::function<bool(const ScheduleEntry&)>& visit);

// What LoadMonth saw of the file: a digest of the entries of each day of the loaded month and
// the identity of the file as a whole (nullopt: there was none), with the directory it was
// read in. The days tell whether lines an editor showed changed; the identity whether any
// line may have changed, for a rewrite that touches lines of other months.
struct LoadedVersion {
  bool known = false;
  std::string directory;
  int year = 0;
  int month = 0;
  std::array<std::uint64_t, kDayIndexes> days{};
  std::optional<FileIdentity> file;
  bool operator==(const LoadedVersion&) const = default;
};

// The month last loaded and the marks that go with it.
struct ScheduleState {
  std::array<std::string, kMonthTableSlots> MonthTable;
  int MonthTableLast = -1;
  DayMarkArray previous_marks{};  // the month before the loaded month
  DayMarkArray current_marks{};   // the loaded month
  DayMarkArray next_marks{};      // the month after
  int ScheduleFileMissing = 0;
  std::array<int, kDayIndexes> DaySelection{};
  int loaded_year = 0;  // the month of the last LoadMonth
  int loaded_month = 0;
  std::array<bool, kDayIndexes> lines_beyond_table{};  // the day has lines the table did not keep
  LoadedVersion version;                               // the entries as the last LoadMonth saw them
  // The month was loaded by LoadMonthBySearch and not yet compared with the whole file's reading
  // (ConfirmLoad).
  bool unconfirmed = false;
};

// Which day marks LoadMonth rebuilds.
enum class MarksToLoad {
  kAllMonths,    // the marks of all three months
  kLoadedMonth,  // the loaded month's marks only
};

// What LoadMonth found.
enum class LoadResult {
  kLoaded,
  kUnreadable,  // the file is missing or could not be read (the caller beeps)
};

// Loads the month's lines and the day marks; MonthTableLast is the index of the last line (-1
// for none). A missing or unreadable file sets ScheduleFileMissing and MonthTableLast -1, clears
// the marks and leaves the table's lines as they were.
LoadResult LoadMonth(ScheduleState& s, int year, int month, MarksToLoad marks);

// Loads as LoadMonth does, but finds the lines of the three months by a search on line starts
// and reads from there to the first line of a later month, not the whole file: in a file in date
// order (as the program writes it) that is what LoadMonth loads. When it did not read the whole
// file the load is left unconfirmed, for ConfirmLoad once the screen is out. Meant for the first
// screen of a large file.
LoadResult LoadMonthBySearch(ScheduleState& s, int year, int month, MarksToLoad marks);

// Reads the whole file as LoadMonth does after an unconfirmed load; nullopt when that gives what
// the state holds (or the load was confirmed already), else the state now holds what LoadMonth
// gave (a file out of date order, or one that cannot be read to its end) and its result.
std::optional<LoadResult> ConfirmLoad(ScheduleState& s, MarksToLoad marks);

// The stored lines of a day, formatted: none while the schedule file is missing
// (ScheduleFileMissing); for a day of the loaded month from the table when it holds all of
// them; else read from the file. nullopt when the day's lines cannot all be known (the file
// became unreadable); an editor then refuses the edit with a beep.
std::optional<std::vector<std::string>> LinesOfDay(const ScheduleState& s, int year, int month,
                                                   int day);

}  // namespace data

// The schedule file's in-memory side: the loaded month's lines, the day markers of the three
// months on the main screen and the day selection flags.
#pragma once

#include <array>
#include <string>

#include "console/screen.h"

namespace data {

inline constexpr int kMonthTableSlots = 217;
inline constexpr int kDayIndexes = 32;  // index = day of the month, 0 unused

using DayMarkArray = std::array<console::ColorCode, kDayIndexes>;

// The month last loaded and the marks that go with it.
struct ScheduleState {
  std::array<std::string, kMonthTableSlots> MonthTable;
  int MonthTableLast = -1;
  DayMarkArray previous_marks{};  // the month before the loaded month
  DayMarkArray current_marks{};   // the loaded month
  DayMarkArray next_marks{};      // the month after
  int ScheduleFileMissing = 0;
  std::array<int, kDayIndexes> DaySelection{};
};
ScheduleState& Schedule();

inline constexpr int kLoadAllMarks = 0;      // rebuild the marks of all three months
inline constexpr int kLoadCurrentMarks = 1;  // rebuild the loaded month's marks only

// Loads the month's lines and the day marks; returns the index of the last line (-1 for none).
int LoadMonth(int year, int month, int mode);

}  // namespace data

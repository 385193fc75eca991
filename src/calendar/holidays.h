// Public holidays: the colour of a day label and the holiday name of the cursor day.
#pragma once

#include <string_view>

#include "console/screen.h"

namespace calendar {

inline constexpr int kHolidayNameLowerPane = 0;  // mark and name in the main screen's lower pane
inline constexpr int kHolidayNameInline = 1;     // name printed at the console cursor

// What the holiday calendar says about one date.
enum class HolidayKind { kOrdinary, kHoliday, kSubstitute };
struct HolidayLookup {
  HolidayKind kind = HolidayKind::kOrdinary;
  std::string_view name;  // Shift-JIS; empty for an ordinary day
};

// Looks a date up in the fixed holiday calendar; `is_monday` decides whether the day after a
// holiday is its substitute. Holiday dates of the month are tested before the days after them.
HolidayLookup LookUpHoliday(int year, int month, int day, bool is_monday);
// Looks a date up in the holiday calendar in force: the fixed table above in the Heisei
// calendar, the holiday law (ModernHoliday) in the modern one, where 国民の休日 counts as a
// holiday and `is_monday` is not used.
HolidayLookup HolidayOf(int year, int month, int day, bool is_monday);

// The weekday colour: red on Sunday, cyan on Saturday, white otherwise (WeekdayIndex numbering).
console::ColorCode WeekdayColour(int weekday_index);
// Red for a holiday or substitute holiday of the calendar in force, else the default colour
// (Sunday-first weekday).
console::ColorCode DayColour(int year, int month, int day, int sunday_first_weekday, console::ColorCode default_colour);
// The colour a day's label is shown in: DayColour of its weekday colour.
console::ColorCode DisplayedDayColour(int year, int month, int day);
// Shows the day's holiday name by the calendar in force (lower pane or inline).
void ShowHolidayName(int year, int month, int day, int weekday_index, int mode);
// colour + 8 when the two dates are the same day, else colour.
console::ColorCode HighlightIfSameDay(int y1, int m1, int d1, int y2, int m2, int d2, console::ColorCode colour);

}  // namespace calendar

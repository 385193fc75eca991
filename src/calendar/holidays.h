// Public holidays: the colour of a day label and the holiday name of the cursor day.
#pragma once

#include <cstddef>
#include <string_view>

#include "calendar/calendar_mode.h"
#include "console/screen.h"

namespace calendar {

inline constexpr int kHolidayNameLowerPane = 0;  // mark and name in the main screen's lower pane
inline constexpr int kHolidayNameInline = 1;     // name printed at the console cursor

// What the holiday calendar says about one date.
enum class HolidayKind { kOrdinary, kHoliday, kSubstitute };
struct HolidayLookup {
  HolidayKind kind = HolidayKind::kOrdinary;
  std::string_view name;        // Shift-JIS; empty for an ordinary day
  std::string_view short_name;  // where the room is short; empty when the name has none
};

// Looks a date up in the fixed holiday calendar; `is_monday` decides whether the day after a
// holiday is its substitute. Holiday dates of the month are tested before the days after them.
HolidayLookup LookUpHoliday(int year, int month, int day, bool is_monday);
// Looks a date up in the holiday calendar of the mode: the fixed table above in the Heisei
// calendar, the holiday law (ModernHoliday) in the modern one, where 国民の休日 counts as a
// holiday and `is_monday` is not used.
HolidayLookup HolidayOf(CalendarMode mode, int year, int month, int day, bool is_monday);

// The weekday colour: red on Sunday, cyan on Saturday, white otherwise (WeekdayIndex numbering).
console::ColorCode WeekdayColour(int weekday_index);
// Red for a holiday or substitute holiday of the mode's calendar, else the default colour
// (Sunday-first weekday).
console::ColorCode DayColour(CalendarMode mode, int year, int month, int day,
                             int sunday_first_weekday, console::ColorCode default_colour);
// The colour a day's label is shown in: DayColour of its weekday colour.
console::ColorCode DisplayedDayColour(CalendarMode mode, int year, int month, int day);

// Room for a holiday name: the lower pane's name field from column 45 to its frame when the date
// line before it has its usual width, and the date column of the weekly schedule.
inline constexpr std::size_t kLowerPaneNameBytes = 17;
inline constexpr std::size_t kInlineNameBytes = 12;

// What the holiday name of a day shows at one place: the lookup's kind, the mark of the lower
// pane (" 祝 " or " 振 ", empty for an ordinary day) and the name that fits the room: the full
// name, else its short name (結婚の儀 for 皇太子明仁親王の結婚の儀), else the name cut at a
// character boundary.
struct ShownHoliday {
  HolidayKind kind = HolidayKind::kOrdinary;
  std::string_view mark;
  std::string_view name;
  bool operator==(const ShownHoliday&) const = default;
};
// The day's holiday name by the mode's calendar for the place (kHolidayNameLowerPane or
// kHolidayNameInline) in its usual room; the day after a holiday is its substitute when
// weekday_index is 0.
ShownHoliday HolidayNameShown(CalendarMode mode, int year, int month, int day, int weekday_index,
                              int place);
// The same for a room of the given bytes.
ShownHoliday HolidayNameInRoom(CalendarMode mode, int year, int month, int day, int weekday_index,
                               std::size_t room);
// colour + 8 when the two dates are the same day, else colour.
console::ColorCode HighlightIfSameDay(int y1, int m1, int d1, int y2, int m2, int d2,
                                      console::ColorCode colour);

}  // namespace calendar

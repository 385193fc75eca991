#include "calendar/holidays.h"

namespace calendar {

console::ColorCode WeekdayColour(int weekday_index) {
  if (weekday_index == 6) return console::kRed;
  if (weekday_index == 5) return console::kCyan;
  return console::kWhite;
}

console::ColorCode DayColour(int, int, int, int, console::ColorCode default_colour) { return default_colour; }

void ShowHolidayName(int, int, int, int, int mode) {
  if (mode == kHolidayNameLowerPane) console::PutText("                       ", 39, 13, console::kWhite);
}

console::ColorCode HighlightIfSameDay(int y1, int m1, int d1, int y2, int m2, int d2, console::ColorCode colour) {
  return (y1 == y2 && m1 == m2 && d1 == d2) ? colour + console::kReverse : colour;
}

}  // namespace calendar

// The calendar in force and the date lines the screens print in it. The Heisei calendar (the
// default) shows every date in the Heisei era with the fixed holiday table; the modern calendar
// shows the era of each date (明治 … 令和, the first year as 元) and the holidays by the law.
// LongDateHeading and LongDateWithoutWeekday of dates.h follow the same choice.
#pragma once

#include <string>

#include "calendar/modern_calendar.h"

namespace calendar {

enum class CalendarMode { kHeisei, kModern };

// The process-wide calendar choice (the settings table sets it; kHeisei until then).
CalendarMode CurrentCalendarMode();
void SetCalendarMode(CalendarMode mode);
inline bool IsModernCalendar() { return CurrentCalendarMode() == CalendarMode::kModern; }

// The era and era year a date is shown in: 平成 and year − 1988 in the Heisei calendar,
// EraOf the date in the modern one.
EraYear ShownEra(int year, int month, int day);
// The era year of a date in the full-width two-place form ("  ５", "１２", "  元").
std::string ShownEraYearFullWidth(int year, int month, int day);
// The era year of a date as a two-character number (" 5", "12", "元").
std::string ShownEraYearTwoChar(int year, int month, int day);

// "平成%s%s年(%4d)%s%s月": the month of the calendar board, in the era of its first day.
std::string MonthHeading(int year, int month);
// "平成%4s年%4s月%4s日(%s)": the day heading of the day editor and the line operations.
std::string ShortDateHeading(int year, int month, int day, int weekday_index);
// "平成 %2s年 %2s月 %2s日(%s)": the date of today's schedule box.
std::string SpacedDate(int year, int month, int day, int weekday_index);
// "平成%s年(%4d年)": the year line of the weekly schedule for the week's first day.
std::string WeekYearLine(int year, int month, int day);
// "H.%d(%4d)/%2d/%2d": the numeric date of the calendar board, with the era's initial.
std::string NumericDate(int year, int month, int day);

}  // namespace calendar

// The date lines the screens print, in the calendar the caller passes. The Heisei calendar shows
// every date in the Heisei era; the modern calendar shows the era of each date (明治 … 令和, the
// first year as 元). LongDateHeading and LongDateWithoutWeekday of dates.h take the same choice.
#pragma once

#include <string>

#include "calendar/calendar_mode.h"
#include "calendar/modern_calendar.h"

namespace calendar {

// The era and era year a date is shown in: 平成 and year − 1988 in the Heisei calendar,
// EraOf the date in the modern one.
EraYear ShownEra(CalendarMode mode, int year, int month, int day);
// The era year of a date in the full-width two-place form ("  ５", "１２", "  元").
std::string ShownEraYearFullWidth(CalendarMode mode, int year, int month, int day);
// The era year of a date as a two-character number (" 5", "12", "元").
std::string ShownEraYearTwoChar(CalendarMode mode, int year, int month, int day);

// "平成%s%s年(%4d)%s%s月": the month of the calendar board, in the era of its first day.
std::string MonthHeading(CalendarMode mode, int year, int month);
// "平成%4s年%4s月%4s日(%s)": the day heading of the day editor and the line operations.
std::string ShortDateHeading(CalendarMode mode, int year, int month, int day, int weekday_index);
// "平成 %2s年 %2s月 %2s日(%s)": the date of today's schedule box.
std::string SpacedDate(CalendarMode mode, int year, int month, int day, int weekday_index);
// "平成%s年(%4d年)": the year line of the weekly schedule for the week's first day.
std::string WeekYearLine(CalendarMode mode, int year, int month, int day);
// "H.%d(%4d)/%2d/%2d": the numeric date of the calendar board, with the era's initial.
std::string NumericDate(CalendarMode mode, int year, int month, int day);

}  // namespace calendar

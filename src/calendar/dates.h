// Calendar dates: month lengths, the running day count, the two weekday numberings and
// the Heisei-era digit tables that every date line of the screens is built from.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "calendar/calendar_mode.h"

namespace calendar {

using SerialDay = std::uint32_t;

struct Date {
  int year = 0;
  int month = 0;
  int day = 0;
  bool operator==(const Date&) const = default;
};

// Leap-day count of a year by the Gregorian rule (0 or 1).
int LeapDays(int year);
// Days of the month in that year (0 for month 0 or 13).
int DaysInMonth(int year, int month);
// Day count of the first day of the month, 1 January of year 1 being day 1, by the proleptic
// Gregorian calendar for every year from 1 on (so also for the Meiji years before 1901).
SerialDay FirstDaySerial(int year, int month);
// 0 = Monday ... 6 = Sunday.
int WeekdayIndex(int year, int month, int day);
// 0 = Sunday ... 6 = Saturday.
int SundayFirstWeekday(int year, int month, int day);
// Era year shown to the user.
constexpr int HeiseiYear(int year) { return year - 1988; }

// Serial of a date (month's first-day serial plus the day minus one), for ordering dates.
inline SerialDay DateSerial(int year, int month, int day) {
  return FirstDaySerial(year, month) + static_cast<SerialDay>(day) - 1;
}

// The month before and after, across year ends.
Date PreviousMonth(int year, int month);
Date NextMonth(int year, int month);

// The years whose months the modern calendar shows as its cursor month: its eras' two-digit
// years, the holiday law and the equinox formula hold there. The Heisei calendar has no bound.
inline constexpr int kFirstModernYear = 1901;
inline constexpr int kLastModernYear = 2099;
// True when the calendar may show the month as its cursor month.
bool IsShownMonth(CalendarMode mode, int year, int month);
// The date itself when its month may be shown, else the nearest date that may: the first day
// of the first month or the last day of the last.
Date ClampToShownMonths(CalendarMode mode, const Date& date);

// "月" ... "日" in WeekdayIndex order.
std::string_view WeekdayName(int weekday_index);
// The two-character number " 1" ... "31" (entry 0 is one blank). Numbers outside 0-31 have
// no entry in the table; they are printed as plain decimal digits so nothing is lost.
std::string DayNumberText(int n);
// Full-width tens place ("  " for 0) and units place of a number below 100; a number of
// 100 or more, or below 0, has no two-place form and is printed in full-width digits whole
// (tens part, " -５" for -5 so it keeps the two places' width) with an empty units part, so the
// caller's format still reads right, only wider.
std::string FullWidthTens(int n);
std::string FullWidthUnits(int n);

// "平成%s%s年(%4d)%s%s月%s%s日(%s)" for the date, in the era the calendar shows it in
// (date_formats.h).
std::string LongDateHeading(CalendarMode mode, int year, int month, int day);
// "平成%s%s年(%4d)%s%s月%s%s日(" for the date (weekday printed separately by the caller).
std::string LongDateWithoutWeekday(CalendarMode mode, int year, int month, int day);

}  // namespace calendar

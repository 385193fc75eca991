/*
 * Joins era name, era year, month and day into Shift-JIS date lines. ShownEra picks the era from
 * the calendar mode; the era-year helpers call it too and then choose the digit form for that
 * mode. Field widths count bytes, so a full-width character fills two places. The weekday comes
 * from the caller and is not checked against the date.
 */
#include "calendar/date_formats.h"

#include <cstdio>
#include <string_view>

#include "calendar/dates.h"
#include "console/encoding.h"

namespace calendar {
namespace {

// The text right-aligned in `width` bytes, as "%*s" prints it (a longer text stays whole).
std::string PadLeft(std::string text, std::size_t width) {
  // The size test also keeps the unsigned subtraction from wrapping. With width 4, " 5" becomes "
  // 5", and the two-byte 元 gets two blanks as well.
  if (text.size() < width) text.insert(0, width - text.size(), ' ');
  return text;
}

// A number as "%4d".
std::string FourDigits(int n) {
  char text[16];
  std::snprintf(text, sizeof text, "%4d", n);
  return text;
}

// A number in the full-width two-place form.
std::string FullWidth(int n) { return FullWidthTens(n) + FullWidthUnits(n); }

}  // namespace

// The Heisei branch ignores month and day and has no lower bound: 1988 gives year 0 and 1985 gives
// -3.
EraYear ShownEra(CalendarMode mode, int year, int month, int day) {
  if (mode == CalendarMode::kModern) return EraOf(year, month, day);
  return {"平成"_sj, HeiseiYear(year), 'H'};
}

std::string ShownEraYearFullWidth(CalendarMode mode, int year, int month, int day) {
  const EraYear era = ShownEra(mode, year, month, day);
  return mode == CalendarMode::kModern ? EraYearFullWidth(era.year) : FullWidth(era.year);
}

std::string ShownEraYearTwoChar(CalendarMode mode, int year, int month, int day) {
  const EraYear era = ShownEra(mode, year, month, day);
  // DayNumberText turns year 0 into one blank, so callers that need a fixed width pad the result.
  return mode == CalendarMode::kModern ? EraYearTwoChar(era.year) : DayNumberText(era.year);
}

// Day 1 decides the era, so in the modern calendar January 1989 is headed with the era before
// Heisei.
std::string MonthHeading(CalendarMode mode, int year, int month) {
  return std::string(ShownEra(mode, year, month, 1).era_name) +
         ShownEraYearFullWidth(mode, year, month, 1) + std::string("年"_sj) + "(" +
         FourDigits(year) + ")" + FullWidth(month) + std::string("月"_sj);
}

std::string ShortDateHeading(CalendarMode mode, int year, int month, int day, int weekday_index) {
  return std::string(ShownEra(mode, year, month, day).era_name) +
         PadLeft(ShownEraYearTwoChar(mode, year, month, day), 4) + std::string("年"_sj) +
         PadLeft(DayNumberText(month), 4) + std::string("月"_sj) + PadLeft(DayNumberText(day), 4) +
         std::string("日("_sj) + std::string(WeekdayName(weekday_index)) + ")";
}

std::string SpacedDate(CalendarMode mode, int year, int month, int day, int weekday_index) {
  return std::string(ShownEra(mode, year, month, day).era_name) + " " +
         PadLeft(ShownEraYearTwoChar(mode, year, month, day), 2) + std::string("年"_sj) + " " +
         PadLeft(DayNumberText(month), 2) + std::string("月"_sj) + " " +
         PadLeft(DayNumberText(day), 2) + std::string("日"_sj) + "(" +
         std::string(WeekdayName(weekday_index)) + ")";
}

std::string WeekYearLine(CalendarMode mode, int year, int month, int day) {
  return std::string(ShownEra(mode, year, month, day).era_name) +
         ShownEraYearTwoChar(mode, year, month, day) + std::string("年("_sj) + FourDigits(year) +
         std::string("年)"_sj);
}

std::string NumericDate(CalendarMode mode, int year, int month, int day) {
  const EraYear era = ShownEra(mode, year, month, day);
  // Only the modern calendar writes 元; Heisei mode prints year 1 as "1", unpadded.
  const std::string era_year = mode == CalendarMode::kModern && era.year == 1
                                   ? std::string("元"_sj)
                                   : std::to_string(era.year);
  // Three ints of up to 11 characters, four punctuation marks and the terminator need 38 bytes.
  char rest[48];
  std::snprintf(rest, sizeof rest, "(%4d)/%2d/%2d", year, month, day);
  return std::string(1, era.initial) + "." + era_year + rest;
}

}  // namespace calendar

#include "calendar/date_formats.h"

#include <cstdio>
#include <string_view>

#include "calendar/dates.h"
#include "console/encoding.h"

namespace calendar {
namespace {

CalendarMode g_calendar_mode = CalendarMode::kHeisei;

// The text right-aligned in `width` bytes, as "%*s" prints it (a longer text stays whole).
std::string PadLeft(std::string text, std::size_t width) {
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

CalendarMode CurrentCalendarMode() { return g_calendar_mode; }

void SetCalendarMode(CalendarMode mode) { g_calendar_mode = mode; }

EraYear ShownEra(int year, int month, int day) {
  if (IsModernCalendar()) return EraOf(year, month, day);
  return {"平成"_sj, HeiseiYear(year), 'H'};
}

std::string ShownEraYearFullWidth(int year, int month, int day) {
  const EraYear era = ShownEra(year, month, day);
  return IsModernCalendar() ? EraYearFullWidth(era.year) : FullWidth(era.year);
}

std::string ShownEraYearTwoChar(int year, int month, int day) {
  const EraYear era = ShownEra(year, month, day);
  return IsModernCalendar() ? EraYearTwoChar(era.year) : DayNumberText(era.year);
}

std::string MonthHeading(int year, int month) {
  return std::string(ShownEra(year, month, 1).era_name) + ShownEraYearFullWidth(year, month, 1) +
         std::string("年"_sj) + "(" + FourDigits(year) + ")" + FullWidth(month) +
         std::string("月"_sj);
}

std::string ShortDateHeading(int year, int month, int day, int weekday_index) {
  return std::string(ShownEra(year, month, day).era_name) +
         PadLeft(ShownEraYearTwoChar(year, month, day), 4) + std::string("年"_sj) +
         PadLeft(DayNumberText(month), 4) + std::string("月"_sj) + PadLeft(DayNumberText(day), 4) +
         std::string("日("_sj) + std::string(WeekdayName(weekday_index)) + ")";
}

std::string SpacedDate(int year, int month, int day, int weekday_index) {
  return std::string(ShownEra(year, month, day).era_name) + " " +
         PadLeft(ShownEraYearTwoChar(year, month, day), 2) + std::string("年"_sj) + " " +
         PadLeft(DayNumberText(month), 2) + std::string("月"_sj) + " " +
         PadLeft(DayNumberText(day), 2) + std::string("日"_sj) + "(" +
         std::string(WeekdayName(weekday_index)) + ")";
}

std::string WeekYearLine(int year, int month, int day) {
  return std::string(ShownEra(year, month, day).era_name) + ShownEraYearTwoChar(year, month, day) +
         std::string("年("_sj) + FourDigits(year) + std::string("年)"_sj);
}

std::string NumericDate(int year, int month, int day) {
  const EraYear era = ShownEra(year, month, day);
  const std::string era_year =
      IsModernCalendar() && era.year == 1 ? std::string("元"_sj) : std::to_string(era.year);
  char rest[48];
  std::snprintf(rest, sizeof rest, "(%4d)/%2d/%2d", year, month, day);
  return std::string(1, era.initial) + "." + era_year + rest;
}

}  // namespace calendar

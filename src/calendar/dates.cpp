#include "calendar/dates.h"

#include <cstdio>

#include "calendar/date_formats.h"
#include "console/encoding.h"

namespace calendar {
namespace {

constexpr std::array<int, 14> kDaysPerMonth = {0,  31, 28, 31, 30, 31, 30,
                                               31, 31, 30, 31, 30, 31, 0};
constexpr std::array<int, 14> kDaysBeforeMonth = {0,   0,   31,  59,  90,  120, 151,
                                                  181, 212, 243, 273, 304, 334, 0};

// Width of the full-width two-place number: two full-width characters.
constexpr std::size_t kTwoPlaceBytes = 4;

int MonthIndex(int month) { return month >= 0 && month <= 13 ? month : 0; }

// a / b rounded toward minus infinity (b > 0).
constexpr std::int64_t FloorDiv(std::int64_t a, std::int64_t b) {
  return a >= 0 ? a / b : -((-a + b - 1) / b);
}

std::string_view FullWidthDigit(int d) {
  static constexpr std::array<const char*, 10> kDigits = {"０", "１", "２", "３", "４",
                                                          "５", "６", "７", "８", "９"};
  static const std::array<std::string, 10> kSjis = [] {
    std::array<std::string, 10> out;
    for (std::size_t i = 0; i < 10; ++i) out[i] = console::SjisFromSource(kDigits[i]);
    return out;
  }();
  return kSjis[static_cast<std::size_t>(d)];
}

}  // namespace

int LeapDays(int year) {
  const auto y = static_cast<std::int16_t>(year);
  int leap = 0;
  if (y % 4 == 0) leap = 1;
  if (y % 100 == 0) leap -= 1;
  if (y % 400 == 0) leap += 1;
  return leap;
}

int DaysInMonth(int year, int month) {
  const int m = MonthIndex(month);
  return kDaysPerMonth[static_cast<std::size_t>(m)] + (m == 2 ? LeapDays(year) : 0);
}

SerialDay FirstDaySerial(int year, int month) {
  // Days of the whole years before this one by the Gregorian rule, with divisions that round
  // down, so the count holds for every year from 1 on (and equals the original count's from
  // 1901, where its unsigned divisions were right).
  const std::int64_t y = static_cast<std::int64_t>(year) - 1;
  const std::int64_t years = 365 * y + FloorDiv(y, 4) - FloorDiv(y, 100) + FloorDiv(y, 400);
  const int m = MonthIndex(month);
  return static_cast<SerialDay>(years + kDaysBeforeMonth[static_cast<std::size_t>(m)] + 1 +
                                (m > 2 ? LeapDays(year) : 0));
}

int WeekdayIndex(int year, int month, int day) {
  return static_cast<int>((FirstDaySerial(year, month) + static_cast<std::uint32_t>(day) - 2u) %
                          7u);
}

int SundayFirstWeekday(int year, int month, int day) {
  return static_cast<int>((FirstDaySerial(year, month) + static_cast<std::uint32_t>(day) - 1u) %
                          7u);
}

Date PreviousMonth(int year, int month) {
  return month <= 1 ? Date{year - 1, 12, 1} : Date{year, month - 1, 1};
}

Date NextMonth(int year, int month) {
  return month >= 12 ? Date{year + 1, 1, 1} : Date{year, month + 1, 1};
}

bool IsShownMonth(CalendarMode mode, int year, int month) {
  if (mode != CalendarMode::kModern) return true;
  const long months = year * 12L + month;
  return months >= kFirstModernYear * 12L + 1 && months <= kLastModernYear * 12L + 12;
}

Date ClampToShownMonths(CalendarMode mode, const Date& date) {
  if (IsShownMonth(mode, date.year, date.month)) return date;
  if (date.year * 12L + date.month < kFirstModernYear * 12L + 1) return {kFirstModernYear, 1, 1};
  return {kLastModernYear, 12, 31};
}

std::string_view WeekdayName(int weekday_index) {
  static const std::array<std::string_view, 7> kNames = {"月"_sj, "火"_sj, "水"_sj, "木"_sj,
                                                         "金"_sj, "土"_sj, "日"_sj};
  return kNames[static_cast<std::size_t>(((weekday_index % 7) + 7) % 7)];
}

std::string DayNumberText(int n) {
  if (n == 0) return " ";
  if (n >= 1 && n <= 9) return std::string(" ") + static_cast<char>('0' + n);
  return std::to_string(n);
}

std::string FullWidthTens(int n) {
  if (n < 0 || n >= 100) {
    // Outside the two-place tables: every digit in full width (a sign as a half-width minus),
    // right-aligned in the two places when it is narrower, so the form is never narrower.
    std::string out = n < 0 ? "-" : "";
    for (char ch : std::to_string(n < 0 ? -static_cast<long>(n) : n))
      out += FullWidthDigit(ch - '0');
    if (out.size() < kTwoPlaceBytes) out.insert(0, kTwoPlaceBytes - out.size(), ' ');
    return out;
  }
  return n / 10 == 0 ? std::string("  ") : std::string(FullWidthDigit(n / 10));
}

std::string FullWidthUnits(int n) {
  if (n < 0 || n >= 100) return {};
  return std::string(FullWidthDigit(n % 10));
}

namespace {

// The long date up to "日(" in the era the calendar shows the date in.
std::string LongDate(CalendarMode mode, int year, int month, int day) {
  char western[16];
  std::snprintf(western, sizeof western, "(%4d)", year);
  std::string out(ShownEra(mode, year, month, day).era_name);
  out += ShownEraYearFullWidth(mode, year, month, day);
  out += "年"_sj;
  out += western;
  out += FullWidthTens(month) + FullWidthUnits(month);
  out += "月"_sj;
  out += FullWidthTens(day) + FullWidthUnits(day);
  out += "日("_sj;
  return out;
}

}  // namespace

std::string LongDateWithoutWeekday(CalendarMode mode, int year, int month, int day) {
  return LongDate(mode, year, month, day);
}

std::string LongDateHeading(CalendarMode mode, int year, int month, int day) {
  return LongDate(mode, year, month, day) +
         std::string(WeekdayName(WeekdayIndex(year, month, day))) + ")";
}

}  // namespace calendar

#include "calendar/modern_calendar.h"

#include <array>
#include <cmath>

#include "calendar/dates.h"
#include "console/encoding.h"

namespace calendar {
namespace {

// A date as one ordered number, yyyymmdd, for comparing it with the dates laws took effect.
constexpr int Key(int year, int month, int day) { return year * 10000 + month * 100 + day; }

// The day the holiday law took effect; nothing before it is a holiday here.
constexpr int kHolidayLawStart = Key(1948, 7, 20);
// 敬老の日 and 体育の日 (1966 amendment, in force on its promulgation).
constexpr int kAgedAndSportsDaysStart = Key(1966, 6, 25);
// The substitute holiday for a holiday on a Sunday (1973 amendment).
constexpr int kSubstituteStart = Key(1973, 4, 12);
// The day between two national holidays becomes a rest day (1985 amendment).
constexpr int kBetweenHolidaysStart = Key(1985, 12, 27);
// 天皇誕生日 moves to 23 December and 29 April becomes みどりの日 (1989 amendment).
constexpr int kHeiseiBirthdayStart = Key(1989, 2, 17);
// 天皇誕生日 moves to 23 February with the accession of 1 May 2019 (in force 30 April 2019).
constexpr int kReiwaBirthdayStart = Key(2019, 4, 30);
// 昭和の日, みどりの日 on 4 May and the cascading substitute rule (2005 amendment).
constexpr int kShowaDayStart = Key(2007, 1, 1);

// One era and the first day of it.
struct EraStart {
  int key;
  int first_western_year;
  std::string_view name;
  char initial;
};

// The eras in order of their first day.
const std::array<EraStart, 5>& Eras() {
  static const std::array<EraStart, 5> kEras = {{
      {Key(1868, 1, 1), 1868, "明治"_sj, 'M'},
      {Key(1912, 7, 30), 1912, "大正"_sj, 'T'},
      {Key(1926, 12, 25), 1926, "昭和"_sj, 'S'},
      {Key(1989, 1, 8), 1989, "平成"_sj, 'H'},
      {Key(2019, 5, 1), 2019, "令和"_sj, 'R'},
  }};
  return kEras;
}

// The day of the month of the n-th Monday (n from 1).
int NthMonday(int year, int month, int n) {
  const int first_weekday = SundayFirstWeekday(year, month, 1);  // 0 = Sunday
  const int first_monday = 1 + (8 - first_weekday) % 7;
  return first_monday + 7 * (n - 1);
}

// True when the date lies in the month and is a valid day of it.
bool IsValidDate(int year, int month, int day) {
  return month >= 1 && month <= 12 && day >= 1 && day <= DaysInMonth(year, month);
}

// The day before a date, across month and year ends.
Date PreviousDay(const Date& d) {
  if (d.day > 1) return {d.year, d.month, d.day - 1};
  const Date m = PreviousMonth(d.year, d.month);
  return {m.year, m.month, DaysInMonth(m.year, m.month)};
}

// The day after a date, across month and year ends.
Date NextDay(const Date& d) {
  if (d.day < DaysInMonth(d.year, d.month)) return {d.year, d.month, d.day + 1};
  const Date m = NextMonth(d.year, d.month);
  return {m.year, m.month, 1};
}

// A holiday found by date: its name (and the short one of a one-off rest day), and whether the
// substitute and between-holidays rules take it into account (the one-off rest days before 2019
// were not national holidays).
struct StatutoryDay {
  std::string_view name;
  std::string_view short_name;
  bool counts_as_national_holiday = false;
};

// A rest day set by a law of its own for one date, with the short name it goes by.
struct OneOffDay {
  int key;
  std::string_view name;
  std::string_view short_name;
  bool counts_as_national_holiday;
};

// The one-off rest days; those of 2019 count as national holidays by their own law.
const std::array<OneOffDay, 6>& OneOffDays() {
  static const std::array<OneOffDay, 6> kDays = {{
      {Key(1959, 4, 10), "皇太子明仁親王の結婚の儀"_sj, "結婚の儀"_sj, false},
      {Key(1989, 2, 24), "昭和天皇の大喪の礼"_sj, "大喪の礼"_sj, false},
      {Key(1990, 11, 12), "即位礼正殿の儀"_sj, "即位礼"_sj, false},
      {Key(1993, 6, 9), "皇太子徳仁親王の結婚の儀"_sj, "結婚の儀"_sj, false},
      {Key(2019, 5, 1), "天皇の即位の日"_sj, "即位の日"_sj, true},
      {Key(2019, 10, 22), "即位礼正殿の儀"_sj, "即位礼"_sj, true},
  }};
  return kDays;
}

// The national holiday (国民の祝日) of a date by the holiday law and its amendments.
std::string_view NationalHolidayName(int y, int m, int d) {
  const int key = Key(y, m, d);
  if (key < kHolidayLawStart) return {};
  const bool olympic_year = y == 2020 || y == 2021;
  switch (m) {
    case 1:
      if (d == 1) return "元日"_sj;
      if (d == (y < 2000 ? 15 : NthMonday(y, 1, 2))) return "成人の日"_sj;
      break;
    case 2:
      if (d == 11 && y >= 1967) return "建国記念の日"_sj;
      if (d == 23 && key >= kReiwaBirthdayStart) return "天皇誕生日"_sj;
      break;
    case 3:
      if (d == VernalEquinoxDay(y)) return "春分の日"_sj;
      break;
    case 4:
      if (d == 29) {
        if (key < kHeiseiBirthdayStart) return "天皇誕生日"_sj;
        return key < kShowaDayStart ? "みどりの日"_sj : "昭和の日"_sj;
      }
      break;
    case 5:
      if (d == 3) return "憲法記念日"_sj;
      if (d == 4 && key >= kShowaDayStart) return "みどりの日"_sj;
      if (d == 5) return "こどもの日"_sj;
      break;
    case 7:
      if (y == 2020 && d == 23) return "海の日"_sj;
      if (y == 2021 && d == 22) return "海の日"_sj;
      if (y == 2020 && d == 24) return "スポーツの日"_sj;
      if (y == 2021 && d == 23) return "スポーツの日"_sj;
      if (!olympic_year && y >= 1996 && d == (y < 2003 ? 20 : NthMonday(y, 7, 3)))
        return "海の日"_sj;
      break;
    case 8:
      if (y == 2020 && d == 10) return "山の日"_sj;
      if (y == 2021 && d == 8) return "山の日"_sj;
      if (!olympic_year && y >= 2016 && d == 11) return "山の日"_sj;
      break;
    case 9:
      if (key >= kAgedAndSportsDaysStart && d == (y < 2003 ? 15 : NthMonday(y, 9, 3)))
        return "敬老の日"_sj;
      if (d == AutumnalEquinoxDay(y)) return "秋分の日"_sj;
      break;
    case 10:
      if (key < kAgedAndSportsDaysStart || olympic_year) break;
      if (d == (y < 2000 ? 10 : NthMonday(y, 10, 2)))
        return y < 2020 ? "体育の日"_sj : "スポーツの日"_sj;
      break;
    case 11:
      if (d == 3) return "文化の日"_sj;
      if (d == 23) return "勤労感謝の日"_sj;
      break;
    case 12:
      if (d == 23 && key >= kHeiseiBirthdayStart && key < kReiwaBirthdayStart)
        return "天皇誕生日"_sj;
      break;
    default:
      break;
  }
  return {};
}

// The holiday a date is by its own date (a national holiday or a one-off rest day).
StatutoryDay StatutoryHoliday(const Date& date) {
  const std::string_view name = NationalHolidayName(date.year, date.month, date.day);
  if (!name.empty()) return {name, {}, true};
  const int key = Key(date.year, date.month, date.day);
  for (const OneOffDay& day : OneOffDays()) {
    if (day.key == key) return {day.name, day.short_name, day.counts_as_national_holiday};
  }
  return {};
}

// True when the date is a holiday that the substitute and between-holidays rules count.
bool CountsAsNationalHoliday(const Date& date) {
  return StatutoryHoliday(date).counts_as_national_holiday;
}

// True when the date (itself no holiday) stands in for a holiday that fell on a Sunday:
// from 1973 the Monday after it; from 2007 the first day after it that is no holiday.
bool IsSubstitute(const Date& date) {
  Date before = PreviousDay(date);
  for (int steps = 1; CountsAsNationalHoliday(before); ++steps) {
    const int key = Key(before.year, before.month, before.day);
    if (SundayFirstWeekday(before.year, before.month, before.day) == 0) {
      if (key >= kShowaDayStart) return true;
      return steps == 1 && key >= kSubstituteStart;
    }
    before = PreviousDay(before);
  }
  return false;
}

// True when the date (itself no holiday) lies between two national holidays; until 2006 a
// Sunday between them stayed an ordinary Sunday.
bool IsBetweenHolidays(const Date& date) {
  const int key = Key(date.year, date.month, date.day);
  if (key < kBetweenHolidaysStart) return false;
  if (key < kShowaDayStart && SundayFirstWeekday(date.year, date.month, date.day) == 0)
    return false;
  return CountsAsNationalHoliday(PreviousDay(date)) && CountsAsNationalHoliday(NextDay(date));
}

// floor(base + 0.242194 (y − 1980) − leap term), the equinox approximation for one year.
int EquinoxDay(int year, double base_1900, double base_1980, double base_2100) {
  const double drift = 0.242194 * (year - 1980);
  // Before 1980 the leap term is (y − 1983) / 4 truncated toward zero, as the constants assume.
  if (year < 1980) return static_cast<int>(std::floor(base_1900 + drift - (year - 1983) / 4));
  const double base = year < 2100 ? base_1980 : base_2100;
  return static_cast<int>(std::floor(base + drift - (year - 1980) / 4));
}

}  // namespace

EraYear EraOf(int year, int month, int day) {
  const int key = Key(year, month, day);
  const auto& eras = Eras();
  const EraStart* found = &eras.front();  // dates before Meiji fall back to it
  for (const EraStart& era : eras) {
    if (key >= era.key) found = &era;
  }
  return {found->name, year - found->first_western_year + 1, found->initial};
}

std::optional<EraSpan> EraByInitial(char initial) {
  const char upper =
      (initial >= 'a' && initial <= 'z') ? static_cast<char>(initial - 'a' + 'A') : initial;
  const auto& eras = Eras();
  for (std::size_t i = 0; i < eras.size(); ++i) {
    if (eras[i].initial != upper) continue;
    const int last = i + 1 < eras.size() ? eras[i + 1].first_western_year : 9999;
    return EraSpan{eras[i].name, eras[i].initial, eras[i].first_western_year, last};
  }
  return std::nullopt;
}

std::string EraYearFullWidthTens(int era_year) {
  return era_year == 1 ? std::string("  ") : FullWidthTens(era_year);
}

std::string EraYearFullWidthUnits(int era_year) {
  return era_year == 1 ? std::string("元"_sj) : FullWidthUnits(era_year);
}

std::string EraYearFullWidth(int era_year) {
  return EraYearFullWidthTens(era_year) + EraYearFullWidthUnits(era_year);
}

std::string EraYearTwoChar(int era_year) {
  return era_year == 1 ? std::string("元"_sj) : DayNumberText(era_year);
}

ModernHolidayLookup ModernHoliday(int year, int month, int day) {
  if (!IsValidDate(year, month, day) || Key(year, month, day) < kHolidayLawStart) return {};
  const Date date{year, month, day};
  const StatutoryDay holiday = StatutoryHoliday(date);
  if (!holiday.name.empty()) return {ModernHolidayKind::kHoliday, holiday.name, holiday.short_name};
  if (IsSubstitute(date)) return {ModernHolidayKind::kSubstitute, "振替休日"_sj, {}};
  if (IsBetweenHolidays(date)) return {ModernHolidayKind::kNationalHoliday, "国民の休日"_sj, {}};
  return {};
}

int VernalEquinoxDay(int year) { return EquinoxDay(year, 20.8357, 20.8431, 21.8510); }

int AutumnalEquinoxDay(int year) { return EquinoxDay(year, 23.2588, 23.2488, 24.2488); }

}  // namespace calendar

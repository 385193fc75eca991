// The modern calendar: the Japanese era of any date from the Meiji era on, the era-year
// texts with 元 for the first year, and the public holidays of Japan by the law in force on
// each date from 20 July 1948 on. Pure functions; the fixed Heisei calendar of dates.h and
// holidays.h is left as it is and stays the default.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace calendar {

// The era of a date and the year counted in it (1 for the first year, printed as 元).
struct EraYear {
  std::string_view era_name;  // Shift-JIS: "明治", "大正", "昭和", "平成" or "令和"
  int year = 0;
  char initial = 0;  // 'M', 'T', 'S', 'H' or 'R', for the numeric date forms
};

// The era of a Gregorian date. Meiji starts at 1 January 1868 here (the old lunisolar
// calendar ran until 1872 and is not reckoned), so a date before 1873 counts as Meiji
// Western year − 1867: 1868 is Meiji 1, and a year before 1868 gives 0 or less.
EraYear EraOf(int year, int month, int day);

// An era by its initial, with the Western years it spans: the year of its first day and the
// year the next era began (9999 for the era in force now).
struct EraSpan {
  std::string_view era_name;  // Shift-JIS
  char initial = 0;
  int first_year = 0;
  int last_year = 0;
};
// The era whose initial is the letter ('M', 'T', 'S', 'H' or 'R', upper or lower case), or
// nullopt for any other character.
std::optional<EraSpan> EraByInitial(char initial);

// The full-width two-place era year, tens then units, each one full-width character wide:
// "  ５" for 5, "１２" for 12, and "  元" for 1 (right-aligned like the digits). A year of
// 100 or more, or below 1, falls back to FullWidthTens/FullWidthUnits of dates.h.
std::string EraYearFullWidthTens(int era_year);
std::string EraYearFullWidthUnits(int era_year);
std::string EraYearFullWidth(int era_year);  // tens followed by units
// The two-character era year: "元" for 1 (one full-width character, two bytes), otherwise
// DayNumberText of dates.h (" 5", "12").
std::string EraYearTwoChar(int era_year);

// What the holiday law says about one date.
enum class ModernHolidayKind {
  kNone,        // an ordinary day
  kHoliday,     // a national holiday (国民の祝日) or a one-off rest day set by its own law
  kSubstitute,  // 振替休日: the day standing in for a holiday on a Sunday
  kNationalHoliday,  // 国民の休日: a day between two national holidays
};
struct ModernHolidayLookup {
  ModernHolidayKind kind = ModernHolidayKind::kNone;
  std::string_view name;  // Shift-JIS; empty for an ordinary day
  // The short name where the room is short: a one-off rest day's (結婚の儀, 大喪の礼, 即位の日,
  // 即位礼), or empty when the name has none.
  std::string_view short_name;
  bool operator==(const ModernHolidayLookup&) const = default;
};

// The holiday status of a date by the law in force on that date; every date before
// 20 July 1948 (and any invalid date) is an ordinary day.
ModernHolidayLookup ModernHoliday(int year, int month, int day);

// The March day of the vernal equinox and the September day of the autumnal equinox by the
// standard approximation (constants for 1900–1979, 1980–2099 and 2100–2150; years outside
// 1900–2150 use the nearest range's constants).
int VernalEquinoxDay(int year);
int AutumnalEquinoxDay(int year);

}  // namespace calendar

#include "calendar/modern_calendar.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "console/encoding.h"

namespace calendar {
namespace {

using namespace std::chrono;

// A date as "YYYY-MM-DD", the form the reference data uses.
std::string IsoDate(const year_month_day& ymd) {
  char text[16];
  std::snprintf(text, sizeof text, "%04d-%02u-%02u", static_cast<int>(ymd.year()),
                static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()));
  return text;
}

// What ModernHoliday says about a day, as "kind:name" in UTF-8 ("" for an ordinary day).
std::string Describe(const year_month_day& ymd) {
  const ModernHolidayLookup found = ModernHoliday(
      static_cast<int>(ymd.year()), static_cast<int>(static_cast<unsigned>(ymd.month())),
      static_cast<int>(static_cast<unsigned>(ymd.day())));
  const std::string name = console::SjisToUtf8(found.name).value_or("<not CP932>");
  switch (found.kind) {
    case ModernHolidayKind::kNone:
      return name.empty() ? "" : "none with a name:" + name;
    case ModernHolidayKind::kHoliday:
      return "holiday:" + name;
    case ModernHolidayKind::kSubstitute:
      return "substitute:" + name;
    case ModernHolidayKind::kNationalHoliday:
      return "national:" + name;
  }
  return "?";
}

// Every holiday of the years first..last by ModernHoliday, date → Describe.
std::map<std::string, std::string> ComputedHolidays(int first, int last) {
  std::map<std::string, std::string> out;
  for (sys_days day = sys_days{year{first} / January / 1};
       day <= sys_days{year{last} / December / 31}; day += days{1}) {
    const year_month_day ymd{day};
    const std::string described = Describe(ymd);
    if (!described.empty()) out[IsoDate(ymd)] = described;
  }
  return out;
}

// A holiday map as readable lines, one "date kind:name" a line.
std::string Listed(const std::map<std::string, std::string>& holidays) {
  std::string out;
  for (const auto& [date, described] : holidays) out += "  " + date + " " + described + "\n";
  return out;
}

// ---------------------------------------------------------------------------------------
// The reference: the data file of the npm package @holiday-jp/holiday_jp.

// Where the test set-up installed the package's data (overridable for other layouts).
std::string ReferencePath() {
  if (const char* path = std::getenv("YOTEIKA_HOLIDAY_JP_DATA"); path != nullptr && *path != '\0')
    return path;
  return std::string(YOTEIKA_BINARY_DIR) +
         "/reference/node_modules/@holiday-jp/holiday_jp/lib/holidays.js";
}

// True when an executable named npm is on PATH.
bool NpmOnPath() {
  const char* path = std::getenv("PATH");
  if (path == nullptr) return false;
  std::stringstream dirs(path);
  std::string dir;
  while (std::getline(dirs, dir, ':')) {
    if (!dir.empty() && ::access((dir + "/npm").c_str(), X_OK) == 0) return true;
  }
  return false;
}

// The text of the first double-quoted value after `field` on the line, or "".
std::string QuotedField(const std::string& line, const std::string& field) {
  const std::size_t at = line.find(field);
  if (at == std::string::npos) return {};
  const std::size_t open = line.find('"', at + field.size());
  if (open == std::string::npos) return {};
  const std::size_t close = line.find('"', open + 1);
  if (close == std::string::npos) return {};
  return line.substr(open + 1, close - open - 1);
}

// Reads the package's holidays.js: each entry has a `date: "YYYY-MM-DD"` line followed by a
// `name: "..."` line (UTF-8). Returns date → name.
std::map<std::string, std::string> ReadReference(const std::string& path) {
  std::map<std::string, std::string> out;
  std::ifstream in(path);
  std::string line;
  std::string pending_date;
  while (std::getline(in, line)) {
    if (const std::string date = QuotedField(line, "date:"); !date.empty()) {
      pending_date = date;
    } else if (const std::string name = QuotedField(line, "name:");
               !name.empty() && !pending_date.empty()) {
      out[pending_date] = name;
      pending_date.clear();
    }
  }
  return out;
}

// Days the reference spells differently from the laws: the one-off rest days by the title
// of their law, and 14 October 2019, which was still 体育の日 (the rename took effect in 2020).
struct Spelling {
  const char* date;
  const char* reference_name;
  const char* law_name;
};
constexpr Spelling kSpellings[] = {
    {"1989-02-24", "大喪の礼", "昭和天皇の大喪の礼"},
    {"1990-11-12", "即位礼正殿の儀", "即位礼正殿の儀"},
    {"1993-06-09", "結婚の儀", "皇太子徳仁親王の結婚の儀"},
    {"2019-05-01", "休日（祝日扱い）", "天皇の即位の日"},
    {"2019-10-22", "休日（祝日扱い）", "即位礼正殿の儀"},
    {"2019-10-14", "体育の日（スポーツの日）", "体育の日"},
};

// The reference entry in Describe's terms: "X 振替休日" is a substitute day, "休日" a day
// between two holidays, anything else a holiday of that name.
std::string ExpectedFromReference(const std::string& date, const std::string& name) {
  for (const Spelling& s : kSpellings) {
    if (date == s.date) {
      EXPECT_EQ(name, s.reference_name) << date << ": the reference changed its spelling";
      return std::string("holiday:") + s.law_name;
    }
  }
  const std::string substitute_suffix = " 振替休日";
  if (name.size() > substitute_suffix.size() &&
      name.compare(name.size() - substitute_suffix.size(), substitute_suffix.size(),
                   substitute_suffix) == 0) {
    return "substitute:振替休日";
  }
  if (name == "休日") return "national:国民の休日";
  return "holiday:" + name;
}

TEST(ModernCalendarReferenceTest, EveryHoliday1970To2050MatchesHolidayJp) {
  const std::string path = ReferencePath();
  if (!std::ifstream(path).good()) {
    if (!NpmOnPath())
      GTEST_SKIP() << "npm is not installed, so the holiday_jp reference is not available";
    const std::string how = "tests/reference/fetch_holiday_jp.sh " YOTEIKA_BINARY_DIR "/reference";
    const char* ci = std::getenv("CI");
    if (ci != nullptr && *ci != '\0')
      FAIL() << "reference data missing at " << path << "; run " << how;
    GTEST_SKIP() << "reference data missing at " << path << "; run " << how;
  }
  const std::map<std::string, std::string> reference = ReadReference(path);
  ASSERT_TRUE(reference.count("1970-01-01") && reference.count("2050-11-23"))
      << "could not read the reference entries from " << path;

  std::map<std::string, std::string> expected;
  for (const auto& [date, name] : reference) {
    const int y = std::stoi(date.substr(0, 4));
    if (y >= 1970 && y <= 2050) expected[date] = ExpectedFromReference(date, name);
  }
  const std::map<std::string, std::string> computed = ComputedHolidays(1970, 2050);
  for (const auto& [date, want] : expected) {
    const auto it = computed.find(date);
    const std::string got = it == computed.end() ? "" : it->second;
    EXPECT_TRUE(got == want) << date << " is [" << got << "], the reference says [" << want << "]";
  }
  for (const auto& [date, got] : computed) {
    if (!expected.count(date))
      ADD_FAILURE() << date << " is " << got << " but no holiday in the reference";
  }
}

// ---------------------------------------------------------------------------------------
// Hand-checked years before the reference starts: the complete holiday set of each year,
// from the 1948 law and its 1959 and 1966 additions, with the equinoxes as announced.

TEST(ModernCalendarTest, HolidaySetsOfEarlyYears) {
  struct Year {
    int year;
    std::vector<std::pair<std::string, std::string>> holidays;
  };
  const std::vector<Year> kYears = {
      // The law took effect on 20 July 1948: 1 January, 3 May and 5 May of 1948 were not holidays.
      {1948,
       {{"1948-09-23", "holiday:秋分の日"},
        {"1948-11-03", "holiday:文化の日"},
        {"1948-11-23", "holiday:勤労感謝の日"}}},
      {1949,
       {{"1949-01-01", "holiday:元日"},
        {"1949-01-15", "holiday:成人の日"},
        {"1949-03-21", "holiday:春分の日"},
        {"1949-04-29", "holiday:天皇誕生日"},
        {"1949-05-03", "holiday:憲法記念日"},
        {"1949-05-05", "holiday:こどもの日"},
        {"1949-09-23", "holiday:秋分の日"},
        {"1949-11-03", "holiday:文化の日"},
        {"1949-11-23", "holiday:勤労感謝の日"}}},
      // The crown prince's wedding; 3 May 1959 was a Sunday and had no substitute yet;
      // the autumnal equinox fell on 24 September.
      {1959,
       {{"1959-01-01", "holiday:元日"},
        {"1959-01-15", "holiday:成人の日"},
        {"1959-03-21", "holiday:春分の日"},
        {"1959-04-10", "holiday:皇太子明仁親王の結婚の儀"},
        {"1959-04-29", "holiday:天皇誕生日"},
        {"1959-05-03", "holiday:憲法記念日"},
        {"1959-05-05", "holiday:こどもの日"},
        {"1959-09-24", "holiday:秋分の日"},
        {"1959-11-03", "holiday:文化の日"},
        {"1959-11-23", "holiday:勤労感謝の日"}}},
      // 敬老の日 and 体育の日 from 1966; 建国記念の日 only from 1967.
      {1966,
       {{"1966-01-01", "holiday:元日"},
        {"1966-01-15", "holiday:成人の日"},
        {"1966-03-21", "holiday:春分の日"},
        {"1966-04-29", "holiday:天皇誕生日"},
        {"1966-05-03", "holiday:憲法記念日"},
        {"1966-05-05", "holiday:こどもの日"},
        {"1966-09-15", "holiday:敬老の日"},
        {"1966-09-23", "holiday:秋分の日"},
        {"1966-10-10", "holiday:体育の日"},
        {"1966-11-03", "holiday:文化の日"},
        {"1966-11-23", "holiday:勤労感謝の日"}}},
      // 1 and 15 January 1967 fell on a Sunday: no substitute days yet.
      {1967,
       {{"1967-01-01", "holiday:元日"},
        {"1967-01-15", "holiday:成人の日"},
        {"1967-02-11", "holiday:建国記念の日"},
        {"1967-03-21", "holiday:春分の日"},
        {"1967-04-29", "holiday:天皇誕生日"},
        {"1967-05-03", "holiday:憲法記念日"},
        {"1967-05-05", "holiday:こどもの日"},
        {"1967-09-15", "holiday:敬老の日"},
        {"1967-09-24", "holiday:秋分の日"},
        {"1967-10-10", "holiday:体育の日"},
        {"1967-11-03", "holiday:文化の日"},
        {"1967-11-23", "holiday:勤労感謝の日"}}},
      // 23 November 1969 fell on a Sunday; 24 November stayed a working day.
      {1969,
       {{"1969-01-01", "holiday:元日"},
        {"1969-01-15", "holiday:成人の日"},
        {"1969-02-11", "holiday:建国記念の日"},
        {"1969-03-21", "holiday:春分の日"},
        {"1969-04-29", "holiday:天皇誕生日"},
        {"1969-05-03", "holiday:憲法記念日"},
        {"1969-05-05", "holiday:こどもの日"},
        {"1969-09-15", "holiday:敬老の日"},
        {"1969-09-23", "holiday:秋分の日"},
        {"1969-10-10", "holiday:体育の日"},
        {"1969-11-03", "holiday:文化の日"},
        {"1969-11-23", "holiday:勤労感謝の日"}}},
  };
  for (const Year& y : kYears) {
    const std::map<std::string, std::string> want(y.holidays.begin(), y.holidays.end());
    const std::map<std::string, std::string> got = ComputedHolidays(y.year, y.year);
    EXPECT_TRUE(got == want) << y.year << " computed:\n"
                             << Listed(got) << "expected:\n"
                             << Listed(want);
  }
  // Nothing at all before the law: the old festival days are not reckoned.
  EXPECT_TRUE(ComputedHolidays(1940, 1947).empty());
  EXPECT_TRUE(ComputedHolidays(1901, 1901).empty());
}

TEST(ModernCalendarTest, EquinoxDaysOfTheFormulaRanges) {
  struct Case {
    int year, vernal, autumnal;
  };
  // Announced dates on both sides of the change of constants in 1980.
  const Case kCases[] = {
      {1951, 21, 24}, {1964, 20, 23}, {1979, 21, 24},
      {1980, 20, 23}, {2012, 20, 22}, {2025, 20, 23},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(VernalEquinoxDay(c.year), c.vernal) << c.year;
    EXPECT_EQ(AutumnalEquinoxDay(c.year), c.autumnal) << c.year;
  }
}

TEST(ModernCalendarTest, InvalidDatesAreOrdinary) {
  for (const auto& [y, m, d] :
       {std::tuple{2019, 2, 29}, std::tuple{2020, 13, 1}, std::tuple{2020, 0, 1},
        std::tuple{2020, 5, 0}, std::tuple{2020, 4, 31}}) {
    EXPECT_EQ(ModernHoliday(y, m, d), ModernHolidayLookup{}) << y << "-" << m << "-" << d;
  }
}

// ---------------------------------------------------------------------------------------
// Eras.

TEST(ModernCalendarTest, EraBoundaries) {
  struct Case {
    int y, m, d;
    const char* era;
    int year;
    char initial;
  };
  const Case kCases[] = {
      {1868, 1, 1, "明治", 1, 'M'},
      {1872, 12, 31, "明治", 5, 'M'},
      {1873, 1, 1, "明治", 6, 'M'},
      {1912, 7, 29, "明治", 45, 'M'},
      {1912, 7, 30, "大正", 1, 'T'},
      {1926, 12, 24, "大正", 15, 'T'},
      {1926, 12, 25, "昭和", 1, 'S'},
      {1927, 1, 1, "昭和", 2, 'S'},
      {1989, 1, 7, "昭和", 64, 'S'},
      {1989, 1, 8, "平成", 1, 'H'},
      {1993, 6, 9, "平成", 5, 'H'},
      {2019, 4, 30, "平成", 31, 'H'},
      {2019, 5, 1, "令和", 1, 'R'},
      {2020, 1, 1, "令和", 2, 'R'},
      {2087, 12, 31, "令和", 69, 'R'},
      // Before 1868: still Meiji, counted from 1868.
      {1867, 12, 31, "明治", 0, 'M'},
  };
  for (const Case& c : kCases) {
    const EraYear era = EraOf(c.y, c.m, c.d);
    EXPECT_EQ(console::SjisToUtf8(era.era_name).value_or("?"), c.era)
        << c.y << "-" << c.m << "-" << c.d;
    EXPECT_EQ(era.year, c.year) << c.y << "-" << c.m << "-" << c.d;
    EXPECT_EQ(era.initial, c.initial) << c.y << "-" << c.m << "-" << c.d;
  }
}

TEST(ModernCalendarTest, EraYearTextsKeepTheirWidths) {
  struct Case {
    int year;
    const char* full_width;  // tens then units, UTF-8
    const char* two_char;
  };
  const Case kCases[] = {
      {1, "  元", "元"},  {2, "  ２", " 2"},  {9, "  ９", " 9"},  {10, "１０", "10"},
      {31, "３１", "31"}, {45, "４５", "45"}, {64, "６４", "64"},
  };
  for (const Case& c : kCases) {
    const std::string full = EraYearFullWidth(c.year);
    EXPECT_EQ(full, console::SjisFromSource(c.full_width)) << c.year;
    EXPECT_EQ(full.size(), 4u) << c.year;
    EXPECT_EQ(EraYearFullWidthTens(c.year) + EraYearFullWidthUnits(c.year), full) << c.year;
    EXPECT_EQ(EraYearFullWidthTens(c.year).size(), 2u) << c.year;
    const std::string two = EraYearTwoChar(c.year);
    EXPECT_EQ(two, console::SjisFromSource(c.two_char)) << c.year;
    EXPECT_EQ(two.size(), 2u) << c.year;
  }
}

}  // namespace
}  // namespace calendar

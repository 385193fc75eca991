// The almanac against published calendars: old-calendar dates and leap months, 六曜, 節分 and
// the 丑 days of 土用, 干支, and the range; plus the 社日 rule and the time zone of its days.
#include "calendar/koyomi.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "calendar/dates.h"
#include "calendar/ephemeris.h"
#include "console/encoding.h"

namespace calendar {
namespace {

std::string Utf8(std::string_view sjis) { return console::SjisToUtf8(sjis).value_or("?"); }

// The day's 暦注 as one line: "旧1月1日 先勝 [節気 雑節]".
std::string Described(Almanac& almanac, int y, int m, int d) {
  const std::optional<KoyomiDay> day = almanac.DayOf(y, m, d);
  if (!day) return "none";
  return Utf8(KyurekiText(day->kyureki)) + " " + Utf8(RokuyoName(day->rokuyo)) + " [" +
         Utf8(SekkiAndZassetsu(*day)) + "]";
}

// The first day of the leap month of a year, or 0/0 when the year has none.
std::string LeapMonthOf(Almanac& almanac, int year) {
  for (int m = 1; m <= 12; ++m) {
    for (int d = 1; d <= DaysInMonth(year, m); ++d) {
      const auto day = almanac.DayOf(year, m, d);
      if (day && day->kyureki.leap && day->kyureki.day == 1)
        return std::to_string(m) + "/" + std::to_string(d) + " " + Utf8(KyurekiText(day->kyureki));
    }
  }
  return "none";
}

TEST(KoyomiTest, PublishedDatesOfTheOldCalendar) {
  Almanac almanac;
  const struct {
    int y, m, d;
    const char* expected;
  } kCases[] = {
      {2025, 1, 29, "旧1月1日 先勝 []"},  // 旧正月 2025
      {2025, 1, 28, "旧12月29日 仏滅 []"},
      {2024, 1, 1, "旧11月20日 赤口 []"},
      {2020, 1, 25, "旧1月1日 先勝 []"},
      {2023, 1, 22, "旧1月1日 先勝 []"},
      // 2033: no leap month in its summer, though 2033-08-25 begins a month without a 中気.
      {2033, 8, 25, "旧8月1日 友引 []"},
      {2033, 9, 23, "旧9月1日 先負 [秋分]"},
      {2033, 12, 22, "旧閏11月1日 大安 []"},
      {2034, 2, 19, "旧1月1日 先勝 []"},
      // 立春 2021 just before midnight JST: 節分 is on the 2nd.
      {2021, 2, 2, "旧12月21日 友引 [節分]"},
      {2021, 2, 3, "旧12月22日 先負 [立春]"},
      {2025, 2, 2, "旧1月5日 大安 [節分]"},
      {2025, 2, 3, "旧1月6日 赤口 [立春]"},
      {2026, 2, 3, "旧12月16日 先負 [節分]"},
      {2026, 2, 4, "旧12月17日 仏滅 [立春]"},
      // 土用の丑の日 2024 and 2025, both in summer's 土用.
      {2024, 7, 24, "旧6月19日 赤口 [土用の丑の日]"},
      {2024, 8, 5, "旧7月2日 友引 [二の丑]"},
      {2025, 7, 19, "旧6月25日 赤口 [土用入り 土用の丑の日]"},
      {2025, 7, 31, "旧閏6月7日 赤口 [二の丑]"},
      {2025, 5, 1, "旧4月4日 先勝 [八十八夜]"},
      {2025, 8, 31, "旧7月9日 先負 [二百十日]"},
      {2025, 3, 17, "旧2月18日 先勝 [彼岸入り]"},
      {2025, 9, 23, "旧8月2日 先負 [秋分]"},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(Described(almanac, c.y, c.m, c.d), c.expected) << c.y << "-" << c.m << "-" << c.d;
  }
}

TEST(KoyomiTest, LeapMonthsOfPublishedYears) {
  Almanac almanac;
  EXPECT_EQ(LeapMonthOf(almanac, 2020), "5/23 旧閏4月1日");
  EXPECT_EQ(LeapMonthOf(almanac, 2023), "3/22 旧閏2月1日");
  EXPECT_EQ(LeapMonthOf(almanac, 2025), "7/25 旧閏6月1日");
  EXPECT_EQ(LeapMonthOf(almanac, 2033), "12/22 旧閏11月1日");
  EXPECT_EQ(LeapMonthOf(almanac, 2014), "10/24 旧閏9月1日");
  EXPECT_EQ(LeapMonthOf(almanac, 1984), "11/23 旧閏10月1日");
  EXPECT_EQ(LeapMonthOf(almanac, 2024), "none");
  EXPECT_EQ(LeapMonthOf(almanac, 2034), "none");
}

TEST(KoyomiTest, RokuyoCountsTheLeapMonthAsItsMonth) {
  const struct {
    KyurekiDate date;
    const char* name;
  } kCases[] = {
      {{1, 1, false}, "先勝"}, {{1, 5, false}, "大安"}, {{6, 1, false}, "赤口"},
      {{6, 1, true}, "赤口"},  {{11, 2, true}, "赤口"}, {{12, 30, false}, "大安"},
      {{2, 15, true}, "仏滅"}, {{8, 1, false}, "友引"}, {{9, 1, false}, "先負"},
  };
  for (const auto& c : kCases)
    EXPECT_EQ(Utf8(RokuyoName(RokuyoOf(c.date))), c.name) << Utf8(KyurekiText(c.date));
}

TEST(KoyomiTest, KanshiOfKnownDays) {
  // 2024-01-01 was a 甲子 day; the cycle runs on through month, year and century ends.
  EXPECT_EQ(Utf8(KanshiName(KanshiOf(2024, 1, 1))), "甲子");
  EXPECT_EQ(Utf8(KanshiName(KanshiOf(2024, 3, 1))), "甲子");
  EXPECT_EQ(Utf8(KanshiName(KanshiOf(2023, 12, 31))), "癸亥");
  EXPECT_EQ(Utf8(KanshiName(KanshiOf(2000, 1, 1))), "戊午");
  // Before 1970 too: 60 days before 1901-03-02 is the same day of the cycle.
  EXPECT_EQ(KanshiOf(1901, 3, 2), KanshiOf(1901, 1, 1));
  Almanac almanac;
  EXPECT_EQ(almanac.DayOf(2024, 1, 1)->kanshi, 0);
}

TEST(KoyomiTest, TextsOfTheOldCalendarDate) {
  EXPECT_EQ(Utf8(KyurekiText({11, 2, false})), "旧11月2日");
  EXPECT_EQ(Utf8(KyurekiText({11, 2, true})), "旧閏11月2日");
  EXPECT_EQ(Utf8(KanshiName(0)), "甲子");
  EXPECT_EQ(Utf8(KanshiName(59)), "癸亥");
  EXPECT_EQ(Utf8(SekkiName(315)), "立春");
  EXPECT_EQ(Utf8(SekkiName(0)), "春分");
  EXPECT_EQ(Utf8(SekkiName(270)), "冬至");
}

TEST(KoyomiTest, OnlyTheYears1901To2099HaveAnAlmanac) {
  Almanac almanac;
  EXPECT_FALSE(almanac.DayOf(1900, 12, 31).has_value());
  EXPECT_FALSE(almanac.DayOf(2100, 1, 1).has_value());
  EXPECT_FALSE(almanac.DayOf(2025, 2, 30).has_value());
  EXPECT_TRUE(almanac.DayOf(1901, 1, 1).has_value());
  EXPECT_TRUE(almanac.DayOf(2099, 12, 31).has_value());
}

// 社日: the 戊 day nearest to each equinox, every year.
TEST(KoyomiTest, ShanichiIsTheTsuchinoeDayNearestToEachEquinox) {
  Almanac almanac;
  for (int year = kFirstKoyomiYear; year <= kLastKoyomiYear; ++year) {
    for (int longitude : {0, 180}) {
      const AlmanacInstant equinox = almanac.SunLongitudeInYear(year, longitude);
      std::vector<long> marked;
      for (long d = equinox.day - 6; d <= equinox.day + 6; ++d) {
        int y = 0, m = 0, dd = 0;
        DateOfDayNumber(d, y, m, dd);
        const auto day = almanac.DayOf(y, m, dd);
        for (std::string_view z : day->zassetsu)
          if (Utf8(z) == "社日") marked.push_back(d);
      }
      ASSERT_EQ(marked.size(), 1u) << year << " " << longitude;
      int y = 0, m = 0, dd = 0;
      DateOfDayNumber(marked[0], y, m, dd);
      EXPECT_EQ(KanshiOf(y, m, dd) % 10, 4) << year << ": a 戊 day";
      // Nearer than the 戊 days ten days before and after it, measured from the instant.
      const double instant = equinox.jd_ut - kUnixEpochJd + 9.0 / 24.0;
      const double distance = std::fabs(instant - (marked[0] + 0.5));
      EXPECT_LE(distance, 5.5) << year << " " << longitude;
    }
  }
}

TEST(KoyomiTest, DaysAreThoseOfJapanWhateverTheTimeZone) {
  const char* saved = std::getenv("TZ");
  const std::string kept = saved ? saved : "";
  std::vector<std::string> seen;
  for (const char* tz : {"UTC", "Asia/Tokyo", "America/Los_Angeles", "Pacific/Kiritimati"}) {
    ::setenv("TZ", tz, 1);
    ::tzset();
    Almanac almanac;  // fresh, so nothing computed under another zone is kept
    seen.push_back(Described(almanac, 2021, 2, 3) + Described(almanac, 2017, 2, 26) +
                   Described(almanac, 2017, 2, 27));
  }
  if (saved) {
    ::setenv("TZ", kept.c_str(), 1);
  } else {
    ::unsetenv("TZ");
  }
  ::tzset();
  // 2017-02-26: the new moon at 23:58 JST begins 旧2月 that day.
  EXPECT_EQ(seen[0], "旧12月22日 先負 [立春]旧2月1日 友引 []旧2月2日 先負 []");
  for (const std::string& s : seen) EXPECT_EQ(s, seen[0]);
}

}  // namespace
}  // namespace calendar

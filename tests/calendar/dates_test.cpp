#include "calendar/dates.h"

#include <gtest/gtest.h>

#include <chrono>

#include "console/encoding.h"

namespace calendar {
namespace {

using namespace std::chrono;

// Serial day of a date by the standard library's calendar, 1 January of year 1 being day 1.
long ReferenceSerial(int y, int m, int d) {
  const sys_days day{year{y} / month{static_cast<unsigned>(m)} / static_cast<unsigned>(d)};
  const sys_days origin{year{1} / January / 1};
  return (day - origin).count() + 1;
}

// Every day from 1 January 1868 (the first Meiji year) to 31 December 2200: the day count, the
// month lengths and both weekday numberings agree with std::chrono's calendar.
TEST(DatesTest, EveryDay1868To2200MatchesTheStandardCalendar) {
  for (int y = 1868; y <= 2200; ++y) {
    for (int m = 1; m <= 12; ++m) {
      ASSERT_EQ(FirstDaySerial(y, m), static_cast<SerialDay>(ReferenceSerial(y, m, 1)))
          << y << "-" << m;
      const year_month_day_last month_end{year{y} / month{static_cast<unsigned>(m)} /
                                          std::chrono::last};
      ASSERT_EQ(DaysInMonth(y, m), static_cast<int>(static_cast<unsigned>(month_end.day())))
          << y << "-" << m;
      for (int d = 1; d <= DaysInMonth(y, m); ++d) {
        const weekday wd{
            sys_days{year{y} / month{static_cast<unsigned>(m)} / static_cast<unsigned>(d)}};
        ASSERT_EQ(SundayFirstWeekday(y, m, d), static_cast<int>(wd.c_encoding()))
            << y << "-" << m << "-" << d;
        ASSERT_EQ(WeekdayIndex(y, m, d), static_cast<int>(wd.iso_encoding()) - 1)
            << y << "-" << m << "-" << d;
      }
    }
  }
}

// The day count holds for the first day of every month of the years 1 to 9999, where the old
// count's unsigned divisions went wrong before 1901.
TEST(DatesTest, FirstDaySerialOfEveryMonthOfYears1To9999) {
  for (int y = 1; y <= 9999; ++y) {
    for (int m = 1; m <= 12; ++m) {
      ASSERT_EQ(FirstDaySerial(y, m), static_cast<SerialDay>(ReferenceSerial(y, m, 1)))
          << y << "-" << m;
    }
  }
  // The left pane of January 1901 shows December 1900, which began on a Saturday.
  EXPECT_EQ(SundayFirstWeekday(1900, 12, 1), 6);
  EXPECT_EQ(WeekdayIndex(1868, 1, 1), 2);  // a Wednesday
}

TEST(DatesTest, KnownSerialsAndLengths) {
  EXPECT_EQ(FirstDaySerial(1901, 1), 693961u);
  EXPECT_EQ(FirstDaySerial(1989, 1), 726103u);
  EXPECT_EQ(FirstDaySerial(1993, 6), 727715u);
  EXPECT_EQ(WeekdayIndex(1993, 6, 9), 2);
  EXPECT_EQ(FirstDaySerial(2000, 3) - FirstDaySerial(2000, 2), 29u);
  EXPECT_EQ(FirstDaySerial(1999, 3) - FirstDaySerial(1999, 2), 28u);
  struct Case {
    int year, month, days;
  };
  for (const Case& c : {Case{2000, 2, 29}, Case{1996, 2, 29}, Case{1900, 2, 28}, Case{1993, 2, 28},
                        Case{1993, 0, 0}, Case{1993, 13, 0}}) {
    EXPECT_EQ(DaysInMonth(c.year, c.month), c.days) << c.year << "-" << c.month;
  }
  // 1 January 1989: a Sunday in the first grid column.
  EXPECT_EQ(WeekdayIndex(1989, 1, 1), 6);
  EXPECT_EQ(SundayFirstWeekday(1989, 1, 1), 0);
  EXPECT_EQ(FirstDaySerial(1989, 1) % 7, 0u);
}

TEST(DatesTest, NumberTexts) {
  struct Case {
    int n;
    const char* day_text;
    const char* full_width;  // tens then units
  };
  const Case cases[] = {
      {0, " ", "  ０"},
      {1, " 1", "  １"},
      {5, " 5", "  ５"},
      {6, " 6", "  ６"},
      {12, "12", "１２"},
      {31, "31", "３１"},
      {38, "38", "３８"},
      // Outside the tables: plain digits, and every digit full-width.
      {99, "99", "９９"},
      {100, "100", "１００"},
      {212, "212", "２１２"},
      // Below 0 (Heisei years before 1988): a half-width minus, never narrower than two places.
      {-1, "-1", " -１"},
      {-9, "-9", " -９"},
      {-38, "-38", "-３８"},
      {-120, "-120", "-１２０"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DayNumberText(c.n), c.day_text) << c.n;
    EXPECT_EQ(FullWidthTens(c.n) + FullWidthUnits(c.n), console::SjisFromSource(c.full_width))
        << c.n;
  }
  EXPECT_EQ(DayNumberText(HeiseiYear(1989)), " 1");
  EXPECT_EQ(DayNumberText(HeiseiYear(2019)), "31");
}

TEST(DatesTest, LongDateHeadings) {
  EXPECT_EQ(LongDateHeading(CalendarMode::kHeisei, 1993, 6, 9),
            console::SjisFromSource("平成  ５年(1993)  ６月  ９日(水)"));
  EXPECT_EQ(LongDateHeading(CalendarMode::kHeisei, 2026, 12, 20),
            console::SjisFromSource("平成３８年(2026)１２月２０日(日)"));
  EXPECT_EQ(LongDateWithoutWeekday(CalendarMode::kHeisei, 1994, 1, 31),
            console::SjisFromSource("平成  ６年(1994)  １月３１日("));
  EXPECT_EQ(WeekdayName(0), "月"_sj);
  EXPECT_EQ(WeekdayName(6), "日"_sj);
}

// The modern calendar shows 1901-01 to 2099-12 as its cursor month; the Heisei calendar every
// month. A date outside is moved to the nearest end.
TEST(DatesTest, MonthsEachCalendarShows) {
  const struct {
    Date date;
    bool shown;
    Date clamped;
  } kModern[] = {
      {{1900, 12, 15}, false, {1901, 1, 1}},  {{1901, 1, 1}, true, {1901, 1, 1}},
      {{1868, 1, 1}, false, {1901, 1, 1}},    {{2026, 12, 20}, true, {2026, 12, 20}},
      {{2099, 12, 31}, true, {2099, 12, 31}}, {{2100, 1, 1}, false, {2099, 12, 31}},
      {{2107, 3, 4}, false, {2099, 12, 31}},
  };
  for (const auto& c : kModern) {
    const Date& d = c.date;
    EXPECT_EQ(IsShownMonth(CalendarMode::kModern, d.year, d.month), c.shown) << d.year;
    EXPECT_EQ(ClampToShownMonths(CalendarMode::kModern, d), c.clamped) << d.year;
    EXPECT_TRUE(IsShownMonth(CalendarMode::kHeisei, d.year, d.month)) << d.year;
    EXPECT_EQ(ClampToShownMonths(CalendarMode::kHeisei, d), d) << d.year;
  }
}

TEST(DatesTest, NeighbouringMonthsCrossYearEnds) {
  EXPECT_EQ(PreviousMonth(1994, 1), (Date{1993, 12, 1}));
  EXPECT_EQ(NextMonth(1993, 12), (Date{1994, 1, 1}));
  EXPECT_EQ(PreviousMonth(1993, 6), (Date{1993, 5, 1}));
}

}  // namespace
}  // namespace calendar

/*
 * Checks the builders of recurring-event lines, first against lines written out by hand and then
 * over whole ranges of dates and weekdays. Each builder puts a type digit and right-aligned
 * numbers in front of the text, so that the text starts at the same column whatever the kind of
 * event. The texts go through Sj first, because the builders' results are compared as Shift-JIS
 * bytes.
 */
#include "data/recurring_format.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "console/encoding.h"

namespace data {
namespace {

// Shift-JIS of a UTF-8 text written in the test.
std::string Sj(std::string_view utf8) { return console::SjisFromSource(utf8); }

TEST(EvtaddRecurringFormat, LinesPutTheirFieldsInTheFixedColumns) {
  struct Case {
    const char* name;
    std::string line;
    std::string expected;
  };
  // One-digit numbers are padded with a blank: 3 May gives "1 3 5 ", 31 December "11231 ". A
  // weekly line has no blank between its digit and the text, since the digit itself fills column
  // 6. Weekdays count from Monday as 0 to Sunday as 6, and a birthday is written as a type 1 line.
  const Case cases[] = {
      {"yearly one-digit fields", YearlyEventLine(3, 5, Sj("会議")), Sj("1 3 5 会議")},
      {"yearly two-digit fields", YearlyEventLine(12, 31, "x"), "11231 x"},
      {"yearly reservation", YearlyEventLine(1, 1, "*backup"), "1 1 1 *backup"},
      {"monthly", MonthlyEventLine(25, Sj("給料日")), Sj("2  25 給料日")},
      {"monthly one-digit day", MonthlyEventLine(5, "x"), "2   5 x"},
      {"weekly text right after the digit", WeeklyEventLine(0, Sj("朝礼")), Sj("3    0朝礼")},
      {"weekly Sunday", WeeklyEventLine(6, "*cmd"), "3    6*cmd"},
      {"birthday", BirthdayEventLine(4, 12, Sj("太郎")), Sj("1 412 太郎さんの誕生日です.")},
      {"birthday reservation mark kept", BirthdayEventLine(10, 3, "*"),
       Sj("110 3 *さんの誕生日です.")},
      {"empty text", MonthlyEventLine(1, ""), "2   1 "},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.line, c.expected) << c.name;
  }
}

// Every builder starts the text in the same column, so a leading "*" always marks a reservation.
TEST(EvtaddRecurringFormat, TextStartsInColumnSevenAndMatchesPrintf) {
  const std::string text = Sj("*テスト");
  for (int month = 1; month <= 12; ++month) {
    // Every month is run to day 31, so 31 February is built as well: the builders format the
    // numbers without asking the calendar.
    for (int day = 1; day <= 31; ++day) {
      char expected[64];
      std::snprintf(expected, sizeof expected, "1%2d%2d ", month, day);
      const std::string yearly = YearlyEventLine(month, day, text);
      ASSERT_EQ(yearly, expected + text) << month << "/" << day;
      ASSERT_EQ(yearly.substr(kEventTextColumn - 1), text);
      ASSERT_EQ(BirthdayEventLine(month, day, text),
                expected + text + std::string(BirthdayTextSuffix()));
    }
  }
  for (int day = 1; day <= 31; ++day) {
    EXPECT_EQ(MonthlyEventLine(day, text).substr(kEventTextColumn - 1), text) << day;
    EXPECT_EQ(MonthlyEventLine(day, text)[0], kMonthlyType);
  }
  for (int weekday = 0; weekday <= 6; ++weekday) {
    const std::string weekly = WeeklyEventLine(weekday, text);
    EXPECT_EQ(weekly.substr(kEventTextColumn - 1), text) << weekday;
    EXPECT_EQ(weekly[5], static_cast<char>('0' + weekday));
    EXPECT_EQ(weekly[0], kWeeklyType);
  }
}

}  // namespace
}  // namespace data

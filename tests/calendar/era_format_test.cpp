/*
 * Compares the date texts of the modern and the Heisei calendar with literal UTF-8 texts. For each
 * date FormatsOf builds six Shift-JIS strings, and ExpectFormats converts them and matches them
 * field by field; for the modern calendar it also holds five of them to the byte lengths of one
 * fixed Heisei date. Month headings and the era record behind the texts have tests of their own,
 * as neither is part of Formats. The calendar mode is passed with each call.
 */
#include <gtest/gtest.h>

#include <string>

#include "calendar/date_formats.h"
#include "calendar/dates.h"
#include "console/encoding.h"

namespace calendar {
namespace {

// Shift-JIS text of a format as UTF-8, for readable comparisons.
std::string Utf8(const std::string& sjis) {
  // Text that does not convert turns into a marker that no expected text contains, so it shows up
  // as an ordinary mismatch instead of ending the test.
  return console::SjisToUtf8(sjis).value_or("<not CP932>");
}

// Every date format of the screens for one date.
struct Formats {
  std::string long_heading;     // clock line and main screen heading
  std::string long_no_weekday;  // main screen lower pane
  std::string short_heading;    // day editor and line operations
  std::string spaced;           // today's schedule
  std::string week_year;        // weekly schedule
  std::string numeric;          // calendar board
};

// The formats of a date in the calendar, as Shift-JIS.
Formats FormatsOf(CalendarMode mode, const Date& d) {
  // WeekdayIndex counts from Monday as 0, so 9 June 1993 gives 2 and prints 水. Only the short and
  // the spaced format take it as an argument. The list below fills Formats by position and all
  // members are strings, so two swapped entries would still compile.
  const int weekday = WeekdayIndex(d.year, d.month, d.day);
  return {LongDateHeading(mode, d.year, d.month, d.day),
          LongDateWithoutWeekday(mode, d.year, d.month, d.day),
          ShortDateHeading(mode, d.year, d.month, d.day, weekday),
          SpacedDate(mode, d.year, d.month, d.day, weekday),
          WeekYearLine(mode, d.year, d.month, d.day),
          NumericDate(mode, d.year, d.month, d.day)};
}

// The expected texts are also matched by position: each case lists its six strings in the member
// order of Formats.
struct FormatCase {
  Date date;
  Formats expected;  // UTF-8
};

// Compares every format of each case; widths are checked against the Heisei date lines of
// 9 June 1993 (a single-digit era year), which must not change.
void ExpectFormats(CalendarMode mode, const FormatCase* begin, const FormatCase* end,
                   bool check_widths) {
  // The seed stays in the Heisei calendar whatever mode is tested. Its long heading is 32 bytes:
  // 10 up to 年, 6 for (1993), 12 for month and day, 4 for the weekday in brackets.
  const Formats seed = FormatsOf(CalendarMode::kHeisei, {1993, 6, 9});
  for (const FormatCase* c = begin; c != end; ++c) {
    const Formats got = FormatsOf(mode, c->date);
    // A failed EXPECT lets the loop go on, so each message carries its date, such as 1912-7-30, to
    // tell the cases apart.
    const std::string what = std::to_string(c->date.year) + "-" + std::to_string(c->date.month) +
                             "-" + std::to_string(c->date.day);
    // Contents are compared in UTF-8, but the widths below are taken from the unconverted strings:
    // a kanji has two bytes in Shift-JIS and three in UTF-8, where size() would no longer count
    // cells.
    EXPECT_EQ(Utf8(got.long_heading), c->expected.long_heading) << what;
    EXPECT_EQ(Utf8(got.long_no_weekday), c->expected.long_no_weekday) << what;
    EXPECT_EQ(Utf8(got.short_heading), c->expected.short_heading) << what;
    EXPECT_EQ(Utf8(got.spaced), c->expected.spaced) << what;
    EXPECT_EQ(Utf8(got.week_year), c->expected.week_year) << what;
    EXPECT_EQ(Utf8(got.numeric), c->expected.numeric) << what;
    if (!check_widths) continue;
    // Shift-JIS bytes are screen cells: 元 takes the place of two digits.
    EXPECT_EQ(got.long_heading.size(), seed.long_heading.size()) << what;
    EXPECT_EQ(got.long_no_weekday.size(), seed.long_no_weekday.size()) << what;
    EXPECT_EQ(got.short_heading.size(), seed.short_heading.size()) << what;
    EXPECT_EQ(got.spaced.size(), seed.spaced.size()) << what;
    // The numeric format cannot be held to the seed's width, because its era year is not padded:
    // H.5(1993)/ 6/ 9 has 15 bytes, M.34(1901)/ 1/ 1 has 16.
    EXPECT_EQ(got.week_year.size(), seed.week_year.size()) << what;
  }
}

// The cases stand in pairs on both sides of each era change: 29 July 1912 is still Meiji 45, the
// 30th is already the first year of Taisho. A first year ends with 31 December, however short it
// was, so 1 January 1990 prints year 2. The outer cases are the first and last day this calendar
// shows, 1901 - 1867 = 34 and 2099 - 2018 = 81.
TEST(EraFormatTest, ModernCalendarPrintsTheEraOfEachDateWithGannen) {
  const FormatCase kCases[] = {
      {{1901, 1, 1},
       {"明治３４年(1901)  １月  １日(火)", "明治３４年(1901)  １月  １日(",
        "明治  34年   1月   1日(火)", "明治 34年  1月  1日(火)", "明治34年(1901年)",
        "M.34(1901)/ 1/ 1"}},
      {{1912, 7, 29},
       {"明治４５年(1912)  ７月２９日(月)", "明治４５年(1912)  ７月２９日(",
        "明治  45年   7月  29日(月)", "明治 45年  7月 29日(月)", "明治45年(1912年)",
        "M.45(1912)/ 7/29"}},
      {{1912, 7, 30},
       {"大正  元年(1912)  ７月３０日(火)", "大正  元年(1912)  ７月３０日(",
        "大正  元年   7月  30日(火)", "大正 元年  7月 30日(火)", "大正元年(1912年)",
        "T.元(1912)/ 7/30"}},
      {{1926, 12, 24},
       {"大正１５年(1926)１２月２４日(金)", "大正１５年(1926)１２月２４日(",
        "大正  15年  12月  24日(金)", "大正 15年 12月 24日(金)", "大正15年(1926年)",
        "T.15(1926)/12/24"}},
      {{1926, 12, 25},
       {"昭和  元年(1926)１２月２５日(土)", "昭和  元年(1926)１２月２５日(",
        "昭和  元年  12月  25日(土)", "昭和 元年 12月 25日(土)", "昭和元年(1926年)",
        "S.元(1926)/12/25"}},
      {{1989, 1, 7},
       {"昭和６４年(1989)  １月  ７日(土)", "昭和６４年(1989)  １月  ７日(",
        "昭和  64年   1月   7日(土)", "昭和 64年  1月  7日(土)", "昭和64年(1989年)",
        "S.64(1989)/ 1/ 7"}},
      {{1989, 1, 8},
       {"平成  元年(1989)  １月  ８日(日)", "平成  元年(1989)  １月  ８日(",
        "平成  元年   1月   8日(日)", "平成 元年  1月  8日(日)", "平成元年(1989年)",
        "H.元(1989)/ 1/ 8"}},
      {{1989, 12, 31},
       {"平成  元年(1989)１２月３１日(日)", "平成  元年(1989)１２月３１日(",
        "平成  元年  12月  31日(日)", "平成 元年 12月 31日(日)", "平成元年(1989年)",
        "H.元(1989)/12/31"}},
      {{1990, 1, 1},
       {"平成  ２年(1990)  １月  １日(月)", "平成  ２年(1990)  １月  １日(",
        "平成   2年   1月   1日(月)", "平成  2年  1月  1日(月)", "平成 2年(1990年)",
        "H.2(1990)/ 1/ 1"}},
      {{2019, 4, 30},
       {"平成３１年(2019)  ４月３０日(火)", "平成３１年(2019)  ４月３０日(",
        "平成  31年   4月  30日(火)", "平成 31年  4月 30日(火)", "平成31年(2019年)",
        "H.31(2019)/ 4/30"}},
      {{2019, 5, 1},
       {"令和  元年(2019)  ５月  １日(水)", "令和  元年(2019)  ５月  １日(",
        "令和  元年   5月   1日(水)", "令和 元年  5月  1日(水)", "令和元年(2019年)",
        "R.元(2019)/ 5/ 1"}},
      {{2026, 12, 20},
       {"令和  ８年(2026)１２月２０日(日)", "令和  ８年(2026)１２月２０日(",
        "令和   8年  12月  20日(日)", "令和  8年 12月 20日(日)", "令和 8年(2026年)",
        "R.8(2026)/12/20"}},
      {{2099, 12, 31},
       {"令和８１年(2099)１２月３１日(木)", "令和８１年(2099)１２月３１日(",
        "令和  81年  12月  31日(木)", "令和 81年 12月 31日(木)", "令和81年(2099年)",
        "R.81(2099)/12/31"}},
  };
  // Widths are checked here because one-digit, two-digit and 元 years must all fill the same cells;
  // in the long heading two blanks and 元 take the four bytes of ３４.
  ExpectFormats(CalendarMode::kModern, std::begin(kCases), std::end(kCases), true);
}

// The era year is the year minus 1988 for every date, without regard to the day: 7 January 1989
// gives 1 and 20 December 2026 gives 38.
TEST(EraFormatTest, HeiseiCalendarKeepsHeiseiYearsAndDigits) {
  // The default calendar knows no other era and no 元: the same bytes as always, also for
  // dates of other eras and for the Heisei year 0 of 1988 (one blank through the number table).
  const FormatCase kCases[] = {
      {{1993, 6, 9},
       {"平成  ５年(1993)  ６月  ９日(水)", "平成  ５年(1993)  ６月  ９日(",
        "平成   5年   6月   9日(水)", "平成  5年  6月  9日(水)", "平成 5年(1993年)",
        "H.5(1993)/ 6/ 9"}},
      {{1988, 12, 31},
       {"平成  ０年(1988)１２月３１日(土)", "平成  ０年(1988)１２月３１日(",
        "平成    年  12月  31日(土)", "平成   年 12月 31日(土)", "平成 年(1988年)",
        "H.0(1988)/12/31"}},
      {{1989, 1, 7},
       {"平成  １年(1989)  １月  ７日(土)", "平成  １年(1989)  １月  ７日(",
        "平成   1年   1月   7日(土)", "平成  1年  1月  7日(土)", "平成 1年(1989年)",
        "H.1(1989)/ 1/ 7"}},
      {{1989, 1, 8},
       {"平成  １年(1989)  １月  ８日(日)", "平成  １年(1989)  １月  ８日(",
        "平成   1年   1月   8日(日)", "平成  1年  1月  8日(日)", "平成 1年(1989年)",
        "H.1(1989)/ 1/ 8"}},
      {{2019, 5, 1},
       {"平成３１年(2019)  ５月  １日(水)", "平成３１年(2019)  ５月  １日(",
        "平成  31年   5月   1日(水)", "平成 31年  5月  1日(水)", "平成31年(2019年)",
        "H.31(2019)/ 5/ 1"}},
      {{2026, 12, 20},
       {"平成３８年(2026)１２月２０日(日)", "平成３８年(2026)１２月２０日(",
        "平成  38年  12月  20日(日)", "平成 38年 12月 20日(日)", "平成38年(2026年)",
        "H.38(2026)/12/20"}},
  };
  // The width check must stay off for this table: the week line of 1988 has a single blank for its
  // year, one byte less than the " 5" of the 1993 seed.
  ExpectFormats(CalendarMode::kHeisei, std::begin(kCases), std::end(kCases), false);
}

// A heading has no day to go by, so a month in which the era changes keeps the old era: January
// 1989 is Showa 64 although Heisei begins on the 8th. May 2019 is Reiwa at once, since that era
// begins on the 1st. The first year of Showa lies within December 1926 and so heads no month.
TEST(EraFormatTest, MonthHeadingNamesTheEraOfTheMonthsFirstDay) {
  const struct {
    // The mode is part of each row because one month can have two right answers: February 1989
    // reads 元 in the modern calendar and １ in the Heisei calendar.
    CalendarMode mode;
    int year, month;
    const char* expected;
  } kCases[] = {
      {CalendarMode::kModern, 1901, 1, "明治３４年(1901)  １月"},
      {CalendarMode::kModern, 1912, 7, "明治４５年(1912)  ７月"},
      {CalendarMode::kModern, 1912, 8, "大正  元年(1912)  ８月"},
      {CalendarMode::kModern, 1926, 12, "大正１５年(1926)１２月"},
      {CalendarMode::kModern, 1927, 1, "昭和  ２年(1927)  １月"},
      {CalendarMode::kModern, 1989, 1, "昭和６４年(1989)  １月"},
      {CalendarMode::kModern, 1989, 2, "平成  元年(1989)  ２月"},
      {CalendarMode::kModern, 2019, 4, "平成３１年(2019)  ４月"},
      {CalendarMode::kModern, 2019, 5, "令和  元年(2019)  ５月"},
      {CalendarMode::kModern, 2099, 12, "令和８１年(2099)１２月"},
      {CalendarMode::kHeisei, 1993, 5, "平成  ５年(1993)  ５月"},
      {CalendarMode::kHeisei, 1989, 2, "平成  １年(1989)  ２月"},
      {CalendarMode::kHeisei, 2019, 5, "平成３１年(2019)  ５月"},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(Utf8(MonthHeading(c.mode, c.year, c.month)), c.expected) << c.year << "-" << c.month;
  }
}

TEST(EraFormatTest, ShownEraFollowsTheCalendarPassed) {
  // The last day of Showa separates the two calendars: 1989 - 1925 = 64 by the date's own era,
  // 1989 - 1988 = 1 by Heisei counting, one day before that era began.
  const EraYear modern = ShownEra(CalendarMode::kModern, 1989, 1, 7);
  EXPECT_EQ(Utf8(std::string(modern.era_name)), "昭和");
  EXPECT_EQ(modern.year, 64);
  EXPECT_EQ(modern.initial, 'S');
  const EraYear heisei = ShownEra(CalendarMode::kHeisei, 1989, 1, 7);
  EXPECT_EQ(Utf8(std::string(heisei.era_name)), "平成");
  EXPECT_EQ(heisei.year, 1);
  EXPECT_EQ(heisei.initial, 'H');
}

}  // namespace
}  // namespace calendar

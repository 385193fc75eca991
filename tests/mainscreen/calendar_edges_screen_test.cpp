// The date lines and the holiday field at the edges of what the calendars show: names that
// follow longer ones, era years wider than two places, and the first and last months of the
// modern calendar. Everything runs through the headless main screen and the views it opens.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "calendar/dates.h"
#include "calendar/holidays.h"
#include "console/console_text.h"
#include "console/encoding.h"
#include "console/keyboard.h"
#include "mainscreen/main_loop.h"
#include "support/headless.h"
#include "widgets/key_wait.h"
#include "widgets/layout.h"

namespace mainscreen {
namespace {

using calendar::CalendarMode;
using calendar::Date;
using console::PcKey;
using testing_support::Char;
using testing_support::Key;

constexpr int kScriptEnded = -1;

const console::TermEvent kLeft = Key(PcKey::Left);
const console::TermEvent kRight = Key(PcKey::Right);
const console::TermEvent kUp = Key(PcKey::Up);
const console::TermEvent kDown = Key(PcKey::Down);
const console::TermEvent kReturn = Char("\x0d");

// A UTF-8 text followed by blanks up to `cells` screen cells (its Shift-JIS bytes).
std::string Cells(const std::string& utf8, std::size_t cells) {
  const std::size_t used = console::SjisFromSource(utf8).size();
  return utf8 + std::string(cells > used ? cells - used : 0, ' ');
}

class CalendarEdgesScreenTest : public testing_support::HeadlessTest {
 protected:
  // Starts YOTEIKA (argument "1") on `today` in the calendar with the keys; the settings table
  // and a schedule file (one entry on today unless told otherwise) are written first.
  int RunOn(CalendarMode mode, const Date& today, const std::vector<console::TermEvent>& keys,
            const std::string& schedule_utf8 = {}) {
    SetNow(today.year, today.month, today.day, 10, 0, 0);
    WriteFile("YOTEIKA.TBL", console::SjisFromSource(
                                 std::string("WORK 会議\r\n") +
                                 (mode == CalendarMode::kModern ? "CALENDAR MODERN\r\n" : "")));
    WriteFile("YOTEIKA.DAT", console::SjisFromSource(schedule_utf8));
    for (const auto& k : keys) keys_.Push(k);
    try {
      return RunYoteika(ui, model, {"1"});
    } catch (const testing_support::ScriptEnded&) {
      return kScriptEnded;
    }
  }
  // One schedule line of the date: "%4d %2d %2d 0 0 0 会議".
  static std::string EntryOn(const Date& d) {
    char line[64];
    std::snprintf(line, sizeof line, "%4d %2d %2d 0 0 0 ", d.year, d.month, d.day);
    return std::string(line) + "会議\r\n";
  }
  // The lower pane from the date to the frame: columns 6-61 of row 13.
  std::string LowerPane() { return Row(13, 6, 56); }
  std::string PaneTitle(int pane) { return Row(3, widgets::PaneColumnOrigin(pane) + 9, 7); }
  int Bells() const { return ui.console.pending_bells; }
};

// The holiday field as it must read for a date: the mark, two blanks and the name, blank to
// its end; all blanks on an ordinary day.
std::string ExpectedField(CalendarMode mode, const Date& d) {
  const calendar::HolidayLookup found = calendar::HolidayOf(
      mode, d.year, d.month, d.day, calendar::WeekdayIndex(d.year, d.month, d.day) == 0);
  if (found.kind == calendar::HolidayKind::kOrdinary) return std::string(23, ' ');
  const std::string mark = found.kind == calendar::HolidayKind::kHoliday ? " 祝 " : " 振 ";
  return Cells(mark + "  " + console::SjisToUtf8(found.name).value_or("?"), 23);
}

Date NextDay(const Date& d) {
  if (d.day < calendar::DaysInMonth(d.year, d.month)) return {d.year, d.month, d.day + 1};
  const Date m = calendar::NextMonth(d.year, d.month);
  return {m.year, m.month, 1};
}

// The steps the issue names: each lands on a name shorter than the one before.
TEST_F(CalendarEdgesScreenTest, HolidayFieldShowsOnlyTheNewName) {
  const struct {
    const char* what;
    CalendarMode mode;
    Date start;
    std::vector<console::TermEvent> keys;
    const char* field;
  } kCases[] = {
      {"振替休日 to 元日", CalendarMode::kModern, {2023, 1, 2}, {kLeft}, " 祝   元日"},
      {"振替休日 to 元旦", CalendarMode::kHeisei, {1995, 1, 2}, {kLeft}, " 祝   元旦"},
      {"天皇の即位の日 to 国民の休日",
       CalendarMode::kModern,
       {2019, 5, 1},
       {kRight},
       " 祝   国民の休日"},
      {"こどもの日 to 振替休日", CalendarMode::kModern, {2008, 5, 5}, {kRight}, " 振   振替休日"},
      // A jump with the date dialog from 振替休日 (12 February 2024) to 元日 2023.
      {"振替休日 to 元日 by J",
       CalendarMode::kModern,
       {2024, 2, 12},
       {Char("j"), Char("r"), Char("5"), kReturn, Char("1"), kReturn, Char("1"), kReturn},
       " 祝   元日"},
      {"a holiday to an ordinary day", CalendarMode::kModern, {2019, 5, 6}, {kRight}, ""},
  };
  for (const auto& c : kCases) {
    SetUp();
    EXPECT_EQ(RunOn(c.mode, c.start, c.keys), kScriptEnded) << c.what;
    EXPECT_EQ(Row(13, 39, 23), Cells(c.field, 23)) << c.what;
    EXPECT_EQ(ColourAt(44, 13), c.field[0] == 0 ? console::kWhite : console::kRed) << c.what;
    EXPECT_EQ(Row(13, 62, 1), "│") << c.what;
    TearDown();
  }
}

// Every step between two holidays on neighbouring days, forward with → and back with ←, over
// 1948-2060 in the modern calendar and 1989-2019 in the Heisei one: the field shows exactly the
// day's own name.
TEST_F(CalendarEdgesScreenTest, EveryStepBetweenNeighbouringHolidays) {
  const struct {
    CalendarMode mode;
    int first_year, last_year;
  } kRanges[] = {{CalendarMode::kModern, 1948, 2060}, {CalendarMode::kHeisei, 1989, 2019}};
  for (const auto& range : kRanges) {
    int steps = 0;
    for (Date d{range.first_year, 1, 1}; d.year <= range.last_year; d = NextDay(d)) {
      const Date next = NextDay(d);
      auto named = [&](const Date& x) {
        return calendar::HolidayOf(range.mode, x.year, x.month, x.day,
                                   calendar::WeekdayIndex(x.year, x.month, x.day) == 0)
                   .kind != calendar::HolidayKind::kOrdinary;
      };
      if (!named(d) || !named(next)) continue;
      const struct {
        Date from, to;
        console::TermEvent key;
      } kSteps[] = {{d, next, kRight}, {next, d, kLeft}};
      for (const auto& step : kSteps) {
        SetUp();
        ASSERT_EQ(RunOn(range.mode, step.from, {step.key}), kScriptEnded);
        ASSERT_EQ(Row(13, 39, 23), ExpectedField(range.mode, step.to))
            << step.from.year << "-" << step.from.month << "-" << step.from.day << " to "
            << step.to.month << "-" << step.to.day;
        TearDown();
        ++steps;
      }
    }
    EXPECT_GT(steps, 0);
  }
}

// Heisei-calendar dates whose era year is not one or two digits: every date line keeps its
// weekday, its ")" and whatever stands beside it; nothing is written over anything.
TEST_F(CalendarEdgesScreenTest, WideEraYearsOnEveryScreen) {
  const struct {
    Date date;
    const char* lower_pane;  // columns 6-61 of row 13
    const char* heading;     // the title row from column 24
    const char* day_box;     // today's schedule header from column 4, then its title at 40
    int week_column;         // where the weekly view's year line starts
    const char* week_year;
    const char* board_month;  // from column 29, row 21
    const char* board_today;  // from column 26, row 22, up to the clock at 44
    const char* line_heading;
  } kCases[] = {
      {{1993, 6, 9},
       "平成  ５年(1993)  ６月  ９日(水)  祝   国民の休日",
       "平成  ５年(1993)  ６月  ９日(水)",
       "            平成  5年  6月  9日(水)      今日の予定です",
       48,
       "平成 5年(1993年)",
       "平成  ５年(1993)  ６月",
       "H.5(1993)/ 6/ 9",
       "平成   5年   6月   9日(水)"},
      {{1950, 3, 21},
       "平成-３８年(1950)  ３月２１日(火)  祝   春分の日",
       "平成-３８年(1950)  ３月２１日(火)",
       "           平成 -38年  3月 21日(火)      今日の予定です",
       48,
       "平成-38年(1950年)",
       "平成-３８年(1950)  ３月",
       "H.-38(1950)/ 3/21",
       "平成 -38年   3月  21日(火)"},
      {{1987, 6, 1},
       "平成 -１年(1987)  ６月  １日(月)",
       "平成 -１年(1987)  ６月  １日(月)",
       "            平成 -1年  6月  1日(月)      今日の予定です",
       48,
       "平成-1年(1987年)",
       "平成 -１年(1987)  ６月",
       "H.-1(1987)/ 6/ 1",
       "平成  -1年   6月   1日(月)"},
      {{2088, 1, 1},
       "平成１００年(2088)  １月  １日(木)  祝   元旦",
       "平成１００年(2088)  １月  １日(木)",
       "           平成 100年  1月  1日(木)      今日の予定です",
       48,
       "平成100年(2088年)",
       "平成１００年(2088)  １月",
       "H.100(2088)/ 1/ 1",
       "平成 100年   1月   1日(木)"},
      {{1868, 1, 1},
       "平成-１２０年(1868)  １月  １日(水)  祝   元旦",
       "平成-１２０年(1868)  １月  １日(水)",
       "          平成 -120年  1月  1日(水)      今日の予定です",
       47,
       "平成-120年(1868年)",
       "平成-１２０年(1868)  １月",
       "H.-120(1868)/ 1/ 1",
       "平成-120年   1月   1日(水)"},
      {{2200, 12, 31},
       "平成２１２年(2200)１２月３１日(水)",
       "平成２１２年(2200)１２月３１日(水)",
       "           平成 212年 12月 31日(水)      今日の予定です",
       48,
       "平成212年(2200年)",
       "平成２１２年(2200)１２月",
       "H.212(2200)/12/31",
       "平成 212年  12月  31日(水)"},
  };
  const std::string clock = "AM 10: 0: 0";
  for (const auto& c : kCases) {
    const Date& d = c.date;
    const std::string what = std::to_string(d.year) + "-" + std::to_string(d.month);
    SetUp();
    ASSERT_EQ(RunOn(CalendarMode::kHeisei, d, {}, EntryOn(d)), kScriptEnded) << what;
    EXPECT_EQ(LowerPane(), Cells(c.lower_pane, 56)) << what;
    EXPECT_EQ(Row(1, 24, 41), Cells(c.heading, 41)) << what;
    EXPECT_EQ(Row(1, 65, 11), clock) << what;
    EXPECT_EQ(Row(13, 62, 1), "│") << what;
    TearDown();

    SetUp();
    ASSERT_EQ(RunOn(CalendarMode::kHeisei, d, {kReturn}, EntryOn(d)), kScriptEnded) << what;
    EXPECT_EQ(Row(18, 4, 55), Cells(c.day_box, 55)) << what;
    TearDown();

    SetUp();
    ASSERT_EQ(RunOn(CalendarMode::kHeisei, d, {Char("w")}, EntryOn(d)), kScriptEnded) << what;
    EXPECT_EQ(
        Row(1, 43, 22),
        Cells(std::string(static_cast<std::size_t>(c.week_column - 43), ' ') + c.week_year, 22))
        << what;
    EXPECT_EQ(Row(1, 65, 11), clock) << what;
    TearDown();

    SetUp();
    ASSERT_EQ(RunOn(CalendarMode::kHeisei, d, {Char(" ")}, EntryOn(d)), kScriptEnded) << what;
    char month_title[16];
    std::snprintf(month_title, sizeof month_title, "(%4d/%2d)", d.year, d.month);
    EXPECT_EQ(Row(1, 55, 9), month_title) << what;
    TearDown();

    SetUp();
    ASSERT_EQ(RunOn(CalendarMode::kHeisei, d, {Char("l")}, EntryOn(d)), kScriptEnded) << what;
    EXPECT_EQ(Row(21, 29, 30), Cells(c.board_month, 30)) << what;
    EXPECT_EQ(Row(22, 26, 18), Cells(c.board_today, 18)) << what;
    EXPECT_EQ(Row(22, 44, 11), clock) << what;
    TearDown();

    SetUp();
    ASSERT_EQ(RunOn(CalendarMode::kHeisei, d, {Key(PcKey::F1), kDown, kReturn}, EntryOn(d)),
              kScriptEnded)
        << what;
    EXPECT_EQ(Row(14, 20, 28), Cells(c.line_heading, 28)) << what;
    TearDown();
  }
}

// Moving between a wide and a narrow era year leaves nothing of the wider date line.
TEST_F(CalendarEdgesScreenTest, NarrowerDateLineAfterAWiderOne) {
  const struct {
    Date start;
    std::vector<console::TermEvent> keys;
    const char* lower_pane;
  } kCases[] = {
      {{2088, 1, 1}, {kLeft}, "平成９９年(2087)１２月３１日(水)"},
      {{1978, 12, 31}, {kRight}, "平成 -９年(1979)  １月  １日(月)  祝   元旦"},
      {{1979, 1, 1}, {kLeft, Char("n")}, "平成 -９年(1979)  １月３１日(水)"},
      {{1888, 12, 31}, {kRight}, "平成-９９年(1889)  １月  １日(火)  祝   元旦"},
  };
  for (const auto& c : kCases) {
    SetUp();
    ASSERT_EQ(RunOn(CalendarMode::kHeisei, c.start, c.keys), kScriptEnded) << c.start.year;
    EXPECT_EQ(LowerPane(), Cells(c.lower_pane, 56)) << c.start.year;
    TearDown();
  }
}

// The title row's heading drawn anew at midnight: 1979 has a narrower era year than 1978.
TEST_F(CalendarEdgesScreenTest, MidnightHeadingLeavesNothingOfTheDayBefore) {
  SetUp();
  ASSERT_EQ(RunOn(CalendarMode::kHeisei, {1978, 12, 31}, {}), kScriptEnded);
  SetNow(1978, 12, 31, 23, 59, 59);
  keys_.PushWait(std::chrono::seconds(2));
  try {
    widgets::WaitKey(ui, model);
  } catch (const testing_support::ScriptEnded&) {
  }
  EXPECT_EQ(Row(1, 24, 41), Cells("平成 -９年(1979)  １月  １日(月)", 41));
  EXPECT_EQ(Row(1, 65, 11), "AM  0: 0: 1");
  TearDown();
}

// The modern calendar's first and last months: a key that would go further beeps and leaves
// the cursor where it is; the side panes show their months with the right weekdays.
TEST_F(CalendarEdgesScreenTest, ModernCalendarStopsAt1901And2099) {
  const struct {
    const char* what;
    CalendarMode mode;
    Date start;
    std::vector<console::TermEvent> keys;
    const char* middle;
    const char* lower_date;
    int bells;
  } kCases[] = {
      {"B at 1901/01",
       CalendarMode::kModern,
       {1901, 1, 1},
       {Char("b")},
       "1901/ 1",
       "明治３４年(1901)  １月  １日(",
       1},
      {"ROLL UP at 1901/01",
       CalendarMode::kModern,
       {1901, 1, 15},
       {Key(PcKey::RollUp)},
       "1901/ 1",
       "明治３４年(1901)  １月１５日(",
       1},
      {"← on 1 January 1901",
       CalendarMode::kModern,
       {1901, 1, 1},
       {kLeft, kLeft},
       "1901/ 1",
       "明治３４年(1901)  １月  １日(",
       2},
      {"← on 2 January 1901",
       CalendarMode::kModern,
       {1901, 1, 2},
       {kLeft},
       "1901/ 1",
       "明治３４年(1901)  １月  １日(",
       0},
      {"B from 1901/02",
       CalendarMode::kModern,
       {1901, 2, 3},
       {Char("b")},
       "1901/ 1",
       "明治３４年(1901)  １月  ３日(",
       0},
      {"N at 2099/12",
       CalendarMode::kModern,
       {2099, 12, 31},
       {Char("n")},
       "2099/12",
       "令和８１年(2099)１２月３１日(",
       1},
      {"ROLL DOWN at 2099/12",
       CalendarMode::kModern,
       {2099, 12, 5},
       {Key(PcKey::RollDown)},
       "2099/12",
       "令和８１年(2099)１２月  ５日(",
       1},
      {"→ on 31 December 2099",
       CalendarMode::kModern,
       {2099, 12, 31},
       {kRight},
       "2099/12",
       "令和８１年(2099)１２月３１日(",
       1},
      {"N eight years on",
       CalendarMode::kModern,
       {2099, 1, 10},
       std::vector<console::TermEvent>(96, Char("n")),
       "2099/12",
       "令和８１年(2099)１２月１０日(",
       85},
      // A clock outside the range: the screen opens on the nearest day it shows, and Z goes there
      // again with a beep.
      {"today in 2107",
       CalendarMode::kModern,
       {2107, 3, 4},
       {},
       "2099/12",
       "令和８１年(2099)１２月３１日(",
       0},
      {"Z with today in 2107",
       CalendarMode::kModern,
       {2107, 3, 4},
       {kLeft, Char("z")},
       "2099/12",
       "令和８１年(2099)１２月３１日(",
       1},
      {"C to the date remembered at the start",
       CalendarMode::kModern,
       {2107, 3, 4},
       {kLeft, Char("c")},
       "2099/12",
       "令和８１年(2099)１２月３１日(",
       1},
      {"today in 1900",
       CalendarMode::kModern,
       {1900, 6, 1},
       {},
       "1901/ 1",
       "明治３４年(1901)  １月  １日(",
       0},
      // The Heisei calendar keeps paging without a bound.
      {"Heisei B at 1901/01",
       CalendarMode::kHeisei,
       {1901, 1, 1},
       {Char("b")},
       "1900/12",
       "平成-８８年(1900)１２月  １日(",
       0},
      {"Heisei N at 2099/12",
       CalendarMode::kHeisei,
       {2099, 12, 31},
       {Char("n")},
       "2100/ 1",
       "平成１１２年(2100)  １月３１日(",
       0},
  };
  for (const auto& c : kCases) {
    SetUp();
    ASSERT_EQ(RunOn(c.mode, c.start, c.keys), kScriptEnded) << c.what;
    EXPECT_EQ(PaneTitle(1), c.middle) << c.what;
    const int date_cells = static_cast<int>(console::SjisFromSource(c.lower_date).size());
    EXPECT_EQ(Row(13, 6, date_cells), c.lower_date) << c.what;
    EXPECT_EQ(Bells(), c.bells) << c.what;
    TearDown();
  }
}

// The panes beside 1901/01 and 2099/12: December 1900 began on a Saturday and ended on a
// Monday; January 2100 begins on a Friday.
TEST_F(CalendarEdgesScreenTest, SidePanesAtTheEdgesHaveTheirWeekdays) {
  SetUp();
  ASSERT_EQ(RunOn(CalendarMode::kModern, {1901, 1, 1}, {}), kScriptEnded);
  EXPECT_EQ(PaneTitle(0), "1900/12");
  EXPECT_EQ(Row(5, 1, 25), "                      1  ");
  EXPECT_EQ(Row(10, 1, 25), "   30 31                 ");
  EXPECT_EQ(Row(5, 27, 26), "          1  2  3  4  5   ");  // 1 January 1901, a Tuesday
  TearDown();

  SetUp();
  ASSERT_EQ(RunOn(CalendarMode::kModern, {2099, 12, 31}, {}), kScriptEnded);
  EXPECT_EQ(PaneTitle(2), "2100/ 1");
  EXPECT_EQ(Row(5, 54, 25), "                  1  2   ");
  TearDown();
}

// The views opened from the main screen stop at the same months.
TEST_F(CalendarEdgesScreenTest, ViewsStopAt1901And2099) {
  const struct {
    const char* what;
    Date start;
    std::vector<console::TermEvent> keys;
    int row, column, width;
    const char* expected;
    int bells;
  } kCases[] = {
      {"month list B", {1901, 1, 1}, {Char(" "), Char("b")}, 1, 55, 9, "(1901/ 1)", 1},
      {"month list N", {2099, 12, 1}, {Char(" "), Char("n")}, 1, 55, 9, "(2099/12)", 1},
      {"month list N inside", {2099, 11, 1}, {Char(" "), Char("n")}, 1, 55, 9, "(2099/12)", 0},
      {"board B", {1901, 1, 1}, {Char("l"), Char("b")}, 21, 29, 22, "明治３４年(1901)  １月", 1},
      {"board N", {2099, 12, 1}, {Char("l"), Char("n")}, 21, 29, 22, "令和８１年(2099)１２月", 1},
      {"weekly -", {1901, 1, 1}, {Char("w"), Char("-")}, 3, 2, 6, " 1/ 1(", 1},
      {"weekly ↑", {1901, 1, 5}, {Char("w"), kUp}, 3, 2, 6, " 1/ 5(", 1},
      {"weekly b", {1901, 1, 9}, {Char("w"), Char("b")}, 3, 2, 6, " 1/ 2(", 0},
      {"weekly +", {2099, 12, 31}, {Char("w"), Char("+")}, 3, 2, 6, "12/31(", 1},
      {"weekly ↓", {2099, 12, 25}, {Char("w"), kDown}, 3, 2, 6, "12/25(", 1},
      {"weekly n", {2099, 12, 24}, {Char("w"), Char("n")}, 3, 2, 6, "12/31(", 0},
      // The week from 31 December 2099 shows the first days of 2100 below it.
      {"weekly spill", {2099, 12, 31}, {Char("w")}, 21, 2, 6, " 1/ 6(", 0},
  };
  for (const auto& c : kCases) {
    SetUp();
    ASSERT_EQ(RunOn(CalendarMode::kModern, c.start, c.keys), kScriptEnded) << c.what;
    EXPECT_EQ(Row(c.row, c.column, c.width), c.expected) << c.what;
    EXPECT_EQ(Bells(), c.bells) << c.what;
    TearDown();
  }
}

}  // namespace
}  // namespace mainscreen

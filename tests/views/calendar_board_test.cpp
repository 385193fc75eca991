/*
 * Runs the calendar board on scripted keys and checks the screen text, colours, bells, result and
 * date it leaves behind. A test writes and loads a schedule with Load, queues keys with Push, then
 * calls Show, which runs the board until a key closes it or the script runs out. That order
 * matters, since the board opens on the month table already in memory. The screen, the model and
 * the key queue live on between openings within a test, so the month is loaded again, or the
 * screen or bell count reset, where an earlier opening would disturb the next check.
 */
#include "views/calendar_board.h"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "calendar/dates.h"
#include "console/console_text.h"
#include "console/encoding.h"
#include "data/recurring_events.h"
#include "data/schedule.h"
#include "mainscreen/main_loop.h"
#include "support/headless.h"

namespace views {
namespace {

using console::TermEvent;
using testing_support::Char;

// The cursor keys reach the board as single control bytes. Down is 0x0A and Return is 0x0D, so
// swapping the two line-end codes would turn a cursor move into opening the day box.
const TermEvent kUp = Char("\x0b");
const TermEvent kDown = Char("\x0a");
const TermEvent kLeft = Char("\x08");
const TermEvent kRight = Char("\x0c");
const TermEvent kTab = Char("\x09");
const TermEvent kReturn = Char("\x0d");
const TermEvent kEsc = Char("\x1b");

// Has to differ from every result the board can return, or a board still waiting for a key would
// pass for one that was left.
constexpr int kScriptEnded = -1;

// One stored line with its line end; the text is given in UTF-8.
std::string E(int year, int month, int day, int category, int secret, int notice,
              std::string_view text) {
  // The fields before the text take 17 bytes and the line end and terminator 3, so up to 180
  // Shift-JIS bytes of text fit. A longer text would be cut by snprintf and lose its line end,
  // running into the next entry.
  char buf[200];
  // The padding gives fixed columns: 3 May 1993 with category 1, secret 1 and notice 0 starts
  // "1993  5  3 1 1 0 ". The converted text is a temporary that lives until the call ends, long
  // enough for c_str().
  std::snprintf(buf, sizeof buf, "%4d %2d %2d %1d %1d %1d %s\r\n", year, month, day, category,
                secret, notice, console::SjisFromSource(text).c_str());
  return buf;
}

// May 1993: the 1st a Saturday, 31 days over six week rows; 3 and 5 May are holidays.
const std::string kMay =
    E(1993, 4, 30, 0, 0, 0, "四月") + E(1993, 5, 1, 0, 0, 0, "会議") +
    E(1993, 5, 3, 1, 1, 0, "秘密の用事") + E(1993, 5, 5, 0, 0, 0, "ABCDEFGHIJKL") +
    E(1993, 5, 5, 1, 0, 0, "KLMNOPQRST") + E(1993, 5, 5, 2, 0, 0, "UVWXYZabcd") +
    E(1993, 5, 8, 0, 0, 0, "ABCDEFGHIJKL") + E(1993, 5, 12, 2, 0, 0, "ABCDEFGHI漢字") +
    E(1993, 5, 15, 1, 1, 0, "himitsu") + E(1993, 5, 19, 0, 0, 0, "ABCDEFGH日本") +
    E(1993, 5, 22, 0, 0, 0, "ABCDEFG漢字") + E(1993, 5, 31, 2, 0, 0, "0123456789abc") +
    E(1993, 6, 1, 0, 0, 0, "六月");

class CalendarBoardTest : public testing_support::HeadlessTest {
 protected:
  // The date is both input and output: Show fills it with the opening day and the board updates
  // it. The tests read it only after a key that leaves the board.
  struct Outcome {
    int result = kScriptEnded;
    calendar::Date out;
  };

  // Writes the schedule file and loads the month, as the caller leaves it for the board.
  void Load(const std::string& sjis_file, int year, int month) {
    // The file must be written before LoadMonth reads it; a later WriteFile alone leaves the table
    // in memory as it was, which the reload test relies on.
    WriteFile("YOTEIKA.DAT", sjis_file);
    data::LoadMonth(model.schedule, year, month, data::MarksToLoad::kAllMonths);
  }
  // Appends to the queue, so keys an opening did not use would go to the next one.
  void Push(const std::vector<TermEvent>& keys) {
    for (const auto& k : keys) keys_.Push(k);
  }
  // Opens the board on the scripted keys; result kScriptEnded when it still waits for a key.
  Outcome Show(int year, int month, int day) {
    Outcome o;
    try {
      o.out = {year, month, day};
      // When the script runs out, the exception skips this assignment and the result keeps its
      // initial kScriptEnded.
      o.result = ShowCalendarBoard(ui, model, o.out);
    } catch (const testing_support::ScriptEnded&) {
    }
    return o;
  }
};

// Six boxes of 12 columns and a Saturday box of 8 fill the 80 columns; each week takes a border, a
// label row and two entry rows. A piece never splits a double-byte character: on the 12th, 9
// letters plus a kanji would need 11 bytes, so only the letters show, while on the 19th 8 plus 2
// just fit. The 5th has three entries but room for two.
TEST_F(CalendarBoardTest, May1993LayoutWithPiecesOf10And8Bytes) {
  Load(kMay, 1993, 5);
  EXPECT_EQ(Show(1993, 5, 9).result, kScriptEnded);
  const std::string expected =
      "───────────┬───────────┬───────────┬───────────┬───────────┬───────────┬────────\n"
      "           │           │           │           │           │           │ 1(土)\n"
      "           │           │           │           │           │           │会議\n"
      "           │           │           │           │           │           │\n"
      "───────────┼───────────┼───────────┼───────────┼───────────┼───────────┼────────\n"
      " 2(日)     │ 3(月)     │ 4(火)     │ 5(水)     │ 6(木)     │ 7(金)     │ 8(土)\n"
      "           │SECRET     │           │ABCDEFGHIJ │           │           │ABCDEFGH\n"
      "           │           │           │KLMNOPQRST │           │           │\n"
      "───────────┼───────────┼───────────┼───────────┼───────────┼───────────┼────────\n"
      " 9(日)     │10(月)     │11(火)     │12(水)     │13(木)     │14(金)     │15(土)\n"
      "           │           │           │ABCDEFGHI  │           │           │SECRET\n"
      "           │           │           │           │           │           │\n"
      "───────────┼───────────┼───────────┼───────────┼───────────┼───────────┼────────\n"
      "16(日)     │17(月)     │18(火)     │19(水)     │20(木)     │21(金)     │22(土)\n"
      "           │           │           │ABCDEFGH日 │           │           │ABCDEFG\n"
      "           │           │           │           │           │           │\n"
      "───────────┼───────────┼───────────┼───────────┼───────────┼───────────┼────────\n"
      "23(日)     │24(月)     │25(火)     │26(水)     │27(木)     │28(金)     │29(土)\n"
      "           │           │           │           │           │           │\n"
      "           │           │           │           │           │           │\n"
      "───────────┼───────────┼───────────┴───────────┴───────────┼───────────┼────────\n"
      "30(日)     │31(月)     │     平成  ５年(1993)  ５月        │RET 確  認 │N 次  月\n"
      "           │0123456789 │  H.5(1993)/ 6/ 9   AM 10: 0: 0    │B   前  月 │J 指定日\n"
      "           │           │         カレンダーボード          │Z   本  日 │ESC 戻る\n"
      "───────────┴───────────┴───────────────────────────────────┴───────────┴────────\n";
  // Compares the full screen, including the last week row, where the title, clock and key help
  // take the place of the boxes from Tuesday on.
  EXPECT_EQ(Dump(), expected);
  // The masked pieces are the mask texts whole, blanks included.
  EXPECT_EQ(Row(6, 12, 12), "SECRET     │");
  EXPECT_EQ(Row(10, 72, 8), "SECRET  ");
}

// The date line moves on to 10 June with the hour written as 0, not 12, while the grid stays on
// the month the board was opened with.
TEST_F(CalendarBoardTest, AtMidnightOnlyTheClockChanges) {
  SetNow(1993, 6, 10, 0, 0, 0);
  Load(kMay, 1993, 6);
  EXPECT_EQ(Show(1993, 6, 9).result, kScriptEnded);
  EXPECT_EQ(Row(1, 0, 48), "           │           │ 1(火)     │ 2(水)     │");
  EXPECT_EQ(Row(22, 26, 29), "H.5(1993)/ 6/10   AM  0: 0: 0");
}

// Entry colours follow the category (0 gives 3, 1 gives 4, 2 gives 6), and a masked entry keeps
// its category's colour. Reversing is no fixed offset: red 2 becomes 10, but white 7 becomes 8.
TEST_F(CalendarBoardTest, ColoursOfLabelsAndEntries) {
  Load(kMay, 1993, 5);
  EXPECT_EQ(Show(1993, 5, 9).result, kScriptEnded);
  const struct {
    int column, row, colour;
    const char* what;
  } kCases[] = {
      {0, 0, 7, "grid"},
      {11, 1, 7, "separator"},
      {72, 1, 5, "Saturday label"},
      {0, 5, 2, "Sunday label"},
      {12, 5, 2, "Constitution Day, a Monday"},
      {36, 5, 2, "Children's Day, a Wednesday"},
      {24, 5, 2, "4 May, the day between two holidays"},
      {48, 5, 7, "an ordinary Thursday"},
      {0, 9, 10, "the cursor on a Sunday: red, reverse"},
      {72, 2, 3, "work entry"},
      {12, 6, 4, "masked private entry"},
      {36, 7, 4, "private entry on the second line"},
      {36, 10, 6, "other entry"},
      {12, 22, 6, "other entry in week row 6"},
      {29, 21, 7, "title"},
      {26, 22, 7, "today"},
      {44, 22, 7, "clock"},
      {60, 21, 7, "key help"},
  };
  for (const auto& c : kCases) EXPECT_EQ(ColourAt(c.column, c.row), c.colour) << c.what;
}

// Every day's box, checked against the calendar of the standard library.
TEST_F(CalendarBoardTest, BoxPositionsAgreeWithTheStandardCalendar) {
  // Indexed by weekday::c_encoding(), which counts from Sunday as 0, the same order as the board's
  // columns.
  static constexpr std::array<const char*, 7> kSundayFirstNames = {"日", "月", "火", "水",
                                                                   "木", "金", "土"};
  const struct {
    int year, month;
    int week_rows;
  } kCases[] = {
      {1993, 5, 6},  // the 1st a Saturday, 31 days
      {2015, 2, 4},  // 28 days from a Sunday
      {1992, 2, 5},  // a leap February from a Saturday
      {1990, 9, 6},  // 30 days from a Saturday
      {1993, 6, 5}, {1999, 12, 5}, {2000, 1, 6},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::to_string(c.year) + "/" + std::to_string(c.month));
    Load(E(c.year, c.month, 1, 0, 0, 0, "x"), c.year, c.month);
    // Starts each month on a blank screen, so labels left by the previous case cannot satisfy or
    // spoil the checks.
    ui.screen = console::TextScreenState{};
    EXPECT_EQ(Show(c.year, c.month, 1).result, kScriptEnded);
    using namespace std::chrono;
    const sys_days first{year{c.year} / month{static_cast<unsigned>(c.month)} / day{1}};
    // The Sunday on or before the 1st, the date of the top left box. For May 1993 that is 25
    // April, so 31 May lies 36 days on: week 5, column 1, label at row 21, column 12.
    const sys_days grid_start = first - days{weekday{first}.c_encoding()};
    const unsigned last_day = static_cast<unsigned>(year_month_day_last{
        year{c.year} / month{static_cast<unsigned>(c.month)} / std::chrono::last}
                                                        .day());
    int rows_used = 0;
    for (unsigned d = 1; d <= last_day; ++d) {
      const sys_days date = first + days{d - 1};
      const unsigned column = weekday{date}.c_encoding();
      const int week = static_cast<int>((date - grid_start).count() / 7);
      // The days run upwards, so after the loop this holds the week of the last day plus one.
      rows_used = week + 1;
      char label[16];
      std::snprintf(label, sizeof label, "%2u(%s)", d, kSundayFirstNames[column]);
      EXPECT_EQ(Row(4 * week + 1, static_cast<int>(12 * column), 6), label) << d;
    }
    EXPECT_EQ(rows_used, c.week_rows);
    // The boxes after the last day stay empty.
    for (int week = rows_used; week < 6; ++week) {
      // Only the Sunday and Monday boxes are checked, because the title and key help fill the last
      // week row from column 24 on.
      for (int column : {0, 12})
        EXPECT_EQ(Row(4 * week + 1, column, 11), std::string(11, ' ')) << week;
    }
  }
}

// Each opening starts masked, and P toggles the mask while the board is open. The 5th is a
// Wednesday in the second week row, so its entry stands at row 6, column 36.
TEST_F(CalendarBoardTest, SecretEntriesAndP) {
  Load(E(1993, 5, 5, 0, 1, 0, "ABCD") + E(1993, 5, 8, 1, 1, 0, "ABCDEFGHIJ") +
           E(1993, 6, 5, 0, 1, 0, "ABCD"),
       1993, 5);
  EXPECT_EQ(Show(1993, 5, 1).result, kScriptEnded);
  EXPECT_EQ(Row(6, 36, 12), "SECRET     │");
  EXPECT_EQ(Row(6, 72, 8), "SECRET  ");

  // After P the 4-byte entry shows just its 4 bytes; a second P masks again.
  Push({Char("P")});
  EXPECT_EQ(Show(1993, 5, 1).result, kScriptEnded);
  EXPECT_EQ(Row(6, 36, 12), "ABCD       │");
  EXPECT_EQ(Row(6, 72, 8), "ABCDEFGH");
  // 0xBE is the half-width kana ｾ in Shift-JIS, which the board takes as P. The first key reveals
  // the entry and the second masks it again.
  Push({Char("p"), Char("\xbe")});
  EXPECT_EQ(Show(1993, 5, 1).result, kScriptEnded);
  EXPECT_EQ(Row(6, 36, 12), "SECRET     │");

  // The masking value survives month changes; the next opening masks again.
  Push({Char("P"), Char("n")});
  EXPECT_EQ(Show(1993, 5, 1).result, kScriptEnded);
  EXPECT_EQ(Row(21, 29, 22), "平成  ５年(1993)  ６月");
  EXPECT_EQ(Row(2, 72, 8), "ABCD    ");  // 5 June, a Saturday of the first week row
  // The previous opening ended in June, so May has to be loaded again before the board is opened
  // on it.
  Load(E(1993, 5, 5, 0, 1, 0, "ABCD"), 1993, 5);
  EXPECT_EQ(Show(1993, 5, 1).result, kScriptEnded);
  EXPECT_EQ(Row(6, 36, 12), "SECRET     │");
}

// A move that would leave the month is refused, not shortened: 26 June plus 7 is 33, so the cursor
// stays on the 26th, while 24 May plus 7 lands on the 31st. Only an opening day past the month's
// end is cut back.
TEST_F(CalendarBoardTest, CursorKeysStayInsideTheMonth) {
  const struct {
    const char* what;
    calendar::Date start;
    std::vector<TermEvent> keys;
    int day;
  } kCases[] = {
      {"left from the 1st stays", {1993, 5, 1}, {kLeft}, 1},
      {"right from the last day stays", {1993, 5, 31}, {kRight}, 31},
      {"up from the 5th stays", {1993, 5, 5}, {kUp}, 5},
      {"down from the 26th of a 30-day month stays", {1993, 6, 26}, {kDown}, 26},
      {"down from the 24th of a 31-day month", {1993, 5, 24}, {kDown}, 31},
      {"down and up by a week", {1993, 5, 3}, {kDown, kDown, kUp}, 10},
      {"up from the 8th", {1993, 5, 8}, {kUp}, 1},
      {"left and right by a day across week rows", {1993, 5, 8}, {kRight, kRight, kLeft}, 9},
      {"a cursor day past the month's end is cut back", {1993, 6, 31}, {}, 30},
  };
  for (const auto& c : kCases) {
    Load(kMay, c.start.year, c.start.month);
    Push(c.keys);
    keys_.Push(kEsc);
    const Outcome o = Show(c.start.year, c.start.month, c.start.day);
    EXPECT_EQ(o.result, kBoardBack) << c.what;
    EXPECT_EQ(o.out, (calendar::Date{c.start.year, c.start.month, c.day})) << c.what;
  }
  // The old label goes back to its plain colour, the new one is reversed.
  Load(kMay, 1993, 5);
  // From the 9th, right gives the 10th and down the 17th, a Monday in the fourth week row: label
  // row 13, column 12.
  Push({kRight, kDown});
  EXPECT_EQ(Show(1993, 5, 9).result, kScriptEnded);
  EXPECT_EQ(ColourAt(0, 9), 2);    // the 9th, a Sunday
  EXPECT_EQ(ColourAt(12, 9), 7);   // the 10th, passed over
  EXPECT_EQ(ColourAt(12, 13), 8);  // the 17th, white reversed
  EXPECT_EQ(Row(13, 12, 6), "17(月)");
}

// 0xC0 is the half-width kana ﾀ, accepted like Q.
TEST_F(CalendarBoardTest, LeavingKeysAndIgnoredKeys) {
  const struct {
    TermEvent key;
    int result;
  } kCases[] = {
      {Char(" "), kBoardOpenMonthList}, {kEsc, kBoardBack},         {Char("Q"), kBoardBack},
      {Char("q"), kBoardBack},          {Char("\xc0"), kBoardBack},
  };
  for (const auto& c : kCases) {
    Load(kMay, 1993, 5);
    // The step to the 10th shows that the date handed back is the cursor's and not the one the
    // board was opened with.
    Push({kRight, c.key});
    const Outcome o = Show(1993, 5, 9);
    EXPECT_EQ(o.result, c.result) << c.key.text;
    EXPECT_EQ(o.out, (calendar::Date{1993, 5, 10})) << c.key.text;
  }
  // The main screen's and the month list's keys the board does not list do nothing.
  Load(kMay, 1993, 5);
  EXPECT_EQ(Show(1993, 5, 9).result, kScriptEnded);
  // Taken with no keys pressed, as the picture the ignored keys must leave unchanged.
  const std::string board = Dump();
  Push({Char("L"), Char("l"), Char("\xd8"), Char("W"), Char("_"), Char("D"), Char("F"), Char("H"),
        Char("*"), kTab, Char("0"), Char("1"), Char("/"), Char("X"), Char("日"_sj)});
  EXPECT_EQ(Show(1993, 5, 9).result, kScriptEnded);
  // With kScriptEnded above, this shows that the board took each key and none of them closed it.
  EXPECT_EQ(keys_.Remaining(), 0u);
  EXPECT_EQ(Dump(), board);
  // No day may have been selected either, which the screen comparison alone would not prove.
  EXPECT_EQ(model.schedule.DaySelection, (std::array<int, data::kDayIndexes>{}));
}

// Each key has to move the title, the loaded schedule and the recurring events together. From 31
// May, B and N lead to April and June, Z to today's month and C to the remembered date's month;
// the bytes from 0x80 up are half-width kana accepted for the same keys.
TEST_F(CalendarBoardTest, MonthKeysReloadAndKeepTheCursorDay) {
  // Recurring events of February, April and June only.
  WriteFile("YOTEIKA.CAL", "1 215 two\r\n1 415 four\r\n1 615 six\r\n");
  model.session.RememberDate(1992, 2, 29);
  const struct {
    TermEvent key;
    calendar::Date date;
    const char* title;
  } kCases[] = {
      {Char("B"), {1993, 4, 30}, "平成  ５年(1993)  ４月"},
      {Char("b"), {1993, 4, 30}, "平成  ５年(1993)  ４月"},
      {Char("\xba"), {1993, 4, 30}, "平成  ５年(1993)  ４月"},
      {Char("N"), {1993, 6, 30}, "平成  ５年(1993)  ６月"},
      {Char("n"), {1993, 6, 30}, "平成  ５年(1993)  ６月"},
      {Char("\xd0"), {1993, 6, 30}, "平成  ５年(1993)  ６月"},
      {Char("Z"), {1993, 6, 9}, "平成  ５年(1993)  ６月"},
      {Char("z"), {1993, 6, 9}, "平成  ５年(1993)  ６月"},
      {Char("\xc2"), {1993, 6, 9}, "平成  ５年(1993)  ６月"},
      {Char("C"), {1992, 2, 29}, "平成  ４年(1992)  ２月"},
      {Char("c"), {1992, 2, 29}, "平成  ４年(1992)  ２月"},
      {Char("\xbf"), {1992, 2, 29}, "平成  ４年(1992)  ２月"},
  };
  for (const auto& c : kCases) {
    Load(kMay, 1993, 5);
    data::LoadRecurringEvents(model.recurring, 5);
    // May has no recurring events, so the count of 1 checked after the key can only come from
    // loading the new month.
    ASSERT_EQ(model.recurring.count, 0);
    Push({c.key});
    EXPECT_EQ(Show(1993, 5, 31).result, kScriptEnded) << c.key.text;
    EXPECT_EQ(Row(21, 29, 22), c.title) << c.key.text;
    EXPECT_EQ(model.schedule.loaded_month, c.date.month) << c.key.text;
    EXPECT_EQ(model.recurring.count, 1) << c.key.text;
    keys_.Push(kEsc);
    EXPECT_EQ(Show(c.date.year, c.date.month, c.date.day).out, c.date) << c.key.text;
  }
  // The new month's entries are shown: 1 April 1993 is a Thursday of the first week row.
  Load(kMay, 1993, 5);
  Push({Char("b")});
  EXPECT_EQ(Show(1993, 5, 31).result, kScriptEnded);
  // The April grid starts on Sunday 28 March, which puts the 30th 33 days on: week 4, column 5,
  // with its entry at row 18, column 60.
  EXPECT_EQ(Row(18, 60, 4), "四月");  // the 30th, a Friday of week row 5
}

// The board is opened on the table in memory; a file changed behind it shows only where the
// board loads the month again.
TEST_F(CalendarBoardTest, WhichKeysLoadTheMonthAgain) {
  // The second file changes 1 May and drops 1 June, so two values tell the cases apart: the entry
  // shown tells whether May was read again, and the June mark, 3 or 0, whether the next month was
  // too.
  const std::string before = E(1993, 5, 1, 0, 0, 0, "before") + E(1993, 6, 1, 0, 0, 0, "june");
  const std::string after = E(1993, 5, 1, 1, 0, 0, "after");
  const struct {
    const char* what;
    std::vector<TermEvent> keys;
    const char* shown;
    int next_month_mark;  // the next month's mark of the 1st afterwards
  } kCases[] = {
      {"opening", {}, "before", 3},
      {"P draws again without loading", {Char("P")}, "before", 3},
      {"the edit-mode menu loads the current month only", {Char("|"), kEsc}, "after", 3},
      {"f·1's kana code", {Char("\xb0"), kEsc}, "after", 3},
      {"the date dialog left with ESC", {Char("J"), kEsc}, "after", 0},
      {"next and previous month", {Char("n"), Char("b")}, "after", 0},
  };
  for (const auto& c : kCases) {
    Load(before, 1993, 5);
    // Replaces the file only after Load, so the table in memory still holds the old entries when
    // the board opens.
    WriteFile("YOTEIKA.DAT", after);
    Push(c.keys);
    // The ESC in the menu and dialog cases closes only that menu or dialog; the board itself must
    // still be waiting for a key.
    EXPECT_EQ(Show(1993, 5, 1).result, kScriptEnded) << c.what;
    EXPECT_EQ(keys_.Remaining(), 0u) << c.what;
    EXPECT_EQ(Row(2, 72, 8),
              std::string(c.shown) + std::string(8 - std::string(c.shown).size(), ' '))
        << c.what;
    EXPECT_EQ(model.schedule.next_marks[1], c.next_month_mark) << c.what;
    EXPECT_EQ(Row(21, 29, 22), "平成  ５年(1993)  ５月") << c.what;
  }
}

TEST_F(CalendarBoardTest, ReturnShowsTheDayBoxWithTheBoardClock) {
  Load(kMay, 1993, 5);
  EXPECT_EQ(Show(1993, 5, 5).result, kScriptEnded);
  const std::string board = Dump();
  const std::string board_lower_rows = Dump(13, 23);

  // The baseline is taken from the same day and clock, so any difference after the box closes
  // comes from the box.
  Load(kMay, 1993, 5);
  Push({kReturn});
  EXPECT_EQ(Show(1993, 5, 5).result, kScriptEnded);
  // Three entries: the box spans rows 15-21 with the entries on rows 17-19.
  EXPECT_NE(Row(17, 8).find("ABCDEFGHIJKLでした。"), std::string::npos) << Dump();
  EXPECT_NE(Row(19, 8).find("UVWXYZabcdでした。"), std::string::npos) << Dump();
  // The clock keeps its place in the board's bottom row while the day box is open.
  EXPECT_EQ(Row(22, 44, 11), "AM 10: 0: 0");
  EXPECT_EQ(Row(1, 60, 11), std::string(11, ' '));  // no clock at the main screen's place

  Load(kMay, 1993, 5);
  // The x closes the box and does nothing more, so the whole board must be back as it was.
  Push({kReturn, Char("x")});
  EXPECT_EQ(Show(1993, 5, 5).result, kScriptEnded);
  EXPECT_EQ(Dump(), board);
  EXPECT_EQ(ColourAt(36, 5), 10);  // the cursor label, reversed again

  // A day without plans only beeps.
  Load(kMay, 1993, 5);
  // Bells add up across openings, so the count is cleared to measure this one alone.
  ui.console.pending_bells = 0;
  Push({kRight, kReturn});
  EXPECT_EQ(Show(1993, 5, 5).result, kScriptEnded);
  EXPECT_EQ(ui.console.pending_bells, 1);
  // Moving the cursor to the 6th changes colours but no text, so these rows match the baseline if
  // no box was drawn.
  EXPECT_EQ(Dump(13, 23), board_lower_rows);
}

TEST_F(CalendarBoardTest, RememberAndRecallTheCursorDate) {
  Load(kMay, 1993, 5);
  ui.console.pending_bells = 0;
  // Moving to the 10th first shows that M stores the cursor's date, not the opening date; the
  // single bell confirms it.
  Push({kRight, Char("M"), kEsc});
  EXPECT_EQ(Show(1993, 5, 9).result, kBoardBack);
  EXPECT_EQ(model.session.RememberedDate, (calendar::Date{1993, 5, 10}));
  EXPECT_EQ(ui.console.pending_bells, 1);

  Load(kMay, 1993, 5);
  // 0xD3 and 0xBF are the half-width kana ﾓ and ｿ, taken as M and C. The date is stored on 20 May,
  // two steps lead to July, and the recall has to bring back both month and day.
  Push({Char("\xd3"), Char("n"), Char("n"), Char("\xbf"), kEsc});
  EXPECT_EQ(Show(1993, 5, 20).out, (calendar::Date{1993, 5, 20}));
}

}  // namespace
}  // namespace views

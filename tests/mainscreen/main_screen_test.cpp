/*
 * Runs the whole program through RunYoteika on a scripted keyboard and a settable clock, then
 * reads the text and colours left on the simulated screen. A test writes its files, pushes its
 * keys and calls Run. When the keys are used up while the program still waits, ScriptEnded is
 * thrown and the screen stays as it was for checking. Tests with several cases call SetUp again
 * between runs, so files, clock and keys have to be prepared after that call and before Run.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "console/clock.h"
#include "console/console_text.h"
#include "console/encoding.h"
#include "console/keyboard.h"
#include "data/schedule.h"
#include "mainscreen/main_loop.h"
#include "support/headless.h"
#include "widgets/key_wait.h"
#include "widgets/layout.h"

namespace mainscreen {
namespace {

using console::PcKey;
using testing_support::Char;
using testing_support::Esc;
using testing_support::Key;
using testing_support::Tab;

// Stands in for an exit status, so it has to differ from kExitStatus; otherwise a test could not
// tell a program that quit from one still waiting.
constexpr int kScriptEnded = -1;

// Fixture for runs of the complete program, with helpers that read the parts of the screen that
// change with the cursor date.
class MainScreenTest : public testing_support::HeadlessTest {
 protected:
  // The table is written after the base set-up because RunYoteika ends with a message when
  // YOTEIKA.TBL is missing. Tests that need other settings overwrite it before they call Run.
  void SetUp() override {
    HeadlessTest::SetUp();
    WriteFile("YOTEIKA.TBL", console::SjisFromSource("WORK 会議\r\n"));
  }

  // Runs YOTEIKA with the argument "1" on the scripted keys; the exit status, or
  // kScriptEnded when it was still waiting for a key when the script ran out.
  int Run(std::vector<std::string> args = {"1"}) {
    // A program that waits for keys has no natural end in a test, so running out of script is the
    // normal way back and not a failure.
    try {
      return RunYoteika(ui, model, args);
    } catch (const testing_support::ScriptEnded&) {
      return kScriptEnded;
    }
  }

  // The lower pane's date line.
  std::string LowerPaneDate() { return Row(13, 6, 29); }
  // Panes count from 0 on the left, and the title starts nine cells from the pane's origin. For
  // the middle pane that is 27 + 9 = 36, the column the colour test uses for a pane title.
  std::string PaneTitle(int pane) { return Row(3, widgets::PaneColumnOrigin(pane) + 9, 7); }
};

// With no SetNow the clock stands at 10:00:00 on 9 June 1993, and many tests below count from that
// date. The day is a holiday, so the lower pane's mark and holiday name are covered too.
TEST_F(MainScreenTest, MainScreenOf9June1993) {
  EXPECT_EQ(Run(), kScriptEnded);
  const std::string expected =
      "╭──────────────────────────────────────────────────────────────────────────────╮\n"
      "│  YOTEIKA Ver 3.15     平成  ５年(1993)  ６月  ９日(水)         AM 10: 0: 0   │\n"
      "├─────────────────────────┬──────────────────────────┬─────────────────────────┤\n"
      "│         1993/ 5         │         1993/ 6          │        1993/ 7          │\n"
      "│   日 月 火 水 木 金 土  │   日 月 火 水 木 金 土   │  日 月 火 水 木 金 土   │\n"
      "│                      1  │          1  2  3  4  5   │               1  2  3   │\n"
      "│    2  3  4  5  6  7  8  │    6  7  8  9 10 11 12   │   4  5  6  7  8  9 10   │\n"
      "│    9 10 11 12 13 14 15  │   13 14 15 16 17 18 19   │  11 12 13 14 15 16 17   │\n"
      "│   16 17 18 19 20 21 22  │   20 21 22 23 24 25 26   │  18 19 20 21 22 23 24   │\n"
      "│   23 24 25 26 27 28 29  │   27 28 29 30            │  25 26 27 28 29 30 31   │\n"
      "│   30 31                 │                          │                         │\n"
      "╰─────────────────────────┴──────────────────────────┴─────────────────────────╯\n"
      "╭─────────────────────────────────────────────────────────────╮╭───────────────╮\n"
      "│  ■ 平成  ５年(1993)  ６月  ９日(水)  祝   国民の休日       ││■仕事         │\n"
      "╰─────────────────────────────────────────────────────────────╯│■プライベート │\n"
      "╭─── 6/ 9─────────────────────────────────────────────────────╮│■その他       │\n"
      "│                                                             ││[RET ] 確    認│\n"
      "│                                                             ││[HOME] ﾌｧｼﾞ選択│\n"
      "│                                                             ││[HELP] ﾌｧｼﾞ表示│\n"
      "│                                                             ││[INS ] ｶﾚﾝﾀﾞｰSW│\n"
      "│                                                             ││[DEL ] 実    行│\n"
      "│                                                             ││[E   ] TBL 編集│\n"
      "│                                                             ││[Q   ] 終    了│\n"
      "╰─────────────────────────────────────────────────────────────╯╰───────────────╯\n"
      " ON 設　定 前　月 本　日 次　月 指定日    週予定 月予定 ｶﾚﾝﾀﾞｰ 予　告 終　了\n";
  EXPECT_EQ(Dump(), expected);
}

// The notice of unreadable lines reads the whole schedule file; the main screen is out
// before that, so a large file does not delay the first screen.
TEST_F(MainScreenTest, TheFirstScreenIsShownBeforeTheNoticeOfUnreadableLines) {
  WriteFile("YOTEIKA.DAT", "1993  6  9 0 0 0 ok\r\nnot a line\r\n");
  std::vector<std::string> shown;
  // The final screen cannot tell in which order things appeared, so the hook keeps a dump of each
  // showing and the first one is examined by itself.
  keys_.on_show = [&] { shown.push_back(Dump()); };
  EXPECT_EQ(Run(), kScriptEnded);
  ASSERT_FALSE(shown.empty());
  EXPECT_NE(shown.front().find("YOTEIKA Ver 3.15"), std::string::npos);
  EXPECT_NE(shown.front().find("AM 10: 0: 0"), std::string::npos);
  EXPECT_EQ(shown.front().find("形式ではありません"), std::string::npos);
  EXPECT_NE(Dump().find("YOTEIKA.DAT の 1 行 (最初は 2 行目) は予定の形式ではありません。"),
            std::string::npos);
}

// One cell is sampled for each part of the screen. Adding 8 to a colour reverses it: the holiday
// mark's 10 is red, 2, plus 8, and the menu bar's 13 is 5 plus 8.
TEST_F(MainScreenTest, ColoursOfTheMainScreen) {
  EXPECT_EQ(Run(), kScriptEnded);
  struct Case {
    int column, row, colour;
    const char* what;
  };
  const Case cases[] = {
      {0, 0, 7, "frame"},
      {2, 1, 7, "title"},
      {24, 1, 5, "heading"},
      {65, 1, 7, "clock"},
      {36, 3, 5, "pane title"},
      {30, 4, 2, "Sunday header"},
      {33, 4, 5, "weekday header"},
      {40, 6, 8, "cursor day, reverse white"},
      {36, 5, 7, "ordinary day"},
      {3, 13, 0, "marker"},
      {6, 13, 7, "lower pane date"},
      {35, 13, 2, "weekday name of a holiday"},
      {39, 13, 10, "holiday mark"},
      {45, 13, 2, "holiday name"},
      {64, 13, 3, "legend work"},
      {64, 14, 4, "legend private"},
      {64, 15, 6, "legend other"},
      {64, 16, 7, "key help"},
      {1, 24, 7, "calendar switch"},
      {4, 24, 13, "menu bar"},
  };
  for (const Case& c : cases) {
    // Colour 0 is checked through its attribute byte and not through ColourAt.
    if (c.colour == 0) {
      EXPECT_EQ(Attr(c.column, c.row), console::AttributeByte(0)) << c.what;
    } else {
      EXPECT_EQ(ColourAt(c.column, c.row), c.colour) << c.what;
    }
  }
  // Sunday's numbers start at column 30 and each weekday takes three cells. The 9th is a
  // Wednesday, so its number is at 30 + 3 * 3 = 39, in the second week row.
  EXPECT_EQ(Row(6, 39, 2), " 9");  // the cursor day's cell
}

// Starts the program on a given day, plays the keys and reads the cursor date from the lower pane
// and from the middle pane's title.
TEST_F(MainScreenTest, CursorMovesAcrossMonthAndYearEnds) {
  struct Case {
    calendar::Date start;
    std::vector<console::TermEvent> keys;
    const char* lower_pane;
    const char* middle_title;
  };
  // Left and Right cross month ends, but Up and Down stay put when a week would leave the month: 3
  // - 7 is below 1, and 27 + 7 = 34 is past 30 June. A change of month cuts the day to the month's
  // length and does not restore it, so 31 March goes to 28 February and back to 28 March. "*" on
  // the last day goes to the first of the same month.
  const Case cases[] = {
      {{1994, 1, 1}, {Key(PcKey::Left)}, "平成  ５年(1993)１２月３１日(", "1993/12"},
      {{1993, 12, 31}, {Key(PcKey::Right)}, "平成  ６年(1994)  １月  １日(", "1994/ 1"},
      {{1993, 6, 3}, {Key(PcKey::Up)}, "平成  ５年(1993)  ６月  ３日(", "1993/ 6"},
      {{1993, 6, 27}, {Key(PcKey::Down)}, "平成  ５年(1993)  ６月２７日(", "1993/ 6"},
      {{1993, 6, 10}, {Key(PcKey::Up)}, "平成  ５年(1993)  ６月  ３日(", "1993/ 6"},
      {{1993, 3, 31}, {Char("b")}, "平成  ５年(1993)  ２月２８日(", "1993/ 2"},
      {{1996, 3, 31}, {Key(PcKey::RollUp)}, "平成  ８年(1996)  ２月２９日(", "1996/ 2"},
      {{1993, 3, 31}, {Char("b"), Char("n")}, "平成  ５年(1993)  ３月２８日(", "1993/ 3"},
      {{1994, 1, 15}, {Key(PcKey::F2)}, "平成  ５年(1993)１２月１５日(", "1993/12"},
      {{1993, 12, 15}, {Key(PcKey::RollDown)}, "平成  ６年(1994)  １月１５日(", "1994/ 1"},
      {{1993, 12, 15},
       {Char("\xD0")},
       "平成  ６年(1994)  １月１５日(",
       "1994/ 1"},  // ﾐ in kana mode
      {{1993, 6, 30}, {Char("*")}, "平成  ５年(1993)  ６月  １日(", "1993/ 6"},
      {{1993, 6, 9},
       {Key(PcKey::F4), Key(PcKey::F4), Key(PcKey::F3)},
       "平成  ５年(1993)  ６月  ９日(",
       "1993/ 6"},
  };
  for (const Case& c : cases) {
    // gtest has already run SetUp once for the test. Running it again here gives each case its own
    // start, so that no case builds on the one before.
    SetUp();
    SetNow(c.start.year, c.start.month, c.start.day);
    for (const auto& k : c.keys) keys_.Push(k);
    SetNow(c.start.year, c.start.month, c.start.day);
    EXPECT_EQ(Run(), kScriptEnded);
    EXPECT_EQ(LowerPaneDate(), c.lower_pane)
        << c.start.year << "-" << c.start.month << "-" << c.start.day;
    EXPECT_EQ(PaneTitle(1), c.middle_title) << c.lower_pane;
    TearDown();
  }
}

TEST_F(MainScreenTest, TodayComesBackWithZ) {
  // Two months forward is 9 August, so only a jump back to today can give the date expected below.
  keys_.Push({Key(PcKey::F4), Key(PcKey::F4)});
  keys_.Push(Char("z"));
  EXPECT_EQ(Run(), kScriptEnded);
  EXPECT_EQ(LowerPaneDate(), "平成  ５年(1993)  ６月  ９日(");
  EXPECT_EQ(ColourAt(39, 6), 8);  // the cursor is drawn on the 9th again
}

TEST_F(MainScreenTest, QuitKeysEndWithTheFarewell) {
  // The function keys send command codes while the program runs, so F10 is tried beside the typed
  // keys. 0xC0 is the code of the Q key in kana mode.
  for (const auto& key : {Esc(), Char("q"), Char("Q"), Char("\xC0"), Key(PcKey::F10)}) {
    SetUp();
    keys_.Push(key);
    EXPECT_EQ(Run(), kExitStatus);
    EXPECT_EQ(Row(0, 0, 28), "スケジューラを終了しました。");
    EXPECT_EQ(ColourAt(0, 0), 6);
    EXPECT_EQ(Row(1, 0, 28), ">>>>> YOTEIKA Ver3.15  <<<<<");
    // The cursor is left below the farewell at the start of a row, and the cursor and the function
    // key line, both hidden while the program runs, are shown again.
    EXPECT_EQ(ui.console.row, 3);
    EXPECT_EQ(ui.console.column, 0);
    EXPECT_TRUE(ui.console.cursor_shown);
    EXPECT_TRUE(ui.console.function_key_line_shown);
    EXPECT_GE(ui.console.pending_bells, 1);
    // The user's key definitions are back.
    console::FunctionKeyTable now;
    console::GetFunctionKeys(ui, now);
    EXPECT_EQ(now, console::PlatformKeyTable());
    TearDown();
  }
}

// The script is empty, so the state is read while the program waits for its first key. F1 then
// sends "|", which the key table binds to the edit menu. The quit test checks the other half, that
// the user's definitions return.
TEST_F(MainScreenTest, CommandKeysAreInstalledWhileRunning) {
  EXPECT_EQ(Run(), kScriptEnded);
  console::FunctionKeyTable now;
  console::GetFunctionKeys(ui, now);
  EXPECT_EQ(now.Sends(static_cast<int>(PcKey::F1)), "|");
  EXPECT_EQ(now.Sends(static_cast<int>(PcKey::ShiftF10)), "c");
  EXPECT_EQ(now.Sends(static_cast<int>(PcKey::Help)), "h");
  EXPECT_EQ(now.Sends(static_cast<int>(PcKey::Up)), "\x0b");  // cursor keys keep the user's codes
  EXPECT_FALSE(ui.console.cursor_shown);
  EXPECT_FALSE(ui.console.function_key_line_shown);
}

TEST_F(MainScreenTest, DoubleByteCharactersAreNotCommands) {
  // Kanji whose trail bytes are "q", "|" and "b": none of them may act as that letter.
  keys_.Push({Char("\x88\x71"), Char("\x95\x7c"), Char("\x88\x62")});
  // A trail byte read by itself would show here: 0x71 is "q" and would make Run return
  // kExitStatus, and 0x62 is "b" and would move the cursor to May.
  EXPECT_EQ(Run(), kScriptEnded);
  EXPECT_EQ(LowerPaneDate(), "平成  ５年(1993)  ６月  ９日(");
}

// The selection belongs to day numbers and not to dates, which is why a mark set in June is seen
// again in July.
TEST_F(MainScreenTest, SelectionMarksFollowTheDayNumber) {
  // TAB marks the 9th; moving to another month shows the mark on its 9th; "0" clears all.
  keys_.Push({Tab(), Char("n")});
  EXPECT_EQ(Run(), kScriptEnded);
  // July 1993: the 9th is a Friday in the second week row.
  EXPECT_EQ(Row(6, 27 + 1 + 16, 3), "* 9");
  // The star stands one cell before the number. Friday's number starts at 30 + 5 * 3 = 45, so the
  // star and its colour are at column 44.
  EXPECT_EQ(ColourAt(44, 6), 6);
  SetUp();
  keys_.Push({Char("1"), Char("0")});
  EXPECT_EQ(Run(), kScriptEnded);
  // Rows 5 to 10 hold the weeks of all three panes, so a mark left in a neighbouring month would
  // be found as well.
  EXPECT_EQ(Dump(5, 10).find('*'), std::string::npos);
  SetUp();
  keys_.Push(Char("1"));
  EXPECT_EQ(Run(), kScriptEnded);
  // Both ends of June are checked. The 1st is a Tuesday with its number at column 36, and the 30th
  // a Wednesday at column 39; each star is one cell to the left.
  EXPECT_EQ(Row(5, 35, 3), "* 1");
  EXPECT_EQ(Row(9, 38, 3), "*30");
}

TEST_F(MainScreenTest, RememberAndRecallTheDate) {
  // The date is remembered on 9 June. F4 and Right then lead to 10 July before the last key brings
  // the cursor back.
  keys_.Push({Char("m"), Key(PcKey::F4), Key(PcKey::Right), Key(PcKey::ShiftF9)});
  EXPECT_EQ(Run(), kScriptEnded);
  EXPECT_EQ(LowerPaneDate(), "平成  ５年(1993)  ６月  ９日(");
  EXPECT_GE(ui.console.pending_bells, 1);
}

TEST_F(MainScreenTest, CalendarSwitchShowsOnAndOff) {
  keys_.Push(Key(PcKey::Ins));
  EXPECT_EQ(Run(), kScriptEnded);
  EXPECT_EQ(Row(24, 1, 3), "OFF");
  SetUp();
  keys_.Push({Char("o"), Char("O")});
  EXPECT_EQ(Run(), kScriptEnded);
  // Three cells are compared, so ON must also blank out the last letter of OFF.
  EXPECT_EQ(Row(24, 1, 3), "ON ");
}

TEST_F(MainScreenTest, ClockTicksAndRenewsTheHeadingAtMidnight) {
  SetNow(1993, 6, 9, 23, 59, 58);
  // The wait carries the clock from 23:59:58 over midnight, which has to renew the date heading as
  // well as the time.
  keys_.PushWait(std::chrono::milliseconds(2000));
  EXPECT_EQ(Run(), kScriptEnded);
  EXPECT_EQ(Row(1, 65, 11), "AM  0: 0: 0");
  EXPECT_EQ(Row(1, 24, 32), "平成  ５年(1993)  ６月１０日(木)");
}

// Calls DrawClockLine directly, without the main loop, so that the mode passed in is the only
// thing that differs between two calls.
TEST_F(MainScreenTest, ClockFormats) {
  struct Case {
    int h, m, s;
    const char* text;
  };
  // The hour is shown modulo 12, with AM before noon and PM from noon on, so 12:30 reads PM 0:30
  // and not PM 12:30. Numbers below ten are padded with a blank, not a zero.
  for (const Case& c : {Case{9, 5, 3, "AM  9: 5: 3"}, Case{12, 30, 0, "PM  0:30: 0"},
                        Case{23, 59, 59, "PM 11:59:59"}, Case{0, 0, 1, "AM  0: 0: 1"}}) {
    SetNow(1993, 6, 9, c.h, c.m, c.s);
    widgets::DrawClockLine(ui, model, widgets::kClockMain);
    EXPECT_EQ(Row(1, 65, 11), c.text);
    widgets::DrawClockLine(ui, model, widgets::kClockBoard);
    EXPECT_EQ(Row(22, 44, 11), c.text);
  }
  // At midnight only mode 0 renews the heading.
  console::PutText(ui, "old heading", 24, 1, console::kWhite);
  SetNow(1993, 6, 10, 0, 0, 0);
  // The old text stays in the heading row after this call and gives way in the next one, made at
  // the same second, so it is the mode and not the time that decides.
  widgets::DrawClockLine(ui, model, widgets::kClockNoHeading);
  EXPECT_EQ(Row(1, 24, 11), "old heading");
  widgets::DrawClockLine(ui, model, widgets::kClockMain);
  EXPECT_EQ(Row(1, 24, 32), "平成  ５年(1993)  ６月１０日(木)");
}

TEST_F(MainScreenTest, MissingSettingsTableEndsWithItsMessage) {
  // SetUp writes the table for each test, so it has to be removed again here.
  std::filesystem::remove(dir_ / "YOTEIKA.TBL");
  EXPECT_EQ(Run(), kExitStatus);
  EXPECT_EQ(Row(0, 0, 46), "テーブルファイル(YOTEIKA.TBL)が見つかりません.");
  EXPECT_EQ(Row(1, 0, 30), "yoteika --init で作成できます.");
  EXPECT_TRUE(ui.console.function_key_line_shown);
  console::FunctionKeyTable now;
  console::GetFunctionKeys(ui, now);
  EXPECT_EQ(now, console::PlatformKeyTable());  // nothing was changed on this path
}

// Without the modern calendar the Heisei years simply run on: 2026 - 1988 = 38. The outer panes
// also cross the year end, from November 2026 to January 2027.
TEST_F(MainScreenTest, TodayIn2026ShowsItsHeisei38Heading) {
  SetNow(2026, 12, 20, 9, 0, 0);
  EXPECT_EQ(Run(), kScriptEnded);
  EXPECT_EQ(Row(1, 24, 32), "平成３８年(2026)１２月２０日(日)");
  EXPECT_EQ(PaneTitle(0), "2026/11");
  EXPECT_EQ(PaneTitle(2), "2027/ 1");
}

TEST_F(MainScreenTest, StartsWithoutArgumentsAreCounted) {
  WriteFile("YOTEIKA.TBL", console::SjisFromSource("TIMES 3\r\n"));
  for (int start = 1; start <= 3; ++start) {
    SetUp();
    WriteFile("YOTEIKA.TBL", console::SjisFromSource("TIMES 3\r\n"));
    // Each round begins with a fresh fixture, so the counter that the previous start would have
    // left is written by hand. The first round has no counter file at all, and the program must
    // create it with a count of 1.
    if (start > 1) WriteFile("yoteika.cnt", "1993 6 9 " + std::to_string(start - 1) + "\r\n");
    EXPECT_EQ(Run({}), kScriptEnded) << start;
    EXPECT_EQ(ReadFile("yoteika.cnt"), "1993 6 9 " + std::to_string(start) + "\r\n");
    // The first listing of the day's recurring events has gone through all lines and
    // cleared the first-start flag; the counter's result shows in the file.
    EXPECT_EQ(model.session.FirstStartToday, 0);
    TearDown();
  }
  // The fourth start of the day is refused: the screen cleared but for the notice of the
  // limit, no farewell, file unchanged, function keys untouched.
  SetUp();
  WriteFile("YOTEIKA.TBL", console::SjisFromSource("TIMES 3\r\n"));
  WriteFile("yoteika.cnt", "1993 6 9 3\r\n");
  EXPECT_EQ(Run({}), kExitStatus);
  EXPECT_EQ(ReadFile("yoteika.cnt"), "1993 6 9 3\r\n");
  EXPECT_EQ(Row(0, 0, 39), "本日の起動回数が上限(3回)に達しました。");
  console::FunctionKeyTable now;
  console::GetFunctionKeys(ui, now);
  EXPECT_EQ(now, console::PlatformKeyTable());
}

// A refused start leaves three console rows (what the terminal prints once the screen is left):
// the limit, and that a start with an argument is not counted. A limit below 1 still allows
// the first start of a day, so it reads as 1.
TEST_F(MainScreenTest, RefusedStartSaysTheLimitAndHowToStartAnyway) {
  // Each counter already stands at the limit in force, so the next start is the one refused: 9 of
  // 9, and 1 of 1 for the limits 0 and -4. The message gives the limit in force and not the number
  // from the table.
  const struct {
    const char* table;
    const char* counter;
    const char* first_line;
  } kCases[] = {
      {"TIMES 9\r\n", "1993 6 9 9\r\n", "本日の起動回数が上限(9回)に達しました。"},
      {"TIMES 0\r\n", "1993 6 9 1\r\n", "本日の起動回数が上限(1回)に達しました。"},
      {"TIMES -4\r\n", "1993 6 9 1\r\n", "本日の起動回数が上限(1回)に達しました。"},
  };
  for (const auto& c : kCases) {
    SetUp();
    WriteFile("YOTEIKA.TBL", console::SjisFromSource(c.table));
    WriteFile("yoteika.cnt", c.counter);
    EXPECT_EQ(Run({}), kExitStatus) << c.table;
    EXPECT_EQ(Dump(0, 4), std::string(c.first_line) +
                              "\n引数を付けて起動すると回数に数えません。例: yoteika 1\n"
                              "(引数 1 では起動時の予告と今日の予定も出ません。)\n\n\n")
        << c.table;
    // The console cursor stands below the notice, so the rows above it are what stays.
    EXPECT_EQ(ui.console.row, 3);
    EXPECT_EQ(ui.console.column, 0);
    // A refused start does not count itself; the file keeps its exact bytes.
    EXPECT_EQ(ReadFile("yoteika.cnt"), c.counter);
    TearDown();
  }
}

// A start with any of these arguments neither reads as refused nor changes the count, even at 99.
// The first-start flag is 0 as well, so such a start is not taken for the first of the day.
TEST_F(MainScreenTest, ArgumentsLeaveTheCounterAlone) {
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"1"}, std::vector<std::string>{"2"},
        std::vector<std::string>{"1", "x"}}) {
    SetUp();
    WriteFile("yoteika.cnt", "1993 6 9 99\r\n");
    EXPECT_EQ(Run(args), kScriptEnded);
    EXPECT_EQ(ReadFile("yoteika.cnt"), "1993 6 9 99\r\n");
    EXPECT_EQ(model.session.FirstStartToday, 0);
    TearDown();
  }
}

TEST_F(MainScreenTest, MonthlyTablePicksTheCursorDay) {
  // In the monthly table Down goes one day on, from the 9th to the 10th, whereas on the main
  // screen it goes a week. RETURN takes the chosen day back to the main screen.
  keys_.Push({Char("/"), Key(PcKey::Down), Char("\x0d")});
  EXPECT_EQ(Run(), kScriptEnded);
  EXPECT_EQ(LowerPaneDate(), "平成  ５年(1993)  ６月１０日(");
  EXPECT_EQ(ColourAt(42, 6), 8);  // the cursor moved to the 10th
  EXPECT_EQ(ColourAt(39, 6), 7);
}

TEST_F(MainScreenTest, WeeklyViewReturnsToAnIntactMainScreen) {
  WriteFile("YOTEIKA.DAT", "1993  6 10 0 0 0 abc\r\n");
  EXPECT_EQ(Run(), kScriptEnded);
  // A run without keys gives the reference. The second run uses the same clock and schedule, so
  // any difference is something the weekly view left behind.
  const std::string before = Dump();
  SetUp();
  WriteFile("YOTEIKA.DAT", "1993  6 10 0 0 0 abc\r\n");
  keys_.Push({Char("w"), Esc()});
  EXPECT_EQ(Run(), kScriptEnded);
  EXPECT_EQ(Dump(), before);
}

TEST_F(MainScreenTest, StartupDisplayShowsNoticesAndTodayOnce) {
  const std::string dat = "1993  6  9 0 0 1 " + console::SjisFromSource("会議") + "\r\n";
  WriteFile("YOTEIKA.DAT", dat);
  // Argument 1 goes straight to the main screen and gives the reference dump. Argument 2 shows the
  // advance notices and today's schedule first.
  EXPECT_EQ(Run({"1"}), kScriptEnded);
  const std::string main_screen = Dump();
  // ESC in the advance notices ends the program with the farewell.
  SetUp();
  WriteFile("YOTEIKA.DAT", dat);
  keys_.Push(Esc());
  EXPECT_EQ(Run({"2"}), kExitStatus);
  EXPECT_EQ(Row(0, 0, 28), "スケジューラを終了しました。");
  // Other keys go on to today's schedule and then to the main screen, as it was.
  SetUp();
  WriteFile("YOTEIKA.DAT", dat);
  // One key leaves the notices and one leaves today's schedule. The script must then run out on
  // the main screen itself.
  keys_.Push({Char(" "), Char(" ")});
  EXPECT_EQ(Run({"2"}), kScriptEnded);
  EXPECT_EQ(Dump(), main_screen);
}

}  // namespace
}  // namespace mainscreen

#include "views/weekly_schedule.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "calendar/dates.h"
#include "console/console_text.h"
#include "console/encoding.h"
#include "console/keyboard.h"
#include "console/screen.h"
#include "data/schedule.h"
#include "data/settings.h"
#include "mainscreen/main_loop.h"
#include "support/headless.h"

namespace views {
namespace {

using calendar::Date;
using console::PcKey;
using console::TermEvent;
using testing_support::Char;
using testing_support::Enter;
using testing_support::Esc;
using testing_support::Key;

// One stored line of the schedule file with a UTF-8 text.
std::string Line(int year, int month, int day, int category, int secret, const std::string& text) {
  return data::FormatScheduleEntry(
             {year, month, day, category, secret, 0, console::SjisFromSource(text)}) +
         "\r\n";
}

// How one visit of the view ended.
struct Visit {
  bool script_ended = false;  // still waiting for a key when the script ran out
  WeeklyResult result = WeeklyResult::kLeft;
  Date handed_back{-1, -1, -1};  // the outputs (left at -1 when not written)
};

class WeeklyScheduleTest : public testing_support::HeadlessTest {
 protected:
  Visit Open(Date start) {
    Visit visit;
    try {
      visit.result = ShowWeeklySchedule(ui, model, start, visit.handed_back);
    } catch (const testing_support::ScriptEnded&) {
      visit.script_ended = true;
    }
    return visit;
  }
  // The start date handed back after the keys and a final ESC.
  Date StartAfter(Date start, const std::vector<TermEvent>& keys) {
    for (const auto& k : keys) keys_.Push(k);
    keys_.Push(Esc());
    const Visit visit = Open(start);
    EXPECT_FALSE(visit.script_ended);
    EXPECT_EQ(visit.result, WeeklyResult::kLeft);
    return visit.handed_back;
  }
  bool IsWhite(int column, int row) {
    return Attr(column, row) == console::AttributeByte(console::kWhite);
  }
  int Bells() { return ui.console.pending_bells; }
};

// ---------------------------------------------------------------------------------------------
// Layout

// A week from Tuesday 28 December 1993 to Monday 3 January 1994, seen on 29 December: the day
// before the week is skipped, the day after it is not read, past days take the past endings.
std::string YearEndFile() {
  return Line(1993, 12, 27, 0, 0, "前日") + Line(1993, 12, 28, 0, 0, "会議") +
         Line(1993, 12, 28, 1, 0, "東京で会議") + Line(1993, 12, 29, 2, 0, "忘年会") +
         Line(1993, 12, 29, 0, 0, "駅から出発") + Line(1993, 12, 31, 1, 0, "実家に帰省") +
         Line(1994, 1, 3, 0, 0, "仕事始め") + Line(1994, 1, 4, 0, 0, "翌週");
}

TEST_F(WeeklyScheduleTest, WeekAcrossTheYearEnd1993) {
  SetNow(1993, 12, 29);
  WriteFile("YOTEIKA.DAT", YearEndFile());
  ASSERT_TRUE(Open({1993, 12, 28}).script_ended);
  const std::string expected =
      "╭──────────────────────────────────────────────────────────────────────────────╮\n"
      "│  YOTEIKA Ver 3.15      週  間  予  定  表     平成 5年(1993年) AM 10: 0: 0   │\n"
      "├─────────────┬────────────────────────────────────────────────────────────────┤\n"
      "│ 12/28(火)[2]│ ■会議でした。                                                 │\n"
      "│             │ ■東京で会議ありました。                                       │\n"
      "├─────────────┼────────────────────────────────────────────────────────────────┤\n"
      "│ 12/29(水)[2]│ ■忘年会です。                                                 │\n"
      "│             │ ■駅から出発あります。                                         │\n"
      "├─────────────┼────────────────────────────────────────────────────────────────┤\n"
      "│ 12/30(木)[0]│                                                                │\n"
      "│             │                                                                │\n"
      "├─────────────┼────────────────────────────────────────────────────────────────┤\n"
      "│ 12/31(金)[1]│ ■実家に帰省あります。                                         │\n"
      "│             │                                                                │\n"
      "├─────────────┼────────────────────────────────────────────────────────────────┤\n"
      "│  1/ 1(土)[0]│                                                                │\n"
      "│ 元旦        │                                                                │\n"
      "├─────────────┼────────────────────────────────────────────────────────────────┤\n"
      "│  1/ 2(日)[0]│                                                                │\n"
      "│             │                                                                │\n"
      "├─────────────┼────────────────────────────────────────────────────────────────┤\n"
      "│  1/ 3(月)[1]│ ■仕事始めです。                                               │\n"
      "│             │                                                                │\n"
      "╰─────────────┴────────────────────────────────────────────────────────────────╯\n"
      "           ↑前週 今　週 ↓次週 指定日\n";
  EXPECT_EQ(Dump(), expected);
}

TEST_F(WeeklyScheduleTest, FrameBytesAndColours) {
  SetNow(1993, 12, 29);
  WriteFile("YOTEIKA.DAT", YearEndFile());
  ASSERT_TRUE(Open({1993, 12, 28}).script_ended);
  // The frame is made of single-byte PC-98 line characters in white.
  const struct {
    int column, row;
    char byte;
  } pieces[] = {{0, 0, '\x9C'},   {1, 0, '\x95'},   {79, 0, '\x9D'}, {0, 1, '\x96'},
                {79, 1, '\x96'},  {0, 2, '\x93'},   {14, 2, '\x91'}, {79, 2, '\x92'},
                {14, 3, '\x96'},  {14, 4, '\x96'},  {0, 5, '\x93'},  {14, 5, '\x8F'},
                {79, 5, '\x92'},  {14, 20, '\x8F'}, {0, 23, '\x9E'}, {14, 23, '\x90'},
                {78, 23, '\x95'}, {79, 23, '\x9F'}};
  for (const auto& p : pieces) {
    SCOPED_TRACE(testing::Message() << "column " << p.column << " row " << p.row);
    EXPECT_EQ(console::RowSjis(ui, p.row, p.column, 1), std::string(1, p.byte));
    EXPECT_TRUE(IsWhite(p.column, p.row));
  }
  EXPECT_TRUE(IsWhite(25, 1));  // title
  EXPECT_TRUE(IsWhite(48, 1));  // year line
  EXPECT_TRUE(IsWhite(2, 3));   // "12/28("
  EXPECT_TRUE(IsWhite(10, 3));  // ")"
  EXPECT_TRUE(IsWhite(18, 3));  // sentence
  // Weekday names in the day's colour: weekdays white, a holiday Saturday and a Sunday red.
  EXPECT_TRUE(IsWhite(8, 3));
  EXPECT_EQ(ColourAt(8, 15), console::kRed);  // Saturday 1 January, a holiday
  EXPECT_EQ(ColourAt(8, 18), console::kRed);  // Sunday 2 January
  EXPECT_TRUE(IsWhite(8, 21));                // Monday 3 January, no substitute holiday
  EXPECT_EQ(ColourAt(2, 16), console::kRed);  // "元旦"
  for (int row : {3, 6, 9, 12, 15, 18, 21})
    EXPECT_EQ(ColourAt(11, row), console::kCyan) << "row " << row;
  // The squares in the category colours: work, private, other.
  EXPECT_EQ(ColourAt(16, 3), console::kMagenta);
  EXPECT_EQ(ColourAt(16, 4), console::kGreen);
  EXPECT_EQ(ColourAt(16, 6), console::kYellow);
  // The menu bar: the step items in reverse yellow, the rest in reverse cyan.
  const struct {
    int column;
    int colour;
  } menu[] = {{4, 13},  {11, 14}, {18, 13}, {25, 14}, {32, 13},
              {42, 13}, {49, 13}, {56, 13}, {63, 13}, {75, 13}};
  for (const auto& m : menu) EXPECT_EQ(ColourAt(m.column, 24), m.colour) << "column " << m.column;
  EXPECT_EQ(Row(24, 4, 6), "      ");
  EXPECT_EQ(Row(24, 70, 6), "      ");
}

// A leap-year week from Monday 26 February 1996: 29 February is the fourth block, Saturday
// 2 March is cyan, and a full day counts every entry while showing only the first two.
TEST_F(WeeklyScheduleTest, LeapWeekAndEntryCounts) {
  SetNow(1996, 2, 1);
  std::string file = Line(1996, 2, 26, 0, 0, "一") + Line(1996, 2, 26, 0, 0, "二") +
                     Line(1996, 2, 26, 0, 0, "三") + Line(1996, 2, 26, 0, 0, "四") +
                     Line(1996, 2, 26, 0, 0, "五") + Line(1996, 2, 29, 1, 0, "閏日");
  for (int i = 1; i <= 12; ++i) file += Line(1996, 3, 1, 2, 0, "会" + std::to_string(i));
  WriteFile("YOTEIKA.DAT", file);
  ASSERT_TRUE(Open({1996, 2, 26}).script_ended);
  EXPECT_EQ(Row(1, 48, 16), "平成 8年(1996年)");
  const char* dates[] = {" 2/26(月)", " 2/27(火)", " 2/28(水)", " 2/29(木)",
                         " 3/ 1(金)", " 3/ 2(土)", " 3/ 3(日)"};
  for (int i = 0; i < 7; ++i) EXPECT_EQ(Row(3 * i + 3, 2, 9), dates[i]);
  EXPECT_EQ(ColourAt(8, 18), console::kCyan);  // Saturday
  EXPECT_EQ(ColourAt(8, 21), console::kRed);   // Sunday

  EXPECT_EQ(Row(3, 11, 3), "[5]");
  EXPECT_EQ(Row(3, 16, 10), "■一です。");
  EXPECT_EQ(Row(4, 16, 10), "■二です。");
  EXPECT_EQ(Row(5, 0, 3), "├──");  // the third to fifth entries are not shown
  EXPECT_EQ(Row(12, 16, 12), "■閏日です。");
  EXPECT_EQ(Row(12, 11, 3), "[1]");
  // Twelve entries: "[12]" takes one more column, over the divider.
  EXPECT_EQ(Row(15, 11, 4), "[12]");
  EXPECT_EQ(ColourAt(14, 15), console::kCyan);
  EXPECT_EQ(Row(15, 16, 11), "■会1です。");
  EXPECT_EQ(Row(16, 16, 11), "■会2です。");
  EXPECT_EQ(Row(16, 14, 1), "│");
  EXPECT_EQ(Row(18, 11, 3), "[0]");
}

TEST_F(WeeklyScheduleTest, TenseAgainstTodayAndTheFourParticles) {
  SetNow(1996, 3, 5);
  WriteFile("YOTEIKA.DAT",
            Line(1996, 3, 4, 0, 0, "会議") + Line(1996, 3, 4, 0, 0, "本社で研修") +
                Line(1996, 3, 5, 0, 0, "会議") + Line(1996, 3, 5, 0, 0, "九時より朝礼") +
                Line(1996, 3, 6, 0, 0, "午後から外出") + Line(1996, 3, 6, 0, 0, "大阪に出張"));
  ASSERT_TRUE(Open({1996, 3, 4}).script_ended);
  EXPECT_EQ(Row(3, 18, 60), "会議でした。" + std::string(48, ' '));
  EXPECT_EQ(Row(4, 18, 22), "本社で研修ありました。");
  EXPECT_EQ(Row(6, 18, 10), "会議です。");
  EXPECT_EQ(Row(7, 18, 22), "九時より朝礼あります。");
  EXPECT_EQ(Row(9, 18, 22), "午後から外出あります。");
  EXPECT_EQ(Row(10, 18, 20), "大阪に出張あります。");
}

TEST_F(WeeklyScheduleTest, SentenceCutAtSixtyBytesEvenInsideACharacter) {
  SetNow(1996, 3, 1);
  std::string thirty;
  for (int i = 0; i < 30; ++i) thirty += "あ";
  WriteFile("YOTEIKA.DAT", Line(1996, 3, 4, 0, 0, thirty) + Line(1996, 3, 4, 0, 0, "A" + thirty));
  ASSERT_TRUE(Open({1996, 3, 4}).script_ended);
  // 30 double-byte characters fill the 60 bytes; the ending is cut off whole.
  EXPECT_EQ(console::RowSjis(ui, 3, 18, 61), console::SjisFromSource(thirty) + " ");
  // One byte more: the 60th byte is the lead byte of the last "あ", left on its own.
  const std::string sixty = "A" + console::SjisFromSource(thirty).substr(0, 59);
  EXPECT_EQ(console::RowSjis(ui, 4, 18, 61), sixty + " ");
}

// ---------------------------------------------------------------------------------------------
// Masking

TEST_F(WeeklyScheduleTest, SecretEntriesMaskedUntilP) {
  SetNow(1996, 3, 1);
  WriteFile("YOTEIKA.DAT", Line(1996, 3, 4, 1, 1, "歯医者") + Line(1996, 3, 4, 0, 0, "会議") +
                               Line(1996, 3, 4, 1, 1, "三番目") +  // counted, not shown, no beep
                               Line(1996, 3, 5, 1, 1, "病院で検査") +
                               Line(1996, 3, 6, 1, 4, "旗四"));
  ASSERT_TRUE(Open({1996, 3, 4}).script_ended);
  EXPECT_EQ(Row(3, 18, 18), "シークレットです。");
  EXPECT_EQ(Row(3, 36, 2), "  ");  // no ending after the secret text
  EXPECT_EQ(Row(4, 18, 10), "会議です。");
  EXPECT_EQ(Row(3, 11, 3), "[3]");
  EXPECT_EQ(Row(6, 18, 18), "シークレットです。");
  EXPECT_EQ(Row(9, 18, 10), "旗四です。");  // a flag other than the masking value is shown
  EXPECT_EQ(Bells(), 2);                    // one per secret entry shown

  ui.console.pending_bells = 0;
  keys_.Push(Char("p"));
  ASSERT_TRUE(Open({1996, 3, 4}).script_ended);
  EXPECT_EQ(Row(3, 18, 12), "歯医者です。");
  EXPECT_EQ(Row(6, 18, 20), "病院で検査あります。");
  EXPECT_EQ(Row(9, 18, 18), "シークレットです。");  // masking value 4 now matches flag 4
  EXPECT_EQ(Bells(), 2 + 1);                        // the first drawing, then the redraw

  ui.console.pending_bells = 0;
  keys_.Push({Char("P"), Char("\xBE")});  // upper case and kana: on again
  ASSERT_TRUE(Open({1996, 3, 4}).script_ended);
  EXPECT_EQ(Row(3, 18, 18), "シークレットです。");
  EXPECT_EQ(Bells(), 2 + 1 + 2);

  // Keys outside the table do not redraw, so nothing beeps again.
  ui.console.pending_bells = 0;
  keys_.Push({Char("N"), Char("x"), Char(std::string("漢"_sj))});
  ASSERT_TRUE(Open({1996, 3, 4}).script_ended);
  EXPECT_EQ(Bells(), 2);
}

TEST_F(WeeklyScheduleTest, SecretTextOfTheSettings) {
  model.settings.secret_text = console::SjisFromSource("ひみつ");
  WriteFile("YOTEIKA.DAT", Line(1996, 3, 4, 1, 1, "歯医者"));
  ASSERT_TRUE(Open({1996, 3, 4}).script_ended);
  EXPECT_EQ(Row(3, 16, 12), "■ひみつ    ");
}

TEST_F(WeeklyScheduleTest, MaskingStartsOnAgainAtTheNextOpening) {
  WriteFile("YOTEIKA.DAT", Line(1996, 3, 4, 1, 1, "歯医者"));
  keys_.Push({Char("p"), Esc()});
  Open({1996, 3, 4});
  ASSERT_TRUE(Open({1996, 3, 4}).script_ended);
  EXPECT_EQ(Row(3, 18, 18), "シークレットです。");
}

// ---------------------------------------------------------------------------------------------
// Keys

TEST_F(WeeklyScheduleTest, DateStepsAcrossMonthAndYearEnds) {
  SetNow(1996, 3, 7);  // a Thursday
  WriteFile("YOTEIKA.DAT", "");
  const struct {
    Date start;
    std::vector<TermEvent> keys;
    Date expected;
  } cases[] = {
      {{1996, 3, 4}, {Key(PcKey::Up)}, {1996, 2, 26}},
      {{1996, 3, 1}, {Char("-")}, {1996, 2, 29}},
      {{1995, 3, 1}, {Char("-")}, {1995, 2, 28}},
      {{1994, 1, 25}, {Key(PcKey::Down)}, {1994, 2, 1}},
      {{1994, 1, 25}, {Char("n")}, {1994, 2, 1}},
      {{1993, 12, 28}, {Char("n")}, {1994, 1, 4}},
      {{1994, 1, 3}, {Char("b")}, {1993, 12, 27}},
      {{1993, 12, 31}, {Char("+")}, {1994, 1, 1}},
      {{1994, 1, 1}, {Char("-")}, {1993, 12, 31}},
      {{1996, 2, 28}, {Char("+"), Char("+")}, {1996, 3, 1}},
      {{1996, 2, 26}, {Char("n"), Char("b"), Char("b")}, {1996, 2, 19}},
      {{1994, 1, 25},
       {Char("N"), Char("B"), Char("x"), Char(" "), Char(std::string("漢"_sj))},
       {1994, 1, 25}},
      {{1993, 12, 28}, {Char("Z")}, {1996, 3, 7}},
      {{1993, 12, 28}, {Char("z")}, {1996, 3, 7}},
      {{1993, 12, 28}, {Char("\xC2")}, {1996, 3, 7}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.start.year << "-" << c.start.month << "-" << c.start.day);
    EXPECT_EQ(StartAfter(c.start, c.keys), c.expected);
  }
}

// Every day steps as std::chrono's calendar says, across five year ends and two leap days.
TEST_F(WeeklyScheduleTest, StepsAgreeWithStdChrono) {
  using namespace std::chrono;
  WriteFile("YOTEIKA.DAT", "");
  const auto as_date = [](sys_days d) {
    const year_month_day ymd{d};
    return Date{static_cast<int>(ymd.year()), static_cast<int>(static_cast<unsigned>(ymd.month())),
                static_cast<int>(static_cast<unsigned>(ymd.day()))};
  };
  for (sys_days d = 1995y / December / 1; d <= 2001y / March / 31; d += days{1}) {
    const Date start = as_date(d);
    ASSERT_EQ(StartAfter(start, {Char("+")}), as_date(d + days{1}));
    ASSERT_EQ(StartAfter(start, {Char("b")}), as_date(d - days{7}));
  }
}

TEST_F(WeeklyScheduleTest, EveryLeaveKeyHandsBackTheStartDate) {
  WriteFile("YOTEIKA.DAT", "");
  for (const TermEvent& leave : {Esc(), Char("Q"), Char("q"), Char("\xC0")}) {
    keys_.Push({Char("+"), leave});
    const Visit visit = Open({1996, 2, 29});
    EXPECT_FALSE(visit.script_ended);
    EXPECT_EQ(visit.result, WeeklyResult::kLeft);
    EXPECT_EQ(visit.handed_back, (Date{1996, 3, 1}));
  }
}

TEST_F(WeeklyScheduleTest, FunctionKeysOfTheCommandTable) {
  console::SetFunctionKeys(ui, console::MakeCommandKeyTable(console::PlatformKeyTable()));
  WriteFile("YOTEIKA.DAT", "");
  const struct {
    std::vector<TermEvent> keys;
    Date expected;
  } cases[] = {
      {{Key(PcKey::F4), Key(PcKey::F10)}, {1994, 2, 1}},        // next week, leave
      {{Key(PcKey::RollDown), Key(PcKey::F10)}, {1994, 2, 1}},  // ROLL DOWN sends "n"
      {{Key(PcKey::F2), Key(PcKey::F10)}, {1994, 1, 18}},
      {{Key(PcKey::RollUp), Key(PcKey::F10)}, {1994, 1, 18}},
      {{Key(PcKey::F3), Key(PcKey::F10)}, {1993, 6, 9}},  // today on the fixture's clock
  };
  for (const auto& c : cases) {
    for (const auto& k : c.keys) keys_.Push(k);
    const Visit visit = Open({1994, 1, 25});
    EXPECT_FALSE(visit.script_ended);
    EXPECT_EQ(visit.handed_back, c.expected);
  }
}

TEST_F(WeeklyScheduleTest, RememberAndRecallTheStartDate) {
  WriteFile("YOTEIKA.DAT", Line(1996, 2, 29, 1, 1, "歯医者"));  // beeps at every drawing
  model.session.RememberDate(1993, 6, 9);
  // "M" stores the start date and beeps without redrawing; ESC then hands back the same date.
  keys_.Push({Char("+"), Char("m")});
  ASSERT_TRUE(Open({1996, 2, 28}).script_ended);
  EXPECT_EQ(model.session.RememberedDate, (Date{1996, 2, 29}));
  EXPECT_EQ(Bells(), 2 + 1);  // two drawings that show the secret entry, then "m"
  EXPECT_EQ(StartAfter({1996, 2, 29}, {Char("M")}), (Date{1996, 2, 29}));
  // "C" goes back to the remembered date from anywhere.
  EXPECT_EQ(StartAfter({1993, 12, 28}, {Char("c")}), (Date{1996, 2, 29}));
  EXPECT_EQ(StartAfter({1993, 12, 28}, {Char("n"), Char("\xD3"), Char("n"), Char("\xBF")}),
            (Date{1994, 1, 4}));
  EXPECT_EQ(StartAfter({1993, 12, 28}, {Char("C")}), (Date{1994, 1, 4}));
}

TEST_F(WeeklyScheduleTest, DateDialogSetsTheStartDate) {
  WriteFile("YOTEIKA.DAT", Line(1996, 2, 29, 0, 0, "閏日"));
  // Heisei 8 is 1996; the chosen date starts the week and is drawn at once.
  keys_.Push({Char("j"), Char("8"), Enter(), Char("2"), Enter(), Char("2"), Char("9"), Enter()});
  ASSERT_TRUE(Open({1993, 12, 28}).script_ended);
  EXPECT_EQ(Row(3, 2, 9), " 2/29(木)");
  EXPECT_EQ(Row(3, 18, 10), "閏日です。");
  const struct {
    std::vector<TermEvent> keys;
    Date expected;
  } cases[] = {
      {{Char("J"), Char("8"), Enter(), Char("2"), Enter(), Char("2"), Char("9"), Enter()},
       {1996, 2, 29}},
      {{Char("\xCF"), Enter(), Char("3"), Enter(), Enter()},
       {1993, 3, 28}},                       // empty fields keep theirs
      {{Char("j"), Esc()}, {1993, 12, 28}},  // ESC keeps the date
      // A day past the month's end becomes the month's last day.
      {{Char("j"), Char("7"), Enter(), Char("2"), Enter(), Char("3"), Char("1"), Enter()},
       {1995, 2, 28}},
  };
  for (const auto& c : cases) EXPECT_EQ(StartAfter({1993, 12, 28}, c.keys), c.expected);
}

// ---------------------------------------------------------------------------------------------
// Reading the file

TEST_F(WeeklyScheduleTest, MissingFileEndsTheViewAfterTheDateBlocks) {
  keys_.Push(Esc());
  const Visit visit = Open({1993, 12, 28});
  EXPECT_FALSE(visit.script_ended);
  EXPECT_EQ(visit.result, WeeklyResult::kScheduleFileMissing);
  EXPECT_EQ(visit.handed_back, (Date{-1, -1, -1}));
  EXPECT_EQ(keys_.Remaining(), 1u);  // no key was read
  EXPECT_EQ(Row(1, 48, 16), "平成 5年(1993年)");
  EXPECT_EQ(Row(15, 2, 9), " 1/ 1(土)");
  EXPECT_EQ(Row(16, 2, 4), "元旦");
  EXPECT_EQ(Row(3, 11, 3), "   ");                  // no counters
  EXPECT_EQ(Row(1, 65, 11), std::string(11, ' '));  // no clock: it never waited
}

TEST_F(WeeklyScheduleTest, LeftoverTemporaryFileIsReadAsTheScheduleFile) {
  WriteFile("yoteika.tmp", Line(1996, 3, 4, 0, 0, "会議"));
  ASSERT_TRUE(Open({1996, 3, 4}).script_ended);
  EXPECT_EQ(Row(3, 18, 10), "会議です。");
}

TEST_F(WeeklyScheduleTest, MalformedLinesAreSkippedWithoutEndingTheReading) {
  SetNow(1996, 1, 1);
  const std::string junk("\x01\xff\x00\x1b[2J\n", 8);
  const std::string file =
      "junk\r\n" + Line(1996, 2, 26, 0, 0, "一") +
      console::SjisFromSource("1996  2 26 0 0 0 二 三\n") +  // a text that holds a blank
      "1996 2 26 x 0 0 text\r\n" + "19960 2 26 0 0 0 text\r\n" + "1996 13 26 0 0 0 text\r\n" +
      "1996 2 32 0 0 0 text\r\n" + std::string(300, 'A') + "\r\n" + junk +
      "1996 2 26 0 0 0\r\n" +  // no text
      "\r\n\r\n" + Line(1996, 2, 27, 0, 0, "火") + "1996 2 28 0 0 0 " + std::string(83, 'B') +
      "\r\n" + "1996 2 30 0 0 0 imaginary\r\n" +  // a day February does not have
      Line(1996, 3, 1, 0, 0, "金");
  WriteFile("YOTEIKA.DAT", file.substr(0, file.size() - 2));  // no line end after the last line
  ASSERT_TRUE(Open({1996, 2, 26}).script_ended);
  EXPECT_EQ(Row(3, 11, 3), "[2]");
  EXPECT_EQ(Row(3, 18, 8), "一です。");
  EXPECT_EQ(Row(4, 18, 11), "二 三です。");
  EXPECT_EQ(Row(6, 18, 8), "火です。");
  EXPECT_EQ(Row(9, 11, 3), "[0]");   // the 83-byte text does not fit
  EXPECT_EQ(Row(15, 11, 3), "[1]");  // 30 February is not taken for 1 March
  EXPECT_EQ(Row(15, 18, 8), "金です。");
}

TEST_F(WeeklyScheduleTest, ReadingEndsAtTheFirstLineAfterTheWeek) {
  WriteFile("YOTEIKA.DAT", Line(1996, 3, 4, 0, 0, "一") + Line(1996, 3, 20, 0, 0, "後") +
                               Line(1996, 3, 5, 0, 0, "火"));
  ASSERT_TRUE(Open({1996, 3, 4}).script_ended);
  EXPECT_EQ(Row(3, 11, 3), "[1]");
  EXPECT_EQ(Row(6, 11, 3), "[0]");
  EXPECT_EQ(Row(6, 16, 2), "  ");
}

}  // namespace
}  // namespace views

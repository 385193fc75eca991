/*
 * Runs the month list on a simulated console with queued keys and checks its drawing, cursor, day
 * marks, month changes and the way it hands over to other views. The fixture loads the month
 * before the list opens, since opening it reads the table in memory and not the file. A call ends
 * with a result and a cursor date, or with kScriptEnded when the keys run out first. Days 1 to 15
 * stand on the left from row 3, the later ones on the right from row 3. The last tests run the
 * whole program to follow the cursor between the main screen, list and board.
 */
#include "views/month_list.h"

#include <gtest/gtest.h>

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

// The cursor keys reach the list as one-byte control codes, so the tests send those codes
// directly.
const TermEvent kUp = Char("\x0b");
const TermEvent kDown = Char("\x0a");
const TermEvent kLeft = Char("\x08");
const TermEvent kRight = Char("\x0c");
const TermEvent kTab = Char("\x09");
const TermEvent kReturn = Char("\x0d");
const TermEvent kEsc = Char("\x1b");

// Result of a call that was still waiting for a key when the script ran out.
constexpr int kScriptEnded = -1;

// One stored line with its line end; the text is given in UTF-8.
std::string E(int year, int month, int day, int category, int secret, int notice,
              std::string_view text) {
  // Date and flags take 17 bytes and the line end two, so a text of up to 180 bytes fits with the
  // closing null. A longer one would be cut by snprintf and lose its line end.
  char buf[200];
  std::snprintf(buf, sizeof buf, "%4d %2d %2d %1d %1d %1d %s\r\n", year, month, day, category,
                secret, notice, console::SjisFromSource(text).c_str());
  return buf;
}

std::string Repeat(std::string_view piece, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += piece;
  return out;
}

// June 1993 (30 days, the 1st a Tuesday, the 9th a holiday) with one entry, a secret one, four
// entries with a secret fourth, six entries, a cut kanji, a long text and four entries on the
// right with a secret fourth; one line each in May and July.
const std::string kJune =
    E(1993, 5, 1, 0, 0, 0, "五月") + E(1993, 6, 1, 0, 0, 0, "会議") +
    E(1993, 6, 3, 1, 1, 0, "秘密の用事") + E(1993, 6, 5, 0, 0, 0, "ABCDEFGHIJ") +
    E(1993, 6, 5, 1, 0, 0, "KLMNOPQRST") + E(1993, 6, 5, 2, 0, 0, "UVWXYZabcd") +
    E(1993, 6, 5, 0, 1, 0, "hidden") + E(1993, 6, 7, 0, 0, 0, "a1") + E(1993, 6, 7, 0, 0, 0, "a2") +
    E(1993, 6, 7, 0, 0, 0, "a3") + E(1993, 6, 7, 0, 0, 0, "a4") + E(1993, 6, 7, 1, 0, 0, "a5") +
    E(1993, 6, 7, 2, 0, 0, "a6") + E(1993, 6, 12, 0, 0, 0, "ABCDEFGHIJKLMNOPQRSTUVWXYZ漢字") +
    E(1993, 6, 16, 2, 0, 0, "0123456789abcdefghijklmnopqrstuvwxyz") +
    E(1993, 6, 20, 0, 0, 0, "ABCDEFGHIJ") + E(1993, 6, 20, 1, 0, 0, "KLMNOPQRST") +
    E(1993, 6, 20, 2, 0, 0, "UVWXYZabcd") + E(1993, 6, 20, 0, 1, 0, "hidden") +
    E(1993, 7, 1, 0, 0, 0, "七月");

// Adds the month list's steps to the headless console. The model lives on between calls of Show
// within a test, so day marks and the loaded month carry over from one opening to the next.
class MonthListTest : public testing_support::HeadlessTest {
 protected:
  // What a visit gave back. The result keeps its initial value when the list never returned; out
  // starts as the date the list is opened on.
  struct Outcome {
    int result = kScriptEnded;
    calendar::Date out;
  };

  // Writes the schedule file and loads the month, as the main screen leaves it for the list.
  void Load(const std::string& sjis_file, int year, int month) {
    WriteFile("YOTEIKA.DAT", sjis_file);
    // Loads the marks of the neighbouring months together with the table, so the list finds its
    // data ready.
    data::LoadMonth(model.schedule, year, month, data::MarksToLoad::kAllMonths);
  }
  void Push(const std::vector<TermEvent>& keys) {
    for (const auto& k : keys) keys_.Push(k);
  }
  // Opens the list on the scripted keys; result kScriptEnded when it still waits for a key.
  Outcome Show(int year, int month, int day) {
    Outcome o;
    try {
      // The list takes this date by reference as its starting cursor and writes the final cursor
      // back into it, so it has to be set before the call.
      o.out = {year, month, day};
      o.result = ShowMonthList(ui, model, o.out);
    } catch (const testing_support::ScriptEnded&) {
    }
    return o;
  }
  // A row's text without trailing blanks.
  std::string Trimmed(int row, int column = 0, int width = console::kColumns) {
    std::string s = Row(row, column, width);
    // For a row of blanks find_last_not_of gives npos; adding 1 wraps to 0, and erase then empties
    // the string as wanted.
    s.erase(s.find_last_not_of(' ') + 1);
    return s;
  }
};

// Checks the whole screen at once. The work bar shows 10: one entry on the 1st, two on the 5th,
// four on the 7th, one on the 12th and two on the 20th. Seven days have entries, which leaves 23
// of 30 without plans. Row 18 is kept for a 31st and stays empty in June.
TEST_F(MonthListTest, JuneLayoutWithSlotsMasksAndSummaryBars) {
  Load(kJune, 1993, 6);
  EXPECT_EQ(Show(1993, 6, 9).result, kScriptEnded);
  const std::string expected =
      "╭──────────────────────────────────────────────────────────────────────────────╮\n"
      "│  YOTEIKA Ver 3.15      月　　　予　　　定　　　表    (1993/ 6) AM 10: 0: 0   │\n"
      "├──────┬──────────────────────────────┬──────┬─────────────────────────────────┤\n"
      "│  1火 │--会議                        │ 16水 │--0123456789abcdefghijklmnopqrst │\n"
      "│  2水 │                              │ 17木 │                                 │\n"
      "│  3木 │--SECRET                      │ 18金 │                                 │\n"
      "│  4金 │                              │ 19土 │                                 │\n"
      "│  5土 │--ABCDEF--KLMNOP--UVWXYZ--SECR│ 20日 │--ABCDEF--KLMNOP--UVWXYZ--SECRET │\n"
      "│  6日 │                              │ 21月 │                                 │\n"
      "│  7月*│--a1    --a2    --a3    --a4  │ 22火 │                                 │\n"
      "│  8火 │                              │ 23水 │                                 │\n"
      "│  9水 │                              │ 24木 │                                 │\n"
      "│ 10木 │                              │ 25金 │                                 │\n"
      "│ 11金 │                              │ 26土 │                                 │\n"
      "│ 12土 │--ABCDEFGHIJKLMNOPQRSTUVWXYZ  │ 27日 │                                 │\n"
      "│ 13日 │                              │ 28月 │                                 │\n"
      "│ 14月 │                              │ 29火 │                                 │\n"
      "│ 15火 │                              │ 30水 │                                 │\n"
      "│      │                              │      │                                 │\n"
      "╰──────┴──────────────────────────────┴──────┴─────────────────────────────────╯\n"
      " 仕事         ■■■■■■■■■■10\n"
      " プライベート ■■■ 3\n"
      " その他       ■■■ 3\n"
      " 予定のない日 ■■■■■■■■■■■■■■■■■■■■■■■23\n"
      "    設　定 前　月 本　日 次　月 指定日           戻　る ｶﾚﾝﾀﾞｰ 予　告 戻　る\n";
  EXPECT_EQ(Dump(), expected);
}

TEST_F(MonthListTest, AtMidnightOnlyTheClockChanges) {
  // The clock counts the hour after midnight as 0, not 12. The title is compared up to column 64,
  // just before the clock.
  SetNow(1993, 6, 10, 0, 0, 0);
  Load(kJune, 1993, 6);
  EXPECT_EQ(Show(1993, 6, 9).result, kScriptEnded);
  EXPECT_EQ(Row(1, 0, 65), "│  YOTEIKA Ver 3.15      月　　　予　　　定　　　表    (1993/ 6) ");
  EXPECT_EQ(Row(1, 65, 11), "AM  0: 0: 0");
}

TEST_F(MonthListTest, ColoursOfLabelsBarsMarksAndSummary) {
  Load(kJune, 1993, 6);
  // The selection flags are indexed by the day of the month. The 3rd and 18th share row 5, one in
  // each half, so a single row shows both mark columns.
  model.schedule.DaySelection[3] = 1;
  model.schedule.DaySelection[18] = 1;
  EXPECT_EQ(Show(1993, 6, 9).result, kScriptEnded);
  // The bars carry the summary colour of their category plus 8: work 3 and 11, private 4 and 12,
  // other 6 and 14. The red cursor label goes from 2 to 10 in the same way, but reversed white is
  // 8, not 15.
  const struct {
    int column, row, colour;
    const char* what;
  } kCases[] = {
      {0, 0, 7, "frame"},
      {25, 1, 7, "title"},
      {55, 1, 7, "year and month"},
      {65, 1, 7, "clock"},
      {2, 3, 7, "Tuesday label"},
      {2, 7, 5, "Saturday label"},
      {2, 8, 2, "Sunday label"},
      {2, 11, 10, "the cursor on a holiday: red, reverse"},
      {40, 7, 2, "Sunday label on the right"},
      {1, 5, 4, "selection mark, left"},
      {39, 5, 4, "selection mark, right"},
      {8, 3, 11, "work bar"},
      {10, 3, 7, "entry text"},
      {8, 5, 12, "private bar of a masked entry"},
      {10, 5, 7, "mask text"},
      {16, 7, 12, "private bar in slot 2"},
      {24, 7, 14, "other bar in slot 3"},
      {32, 7, 11, "work bar in slot 4"},
      {6, 9, 6, "overflow mark in the sixth entry's colour"},
      {46, 3, 14, "other bar on the right"},
      {1, 20, 3, "work label"},
      {14, 20, 3, "work square"},
      {34, 20, 3, "work number"},
      {1, 21, 4, "private label"},
      {1, 22, 6, "other label"},
      {1, 23, 7, "days-without-plans label"},
      {14, 23, 7, "days-without-plans square"},
      {4, 24, 13, "menu bar"},
  };
  for (const auto& c : kCases) EXPECT_EQ(ColourAt(c.column, c.row), c.colour) << c.what;
  EXPECT_EQ(Row(5, 1, 1), "*");
  EXPECT_EQ(Row(5, 39, 1), "*");
  // The 2nd is not selected, so its mark column must stay blank.
  EXPECT_EQ(Row(4, 1, 1), " ");
}

// Slots start 8 columns apart, with 2 columns of bar and 6 of text, and the last entry gets the
// rest of the row. With two entries on the left, B has 30 - 8 - 2 = 20 columns. A single entry on
// the left stops one short, at 27 of 28. The right half is 33 columns wide and keeps its last
// column blank.
TEST_F(MonthListTest, SlotWidthsOfTheTwoHalves) {
  // Day 2 stands on row 4 on the left, day 17 on row 4 on the right; entry i is 40 times letter i.
  const struct {
    int day, entries;
    int column, width;
    std::string expected;
  } kCases[] = {
      {2, 1, 8, 30, "--" + std::string(27, 'A') + " "},
      {2, 2, 8, 30, "--AAAAAA--" + std::string(20, 'B')},
      {2, 3, 8, 30, "--AAAAAA--BBBBBB--" + std::string(12, 'C')},
      {2, 4, 8, 30, "--AAAAAA--BBBBBB--CCCCCC--DDDD"},
      {17, 1, 46, 33, "--" + std::string(30, 'A') + " "},
      {17, 2, 46, 33, "--AAAAAA--" + std::string(22, 'B') + " "},
      {17, 3, 46, 33, "--AAAAAA--BBBBBB--" + std::string(14, 'C') + " "},
      {17, 4, 46, 33, "--AAAAAA--BBBBBB--CCCCCC--DDDDDD "},
  };
  for (const auto& c : kCases) {
    std::string file;
    // Each entry has a letter of its own and is longer than any slot, so the expected text shows
    // where one is cut and the next begins.
    for (int i = 0; i < c.entries; ++i)
      file += E(1993, 6, c.day, 0, 0, 0, std::string(40, static_cast<char>('A' + i)));
    Load(file, 1993, 6);
    ui.screen = console::TextScreenState{};
    EXPECT_EQ(Show(1993, 6, 1).result, kScriptEnded);
    EXPECT_EQ(Row(4, c.column, c.width), c.expected)
        << "day " << c.day << ", " << c.entries << " entries";
    // The borders in columns 38 and 79 must survive the long texts.
    EXPECT_EQ(Row(4, 38, 1), "│");
    EXPECT_EQ(Row(4, 79, 1), "│");
  }
}

TEST_F(MonthListTest, CutDoubleByteCharacterIsDroppedWhole) {
  // The cut has to read the text from its start. In the second case the 27th byte looks like a
  // lead byte but is the second half of 日, so a test of the last byte alone would wrongly drop it.
  // In the right-hand slot 1 the limit is 30 bytes: 29 digits fit, and 漢 would need bytes 30 and
  // 31.
  const struct {
    const char* what;
    int day;
    std::vector<std::string> texts;
    int column, width;
    const char* expected;
  } kCases[] = {
      {"27th byte a lead byte, left slot 1",
       2,
       {"ABCDEFGHIJKLMNOPQRSTUVWXYZ漢字"},
       10,
       28,
       "ABCDEFGHIJKLMNOPQRSTUVWXYZ  "},
      {"a kanji whose trail byte is also a lead byte ends exactly at byte 27",
       2,
       {"ABCDEFGHIJKLMNOPQRSTUVWXY日本"},
       10,
       28,
       "ABCDEFGHIJKLMNOPQRSTUVWXY日 "},
      {"left slot 4 keeps 4 columns", 2, {"x", "x", "x", "ABC漢字"}, 34, 4, "ABC "},
      {"half-width kana are single bytes", 2, {"x", "x", "x", "ｱｲｳｴｵ"}, 34, 4, "ｱｲｳｴ"},
      {"right slot 1",
       17,
       {"01234567890123456789012345678漢字"},
       48,
       31,
       "01234567890123456789012345678  "},
      {"right slot 4", 17, {"x", "x", "x", "ABCDE漢字"}, 72, 7, "ABCDE  "},
  };
  for (const auto& c : kCases) {
    std::string file;
    // The one-letter texts only fill slots 1 to 3 and so push the text under test into slot 4.
    for (const auto& t : c.texts) file += E(1993, 6, c.day, 0, 0, 0, t);
    Load(file, 1993, 6);
    ui.screen = console::TextScreenState{};
    EXPECT_EQ(Show(1993, 6, 1).result, kScriptEnded);
    EXPECT_EQ(Row(4, c.column, c.width), c.expected) << c.what;
  }
}

TEST_F(MonthListTest, OverflowMarkAndUncountedEntries) {
  std::string file;
  for (int day : {7, 22}) {
    // Six entries for four slots. The fifth is work and the sixth other, so the colour of the mark
    // shows that the last entry decides it and not the first one left out.
    for (int category : {1, 1, 1, 1, 0, 2}) file += E(1993, 6, day, category, 0, 0, "x");
  }
  Load(file, 1993, 6);
  EXPECT_EQ(Show(1993, 6, 1).result, kScriptEnded);
  EXPECT_EQ(Row(9, 6, 1), "*");
  EXPECT_EQ(ColourAt(6, 9), 6);
  // The 22nd is on row 9 of the right half (22 - 13), level with the 7th on the left, so both
  // overflow columns are checked on one row.
  EXPECT_EQ(Row(9, 44, 1), "*");
  EXPECT_EQ(ColourAt(44, 9), 6);
  EXPECT_EQ(Row(10, 6, 1), " ");  // the 8th has no entries
  // Only the four shown entries of each day count; both days have plans.
  EXPECT_EQ(Trimmed(20), " 仕事");
  // Two days with four private entries shown make 8. The work and other entries did not get a slot
  // and leave their bars empty.
  EXPECT_EQ(Trimmed(21), " プライベート " + Repeat("■", 8) + " 8");
  EXPECT_EQ(Trimmed(22), " その他");
  EXPECT_EQ(Trimmed(23), " 予定のない日 " + Repeat("■", 28) + "28");
}

// A bar has room for 32 squares in columns 14 to 77, and the number then takes columns 78 and 79.
// The number is the true count, so ten days of four entries give 32 squares and 40.
TEST_F(MonthListTest, SummaryBarsStopAt32SquaresButCountOn) {
  std::string forty;
  // Four entries a day is the most that counts, so reaching 40 takes ten days, which leaves 20
  // days without plans.
  for (int day = 1; day <= 10; ++day) {
    for (int i = 0; i < 4; ++i) forty += E(1993, 6, day, 0, 0, 0, "w");
  }
  const struct {
    const char* what;
    std::string file;
    std::vector<std::string> rows;
  } kCases[] = {
      {"forty work entries",
       forty,
       {" 仕事         " + Repeat("■", 32) + "40", " プライベート", " その他",
        " 予定のない日 " + Repeat("■", 20) + "20"}},
      {"a month without entries",
       E(1993, 5, 1, 0, 0, 0, "五月"),
       {" 仕事", " プライベート", " その他", " 予定のない日 " + Repeat("■", 30) + "30"}},
  };
  for (const auto& c : kCases) {
    Load(c.file, 1993, 6);
    ui.screen = console::TextScreenState{};
    EXPECT_EQ(Show(1993, 6, 1).result, kScriptEnded);
    for (int i = 0; i < 4; ++i)
      EXPECT_EQ(Trimmed(20 + i), c.rows[static_cast<std::size_t>(i)]) << c.what;
  }
  EXPECT_EQ(Row(20, 78, 2), "  ");  // after the month without entries nothing is left of the number
  // The number stands right after the last square.
  Load(forty, 1993, 6);
  EXPECT_EQ(Show(1993, 6, 1).result, kScriptEnded);
  // Columns 76 and 77 hold the last square, and the number follows without a gap up to the edge of
  // the screen.
  EXPECT_EQ(Row(20, 76, 4), "■40");
  EXPECT_EQ(ColourAt(78, 20), 3);
}

// Calls the drawing function by itself with counts on both sides of its limits: 0 gives neither
// square nor number, 9 and 10 show the number held at two columns, and 32 and 33 give equally long
// bars with different numbers.
TEST_F(MonthListTest, CategoryBarPlacesSquaresAndNumber) {
  const struct {
    int count;
    std::string expected;  // columns 12-79 of the row, trailing blanks trimmed
  } kCases[] = {
      {0, ""},
      {1, "  ■ 1"},
      {9, "  " + Repeat("■", 9) + " 9"},
      {10, "  " + Repeat("■", 10) + "10"},
      {32, "  " + Repeat("■", 32) + "32"},
      {33, "  " + Repeat("■", 32) + "33"},
  };
  for (const auto& c : kCases) {
    ui.screen = console::TextScreenState{};
    DrawCategoryBar(ui, console::kGreen, c.count, 12, 21, "プライベート"_sj);
    EXPECT_EQ(Trimmed(21, 0, 12), " プライベート") << c.count;
    EXPECT_EQ(Trimmed(21, 12, 68), c.expected) << c.count;
    EXPECT_EQ(ColourAt(1, 21), console::kGreen);
  }
}

// Left and right move by 15 days when the target exists, otherwise the cursor stays. From 14
// February the target would be the 29th, which 1993 lacks, while the 13th reaches the 28th. The
// 31st is the exception: its row has no day on the left, so it goes to the 15th and not the 16th.
TEST_F(MonthListTest, CursorKeysMoveOverTheRows) {
  const struct {
    const char* what;
    calendar::Date start;
    std::vector<TermEvent> keys;
    int day;
  } kCases[] = {
      {"down from the 30th of June goes to the 1st", {1993, 6, 30}, {kDown}, 1},
      {"up from the 1st of June goes to the 30th", {1993, 6, 1}, {kUp}, 30},
      {"up and down inside the month", {1993, 6, 9}, {kUp, kUp, kDown}, 8},
      {"left from the 31st goes to the 15th", {1993, 5, 31}, {kLeft}, 15},
      {"left from the 20th goes to the 5th", {1993, 5, 20}, {kLeft}, 5},
      {"left from the 16th goes to the 1st", {1993, 5, 16}, {kLeft}, 1},
      {"left from the 7th stays", {1993, 5, 7}, {kLeft}, 7},
      {"right from the 16th of a 31-day month goes to the 31st", {1993, 5, 16}, {kRight}, 31},
      {"right from the 16th of June stays", {1993, 6, 16}, {kRight}, 16},
      {"right from the 14th of February 1993 stays", {1993, 2, 14}, {kRight}, 14},
      {"right from the 13th of February 1993 goes to the 28th", {1993, 2, 13}, {kRight}, 28},
      {"a cursor day past the month's end is cut back", {1993, 6, 31}, {}, 30},
  };
  for (const auto& c : kCases) {
    // The list is opened on the case's own month, because the number of its days decides where the
    // cursor wraps and stops.
    Load(kJune, c.start.year, c.start.month);
    Push(c.keys);
    // ESC makes the list return, so that the cursor date is handed back and can be compared.
    keys_.Push(kEsc);
    const Outcome o = Show(c.start.year, c.start.month, c.start.day);
    EXPECT_EQ(o.result, kMonthListBack) << c.what;
    EXPECT_EQ(o.out, (calendar::Date{c.start.year, c.start.month, c.day})) << c.what;
  }
}

TEST_F(MonthListTest, OnlyTheCursorLabelIsReversed) {
  Load(kJune, 1993, 6);
  // From the 9th down to the 10th, then right to the 25th.
  Push({kDown, kRight});
  EXPECT_EQ(Show(1993, 6, 9).result, kScriptEnded);
  // A label the cursor has left must get its own colour back, not plain white: red for the
  // holiday, white for the 10th.
  EXPECT_EQ(ColourAt(2, 11), 2);   // the 9th, a holiday, back to plain red
  EXPECT_EQ(ColourAt(2, 12), 7);   // the 10th, passed over
  EXPECT_EQ(ColourAt(40, 12), 8);  // the 25th, white reversed
  EXPECT_EQ(Row(12, 40, 4), "25金");
}

// The marks live in the model and outlast a visit to the list. TAB toggles the mark of the cursor
// day and stays there; "*" toggles it and moves one day down. "1" and "0" set and clear the whole
// array, whatever month is shown.
TEST_F(MonthListTest, SelectionMarksFollowTabStarZeroAndOne) {
  Load(kJune + E(1994, 1, 1, 0, 0, 0, "正月") + E(1994, 2, 1, 0, 0, 0, "二月"), 1993, 6);
  // TAB on the 9th, "*" on the 10th marks it and moves on.
  Push({kTab, kDown, Char("*")});
  EXPECT_EQ(Show(1993, 6, 9).result, kScriptEnded);
  EXPECT_EQ(model.schedule.DaySelection[9], 1);
  EXPECT_EQ(model.schedule.DaySelection[10], 1);
  EXPECT_EQ(Row(11, 1, 1), "*");
  EXPECT_EQ(Row(12, 1, 1), "*");
  EXPECT_EQ(ColourAt(1, 12), 4);
  EXPECT_EQ(ColourAt(2, 13), 8);  // the cursor moved on to the 11th, white reversed

  // "*" on the last day wraps to the 1st; TAB then "*" toggle the same day twice.
  Push({Char("*"), kTab, Char("*"), kEsc});
  // The "*" marks the 30th and wraps to the 1st, TAB marks the 1st, and the next "*" takes that
  // mark off again and moves on to the 2nd.
  EXPECT_EQ(Show(1993, 6, 30).out.day, 2);
  EXPECT_EQ(model.schedule.DaySelection[30], 1);
  EXPECT_EQ(model.schedule.DaySelection[1], 0);

  // "1" marks every day; a shorter month shows its days marked and keeps the flags of 29-31.
  Load(kJune + E(1994, 1, 1, 0, 0, 0, "正月") + E(1994, 2, 1, 0, 0, 0, "二月"), 1994, 1);
  Push({Char("1"), Char("n")});
  EXPECT_EQ(Show(1994, 1, 31).result, kScriptEnded);
  EXPECT_EQ(Row(1, 55, 9), "(1994/ 2)");
  for (int d = 1; d <= 28; ++d) {
    // Days up to the 15th are on row day + 2, the others on row day - 13. The 15th is thus on row
    // 17 and the 16th back on row 3.
    const int row = d <= 15 ? d + 2 : d - 13;
    const int column = d <= 15 ? 1 : 39;
    EXPECT_EQ(Row(row, column, 1), "*") << d;
  }
  EXPECT_EQ(Row(16, 39, 1), " ");  // no 29th in February 1994
  // The flags beyond 28 February must stay set, so that they are there again when a longer month
  // is shown.
  for (int d = 0; d < data::kDayIndexes; ++d) EXPECT_EQ(model.schedule.DaySelection[d], 1) << d;

  Push({Char("0")});
  // No load is needed before this call: the "n" of the visit before left February in the table.
  EXPECT_EQ(Show(1994, 2, 1).result, kScriptEnded);
  for (int d = 0; d < data::kDayIndexes; ++d) EXPECT_EQ(model.schedule.DaySelection[d], 0) << d;
  EXPECT_EQ(Row(3, 1, 1), " ");
}

// The keys come in upper case, lower case and as the code the same key sends in kana mode. Two
// steps down before leaving show that the moved cursor, the 11th, is returned and not the date
// passed in.
TEST_F(MonthListTest, LeavingKeysHandTheCursorDateBack) {
  const struct {
    TermEvent key;
    int result;
  } kCases[] = {
      {Char("L"), kMonthListOpenBoard},    {Char("l"), kMonthListOpenBoard},
      {Char("\xd8"), kMonthListOpenBoard}, {kEsc, kMonthListBack},
      {Char(" "), kMonthListBack},         {Char("Q"), kMonthListBack},
      {Char("q"), kMonthListBack},         {Char("\xc0"), kMonthListBack},
  };
  for (const auto& c : kCases) {
    Load(kJune, 1993, 6);
    Push({kDown, kDown, c.key});
    const Outcome o = Show(1993, 6, 9);
    EXPECT_EQ(o.result, c.result) << c.key.text;
    EXPECT_EQ(o.out, (calendar::Date{1993, 6, 11})) << c.key.text;
  }
  // Keys of other screens, a double-byte character and letters the list does not use do nothing.
  Load(kJune, 1993, 6);
  Push({Char("W"), Char("/"), Char("X"), Char("O"), Char("日"_sj), Char("\xc3")});
  EXPECT_EQ(Show(1993, 6, 9).result, kScriptEnded);
  // The list has read the whole script and still waits, so none of these keys closed it.
  EXPECT_EQ(keys_.Remaining(), 0u);
  EXPECT_EQ(Row(1, 55, 9), "(1993/ 6)");
  // The cursor label on the 9th is still reversed, so no key moved it either.
  EXPECT_EQ(ColourAt(2, 11), 10);
}

TEST_F(MonthListTest, MonthKeysReloadAndKeepTheCursorDay) {
  // Recurring events of February, April and June only.
  WriteFile("YOTEIKA.CAL", "1 215 two\r\n1 415 four\r\n1 615 six\r\n");
  // The date that "C" goes back to. 29 February exists only in a leap year, so the year has to be
  // recalled along with the month and day.
  model.session.RememberDate(1992, 2, 29);
  // The cursor starts on 31 May. April and June have 30 days, so "B" and "N" must cut the day back
  // to 30. "Z" goes to the current date, 9 June, and "C" to the remembered one.
  const struct {
    TermEvent key;
    calendar::Date date;
    const char* first_entry;  // what the 1st of the new month shows
  } kCases[] = {
      {Char("B"), {1993, 4, 30}, "  "},       {Char("b"), {1993, 4, 30}, "  "},
      {Char("\xba"), {1993, 4, 30}, "  "},    {Char("N"), {1993, 6, 30}, "--会議"},
      {Char("n"), {1993, 6, 30}, "--会議"},   {Char("\xd0"), {1993, 6, 30}, "--会議"},
      {Char("Z"), {1993, 6, 9}, "--会議"},    {Char("z"), {1993, 6, 9}, "--会議"},
      {Char("\xc2"), {1993, 6, 9}, "--会議"}, {Char("C"), {1992, 2, 29}, "  "},
      {Char("c"), {1992, 2, 29}, "  "},       {Char("\xbf"), {1992, 2, 29}, "  "},
  };
  for (const auto& c : kCases) {
    Load(kJune, 1993, 5);
    data::LoadRecurringEvents(model.recurring, 5);
    // May has no recurring events, so a count of 1 after the key can only come from loading the
    // new month's.
    ASSERT_EQ(model.recurring.count, 0);
    Push({c.key});
    EXPECT_EQ(Show(1993, 5, 31).result, kScriptEnded) << c.key.text;
    char title[16];
    // Builds the title as the list prints it, with the month padded to two columns: "(1993/ 4)".
    std::snprintf(title, sizeof title, "(%4d/%2d)", c.date.year, c.date.month);
    EXPECT_EQ(Row(1, 55, 9), title) << c.key.text;
    // Six columns are enough for the bar and 会議; for a month without an entry on the 1st two
    // blanks show that not even a bar is drawn.
    EXPECT_EQ(Row(3, 8, c.first_entry[0] == '-' ? 6 : 2), c.first_entry) << c.key.text;
    EXPECT_EQ(model.schedule.loaded_month, c.date.month);
    EXPECT_EQ(model.recurring.count, 1) << c.key.text;
    keys_.Push(kEsc);
    const Outcome o = Show(c.date.year, c.date.month, c.date.day);
    EXPECT_EQ(o.out, c.date) << c.key.text;
  }
  // The marks of the months around the new one are rebuilt as well.
  Load(kJune, 1993, 5);
  Push({Char("n")});
  Show(1993, 5, 1);
  // Going from May to June makes May the previous month and July the next. 1 May, 1 July and 12
  // June each hold a work entry, and their marks come out as 3.
  EXPECT_EQ(model.schedule.previous_marks[1], 3);
  EXPECT_EQ(model.schedule.next_marks[1], 3);
  EXPECT_EQ(model.schedule.current_marks[12], 3);
}

// The list is opened on the table in memory; a file changed behind it shows only where the
// list loads the month again.
TEST_F(MonthListTest, WhichKeysLoadTheMonthAgain) {
  // The two texts tell the sources apart: "before" is what memory holds, "after" is what the file
  // holds by the time the list opens.
  const std::string before = E(1993, 6, 1, 0, 0, 0, "before");
  const std::string after = E(1993, 6, 1, 1, 0, 0, "after");
  // The edit-mode menu and the date dialog load the month again even when left with ESC. The
  // delete and fuzzy menus do not when nothing was changed, and going a month on and back always
  // ends in a fresh load.
  const struct {
    const char* what;
    std::vector<TermEvent> keys;
    const char* shown;
  } kCases[] = {
      {"opening", {}, "before"},
      {"P redraws without loading", {Char("P")}, "before"},
      {"the edit-mode menu left with ESC", {Char("|"), kEsc}, "after"},
      {"f·1's code", {Char("\x1c"), kEsc}, "after"},
      {"the date dialog left with ESC", {Char("J"), kEsc}, "after"},
      {"the delete menu left without a change", {Char("D"), kEsc}, "before"},
      {"the fuzzy menu left without a change", {Char("F"), kEsc}, "before"},
      {"next and previous month", {Char("n"), Char("b")}, "after"},
  };
  for (const auto& c : kCases) {
    Load(before, 1993, 6);
    // This has to come after Load, otherwise memory and file would agree and the test could not
    // see a reload.
    WriteFile("YOTEIKA.DAT", after);
    Push(c.keys);
    EXPECT_EQ(Show(1993, 6, 1).result, kScriptEnded) << c.what;
    EXPECT_EQ(keys_.Remaining(), 0u) << c.what;
    EXPECT_EQ(Trimmed(3, 10, 27), c.shown) << c.what;
    EXPECT_EQ(Row(1, 55, 9), "(1993/ 6)") << c.what;
  }
}

// The counterpart to leaving the delete menu without a change: after a real deletion the file, the
// row of the day and the summary must agree.
TEST_F(MonthListTest, DeletingTheSelectedDaysReloadsTheMonth) {
  Load(kJune, 1993, 6);
  // TAB selects the 1st; the delete menu's first item and its confirmation.
  Push({kTab, Char("D"), kReturn, kReturn});
  EXPECT_EQ(Show(1993, 6, 1).result, kScriptEnded);
  EXPECT_EQ(keys_.Remaining(), 0u);
  // The deleted line is looked for in full, with its date and flags, so other entries cannot be
  // mistaken for it.
  EXPECT_EQ(ReadFile("YOTEIKA.DAT").find(E(1993, 6, 1, 0, 0, 0, "会議")), std::string::npos);
  EXPECT_EQ(Trimmed(3, 8, 30), "");
  EXPECT_EQ(Row(1, 25, 26), "月　　　予　　　定　　　表");
  // One of the ten work entries is gone, so the bar is drawn again with nine squares.
  EXPECT_EQ(Trimmed(20), " 仕事         " + Repeat("■", 9) + " 9");
}

TEST_F(MonthListTest, ReturnShowsTheDayBoxOverTheListAndRestoresIt) {
  Load(kJune, 1993, 6);
  EXPECT_EQ(Show(1993, 6, 1).result, kScriptEnded);
  // The untouched list, kept for comparison. The lower rows are kept separately because they cover
  // the area where the day box appears.
  const std::string list = Dump();
  const std::string list_lower_rows = Dump(15, 23);

  Load(kJune, 1993, 6);
  Push({kReturn});
  EXPECT_EQ(Show(1993, 6, 1).result, kScriptEnded);
  EXPECT_NE(Row(19, 8).find("会議でした。"), std::string::npos) << Dump();  // the 1st is past
  EXPECT_EQ(Row(1, 65, 11), "AM 10: 0: 0");  // the box waits with the clock at the top

  Load(kJune, 1993, 6);
  Push({kReturn, Char("x")});
  EXPECT_EQ(Show(1993, 6, 1).result, kScriptEnded);
  // The "x" closes the box and the screen has to match the untouched list, so the list itself
  // repairs what the box covered.
  EXPECT_EQ(Dump(), list);

  // A day without plans only beeps.
  Load(kJune, 1993, 6);
  ui.console.pending_bells = 0;
  Push({kDown, kReturn});
  EXPECT_EQ(Show(1993, 6, 1).result, kScriptEnded);
  EXPECT_EQ(ui.console.pending_bells, 1);
  // The 2nd has no entry, so no box may appear on these rows. The bell is the only answer to the
  // key.
  EXPECT_EQ(Dump(15, 23), list_lower_rows);
}

// The reveal state lasts for one visit. "P" switches it, a month change leaves it alone, and a new
// opening starts masked again even though the same model is used.
TEST_F(MonthListTest, SecretEntriesStayInClearUntilTheNextOpening) {
  Load(kJune, 1993, 6);
  EXPECT_EQ(Show(1993, 6, 1).result, kScriptEnded);
  // The fourth slot has 4 columns for text on the left and 6 on the right, so the mask is cut on
  // the 5th and complete on the 20th.
  EXPECT_EQ(Row(7, 34, 4), "SECR");
  EXPECT_EQ(Row(7, 72, 6), "SECRET");
  EXPECT_EQ(Row(5, 10, 27), "SECRET" + std::string(21, ' '));

  Push({Char("p")});
  EXPECT_EQ(Show(1993, 6, 1).result, kScriptEnded);
  EXPECT_EQ(Row(7, 34, 4), "hidd");
  EXPECT_EQ(Row(7, 72, 6), "hidden");
  EXPECT_EQ(Trimmed(5, 10, 27), "秘密の用事");

  // After a month change and back in the same visit the entries stay in clear; P masks again.
  Load(kJune, 1993, 6);
  // The first code is "P" in kana mode. "N" and "B" then go to July and back, so June has been
  // loaded again by the time the row is checked.
  Push({Char("\xbe"), Char("N"), Char("B")});
  EXPECT_EQ(Show(1993, 6, 1).result, kScriptEnded);
  EXPECT_EQ(Row(7, 72, 6), "hidden");
  Load(kJune, 1993, 6);
  Push({Char("P"), Char("P")});
  EXPECT_EQ(Show(1993, 6, 1).result, kScriptEnded);
  EXPECT_EQ(Row(7, 72, 6), "SECRET");

  // A new opening masks them again.
  Load(kJune, 1993, 6);
  Push({Char("P"), kEsc});
  EXPECT_EQ(Show(1993, 6, 1).result, kMonthListBack);
  // The second opening uses the month still in memory, so only the end of the first visit can have
  // masked the entries.
  EXPECT_EQ(Show(1993, 6, 1).result, kScriptEnded);
  EXPECT_EQ(Row(7, 34, 4), "SECR");
}

// The script stops right after the key, while what it opened is waiting, so the highlighted item
// is still on the screen. Its colour is then 14 instead of the 13 of the rest of the menu bar.
TEST_F(MonthListTest, MenuKeysHighlightTheirItems) {
  const struct {
    TermEvent key;
    int column;
    const char* text;
  } kCases[] = {
      {Char("|"), 4, "設　定"},     {Char("\xb0"), 4, "設　定"}, {Char("J"), 32, "指定日"},
      {Char("\xcf"), 32, "指定日"}, {Char("_"), 63, "予　告"},
  };
  for (const auto& c : kCases) {
    // A notice on the 1st, so the advance notices have something to show.
    Load(E(1993, 6, 1, 0, 0, 1, "予告"), 1993, 6);
    ui.screen = console::TextScreenState{};
    Push({c.key});
    EXPECT_EQ(Show(1993, 6, 1).result, kScriptEnded) << c.key.text;
    EXPECT_EQ(Row(24, c.column, 6), c.text) << c.key.text;
    EXPECT_EQ(ColourAt(c.column, 24), 14) << c.key.text;
  }
}

// "m" stores the cursor date in the session and rings once. The second part stores 20 June, moves
// two months on to August, and "C" brings back the month as well as the day.
TEST_F(MonthListTest, RememberAndRecallTheCursorDate) {
  Load(kJune, 1993, 6);
  ui.console.pending_bells = 0;
  Push({kDown, Char("m"), kEsc});
  EXPECT_EQ(Show(1993, 6, 9).result, kMonthListBack);
  EXPECT_EQ(model.session.RememberedDate, (calendar::Date{1993, 6, 10}));
  EXPECT_EQ(ui.console.pending_bells, 1);

  Load(kJune, 1993, 6);
  Push({Char("\xd3"), Char("N"), Char("N"), Char("C"), kEsc});
  const Outcome o = Show(1993, 6, 20);
  EXPECT_EQ(o.out, (calendar::Date{1993, 6, 20}));
}

// The main screen hands the cursor to the list and the board, which hand over to each other.
class MonthListHandOverTest : public MonthListTest {
 protected:
  // The files are only written here and not loaded, since these tests start the whole program,
  // which reads them itself.
  void SetUp() override {
    MonthListTest::SetUp();
    WriteFile("YOTEIKA.TBL", console::SjisFromSource("WORK 会議\r\n"));
    WriteFile("YOTEIKA.DAT", kJune);
  }
  // Runs YOTEIKA without the start-up display until the script runs out.
  void RunUntilScriptEnds() {
    // The program must still be running when the keys end. A normal return means that some key
    // closed it too early, and it is reported as a failure.
    try {
      mainscreen::RunYoteika(ui, model, {"1"});
      ADD_FAILURE() << "the program ended";
    } catch (const testing_support::ScriptEnded&) {
    }
  }
};

// Each case starts the program anew and follows the keys from view to view. List and board pass
// control to each other directly, so a chain such as space, L, space, l ends in the board without
// a key going to the main screen in between.
TEST_F(MonthListHandOverTest, SpaceAndLOpenTheViewsWithoutTheMainKeyWait) {
  enum View { kList, kBoard };
  const struct {
    const char* what;
    std::vector<TermEvent> keys;
    View view;  // the view the script ends in
  } kCases[] = {
      {"space opens the month list", {Char(" ")}, kList},
      {"f·7 opens the month list", {testing_support::Key(console::PcKey::F7)}, kList},
      {"L opens the board", {Char("L")}, kBoard},
      {"l opens the board", {Char("l")}, kBoard},
      {"kana L opens the board", {Char("\xd8")}, kBoard},
      {"f·8 opens the board", {testing_support::Key(console::PcKey::F8)}, kBoard},
      {"L in the list opens the board", {Char(" "), Char("L")}, kBoard},
      {"space on the board opens the list", {Char("L"), Char(" ")}, kList},
      {"and back again", {Char(" "), Char("L"), Char(" "), Char("l")}, kBoard},
  };
  for (const auto& c : kCases) {
    // A case's keys are used up by its own run, since the run ends only when the queue is empty.
    Push(c.keys);
    RunUntilScriptEnds();
    if (c.view == kList) {
      // The view is recognised by its title: the list has it on row 1, the board on row 23.
      EXPECT_EQ(Row(1, 25, 26), "月　　　予　　　定　　　表") << c.what << "\n" << Dump();
    } else {
      EXPECT_EQ(Row(23, 33, 16), "カレンダーボード") << c.what << "\n" << Dump();
    }
  }
}

TEST_F(MonthListHandOverTest, CursorDateTravelsThroughBothViewsAndBack) {
  // A run without keys gives the main screen as it looks at the start, to compare with after a
  // round trip.
  RunUntilScriptEnds();
  const std::string main_screen = Dump();

  // Down in the list, L, right on the board: the board shows the cursor on the 11th.
  Push({Char(" "), kDown, Char("L"), kRight});
  RunUntilScriptEnds();
  EXPECT_EQ(ColourAt(60, 5), 8) << Dump();  // the 11th, a Friday of the second week, reversed
  EXPECT_EQ(Row(5, 60, 6), "11(金)");

  // ESC from the board: the main screen is drawn whole again, with the cursor where it was left.
  Push({Char(" "), Char("L"), kEsc});
  RunUntilScriptEnds();
  // The cursor was not moved in either view, so the main screen must come back identical, with
  // nothing of the list or the board left on it.
  EXPECT_EQ(Dump(), main_screen);

  Push({Char(" "), kDown, Char("L"), kRight, kEsc});
  RunUntilScriptEnds();
  // One step down in the list and one right on the board add up, from the 9th to the 11th. The
  // digits here are full-width and take two columns each.
  EXPECT_EQ(Row(13, 6, 29), "平成  ５年(1993)  ６月１１日(");

  // A month changed in a view is loaded for the main screen's three panes.
  Push({Char("L"), Char("n"), Char(" "), Char("n"), kEsc});
  // The board goes to July, the list on to August, and ESC returns to the main screen. The day
  // stays the 9th throughout.
  RunUntilScriptEnds();
  EXPECT_EQ(Row(13, 6, 29), "平成  ５年(1993)  ８月  ９日(");
  // The pane at column 36 shows the month of the cursor and the one at column 62 the month after
  // it.
  EXPECT_EQ(Row(3, 36, 7), "1993/ 8");
  EXPECT_EQ(Row(3, 62, 7), "1993/ 9");
}

}  // namespace
}  // namespace views

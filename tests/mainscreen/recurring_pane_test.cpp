// The recurring events on the screens: the work box listing, the execution reservations and the
// main screen's listing of the cursor day.
#include "mainscreen/recurring_pane.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdlib>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "calendar/dates.h"
#include "console/console_text.h"
#include "console/encoding.h"
#include "console/keyboard.h"
#include "console/screen.h"
#include "data/recurring_events.h"
#include "data/start_counter.h"
#include "mainscreen/main_loop.h"
#include "support/headless.h"
#include "support/scoped_env.h"

namespace data {
namespace {

using testing_support::Char;
using testing_support::Enter;
using testing_support::Esc;
using testing_support::Key;

// Shift-JIS of a UTF-8 text from the test source.
std::string Sj(std::string_view utf8) { return console::SjisFromSource(utf8); }

// The Shift-JIS lines joined with CR LF line ends (each line ended).
std::string CalFile(const std::vector<std::string>& utf8_lines) {
  std::string out;
  for (const auto& line : utf8_lines) out += Sj(line) + "\r\n";
  return out;
}

// Headless fixture with an empty table and COMSPEC out of the way (reservations run /bin/sh).
class RecurringTest : public testing_support::HeadlessTest {
 protected:
  // Loads the month of the date and lists the date as the main screen does.
  void Show(int year, int month, int day) {
    // The listing works on the lines loaded into model.recurring, so the month has to be loaded
    // before the day is shown. Tests that rewrite YOTEIKA.CAL rely on this reload.
    LoadRecurringEvents(model.recurring, month);
    mainscreen::ShowRecurringEvents(ui, model, year, month, day,
                                    calendar::WeekdayIndex(year, month, day));
  }
  // The listing row's text from column 4 (trailing blanks trimmed).
  std::string Listed(int k) {
    std::string row = Row(mainscreen::kRecurringFirstRow + k, 4, 58);
    // On a blank row find_last_not_of gives npos, and npos + 1 wraps to 0, so the result is an
    // empty string.
    return row.substr(0, row.find_last_not_of(' ') + 1);
  }
  bool Exists(const std::string& name) const { return std::filesystem::exists(dir_ / name); }
  // A fresh start in a new temporary directory within the same test.
  void Restart() {
    TearDown();
    SetUp();
  }

  // As a member it lasts as long as the fixture and so also covers the runs after Restart.
  testing_support::WithoutEnvironmentVariable no_comspec_{"COMSPEC"};
};

// ---------------------------------------------------------------------------------------------
// The listing of a table filled from junk.

using RecurringPaneLoaderTest = RecurringTest;

TEST_F(RecurringPaneLoaderTest, JunkInTheTableIsListedWithinThePane) {
  // A fixed seed gives the same bytes in each run, so a failure can be repeated.
  std::mt19937 random(7);
  for (int round = 0; round < 20; ++round) {
    std::string junk(20000, '\0');
    // Even rounds: any byte; odd rounds: only the bytes ',' to ';' (digits and signs, no line
    // ends), so every piece is 98 bytes and many fields read as numbers.
    for (char& c : junk)
      c = static_cast<char>(round % 2 == 0 ? random() % 256 : ',' + random() % 16);
    WriteFile("YOTEIKA.CAL", junk);
    LoadRecurringEvents(model.recurring, round % 12 + 1);
    // The loader must keep within its slots and cut lines to the kept length whatever the file
    // holds. The listing below builds on these limits.
    ASSERT_LE(model.recurring.count, kRecurringSlotCount);
    for (int i = 0; i < model.recurring.count; ++i) {
      const std::string_view line = model.recurring.Line(i);
      EXPECT_LE(line.size(), static_cast<std::size_t>(kRecurringKeptBytes));
      EXPECT_EQ(line.find('\0'), std::string_view::npos);
    }
    // Nothing on the screen is compared; the call only has to get through. The weekday comes from
    // the round and need not fit the date.
    mainscreen::ShowRecurringEvents(ui, model, 1993, round % 12 + 1, round + 1, round % 7);
  }
}

// ---------------------------------------------------------------------------------------------
// The work box listing.

using RecurringPaneTest = RecurringTest;

TEST_F(RecurringPaneTest, ClearsTheWorkBoxAndShowsTheDate) {
  // The red X shows which cells are rewritten. The fill reaches one row above the date line and
  // one row below the last listing row, and both must come through unchanged.
  for (int row = 14; row <= 23; ++row)
    console::PutText(ui, std::string(80, 'X'), 0, row, console::kRed);
  struct Case {
    int month, day;
    const char* date;
  };
  for (const Case& c : {Case{6, 9, " 6/ 9"}, Case{12, 25, "12/25"}, Case{1, 31, " 1/31"}}) {
    Show(1993, c.month, c.day);
    // The date takes columns 4 to 8, and the X on either side shows that nothing else in that part
    // of the frame line is drawn again.
    EXPECT_EQ(Row(15, 3, 7), "X" + std::string(c.date) + "X");
    for (int column = 4; column < 9; ++column)
      EXPECT_EQ(ColourAt(column, 15), console::kWhite) << column;
    for (int row = 16; row <= 22; ++row) {
      EXPECT_EQ(ui.screen.planes.chars[static_cast<std::size_t>(row) * console::kRowBytes], 0x96);
      EXPECT_EQ(Row(row, 0, 59), "│" + std::string(57, ' ') + "X") << row;
      for (int column = 0; column < 58; ++column)
        EXPECT_EQ(ColourAt(column, row), console::kWhite) << row << "," << column;
      // Column 58 keeps its red X, so the cleared part ends at column 57.
      EXPECT_EQ(ColourAt(58, row), console::kRed);
    }
    EXPECT_EQ(Row(14), std::string(80, 'X'));
    EXPECT_EQ(Row(23), std::string(80, 'X'));
  }
  EXPECT_EQ(ui.console.attribute, console::AttributeByte(console::kWhite));
}

// The first character of a line is its type. Type 1 has month and day in two columns each, type 2
// only the day, type 3 a weekday digit from 0 for Monday to 6 for Sunday, and type 4 a birth year
// before month and day. Lines of another type are left out. In each case the rows after the
// expected lines must be blank.
TEST_F(RecurringPaneTest, ListsTheMatchingLinesInTheirColours) {
  struct Shown {
    std::string text;  // from column 4
    console::ColorCode colour;
  };
  struct Case {
    const char* what;
    std::vector<std::string> lines;
    calendar::Date date;
    std::vector<Shown> shown;
  };
  // The type, month and day columns and a blank take 6 bytes, so 51 bytes of text make a line of
  // 57, which is shown whole. With 52 the line has 58 bytes and the last one is cut.
  const std::string text52(52, 'a');
  // The age is the year shown less the birth year: 1993 - 1965 = 28 and 2000 - 1965 = 35. A star
  // marks a reservation only as the first character of the text, so "a*b" is listed like any other
  // line.
  const Case cases[] = {
      {"monthly on the 15th", {"2  15 月例会"}, {1993, 1, 15}, {{"★月例会", 6}}},
      {"monthly, another month", {"2  15 月例会"}, {1994, 2, 15}, {{"★月例会", 6}}},
      {"monthly, another day", {"2  15 月例会"}, {1993, 6, 16}, {}},
      {"weekly 0 on a Monday", {"3    0朝礼"}, {1993, 6, 14}, {{"★朝礼", 5}}},
      {"weekly 0 on the next Monday", {"3    0朝礼"}, {1993, 6, 21}, {{"★朝礼", 5}}},
      {"weekly 0 on a Tuesday", {"3    0朝礼"}, {1993, 6, 15}, {}},
      {"weekly 6 on a Sunday", {"3    6日曜礼拝"}, {1993, 6, 13}, {{"★日曜礼拝", 5}}},
      {"yearly", {"1 429 みどりの日"}, {1993, 4, 29}, {{"★みどりの日", 4}}},
      {"yearly, another day", {"1 429 みどりの日"}, {1993, 4, 28}, {}},
      {"yearly birthday",
       {"112 3 山田さんの誕生日です."},
       {1995, 12, 3},
       {{"★山田さんの誕生日です.", 4}}},
      {"birthday with age", {"41965 412 山田太郎"}, {1993, 4, 12}, {{"★28歳の山田太郎", 0}}},
      {"birthday with age in 2000",
       {"41965 412 山田太郎"},
       {2000, 4, 12},
       {{"★35歳の山田太郎", 0}}},
      {"birthday, another day", {"41965 412 山田太郎"}, {1993, 4, 13}, {}},
      {"comments and unknown types",
       {";comment", "", "5 6 9 five", "0 6 9 zero", " 1 6 9 blank"},
       {1993, 6, 9},
       {}},
      {"reservation on a later start", {"1 1 1 *echo x"}, {1993, 1, 1}, {{"★実行日 *echo x", 4}}},
      {"monthly reservation", {"2   1 *backup"}, {1993, 3, 1}, {{"★実行日 *backup", 6}}},
      {"a star later in the text", {"2   1 a*b"}, {1993, 3, 1}, {{"★a*b", 6}}},
      {"57 bytes show all their text",
       {"1 6 9 " + std::string(51, 'a')},
       {1993, 6, 9},
       {{"★" + std::string(51, 'a'), 4}}},
      {"58 bytes lose the last text byte",
       {"1 6 9 " + text52},
       {1993, 6, 9},
       {{"★" + std::string(51, 'a'), 4}}},
      {"type order and colours",
       {"1 412 一", "2  12 二", "3    0三", "41965 412 四"},
       {1993, 4, 12},
       {{"★一", 4}, {"★二", 6}, {"★三", 5}, {"★28歳の四", 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A blank screen for each case makes sure that the text found was drawn by this case.
    ui.screen = console::TextScreenState{};
    WriteFile("YOTEIKA.CAL", CalFile(c.lines));
    // With the flag at 0 the reservation lines are only listed. On a first start they would open
    // the question and wait for a key.
    model.session.FirstStartToday = 0;
    Show(c.date.year, c.date.month, c.date.day);
    for (int k = 0; k < mainscreen::kRecurringShownLines; ++k) {
      const std::size_t i = static_cast<std::size_t>(k);
      EXPECT_EQ(Listed(k), i < c.shown.size() ? c.shown[i].text : "") << "line " << k;
      if (i >= c.shown.size()) continue;
      // Birthdays are listed in colour 0, so the whole attribute byte is compared, once for the
      // mark at column 4 and once for the text from column 6.
      const std::uint8_t attr = console::AttributeByte(c.shown[i].colour);
      EXPECT_EQ(Attr(4, 16 + k), attr) << "mark of line " << k;
      EXPECT_EQ(Attr(6, 16 + k), attr) << "text of line " << k;
    }
  }
}

TEST_F(RecurringPaneTest, NineMatchesShowTheFirstSeven) {
  std::vector<std::string> lines;
  // The day stands in the fourth and fifth columns, so all nine lines fall on the 9th and only the
  // seven rows of the box limit what is shown.
  for (int i = 1; i <= 9; ++i) lines.push_back("2   9 line" + std::to_string(i));
  WriteFile("YOTEIKA.CAL", CalFile(lines));
  model.session.FirstStartToday = 0;
  Show(1993, 6, 9);
  for (int k = 0; k < 7; ++k) EXPECT_EQ(Listed(k), "★line" + std::to_string(k + 1));
  const std::string screen = Dump();
  EXPECT_EQ(screen.find("line8"), std::string::npos) << screen;
  EXPECT_EQ(screen.find("line9"), std::string::npos) << screen;
}

TEST_F(RecurringPaneTest, ControlBytesFromTheFileStayInTheirCells) {
  console::PutText(ui, "keep", 0, 0, console::kCyan);
  WriteFile("YOTEIKA.CAL", "2   9 a\x1b[2J\x07\x1b[31mb\r\n");
  Show(1993, 6, 9);
  const auto& planes = ui.screen.planes;
  // A cell takes two bytes in the character plane. The text starts at column 6 with "a", so the
  // escape byte is at column 7 and the bell byte four cells on.
  const std::size_t cell = 16 * console::kRowBytes + 7 * 2;
  EXPECT_EQ(planes.chars[cell], 0x1B);
  EXPECT_EQ(planes.chars[cell + 2 * 4], 0x07);
  EXPECT_EQ(Row(0, 0, 4), "keep");
  // A bell byte or a colour sequence from the file must stay plain data: no bell rings, and the
  // console attribute remains white.
  EXPECT_EQ(ui.console.pending_bells, 0);
  EXPECT_EQ(ui.console.attribute, console::AttributeByte(console::kWhite));
}

// ---------------------------------------------------------------------------------------------
// Execution reservations.

class RecurringReservationTest : public RecurringTest {
 protected:
  void SetUp() override {
    RecurringTest::SetUp();
    // The 480 characters run on over rows 9 to 14, the rows of the question box, so that tests can
    // see whether the screen under it is put back.
    console::PutText(ui, std::string(80 * 6, 'm'), 0, 9,
                     console::kGreen);  // the screen under the box
    WriteFile("YOTEIKA.CAL", CalFile({"1 1 1 *echo ran > ran.txt"}));
    // The flag makes the reservation ask. A completed listing clears it, so tests that show the
    // day a second time set it again first.
    model.session.FirstStartToday = data::kFirstStartToday;
  }
  // Shows 1 January 1993; true when the script ran out while the program waited for a key.
  bool ShowNewYear() {
    try {
      Show(1993, 1, 1);
      return false;
    } catch (const testing_support::ScriptEnded&) {
      return true;
    }
  }
};

// The script is empty, so the screen is read while the question is open and the command must not
// have run yet.
TEST_F(RecurringReservationTest, FirstStartOfTheDayAsksInItsBox) {
  ASSERT_TRUE(ShowNewYear());
  const std::string horizontal = [] {
    std::string s;
    for (int i = 0; i < 15; ++i) s += "─";
    return s;
  }();
  EXPECT_EQ(Row(9, 22, 34), "┌" + horizontal + "┐");
  EXPECT_EQ(Row(10, 22, 34), "│      今日は                  │");
  // The command is cut to its first 12 bytes, "echo ran > r". They fill columns 24 to 35, which
  // the colour checks below expect in 15, with the ordinary text going on at column 36.
  EXPECT_EQ(Row(11, 22, 34), "│echo ran > r の実行日です。   │");
  EXPECT_EQ(Row(12, 22, 34), "│    実行しますか(Yes/NO)      │");
  EXPECT_EQ(Row(13, 22, 34), "│" + std::string(30, ' ') + "│");
  EXPECT_EQ(Row(14, 22, 34), "└" + horizontal + "┘");
  // The box covers columns 22 to 55, and the cells on either side keep what was there.
  EXPECT_EQ(Row(9, 21, 1), "m");
  EXPECT_EQ(Row(9, 56, 1), "m");
  EXPECT_EQ(console::RowSjis(ui, 9, 22, 2), "\x86\xAE");
  struct Colour {
    int column, row;
    console::ColorCode colour;
  };
  for (const Colour& c : {Colour{22, 9, 6}, Colour{54, 12, 6}, Colour{24, 10, 6}, Colour{22, 14, 6},
                          Colour{30, 10, 7}, Colour{24, 11, 15}, Colour{35, 11, 15},
                          Colour{36, 11, 7}, Colour{28, 12, 5}, Colour{47, 12, 5}}) {
    EXPECT_EQ(Attr(c.column, c.row), console::AttributeByte(c.colour)) << c.column << "," << c.row;
  }
  EXPECT_EQ(ui.console.pending_bells, 1);
  EXPECT_FALSE(Exists("ran.txt"));
}

TEST_F(RecurringReservationTest, YRunsTheCommandAndWaitsForAKey) {
  // Only the answer is scripted, so the run stops at the prompt that follows the command and the
  // cleared screen can be examined.
  keys_.Push(Char("y"));
  ASSERT_TRUE(ShowNewYear());  // waiting for the key after the command
  EXPECT_EQ(ReadFile("ran.txt"), "ran\n");
  EXPECT_EQ(Row(0, 0, 29), "どれかキーを押して下さい.....");
  for (int column = 0; column < 29; ++column)
    EXPECT_EQ(ColourAt(column, 0), console::kYellow) << column;
  EXPECT_EQ(Row(9), std::string(80, ' '));  // the screen was cleared before the command ran
}

TEST_F(RecurringReservationTest, AfterTheCommandTheScreenComesBackWithTheListing) {
  // The cursor is switched on first, so that finding it hidden at the end shows it was hidden by
  // the program.
  console::ShowCursor(ui, true);
  for (const char* key : {"Y", "y"}) {
    SCOPED_TRACE(key);
    // Without removing the file, the second round would find the output of the first and pass even
    // if its own command had not run.
    std::filesystem::remove(dir_ / "ran.txt");
    model.session.FirstStartToday = data::kFirstStartToday;
    keys_.Push({Char(key), Char("q")});  // "q" answers the key prompt
    ASSERT_FALSE(ShowNewYear());
    EXPECT_EQ(keys_.Remaining(), 0u);
    EXPECT_EQ(ReadFile("ran.txt"), "ran\n");
    for (int row = 9; row <= 14; ++row) EXPECT_EQ(Row(row), std::string(80, 'm')) << row;
    // An offered command is listed without its star, whatever the answer was. A star still present
    // means that the question was not put.
    EXPECT_EQ(Listed(0), "★実行日 echo ran > ran.txt");
    EXPECT_EQ(ColourAt(4, 16), console::kGreen);
    EXPECT_EQ(model.session.FirstStartToday, 0);
    EXPECT_FALSE(ui.console.cursor_shown);
  }
}

TEST_F(RecurringReservationTest, AKeyTypedBeforeTheQuestionDoesNotAnswerIt) {
  // Keys typed before the question are thrown away. Otherwise a "y" meant for something else would
  // run a command the user has not yet seen.
  keys_.PushTypedAhead({Char("y")});
  ASSERT_TRUE(ShowNewYear());  // still asking
  EXPECT_EQ(keys_.Discarded(), 1u);
  EXPECT_FALSE(Exists("ran.txt"));
  // Full-width Ｙ, typed once the question shows, answers it as Y does.
  keys_.Push(Char("\x82\x78"));
  model.session.FirstStartToday = data::kFirstStartToday;
  ASSERT_TRUE(ShowNewYear());  // waiting for the key after the command
  EXPECT_EQ(ReadFile("ran.txt"), "ran\n");
}

TEST_F(RecurringReservationTest, AnyOtherKeyRunsNothing) {
  // RETURN and ESC count as a refusal, so only Y runs the command. The last answer sends a kanji
  // and then "n"; both keys are used up and nothing runs.
  const std::vector<std::vector<console::TermEvent>> answers = {{Char("n")},
                                                                {Char("N")},
                                                                {Esc()},
                                                                {Enter()},
                                                                {Char(" ")},
                                                                {Char("Z")},
                                                                {Char("予"_sj), Char("n")}};
  for (const auto& answer : answers) {
    for (const auto& e : answer) keys_.Push(e);
    model.session.FirstStartToday = data::kFirstStartToday;
    ASSERT_FALSE(ShowNewYear());
    EXPECT_EQ(keys_.Remaining(), 0u);
    EXPECT_FALSE(Exists("ran.txt"));
    // The text under the box is back, as it is after a command that was run.
    EXPECT_EQ(Row(11, 22, 34), std::string(34, 'm'));
    EXPECT_EQ(Listed(0), "★実行日 echo ran > ran.txt");  // the command, without its mark
    EXPECT_EQ(model.session.FirstStartToday, 0);
  }
}

TEST_F(RecurringReservationTest, EachReservationOfTheDayAsksInTurn) {
  WriteFile("YOTEIKA.CAL", CalFile({"1 1 1 *echo one > one.txt", "2   1 予定",
                                    "3    4*echo two > two.txt", "2   1 *echo three > three.txt"}));
  // An accepted command takes two keys, the answer and one for the prompt after it, and a refused
  // one takes only the answer. The ordinary second line takes none. The flag has to hold through
  // the whole pass, or only the first reservation would ask.
  keys_.Push({Char("y"), Char(" "), Char("n"), Char("y"), Char(" ")});
  ASSERT_FALSE(ShowNewYear());  // 1 January 1993 is a Friday
  EXPECT_EQ(keys_.Remaining(), 0u);
  EXPECT_TRUE(Exists("one.txt"));
  EXPECT_FALSE(Exists("two.txt"));
  EXPECT_TRUE(Exists("three.txt"));
  EXPECT_EQ(Listed(0), "★実行日 echo one > one.txt");
  EXPECT_EQ(Listed(1), "★予定");
  EXPECT_EQ(Listed(2), "★実行日 echo two > two.txt");
  EXPECT_EQ(ColourAt(4, 18), console::kCyan);
  EXPECT_EQ(Listed(3), "★実行日 echo three > three.txt");
  EXPECT_EQ(ColourAt(4, 19), console::kYellow);
}

TEST_F(RecurringReservationTest, LaterDisplaysShowTheMarkAndAskNothing) {
  // On a further start the reservation is an ordinary line of the listing, and with no keys in the
  // script any question would make ShowNewYear return true.
  model.session.FirstStartToday = data::kFurtherStart;
  ASSERT_FALSE(ShowNewYear());
  EXPECT_EQ(Listed(0), "★実行日 *echo ran > ran.txt");
  EXPECT_FALSE(Exists("ran.txt"));
}

TEST_F(RecurringReservationTest, FirstStartIsKeptOnlyWhenTheListingStopsAtSeven) {
  struct Case {
    int ordinary_before;  // matching lines before the reservation
    bool asks;
    int first_start_after;
  };
  // Six ordinary lines make the reservation the seventh match: it still asks, but the listing
  // stops there and the flag stays at 9. With seven or eight before it, the reservation is not
  // reached at all. Lines are taken in file order, so these type 2 lines come before the type 1
  // reservation.
  const Case cases[] = {
      {0, true, 0},  // a full pass clears it
      {5, true, 0},  // the reservation is the sixth line
      {6, true, 9},  // the reservation is the seventh line: the listing stops there
      {7, false, 9}, {8, false, 9},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ordinary_before);
    std::vector<std::string> lines(static_cast<std::size_t>(c.ordinary_before), "2   1 ordinary");
    lines.push_back("1 1 1 *echo ran > ran.txt");
    WriteFile("YOTEIKA.CAL", CalFile(lines));
    model.session.FirstStartToday = data::kFirstStartToday;
    // An answer is scripted only where a question is expected; an unused key would fail the check
    // that none remain.
    if (c.asks) keys_.Push(Char("n"));
    ASSERT_FALSE(ShowNewYear());
    EXPECT_EQ(keys_.Remaining(), 0u);
    EXPECT_EQ(model.session.FirstStartToday, c.first_start_after);
  }
  // Non-matching lines after the seventh match are not looked at either.
  model.session.FirstStartToday = data::kFirstStartToday;
  std::vector<std::string> lines(7, "2   1 ordinary");
  lines.push_back("2   2 another day");
  WriteFile("YOTEIKA.CAL", CalFile(lines));
  ASSERT_FALSE(ShowNewYear());
  // The seventh match ends the pass even when no further line would have matched, so the flag is
  // not cleared.
  EXPECT_EQ(model.session.FirstStartToday, data::kFirstStartToday);
}

// ---------------------------------------------------------------------------------------------
// The listing on the main screen.

class RecurringMainScreenTest : public RecurringTest {
 protected:
  void SetUp() override {
    RecurringTest::SetUp();
    // The calendar file mixes types, days and months so that each cursor day has its own listing.
    // 9 June 1993 is a Wednesday, which is digit 2 of the weekly type, and the line for 11 June is
    // a reservation.
    WriteFile("YOTEIKA.TBL", Sj("WORK 会議\r\n"));
    WriteFile("YOTEIKA.CAL",
              CalFile({"1 6 9 創立記念日", "3    2水曜会議", "2  10 給料日", "1 7 1 七月",
                       "1 611 *echo reserved > reserved.txt", "1 1 1 *echo year > year.txt"}));
  }
  // Runs YOTEIKA on the script; true when it was still waiting for a key at the end.
  bool Run(const std::vector<std::string>& args = {"1"}) {
    try {
      mainscreen::RunYoteika(ui, model, args);
      return false;
    } catch (const testing_support::ScriptEnded&) {
      return true;
    }
  }
};

TEST_F(RecurringMainScreenTest, TheCursorDaysEventsAreListed) {
  ASSERT_TRUE(Run());
  EXPECT_EQ(Row(15, 0, 10), "╭─── 6/ 9─");
  EXPECT_EQ(Listed(0), "★創立記念日");
  EXPECT_EQ(Listed(1), "★水曜会議");
  EXPECT_EQ(Listed(2), "");
  EXPECT_EQ(Row(16, 58, 6), "    ││");  // the frame right of the cleared part stays

  Restart();
  keys_.Push({Key(console::PcKey::Right)});
  ASSERT_TRUE(Run());
  EXPECT_EQ(Row(15, 4, 5), " 6/10");
  EXPECT_EQ(Listed(0), "★給料日");
  EXPECT_EQ(Listed(1), "");

  // The next month's lines are loaded with the month.
  Restart();
  // "n" leads to 9 July, Up to the 2nd and Left to the 1st. The 1 July line can only appear if the
  // change of month loaded the file again.
  keys_.Push({Char("n"), Key(console::PcKey::Up), Key(console::PcKey::Left)});
  ASSERT_TRUE(Run());
  EXPECT_EQ(Row(15, 4, 5), " 7/ 1");
  EXPECT_EQ(Listed(0), "★七月");
}

TEST_F(RecurringMainScreenTest, InsAndOLeaveTheLastListingWhileTheCursorMoves) {
  // With the switch off, the cursor and the date line go on to the 11th while the box keeps the
  // date and lines of the 9th.
  keys_.Push({Key(console::PcKey::Ins), Key(console::PcKey::Right), Key(console::PcKey::Right)});
  ASSERT_TRUE(Run());
  EXPECT_EQ(Row(24, 1, 3), "OFF");
  EXPECT_EQ(Row(13, 6, 29), "平成  ５年(1993)  ６月１１日(");
  EXPECT_EQ(Row(15, 4, 5), " 6/ 9");
  EXPECT_EQ(Listed(0), "★創立記念日");
  EXPECT_EQ(Listed(1), "★水曜会議");

  Restart();
  // The switch goes off, the cursor moves, and the switch comes on again with no further move, so
  // the box has to be redrawn by the switch itself.
  keys_.Push({Char("o"), Key(console::PcKey::Right), Char("O")});
  ASSERT_TRUE(Run());
  EXPECT_EQ(Row(24, 1, 3), "ON ");
  EXPECT_EQ(Row(15, 4, 5), " 6/10");  // switched on again: the box follows the cursor at once
  EXPECT_EQ(Listed(0), "★給料日");
  EXPECT_EQ(Listed(1), "");
}

TEST_F(RecurringMainScreenTest, TheReservationAsksOnTheFirstStartOfTheDayOnly) {
  SetNow(1993, 6, 11);
  // "y" answers the question and the blank answers the prompt after the command. The script then
  // runs out on the main screen.
  keys_.Push({Char("y"), Char(" ")});
  // An empty argument list is needed here, because a start with an argument is not counted and
  // would not be the first of the day.
  ASSERT_TRUE(Run({}));
  EXPECT_EQ(ReadFile("reserved.txt"), "reserved\n");
  EXPECT_EQ(Listed(0), "★実行日 echo reserved > reserved.txt");
  EXPECT_EQ(Dump().find("の実行日です"), std::string::npos) << Dump();
  EXPECT_EQ(model.session.FirstStartToday, 0);

  // The second start of the day: the line with its mark, no prompt (the script has no answer).
  const std::string counter = ReadFile("yoteika.cnt");
  // Restart begins in a new directory, so the counter file is carried over by hand and the clock
  // is set again. A reserved.txt found afterwards could only come from the second start.
  Restart();
  WriteFile("yoteika.cnt", counter);
  SetNow(1993, 6, 11);
  ASSERT_TRUE(Run({}));
  EXPECT_EQ(Listed(0), "★実行日 *echo reserved > reserved.txt");
  EXPECT_FALSE(Exists("reserved.txt"));
}

TEST_F(RecurringMainScreenTest, AReservationForAnotherDayIsNeverOffered) {
  // Started on 9 June: the pass over 9 June clears the first start before the cursor reaches
  // the 11th or 1 January.
  keys_.Push({Key(console::PcKey::Right), Key(console::PcKey::Right)});
  // The listing of 9 June has only two matches, so it runs through to the end and clears the flag.
  ASSERT_TRUE(Run({}));
  // The star is still in the line, which shows that the command was listed without being offered.
  EXPECT_EQ(Listed(0), "★実行日 *echo reserved > reserved.txt");
  EXPECT_FALSE(Exists("reserved.txt"));
}

}  // namespace
}  // namespace data

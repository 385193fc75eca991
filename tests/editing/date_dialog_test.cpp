/*
 * Feeds scripted keys to AskDate and checks the date it returns, the box it draws and the echo of
 * each keystroke. A script fills the year, month and day fields in that order; the typed year is a
 * Heisei year, so 5 means 1993. A field that is left empty or gets an unusable number takes its
 * value from the date passed in. Scripts that finish check the returned date, while scripts that
 * stop inside a field end in ScriptEnded and leave the screen as it stood for inspection.
 */
#include "editing/date_dialog.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/console_text.h"
#include "console/encoding.h"
#include "console/keyboard.h"
#include "support/headless.h"

namespace editing {
namespace {

using console::TermEvent;
using testing_support::Char;

// Script shorthands: RETURN, ESC, Backspace (the ← code) and the other control keys.
constexpr std::string_view kRet = "\x0d";
constexpr std::string_view kEsc = "\x1b";
constexpr std::string_view kBack = "\x08";

class DateDialogTest : public testing_support::HeadlessTest {
 protected:
  // Every byte of the script as one key.
  void Type(std::string_view script) {
    // One event per byte, which suits ASCII and control codes. A double-byte character typed this
    // way would arrive as two keys, so tests that need one push it whole through Char.
    for (char ch : script) keys_.Push(Char(std::string(1, ch)));
  }
  // Runs the dialog on the script; the date it gave back.
  calendar::Date Ask(std::string_view script, calendar::Date passed = {1993, 6, 9}) {
    Type(script);
    return AskDate(ui, model, passed);
  }
  // Runs the dialog until the script runs out in the middle of a field.
  void AskUntilScriptEnds(std::string_view script, calendar::Date passed = {1993, 6, 9}) {
    Type(script);
    // The exception is the expected end: the dialog is still waiting for a key, so its box, echo
    // and cursor remain in ui for the checks that follow.
    EXPECT_THROW(AskDate(ui, model, passed), testing_support::ScriptEnded);
  }
};

// Year 12 becomes 1988 + 12 = 2000, and years 1 to 31 are taken. A number out of range falls back
// to the passed value for that field alone, and ESC drops fields already entered and returns the
// whole passed date. The day is checked against 1 to 31 without regard to the month.
TEST_F(DateDialogTest, KeystrokesGiveTheDate) {
  const struct {
    const char* what;
    // A third digit closes its field and is itself dropped. In "\r104177" RETURN keeps the year,
    // 10 is the month, 4 closes it, 17 is the day and the last 7 closes that. Were the 4 carried
    // over, the day would start with 41.
    std::string script;
    calendar::Date passed;
    calendar::Date expected;
  } kCases[] = {
      {"return three times", "\r\r\r", {1993, 6, 9}, {1993, 6, 9}},
      {"a whole date", "5\r12\r3\r", {1993, 6, 9}, {1993, 12, 3}},
      {"first and last Heisei years", "1\r1\r1\r", {1993, 6, 9}, {1989, 1, 1}},
      {"last Heisei year", "31\r12\r31\r", {1993, 6, 9}, {2019, 12, 31}},
      {"a third digit ends the year field", "123\r\r", {1993, 6, 9}, {2000, 6, 9}},
      {"a third digit ends the month and day fields", "\r104177", {1993, 6, 9}, {1993, 10, 17}},
      {"year 0 falls back", "0\r\r\r", {1993, 6, 9}, {1993, 6, 9}},
      {"year 00 falls back", "00\r\r\r", {1993, 6, 9}, {1993, 6, 9}},
      {"year 32 falls back", "32\r\r\r", {1993, 6, 9}, {1993, 6, 9}},
      {"year 45 falls back", "45\r\r\r", {1993, 6, 9}, {1993, 6, 9}},
      {"a leading zero counts", "07\r07\r07\r", {1993, 6, 9}, {1995, 7, 7}},
      {"month 0 and 13 fall back", "\r0\r\r", {1993, 6, 9}, {1993, 6, 9}},
      {"month 13 falls back", "\r13\r\r", {1993, 6, 9}, {1993, 6, 9}},
      {"day 0 falls back", "\r\r0\r", {1993, 6, 9}, {1993, 6, 9}},
      {"day 32 falls back", "\r\r32\r", {1993, 6, 9}, {1993, 6, 9}},
      {"31 February is given back as typed", "5\r2\r31\r", {1993, 6, 9}, {1993, 2, 31}},
      {"backspace takes back a digit", "12\b\b3\r\r\r", {1993, 6, 9}, {1991, 6, 9}},
      {"backspace on an empty field does nothing", "\b\b7\r\b4\r\r", {1993, 6, 9}, {1995, 4, 9}},
      {"backspace after two digits makes room for another",
       "12\b5\r\r\r",
       {1993, 6, 9},
       {2003, 6, 9}},
      {"other keys are ignored", "a\x0b\x0c\t\n4\r\r\r", {1993, 6, 9}, {1992, 6, 9}},
      {"a year outside Heisei serves as the fallback", "\r\r\r", {2024, 3, 15}, {2024, 3, 15}},
      {"a year before Heisei serves as the fallback", "\r2\r\r", {1985, 3, 15}, {1985, 2, 15}},
      {"esc in the year field", "5\x1b", {1993, 6, 9}, {1993, 6, 9}},
      {"esc in the month field", "5\r1\x1b", {1993, 6, 9}, {1993, 6, 9}},
      {"esc in the day field after year and month", "5\r12\r3\x1b", {1993, 6, 9}, {1993, 6, 9}},
  };
  for (const auto& c : kCases) {
    // A fresh console for each case, so that the cursor check below sees what this run left
    // behind.
    ui.console = console::ConsoleState{};
    const calendar::Date got = Ask(c.script, c.passed);
    EXPECT_EQ(got, c.expected) << c.what << ": " << got.year << "-" << got.month << "-" << got.day;
    // Nothing left over proves that the dialog ended on the last key of the script and not
    // earlier.
    EXPECT_EQ(keys_.Remaining(), 0u) << c.what;
    EXPECT_FALSE(ui.console.cursor_shown) << c.what;
  }
}

TEST_F(DateDialogTest, OutputsMayBeTheInputs) {
  calendar::Date date{1993, 6, 9};
  Type("6\r1\r2\r");
  // The variable is both the fallback and the target of the result, so the fields must be read
  // before they are overwritten.
  date = AskDate(ui, model, date);
  EXPECT_EQ(date.year, 1994);
  EXPECT_EQ(date.month, 1);
  EXPECT_EQ(date.day, 2);
}

TEST_F(DateDialogTest, DoubleByteCharactersAreIgnoredWhole) {
  // 表 ends in the trail byte 0x5C and 宇 in 0x46; neither may act as a key of its own.
  keys_.Push(Char(std::string("表"_sj)));
  keys_.Push(Char(std::string("宇"_sj)));
  Type("8\r\r\r");
  EXPECT_EQ(AskDate(ui, model, {1993, 6, 9}), (calendar::Date{1996, 6, 9}));
}

TEST_F(DateDialogTest, BoxWithPromptAndResultsStandsInYellowAtColumn26) {
  // The script stops after the first digit of the day, so the year and month already stand in the
  // result row while the day is still being echoed in the row above.
  AskUntilScriptEnds("5\r12\r3");
  EXPECT_EQ(Dump(10, 14),
            "                          ┌────────────┐\n"
            "                          │      指定年月日        │\n"
            "                          │    ?日  3              │\n"
            "                          │平成 5年 12月           │\n"
            "                          └────────────┘\n");
  for (int row = 10; row <= 14; ++row) {
    // Columns 26 to 53 are 28 cells, the 14 double-width characters of the frame. The cells just
    // outside, 25 and 54, must keep their own colour.
    for (int column = 26; column <= 53; ++column)
      EXPECT_EQ(ColourAt(column, row), console::kYellow) << column << "," << row;
  }
  EXPECT_EQ(ColourAt(25, 12), console::kWhite);
  EXPECT_EQ(ColourAt(54, 12), console::kWhite);
  EXPECT_TRUE(ui.console.cursor_shown);
}

TEST_F(DateDialogTest, EchoOfTheFieldsAndBackspace) {
  const struct {
    std::string script;
    std::string row12;
  } kCases[] = {
      {"", "│ 平成?年                │"},          {"1", "│ 平成?年  1             │"},
      {"12", "│ 平成?年 12             │"},        {"12\b", "│ 平成?年  1             │"},
      {"12\b\b", "│ 平成?年                │"},    {"3\r", "│    ?月                 │"},
      {"3\r1", "│    ?月   1             │"},      {"3\r11", "│    ?月  11             │"},
      {"3\r11\r", "│    ?日                 │"},   {"3\r11\r2", "│    ?日  2              │"},
      {"3\r11\r29", "│    ?日 29              │"},
  };
  for (const auto& c : kCases) {
    ui.screen = console::TextScreenState{};
    ui.console = console::ConsoleState{};
    AskUntilScriptEnds(c.script);
    // Row takes the row, the first column and the width. A single digit stands in the right-hand
    // cell of its two, and a second digit pushes it left, which backspace undoes.
    EXPECT_EQ(Row(12, 26, 28), c.row12) << "script " << testing::PrintToString(c.script);
  }
}

// The year is shown as the Gregorian year minus 1988, also when the fallback lies past the last
// Heisei year that can be typed: 2024 appears as 36. The rejected 45 shows the fallback year 5.
TEST_F(DateDialogTest, ResultRowShowsTheChosenYearAndMonth) {
  const struct {
    std::string script;
    calendar::Date passed;
    std::string row13;
  } kCases[] = {
      {"", {1993, 6, 9}, "│                        │"},
      {"\r", {1993, 6, 9}, "│平成 5年                │"},
      {"45\r", {1993, 6, 9}, "│平成 5年                │"},
      {"12\r", {1993, 6, 9}, "│平成12年                │"},
      {"\r\r", {1993, 6, 9}, "│平成 5年  6月           │"},
      {"\r13\r", {1993, 11, 9}, "│平成 5年 11月           │"},
      {"\r", {2024, 3, 15}, "│平成36年                │"},
  };
  for (const auto& c : kCases) {
    ui.screen = console::TextScreenState{};
    ui.console = console::ConsoleState{};
    AskUntilScriptEnds(c.script, c.passed);
    EXPECT_EQ(Row(13, 26, 28), c.row13) << "script " << testing::PrintToString(c.script);
  }
}

TEST_F(DateDialogTest, KeysThatArriveTogetherAllCount) {
  // Digits and RETURNs in one read, as a paste or a fast connection delivers them.
  keys_.PushTextTogether("16\r3\r24\r");
  EXPECT_EQ(AskDate(ui, model, {1993, 6, 9}), (calendar::Date{2004, 3, 24}));
  // A key whose definition sends several codes delivers all of them.
  auto& table = ui.keyboard.installed;
  const std::string_view sends = "12";
  // Gives the first key definition the text "12", so that one press of F1 fills both digits of the
  // year: 1988 + 12 = 2000.
  std::copy(sends.begin(), sends.end(), table.Entry(0).begin());
  keys_.Push(testing_support::Key(console::PcKey::F1));
  Type("\r\r\r");
  EXPECT_EQ(AskDate(ui, model, {1993, 6, 9}), (calendar::Date{2000, 6, 9}));
}

TEST_F(DateDialogTest, FullWidthDigitsCountAsDigits) {
  // Each full-width digit as the second digit of the day: the 10th to the 19th.
  for (int digit = 0; digit <= 9; ++digit) {
    ui.console = console::ConsoleState{};
    keys_.Push({Char("\r"), Char("\r"), Char("\x82\x50")});  // １
    // In Shift-JIS the full-width digits run from 0x82 0x4F for 0 to 0x82 0x58 for 9. The first
    // digit is fixed at 1, so digit 7 gives 0x82 0x56 and the 17th.
    keys_.Push(Char(std::string{'\x82', static_cast<char>(0x4F + digit)}));
    keys_.Push(Char("\r"));
    EXPECT_EQ(AskDate(ui, model, {1993, 6, 9}), (calendar::Date{1993, 6, 10 + digit})) << digit;
  }
}

}  // namespace
}  // namespace editing

/*
 * Key scripts are fed to AskDate, and the date it returns, or the prompt it leaves on the screen,
 * is compared with tables of cases. Type queues the bytes, the dialog consumes them, and the
 * calendar mode set by the fixture or the test decides whether era letters count. A script that
 * ends in the middle of a field stops the dialog by an exception, so a half-filled prompt can be
 * examined.
 */
#include <gtest/gtest.h>

#include <string>

#include "calendar/date_formats.h"
#include "console/console_text.h"
#include "editing/date_dialog.h"
#include "support/headless.h"

namespace editing {
namespace {

using testing_support::Char;

// The date dialog in the modern calendar: era years, era letters and the years 1901-2099.
class EraDateDialogTest : public testing_support::HeadlessTest {
 protected:
  void SetUp() override {
    HeadlessTest::SetUp();
    model.settings.calendar = (calendar::CalendarMode::kModern);
  }
  void TearDown() override {
    // Sets kHeisei whatever the test left behind, since a test may switch the mode itself.
    model.settings.calendar = (calendar::CalendarMode::kHeisei);
    HeadlessTest::TearDown();
  }
  // Every byte of the script as one key.
  void Type(std::string_view script) {
    // "S35\r" becomes four key events: the letter, two digits and Return.
    for (char ch : script) keys_.Push(Char(std::string(1, ch)));
  }
  // Runs the dialog until the script runs out in the middle of a field.
  void AskUntilScriptEnds(std::string_view script, calendar::Date passed) {
    Type(script);
    // ScriptEnded is thrown when the dialog wants a key and none is left, so this also proves that
    // AskDate did not return. What it drew stays in ui.screen.
    EXPECT_THROW(AskDate(ui, model, passed), testing_support::ScriptEnded);
  }
};

// A leading letter picks the era and the digits count within it: S35 is 1925 + 35 = 1960. Without
// a letter the era of the passed date holds, so 8 is 2018 + 8 = 2026. A year outside its era or
// outside 1901-2099 falls back alone: M33 would be 1900, so 2026 stays while the typed month and
// day still apply.
TEST_F(EraDateDialogTest, EraYearsAndEraLettersGiveTheDate) {
  const calendar::Date k2026{2026, 12, 20};
  const struct {
    const char* what;
    // The kana case splits its literal after \xC4, because a hex escape takes in all hex digits
    // that follow and would swallow the 35.
    std::string script;
    calendar::Date passed;
    // ESC gives back the whole passed date, even after a year and month were entered.
    calendar::Date expected;
  } kCases[] = {
      {"return three times", "\r\r\r", k2026, k2026},
      {"a year of the passed date's era", "8\r11\r23\r", k2026, {2026, 11, 23}},
      {"Showa by its letter", "S35\r6\r15\r", k2026, {1960, 6, 15}},
      {"a lower-case letter", "s35\r6\r15\r", k2026, {1960, 6, 15}},
      {"the kana-mode key of S",
       "\xC4"
       "35\r6\r15\r",
       k2026,
       {1960, 6, 15}},
      {"back to Reiwa from 1960", "R8\r\r\r", {1960, 6, 15}, {2026, 6, 15}},
      {"the era of a date in 1960 is Showa", "40\r\r\r", {1960, 6, 15}, {1965, 6, 15}},
      {"first year of the range", "M34\r1\r1\r", k2026, {1901, 1, 1}},
      {"Meiji before 1901 falls back", "M33\r1\r1\r", k2026, {2026, 1, 1}},
      {"Meiji 45 is 1912", "m45\r7\r29\r", k2026, {1912, 7, 29}},
      {"Meiji 46 falls back", "M46\r\r\r", k2026, k2026},
      {"Taisho 1", "T1\r8\r1\r", k2026, {1912, 8, 1}},
      {"Taisho 15", "t15\r\r\r", k2026, {1926, 12, 20}},
      {"Taisho 16 falls back", "T16\r\r\r", k2026, k2026},
      {"Showa 64", "S64\r1\r7\r", k2026, {1989, 1, 7}},
      {"Showa 65 falls back", "S65\r\r\r", k2026, k2026},
      {"Heisei 1", "H1\r1\r8\r", k2026, {1989, 1, 8}},
      {"Heisei 31", "h31\r4\r30\r", k2026, {2019, 4, 30}},
      {"Heisei 32 falls back", "H32\r\r\r", k2026, k2026},
      {"Reiwa 1", "R1\r5\r1\r", k2026, {2019, 5, 1}},
      {"last year of the range", "r81\r12\r31\r", k2026, {2099, 12, 31}},
      {"2100 falls back", "R82\r\r\r", k2026, k2026},
      {"era year 0 falls back", "S0\r\r\r", k2026, k2026},
      {"a letter alone falls back", "S\r\r\r", k2026, k2026},
      {"the last letter counts", "SH1\r1\r8\r", k2026, {1989, 1, 8}},
      {"a letter after a digit is ignored", "3S\r\r\r", k2026, {2021, 12, 20}},
      {"other letters are ignored", "X5\r\r\r", k2026, {2023, 12, 20}},
      {"a letter after the digits were taken back", "S3\b\bH1\r1\r8\r", k2026, {1989, 1, 8}},
      {"a passed year outside the range is the fallback", "\r\r\r", {2150, 1, 1}, {2150, 1, 1}},
      {"esc after a letter", "S\x1b", k2026, k2026},
      {"esc in the day field", "S35\r6\r1\x1b", k2026, k2026},
  };
  for (const auto& c : kCases) {
    ui.console = console::ConsoleState{};
    Type(c.script);
    const calendar::Date got = AskDate(ui, model, c.passed);
    EXPECT_EQ(got, c.expected) << c.what << ": " << got.year << "-" << got.month << "-" << got.day;
    // Shows that the dialog took the whole script; leftover keys would run into the next case.
    EXPECT_EQ(keys_.Remaining(), 0u) << c.what;
  }
}

// Row 12 prompts for the current field, row 13 collects the accepted parts. The era follows the
// full date, not just the year: 1989-1-7 is Showa, 1989-1-8 Heisei. Reiwa 99 would be 2117 and
// Heisei ends at 31, so 99 and H45 both fall back to Reiwa 8.
TEST_F(EraDateDialogTest, PromptAndResultRowShowTheEra) {
  const calendar::Date k2026{2026, 12, 20};
  const struct {
    std::string script;
    calendar::Date passed;
    std::string row12;
    std::string row13;
  } kCases[] = {
      {"", k2026, "│ 令和?年                │", "│                        │"},
      {"S", k2026, "│ 昭和?年                │", "│                        │"},
      {"SM", k2026, "│ 明治?年                │", "│                        │"},
      {"S3", k2026, "│ 昭和?年  3             │", "│                        │"},
      {"", {1960, 6, 15}, "│ 昭和?年                │", "│                        │"},
      {"", {1989, 1, 7}, "│ 昭和?年                │", "│                        │"},
      {"", {1989, 1, 8}, "│ 平成?年                │", "│                        │"},
      {"S3\r", k2026, "│    ?月                 │", "│昭和 3年                │"},
      {"S1\r", k2026, "│    ?月                 │", "│昭和元年                │"},
      {"\r", {2019, 5, 1}, "│    ?月                 │", "│令和元年                │"},
      {"\r", {2019, 4, 30}, "│    ?月                 │", "│平成31年                │"},
      {"99\r", k2026, "│    ?月                 │", "│令和 8年                │"},
      {"H45\r", k2026, "│    ?月                 │", "│令和 8年                │"},
      {"\r\r", k2026, "│    ?日                 │", "│令和 8年 12月           │"},
  };
  for (const auto& c : kCases) {
    ui.screen = console::TextScreenState{};
    ui.console = console::ConsoleState{};
    AskUntilScriptEnds(c.script, c.passed);
    EXPECT_EQ(Row(12, 26, 28), c.row12) << "script " << testing::PrintToString(c.script);
    EXPECT_EQ(Row(13, 26, 28), c.row13) << "script " << testing::PrintToString(c.script);
  }
}

TEST_F(EraDateDialogTest, TheHeiseiCalendarTakesNoEraLetters) {
  model.settings.calendar = (calendar::CalendarMode::kHeisei);
  const struct {
    // Digits count from 1988 here, so M8 is 1988 + 8 = 1996; the bare Returns keep the passed
    // month and day.
    std::string script;
    calendar::Date expected;
  } kCases[] = {
      {"S5\r\r\r", {1993, 1, 1}},   // S is ignored, 5 is Heisei 5
      {"R35\r\r\r", {2000, 1, 1}},  // 35 is no Heisei year
      {"M8\r\r\r", {1996, 1, 1}},
  };
  for (const auto& c : kCases) {
    ui.console = console::ConsoleState{};
    Type(c.script);
    EXPECT_EQ(AskDate(ui, model, {2000, 1, 1}), c.expected) << testing::PrintToString(c.script);
  }
  ui.screen = console::TextScreenState{};
  // In the modern calendar the same S turns the prompt to 昭和; here it must stay 平成.
  AskUntilScriptEnds("S", {1993, 6, 9});
  EXPECT_EQ(Row(12, 26, 28), "│ 平成?年                │");
}

}  // namespace
}  // namespace editing

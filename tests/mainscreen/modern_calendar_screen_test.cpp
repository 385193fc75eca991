/*
 * Runs the program with and without CALENDAR MODERN in the settings table and compares the dates
 * and holidays on its screens. Prepare writes the table and the schedule, Run plays the keys, and
 * the row helpers read the result. The modern calendar names the era and the holidays that belong
 * to the year, while the Heisei calendar counts its years on and uses one fixed holiday table.
 * SetUp, SetNow and Prepare come in that order before each run, since a fresh set-up starts over.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "calendar/date_formats.h"
#include "console/console_text.h"
#include "console/encoding.h"
#include "console/keyboard.h"
#include "mainscreen/main_loop.h"
#include "support/headless.h"
#include "widgets/layout.h"

namespace mainscreen {
namespace {

using console::PcKey;
using testing_support::Char;
using testing_support::Key;

constexpr int kScriptEnded = -1;

const console::TermEvent kRight = Key(PcKey::Right);
const console::TermEvent kDown = Key(PcKey::Down);
const console::TermEvent kReturn = Char("\x0d");

// YOTEIKA with the settings table choosing the modern calendar, or without the keyword.
class ModernCalendarScreenTest : public testing_support::HeadlessTest {
 protected:
  // Puts the Heisei calendar back before the base tear-down, so that a case run with the modern
  // calendar does not leave it chosen for what follows.
  void TearDown() override {
    model.settings.calendar = (calendar::CalendarMode::kHeisei);
    HeadlessTest::TearDown();
  }
  // Writes the settings table (with or without CALENDAR MODERN) and the schedule file.
  void Prepare(bool modern, const std::string& schedule_utf8 = "") {
    // Keyword and value stand on separate lines here and on one line in the editing test below;
    // the program has to accept both forms.
    WriteFile("YOTEIKA.TBL", console::SjisFromSource(std::string("WORK 会議\r\n") +
                                                     (modern ? "CALENDAR\r\nMODERN\r\n" : "")));
    WriteFile("YOTEIKA.DAT", console::SjisFromSource(schedule_utf8));
  }
  // Runs YOTEIKA with the argument "1" on the keys; kScriptEnded when it still waits.
  int Run(const std::vector<console::TermEvent>& keys) {
    for (const auto& k : keys) keys_.Push(k);
    try {
      return RunYoteika(ui, model, {"1"});
    } catch (const testing_support::ScriptEnded&) {
      return kScriptEnded;
    }
  }
  // Types a text into the date dialog, one key per byte.
  static std::vector<console::TermEvent> Typed(const std::string& text) {
    // Sending single bytes suits the ASCII digits, era letters and RETURN used here. A double-byte
    // character would arrive as two separate keys.
    std::vector<console::TermEvent> keys;
    for (char ch : text) keys.push_back(Char(std::string(1, ch)));
    return keys;
  }
  std::string LowerPaneDate() { return Row(13, 6, 29); }
  std::string LowerPaneHoliday() { return Row(13, 39, 23); }
};

TEST_F(ModernCalendarScreenTest, TodayIn2026ShowsReiwa8AndThisYearsHolidays) {
  // The Reiwa year is the year less 2018, so 2026 is 8. The three cases separate the reasons for a
  // red weekday: a Sunday without a holiday, an ordinary Wednesday in white, and a Monday that is
  // red only because it is a holiday.
  const struct {
    const char* what;
    std::vector<console::TermEvent> keys;
    const char* lower_pane_date;
    const char* holiday;
    int weekday_colour;
  } kCases[] = {
      {"today, a Sunday",
       {},
       "令和  ８年(2026)１２月２０日(",
       "                       ",
       console::kRed},
      // 23 December is no longer a holiday by the law in force in 2026.
      {"23 December",
       {kRight, kRight, kRight},
       "令和  ８年(2026)１２月２３日(",
       "                       ",
       console::kWhite},
      {"勤労感謝の日, a Monday",
       {kRight, kRight, kRight, Char("b")},
       "令和  ８年(2026)１１月２３日(",
       " 祝   勤労感謝の日     ",
       console::kRed},
  };
  for (const auto& c : kCases) {
    SetUp();
    SetNow(2026, 12, 20, 9, 0, 0);
    Prepare(true);
    EXPECT_EQ(Run(c.keys), kScriptEnded) << c.what;
    EXPECT_EQ(Row(1, 24, 32), "令和  ８年(2026)１２月２０日(日)") << c.what;
    EXPECT_EQ(LowerPaneDate(), c.lower_pane_date) << c.what;
    EXPECT_EQ(LowerPaneHoliday(), c.holiday) << c.what;
    EXPECT_EQ(ColourAt(35, 13), c.weekday_colour) << c.what;
    // The colours of mark and name are checked only where a holiday is expected, since the other
    // cases leave those cells blank.
    if (std::string(c.holiday) != "                       ") {
      EXPECT_EQ(ColourAt(39, 13), console::kRed + console::kReverse) << c.what;
      EXPECT_EQ(ColourAt(45, 13), console::kRed) << c.what;
    }
    TearDown();
  }
  // Two days on from Sunday 20 September: Tuesday 22nd lies between two holidays.
  SetUp();
  SetNow(2026, 9, 20, 9, 0, 0);
  Prepare(true);
  // The neighbours are 敬老の日, the third Monday of September, on the 21st and 秋分の日 on the 23rd. The
  // day between them becomes a holiday itself.
  EXPECT_EQ(Run({kRight, kRight}), kScriptEnded);
  EXPECT_EQ(LowerPaneHoliday(), " 祝   国民の休日       ");
  EXPECT_EQ(ColourAt(35, 13), console::kRed);
}

TEST_F(ModernCalendarScreenTest, DateDialogReaches1960And2026) {
  SetNow(2026, 12, 20, 9, 0, 0);
  Prepare(true);
  std::vector<console::TermEvent> keys = {Char("j")};
  // RETURN ends each of the three fields. S chooses Showa, and Showa 35 is 1925 + 35 = 1960.
  for (const auto& k : Typed("S35\r6\r15\r")) keys.push_back(k);
  EXPECT_EQ(Run(keys), kScriptEnded);
  EXPECT_EQ(LowerPaneDate(), "昭和３５年(1960)  ６月１５日(");
  EXPECT_EQ(Row(3, widgets::PaneColumnOrigin(1) + 9, 7), "1960/ 6");
  EXPECT_EQ(Row(1, 24, 32), "令和  ８年(2026)１２月２０日(日)");  // today stays in the heading

  // From 1960 the year field starts in Showa; R switches back to Reiwa.
  SetUp();
  SetNow(2026, 12, 20, 9, 0, 0);
  Prepare(true);
  keys = {Char("J")};
  for (const auto& k : Typed("S35\r6\r15\r")) keys.push_back(k);
  keys.push_back(Char("J"));
  for (const auto& k : Typed("R8\r11\r3\r")) keys.push_back(k);
  EXPECT_EQ(Run(keys), kScriptEnded);
  EXPECT_EQ(LowerPaneDate(), "令和  ８年(2026)１１月  ３日(");
  EXPECT_EQ(LowerPaneHoliday(), " 祝   文化の日         ");
  EXPECT_EQ(Row(3, widgets::PaneColumnOrigin(1) + 9, 7), "2026/11");
}

TEST_F(ModernCalendarScreenTest, WithoutTheKeywordTheHeiseiCalendarStays) {
  SetNow(2026, 12, 20, 9, 0, 0);
  Prepare(false);
  std::vector<console::TermEvent> keys = {kRight, kRight, kRight, Char("j")};
  for (const auto& k : Typed("S35\r6\r15\r")) keys.push_back(k);  // S is no key here; 35 no year
  EXPECT_EQ(Run(keys), kScriptEnded);
  EXPECT_EQ(Row(1, 24, 32), "平成３８年(2026)１２月２０日(日)");
  // The year field keeps 38 because nothing typed into it was taken, while month 6 and day 15
  // were. The cursor therefore lands in June of the same year.
  EXPECT_EQ(LowerPaneDate(), "平成３８年(2026)  ６月１５日(");
  // The fixed table: 23 December is 天皇誕生日 in every year.
  SetUp();
  SetNow(2026, 12, 20, 9, 0, 0);
  Prepare(false);
  EXPECT_EQ(Run({kRight, kRight, kRight}), kScriptEnded);
  EXPECT_EQ(LowerPaneHoliday(), " 祝   天皇誕生日       ");
}

TEST_F(ModernCalendarScreenTest, EveryScreensDateLineFollowsTheCalendar) {
  // 1 May 2019, the first day of Reiwa, with one entry so that RETURN shows the day's box.
  const struct {
    // Each case names the keys that open a screen and the cells where it prints the date. The
    // first year of an era is written 元 in the modern calendar, while the Heisei text has 2019 -
    // 1988 = 31.
    const char* what;
    std::vector<console::TermEvent> keys;
    int row, column, width;
    const char* modern;
    const char* heisei;
  } kCases[] = {
      {"main heading",
       {},
       1,
       24,
       32,
       "令和  元年(2019)  ５月  １日(水)",
       "平成３１年(2019)  ５月  １日(水)"},
      {"lower pane date",
       {},
       13,
       6,
       29,
       "令和  元年(2019)  ５月  １日(",
       "平成３１年(2019)  ５月  １日("},
      {"lower pane holiday", {}, 13, 39, 23, " 祝   天皇の即位の日   ", "                       "},
      {"today's schedule",
       {kReturn},
       18,
       4,
       35,
       "            令和 元年  5月  1日(水)",
       "            平成 31年  5月  1日(水)"},
      {"weekly schedule", {Char("w")}, 1, 48, 16, "令和元年(2019年)", "平成31年(2019年)"},
      {"calendar board month",
       {Char("l")},
       21,
       29,
       22,
       "令和  元年(2019)  ５月",
       "平成３１年(2019)  ５月"},
      {"calendar board today", {Char("l")}, 22, 26, 16, "R.元(2019)/ 5/ 1", "H.31(2019)/ 5/ 1"},
      {"line operations",
       {Key(PcKey::F1), kDown, kReturn},
       14,
       20,
       26,
       "令和  元年   5月   1日(水)",
       "平成  31年   5月   1日(水)"},
  };
  for (const auto& c : kCases) {
    // Both calendars are tried at the same cells on the same day, so a screen that formats its
    // date without regard to the setting fails in one of the two.
    for (const bool modern : {true, false}) {
      SetUp();
      SetNow(2019, 5, 1, 9, 0, 0);
      Prepare(modern, "2019  5  1 0 0 0 会議\r\n");
      EXPECT_EQ(Run(c.keys), kScriptEnded) << c.what;
      EXPECT_EQ(Row(c.row, c.column, c.width), modern ? c.modern : c.heisei)
          << c.what << (modern ? " (modern)" : " (heisei)");
      TearDown();
    }
  }
}

TEST_F(ModernCalendarScreenTest, EditingTheTableSwitchesTheCalendarOnTheScreen) {
  SetNow(2026, 12, 20, 9, 0, 0);
  WriteFile("YOTEIKA.TBL", "EDITOR ./ed.sh\r\n");
  // The doubled backslashes leave \r\n for the shell's printf to turn into CR LF. The script
  // ignores the file name it may be given and appends to the table in the current directory.
  WriteFile("ed.sh", "printf 'CALENDAR MODERN\\r\\n' >> YOTEIKA.TBL\n");
  // The table names the script itself as the editor, so it needs permission to run.
  std::filesystem::permissions("ed.sh", std::filesystem::perms::owner_all);
  EXPECT_EQ(Run({Char("e")}), kScriptEnded);
  EXPECT_EQ(ReadFile("YOTEIKA.TBL"), "EDITOR ./ed.sh\r\nCALENDAR MODERN\r\n");
  // The table has to be read again after the editor ends, and the heading and the lower pane
  // redrawn, all without a restart.
  EXPECT_EQ(model.settings.calendar, calendar::CalendarMode::kModern);
  EXPECT_EQ(Row(1, 24, 32), "令和  ８年(2026)１２月２０日(日)");
  EXPECT_EQ(LowerPaneDate(), "令和  ８年(2026)１２月２０日(");
}

}  // namespace
}  // namespace mainscreen

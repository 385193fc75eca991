#include "views/monthly_table.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "console/encoding.h"
#include "console/key_source.h"
#include "console/keyboard.h"
#include "console/screen.h"
#include "data/schedule.h"
#include "support/headless.h"

namespace views {
namespace {

using console::PcKey;
using console::TermEvent;
using testing_support::Char;
using testing_support::Enter;
using testing_support::Esc;
using testing_support::Key;

constexpr int kScriptEnded = -1;

const TermEvent kUp = Key(PcKey::Up);
const TermEvent kDown = Key(PcKey::Down);
const TermEvent kLeft = Key(PcKey::Left);
const TermEvent kRight = Key(PcKey::Right);

// June 1993: day 1 has a private, a work and an other entry in that order, day 9 (a holiday)
// six entries, day 16 one work entry, day 20 a secret other entry with a notice, day 30 an
// entry of an unknown category; July's first line must not show.
constexpr const char* kJune1993 =
    "1993  5 31 0 0 0 五月末\r\n"
    "1993  6  1 1 0 0 歯医者\r\n"
    "1993  6  1 0 0 0 会議\r\n"
    "1993  6  1 2 0 0 散髪\r\n"
    "1993  6  9 0 0 0 一\r\n"
    "1993  6  9 0 0 0 二\r\n"
    "1993  6  9 1 0 0 三\r\n"
    "1993  6  9 1 0 0 四\r\n"
    "1993  6  9 2 0 0 五\r\n"
    "1993  6  9 2 0 0 六\r\n"
    "1993  6 16 0 0 0 出張\r\n"
    "1993  6 20 2 1 1 秘密\r\n"
    "1993  6 30 7 0 0 謎\r\n"
    "1993  7  1 0 0 0 七月\r\n";

class MonthlyTableTest : public testing_support::HeadlessTest {
 protected:
  // Loads the month of the schedule file into the month table.
  void Load(const std::string& utf8_file, int year, int month) {
    WriteFile("YOTEIKA.DAT", console::SjisFromSource(utf8_file));
    data::LoadMonth(model.schedule, year, month, data::MarksToLoad::kAllMonths);
  }
  // Runs the table on the scripted keys; its result, or kScriptEnded while it still waited.
  int Show(int year, int month, int day) {
    try {
      return ShowMonthlyTable(ui, model, {year, month, day});
    } catch (const testing_support::ScriptEnded&) {
      return kScriptEnded;
    }
  }
  // The box area, columns 51-79 of rows 3-21.
  std::string Box() {
    std::string out;
    for (int r = 3; r <= 21; ++r) out += Row(r, 51, 29) + "\n";
    return out;
  }
};

TEST_F(MonthlyTableTest, LayoutOfJune1993) {
  Load(kJune1993, 1993, 6);
  EXPECT_EQ(Show(1993, 6, 9), kScriptEnded);
  // Each line piece and each kanji takes two columns.
  const std::string expected =
      " ┌────────────┐\n"
      " │   月予定表(1993/ 6)    │\n"
      " │ 1火プ仕そ  16水仕      │\n"
      " │ 2水        17木        │\n"
      " │ 3木        18金        │\n"
      " │ 4金        19土        │\n"
      " │ 5土        20日そ      │\n"
      " │ 6日        21月        │\n"
      " │ 7月        22火        │\n"
      " │ 8火        23水        │\n"
      " │ 9水仕仕ププ24木        │\n"
      " │10木        25金        │\n"
      " │11金        26土        │\n"
      " │12土        27日        │\n"
      " │13日        28月        │\n"
      " │14月        29火        │\n"
      " │15火        30水        │\n"
      " │                        │\n"
      " └────────────┘\n";
  EXPECT_EQ(Box(), expected);
}

TEST_F(MonthlyTableTest, ColoursOfBoxLabelsAndInitials) {
  Load(kJune1993, 1993, 6);
  EXPECT_EQ(Show(1993, 6, 9), kScriptEnded);
  const struct {
    int column, row, colour;
    const char* what;
  } kCases[] = {
      {52, 3, 7, "box corner"},
      {78, 12, 7, "box side"},
      {57, 4, 5, "title"},
      {72, 4, 5, "title end"},
      {54, 5, 7, "weekday label"},
      {54, 9, 5, "Saturday label"},
      {54, 10, 2, "Sunday label"},
      {54, 13, 10, "cursor day, a holiday, in reverse red"},
      {57, 13, 10, "cursor label's weekday"},
      {66, 9, 2, "holiday 20th is a Sunday"},
      {58, 5, 12, "private initial: reverse green"},
      {60, 5, 11, "work initial: reverse magenta"},
      {62, 5, 14, "other initial: reverse yellow"},
      {64, 5, 7, "no fourth entry"},
      {70, 5, 11, "first initial of the right column"},
      {70, 9, 14, "secret entry shows its initial"},
      {64, 13, 12, "fourth entry of six"},
      {66, 13, 7, "the fifth and sixth leave no sign"},
      {70, 13, 7, "nothing beside the 24th"},
      {70, 19, 8, "unknown category: blanks in reverse white"},
      {72, 19, 7, "after the unknown category"},
  };
  for (const auto& c : kCases) EXPECT_EQ(ColourAt(c.column, c.row), c.colour) << c.what;
  EXPECT_EQ(Row(19, 70, 2), "  ");
}

TEST_F(MonthlyTableTest, MonthWithoutEntriesShowsLabelsOnly) {
  Load("1993  5 31 0 0 0 五月末\r\n1993  7  1 0 0 0 七月\r\n", 1993, 6);
  ASSERT_EQ(model.schedule.MonthTableLast, -1);
  EXPECT_EQ(Show(1993, 6, 1), kScriptEnded);
  for (int row = 5; row <= 20; ++row) {
    EXPECT_EQ(Row(row, 58, 8), "        ") << row;
    EXPECT_EQ(Row(row, 70, 8), "        ") << row;
    for (int column : {58, 64, 70, 76}) EXPECT_EQ(ColourAt(column, row), 7) << column << "," << row;
  }
  EXPECT_EQ(Row(5, 54, 4), " 1火");
  EXPECT_EQ(Row(19, 66, 4), "30水");
}

TEST_F(MonthlyTableTest, ThirtyOneDayMonthUsesTheLastRow) {
  // January 1994: the 1st and 15th are holidays, the 31st a Monday with two entries; a line
  // of a day the month does not have (hand-written 31 June) shows nothing in June.
  Load("1994  1 31 1 0 0 会議\r\n1994  1 31 0 0 0 出張\r\n", 1994, 1);
  EXPECT_EQ(Show(1994, 1, 31), kScriptEnded);
  EXPECT_EQ(Row(20, 51, 29), " │            31月プ仕    │");
  EXPECT_EQ(ColourAt(66, 20), 8);  // the cursor day, a Monday: reverse white
  EXPECT_EQ(ColourAt(54, 5), 2);
  EXPECT_EQ(ColourAt(54, 19), 2);
  EXPECT_EQ(ColourAt(70, 20), 12);
  EXPECT_EQ(ColourAt(72, 20), 11);

  ui.screen = console::TextScreenState{};
  Load("1993  6 30 0 0 0 月末\r\n1993  6 31 0 0 0 無い日\r\n", 1993, 6);
  ASSERT_EQ(model.schedule.MonthTableLast, 0);  // the day June does not have is not loaded
  EXPECT_EQ(Show(1993, 6, 1), kScriptEnded);
  EXPECT_EQ(Row(19, 66, 6), "30水仕");
  EXPECT_EQ(Row(20, 54, 24), std::string(24, ' '));
  EXPECT_EQ(ColourAt(70, 20), 7);
}

TEST_F(MonthlyTableTest, DrawsOverTheScreenWithoutClearingIt) {
  for (int row = 0; row < console::kRows; ++row)
    console::PutText(ui, std::string(80, '#'), 0, row, 3);
  Load(kJune1993, 1993, 6);
  EXPECT_EQ(Show(1993, 6, 9), kScriptEnded);
  for (int row = 0; row < console::kRows; ++row) {
    const int width = row >= 3 && row <= 21 ? 51 : row == 1 ? 65 : 80;  // row 1: the clock line
    EXPECT_EQ(Row(row, 0, width), std::string(width, '#')) << row;
    EXPECT_EQ(ColourAt(0, row), 3) << row;
  }
}

TEST_F(MonthlyTableTest, CursorKeysMoveTheDay) {
  const struct {
    int year, month, start;
    std::vector<TermEvent> keys;
    int expected;
    const char* what;
  } kCases[] = {
      {1994, 1, 31, {kLeft}, 15, "left from the 31st goes to the 15th"},
      {1994, 1, 30, {kLeft}, 15, "left from the 30th"},
      {1994, 1, 20, {kLeft}, 5, "left from the 20th"},
      {1994, 1, 15, {kLeft}, 15, "left from the left column stays"},
      {1994, 1, 1, {kLeft}, 1, "left from the 1st stays"},
      {1994, 1, 16, {kRight}, 31, "right from the 16th in a 31-day month"},
      {1993, 6, 16, {kRight}, 16, "right from the 16th in a 30-day month stays"},
      {1993, 6, 15, {kRight}, 30, "right from the 15th in a 30-day month"},
      {1993, 6, 1, {kRight, kRight}, 16, "right from the 1st, then stays"},
      {1993, 2, 14, {kRight}, 14, "right past the 28th stays"},
      {1993, 6, 1, {kUp}, 30, "up from the 1st of a 30-day month"},
      {1993, 6, 30, {kDown}, 1, "down from the last day"},
      {1993, 6, 9, {kDown, kDown, kUp}, 10, "down, down, up"},
      {1993, 6, 9, {Char("\x0a"), Char("\x0c")}, 25, "the control codes of the cursor keys"},
  };
  for (const auto& c : kCases) {
    for (const auto& k : c.keys) keys_.Push(k);
    keys_.Push(Enter());
    EXPECT_EQ(Show(c.year, c.month, c.start), c.expected) << c.what;
    EXPECT_EQ(keys_.Remaining(), 0u) << c.what;
  }
}

TEST_F(MonthlyTableTest, UpFromTheFirstGoesToTheLastDayOfEveryMonth) {
  using namespace std::chrono;
  for (int y : {1993, 1996, 2000, 2100}) {
    for (unsigned m = 1; m <= 12; ++m) {
      keys_.Push({kUp, Enter()});
      const auto last = year_month_day_last(year(y), month_day_last(month(m))).day();
      EXPECT_EQ(Show(y, static_cast<int>(m), 1), static_cast<int>(static_cast<unsigned>(last)))
          << y << "/" << m;
    }
  }
}

TEST_F(MonthlyTableTest, EveryOtherKeyClosesWithTheCursorDay) {
  const std::vector<TermEvent> kClosing = {
      Esc(),       Enter(),   Char("q"),  Char("/"),
      Char(" "),   Char("|"), Char("\t"), Char(std::string("ﾀ"_sj)),
      Char("\x7f")};
  for (const auto& close : kClosing) {
    keys_.Push({kDown, close});
    EXPECT_EQ(Show(1993, 6, 9), 10) << close.text;
    EXPECT_EQ(keys_.Remaining(), 0u) << close.text;
  }
}

TEST_F(MonthlyTableTest, KeysThatSendNothingLeaveItOpen) {
  // Under the start-up key table the function and roll keys send nothing.
  keys_.Push({Key(PcKey::F1), Key(PcKey::RollUp), Key(PcKey::ShiftF7), kDown});
  EXPECT_EQ(Show(1993, 6, 9), kScriptEnded);
  EXPECT_EQ(ColourAt(54, 14), 8);  // the cursor reached the 10th and the table still waits
}

TEST_F(MonthlyTableTest, DoubleByteCharactersAreIgnoredWhole) {
  // "表" and "ソ" end in 0x5C, "ポ" in 0x7C: none of them may act as a key.
  keys_.PushText("表ソポ"_sj);
  keys_.Push({kDown, Enter()});
  EXPECT_EQ(Show(1993, 6, 9), 10);
  EXPECT_EQ(keys_.Remaining(), 0u);
}

TEST_F(MonthlyTableTest, OnlyTheCursorDayIsReversed) {
  Load(kJune1993, 1993, 6);
  keys_.Push({kDown, kRight});
  EXPECT_EQ(Show(1993, 6, 9), kScriptEnded);
  // The 9th and 10th are back in their own colours; the 25th, a Friday, is reverse white.
  EXPECT_EQ(ColourAt(54, 13), 2);
  EXPECT_EQ(ColourAt(54, 14), 7);
  EXPECT_EQ(ColourAt(66, 14), 8);
  EXPECT_EQ(ColourAt(69, 14), 8);
  EXPECT_EQ(ColourAt(70, 14), 7);
  int reversed = 0;
  for (int d = 1; d <= 30; ++d) {
    const int column = d <= 15 ? 54 : 66;
    const int row = d <= 15 ? d + 4 : d - 11;
    if (ColourAt(column, row) >= 8) ++reversed;
  }
  EXPECT_EQ(reversed, 1);
}

TEST_F(MonthlyTableTest, InterruptEndsTheTable) {
  keys_.Push(TermEvent::Quit());
  EXPECT_THROW(ShowMonthlyTable(ui, model, {1993, 6, 9}), console::QuitRequest);
}

}  // namespace
}  // namespace views

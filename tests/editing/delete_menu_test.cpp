/*
 * Drives the delete menu and its confirmation with scripted keys, then checks the result code, the
 * screen and the bytes of YOTEIKA.DAT. A test writes a fixture, loads a month, marks days in
 * DaySelection, saves the screen and pushes keys; it then runs the whole menu or the deletion step
 * alone. Key queue, model and screen are shared by the cases of a test, so a case sets up its
 * state again and a key left over would be read by the next one. Expected files are joined from
 * the same line constants as the fixture.
 */
#include "editing/delete_menu.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "console/console_text.h"
#include "console/encoding.h"
#include "data/files.h"
#include "data/schedule.h"
#include "support/headless.h"

namespace editing {
namespace {

using console::TermEvent;
using testing_support::Char;

const TermEvent kDown = Char("\x0a");
const TermEvent kUp = Char("\x0b");
const TermEvent kRight = Char("\x0c");
const TermEvent kLeft = Char("\x08");
const TermEvent kReturn = Char("\x0d");
const TermEvent kTab = Char("\x09");
const TermEvent kEsc = Char("\x1b");

// Stands for a dialog still waiting when the pushed keys have run out. It has to differ from the
// result codes and from kMarker, or an open dialog would pass for a finished one.
constexpr int kScriptEnded = -1000;
constexpr console::ColorCode kMarker = 4;

// One stored line with its line end; the text is given in UTF-8.
std::string E(int year, int month, int day, int category, int secret, int notice,
              const char* text) {
  // Fixed widths put the day at byte 8 and the text at byte 17, as in "1994  3  5 0 0 0 ".
  // snprintf cuts a line that does not fit, line end included, so texts have to stay short.
  char buf[160];
  std::snprintf(buf, sizeof buf, "%4d %2d %2d %1d %1d %1d %s\r\n", year, month, day, category,
                secret, notice, console::SjisFromSource(text).c_str());
  return buf;
}

// March 1994 with lines on the 5th (two), 7th, 12th and 31st, and lines on the 5th and 12th
// of March 1993, February and April 1994 and March 1995.
const std::string kLastYear5 = E(1993, 3, 5, 0, 0, 0, "去年五日");
const std::string kLastYear12 = E(1993, 3, 12, 1, 0, 0, "去年十二日");
const std::string kFebruary5 = E(1994, 2, 5, 0, 0, 0, "二月五日");
const std::string kFebruary12 = E(1994, 2, 12, 2, 0, 0, "二月十二日");
const std::string kMarch5a = E(1994, 3, 5, 0, 0, 0, "会議");
const std::string kMarch5b = E(1994, 3, 5, 1, 1, 0, "秘密");
const std::string kMarch7 = E(1994, 3, 7, 2, 0, 1, "旅行");
const std::string kMarch12 = E(1994, 3, 12, 0, 0, 0, "出張");
const std::string kMarch31 = E(1994, 3, 31, 1, 0, 0, "月末");
const std::string kApril5 = E(1994, 4, 5, 0, 0, 0, "四月五日");
const std::string kNextYear5 = E(1995, 3, 5, 0, 0, 0, "翌年");
// Globals of one source file are initialised from top to bottom, so these sums have to stand below
// the lines they join.
const std::string kOthersBefore = kLastYear5 + kLastYear12 + kFebruary5 + kFebruary12;
const std::string kOthersAfter = kApril5 + kNextYear5;
const std::string kFixture =
    kOthersBefore + kMarch5a + kMarch5b + kMarch7 + kMarch12 + kMarch31 + kOthersAfter;

class DeleteMenuTest : public testing_support::HeadlessTest {
 protected:
  void TearDown() override {
    model.write_fault = nullptr;
    HeadlessTest::TearDown();
  }

  // Writes the schedule file, loads March 1994, selects the days and saves the screen.
  void Load(std::initializer_list<int> selected = {}) {
    WriteFile("YOTEIKA.DAT", kFixture);
    data::LoadMonth(model.schedule, 1994, 3, data::MarksToLoad::kAllMonths);
    // The index is the day number itself, without a shift: {5, 7} sets elements 5 and 7.
    model.schedule.DaySelection = {};
    for (int d : selected) model.schedule.DaySelection[static_cast<std::size_t>(d)] = 1;
    console::SaveScreen(ui, ui.screen.EditScreenSave);
  }
  void Push(const std::vector<TermEvent>& keys) {
    for (const auto& k : keys) keys_.Push(k);
  }
  // Passes the 9th, a day without lines in the fixture, so what gets deleted has to come from
  // DaySelection. The code is an EditResult or, when the menu is left, the marker.
  int Menu() {
    try {
      return ShowDeleteMenu(ui, model, {{1994, 3, 9}, 2, kMarker}).Code();
    } catch (const testing_support::ScriptEnded&) {
      return kScriptEnded;
    }
  }
  // Starts at the confirmation, without the menu before it, so the first pushed key already
  // answers the question.
  int Delete(int kind) {
    try {
      return DeleteScheduleLines(ui, model, kind, {{1994, 3, 9}, 2, kMarker}).Code();
    } catch (const testing_support::ScriptEnded&) {
      return kScriptEnded;
    }
  }
  // The items of the list box whose inside starts at (column, row), brackets and padding removed.
  std::vector<std::string> ListItems(int column, int row) {
    std::vector<std::string> items;
    // The title stands at row + 1 and the items follow until a row has no bracket. For (33, 2) the
    // first item is in row 4, with "[" in column 35 and its text from column 36.
    for (int r = row + 2; r < console::kRows && Row(r, column + 2, 1) == "["; ++r) {
      std::string item = Row(r, column + 3, 18);
      // For an item of blanks find_last_not_of gives npos, npos + 1 wraps to 0, and the item
      // becomes an empty string.
      item.erase(item.find_last_not_of(' ') + 1);
      items.push_back(item);
    }
    return items;
  }
  std::vector<std::string> DirectoryNames() {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(".")) {
      // The backup of the last rewrite has tests of its own (tests/crash/backup_test.cpp).
      if (e.path().filename() != "YOTEIKA.BAK") names.push_back(e.path().filename().string());
    }
    // Directory order is unspecified, so the names are sorted to make the comparison repeatable.
    std::sort(names.begin(), names.end());
    return names;
  }
};

TEST_F(DeleteMenuTest, DeletesTheSelectedDaysOrTheWholeMonthOnly) {
  const struct {
    const char* name;
    std::vector<int> selected;
    // The first keys choose in the menu, where → works like Return and ↑ from the first item wraps
    // to the second. The last key answers はい, which Return on the first item and TAB both do.
    std::vector<TermEvent> keys;
    std::string file;
  } kCases[] = {
      {"the 5th and the 12th",
       {5, 12},
       {kReturn, kReturn},
       kOthersBefore + kMarch7 + kMarch31 + kOthersAfter},
      {"the 7th and the 31st, → in the menu and TAB in the confirmation",
       {7, 31},
       {kRight, kTab},
       kOthersBefore + kMarch5a + kMarch5b + kMarch12 + kOthersAfter},
      {"a selected day without lines", {9}, {kReturn, kReturn}, kFixture},
      {"no day selected rewrites the file unchanged", {}, {kReturn, kReturn}, kFixture},
      {"the whole month", {5}, {kDown, kReturn, kReturn}, kOthersBefore + kOthersAfter},
      {"the whole month with ↑ and →", {}, {kUp, kRight, kReturn}, kOthersBefore + kOthersAfter},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    WriteFile("YOTEIKA.DAT", kFixture);
    data::LoadMonth(model.schedule, 1994, 3, data::MarksToLoad::kAllMonths);
    std::array<int, data::kDayIndexes> selection{};
    for (int d : c.selected) selection[static_cast<std::size_t>(d)] = 1;
    model.schedule.DaySelection = selection;
    console::SaveScreen(ui, ui.screen.EditScreenSave);
    Push(c.keys);
    // kChanged is expected even where the file comes out the same byte for byte: it reports the
    // rewrite, not a difference.
    EXPECT_EQ(Menu(), static_cast<int>(data::EditResult::kChanged));
    EXPECT_EQ(keys_.Remaining(), 0u);
    EXPECT_EQ(ReadFile("YOTEIKA.DAT"), c.file);
    EXPECT_EQ(DirectoryNames(), std::vector<std::string>{"YOTEIKA.DAT"});
    // The selection marks stay.
    EXPECT_EQ(model.schedule.DaySelection, selection);
    EXPECT_EQ(Row(10, 34, 12), "削  除  中！");
  }
}

// Lines of a day the month does not have are shown nowhere, so no deletion takes them: not the
// whole month's, nor that of a day 30 selected in a month that has one.
TEST_F(DeleteMenuTest, LinesOfADayTheMonthDoesNotHaveStay) {
  const std::string february = E(1994, 2, 28, 0, 0, 0, "月末") + E(1994, 2, 30, 0, 0, 0, "無い日") +
                               E(1994, 2, 31, 1, 0, 0, "無い日も");
  for (const bool whole_month : {false, true}) {
    SCOPED_TRACE(whole_month ? "whole month" : "selected days");
    WriteFile("YOTEIKA.DAT", february);
    data::LoadMonth(model.schedule, 1994, 2, data::MarksToLoad::kAllMonths);
    model.schedule.DaySelection = {};
    for (int d : {28, 30, 31}) model.schedule.DaySelection[static_cast<std::size_t>(d)] = 1;
    console::SaveScreen(ui, ui.screen.EditScreenSave);
    if (whole_month) keys_.Push(kDown);
    Push({kReturn, kReturn});
    // Called directly because Menu() is tied to March. If the keys ran out here, ScriptEnded would
    // leave the test body and fail it.
    EXPECT_EQ(ShowDeleteMenu(ui, model, {{1994, 2, 9}, 2, kMarker}).Code(),
              static_cast<int>(data::EditResult::kChanged));
    EXPECT_EQ(ReadFile("YOTEIKA.DAT"),
              E(1994, 2, 30, 0, 0, 0, "無い日") + E(1994, 2, 31, 1, 0, 0, "無い日も"));
  }
}

TEST_F(DeleteMenuTest, MenuItemsAndItsColour) {
  Load();
  EXPECT_EQ(Menu(), kScriptEnded);
  EXPECT_EQ(Row(3, 35, 16), "削除選択メニュー");
  EXPECT_EQ(ListItems(33, 2), (std::vector<std::string>{"＊日データ削除", "当月データ全削除"}));
  // ColourAt takes the column first, while Row takes the row first. Row 4 holds the cursor item,
  // which is the one not reversed; the title and the other item are.
  EXPECT_EQ(ColourAt(35, 3), console::kGreen + console::kReverse);
  EXPECT_EQ(ColourAt(35, 4), console::kGreen);
  EXPECT_EQ(ColourAt(35, 5), console::kGreen + console::kReverse);
}

TEST_F(DeleteMenuTest, ConfirmationReplacesTheMenuAndRingsTheBell) {
  Load({5});
  Push({kReturn});
  EXPECT_EQ(Menu(), kScriptEnded);
  EXPECT_EQ(Row(13, 53, 16), "よろしいですか？");
  EXPECT_EQ(ListItems(51, 12), (std::vector<std::string>{"はい", "いいえ"}));
  EXPECT_EQ(ColourAt(53, 13), console::kYellow + console::kReverse);
  EXPECT_EQ(Row(3, 32, 26), std::string(26, ' '));  // the menu box is gone
  EXPECT_EQ(ui.console.pending_bells, 1);
}

TEST_F(DeleteMenuTest, NotConfirmingDeletesNothing) {
  // In the confirmation → declines even with the cursor on はい, although in the menu it chooses the
  // item.
  const std::vector<TermEvent> kKeys[] = {{kDown, kReturn}, {kLeft}, {kRight},
                                          {kDown, kRight},  {kEsc},  {kUp, kEsc}};
  for (const int kind : {kDeleteSelectedDays, kDeleteWholeMonth}) {
    for (const auto& keys : kKeys) {
      SCOPED_TRACE("kind " + std::to_string(kind) + ", " + std::to_string(keys.size()) + " keys");
      Load({5, 7});
      Push(keys);
      EXPECT_EQ(Delete(kind), static_cast<int>(data::EditResult::kNothing));
      EXPECT_EQ(keys_.Remaining(), 0u);
      EXPECT_EQ(ReadFile("YOTEIKA.DAT"), kFixture);
    }
  }
  // An unknown kind asks nothing and deletes nothing.
  Load({5});
  // This key stays unread, so the case has to come last: a dialog run after it would take the key
  // as its own.
  keys_.Push(kReturn);
  EXPECT_EQ(Delete(3), static_cast<int>(data::EditResult::kNothing));
  EXPECT_EQ(keys_.Remaining(), 1u);
  EXPECT_EQ(ReadFile("YOTEIKA.DAT"), kFixture);
}

TEST_F(DeleteMenuTest, NoShowsTheMenuAgainAndLeavingReturnsTheMarker) {
  Load({5});
  Push({kReturn, kDown, kReturn});
  EXPECT_EQ(Menu(), kScriptEnded);
  EXPECT_EQ(ListItems(33, 2).size(), 2u);
  EXPECT_EQ(Row(13, 53, 16), std::string(16, ' '));  // the confirmation is gone

  // TAB leaves the menu, though it says yes in the confirmation. The last script picks the whole
  // month, backs out of the question with ESC, moves down in the menu shown again and leaves it
  // with TAB.
  const std::vector<TermEvent> kLeaving[] = {{kLeft},
                                             {kTab},
                                             {kEsc},
                                             {kReturn, kDown, kReturn, kLeft},
                                             {kDown, kReturn, kEsc, kDown, kTab}};
  for (const auto& keys : kLeaving) {
    SCOPED_TRACE(std::to_string(keys.size()) + " keys");
    Load({5});
    Push(keys);
    EXPECT_EQ(Menu(), kMarker);
    EXPECT_EQ(keys_.Remaining(), 0u);
    EXPECT_EQ(ReadFile("YOTEIKA.DAT"), kFixture);
  }
}

TEST_F(DeleteMenuTest, FailedRewriteLeavesTheFileAndReturnsFailure) {
  for (const auto step : {data::AtomicWriteStep::kCreate, data::AtomicWriteStep::kWrite,
                          data::AtomicWriteStep::kSync, data::AtomicWriteStep::kRename}) {
    for (const int item : {0, 1}) {
      SCOPED_TRACE("step " + std::to_string(static_cast<int>(step)) + ", item " +
                   std::to_string(item));
      Load({5, 12});
      // The hook is asked about a step of the rewrite and makes it fail by returning true, so each
      // round breaks exactly one step.
      model.write_fault = ([step](data::AtomicWriteStep s) { return s == step; });
      if (item == 1) keys_.Push(kDown);
      Push({kReturn, kReturn, kReturn});  // the last closes the box that says why
      EXPECT_EQ(Menu(), static_cast<int>(data::EditResult::kFailed));
      EXPECT_EQ(keys_.Remaining(), 0u);
      model.write_fault = nullptr;
      EXPECT_EQ(ReadFile("YOTEIKA.DAT"), kFixture);
      // A temporary file left behind by the broken rewrite would show up as a second name.
      EXPECT_EQ(DirectoryNames(), std::vector<std::string>{"YOTEIKA.DAT"});
    }
  }
}

TEST_F(DeleteMenuTest, MissingFileFailsAndCreatesNothing) {
  Load({5});
  std::filesystem::remove("YOTEIKA.DAT");
  // Two keys are enough here, one for the menu and one for はい. A box waiting to be closed, as
  // after a failed rewrite, would end the script and give kScriptEnded instead.
  Push({kReturn, kReturn});
  EXPECT_EQ(Menu(), static_cast<int>(data::EditResult::kFailed));
  EXPECT_TRUE(DirectoryNames().empty());
}

}  // namespace
}  // namespace editing

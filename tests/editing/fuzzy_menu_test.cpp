/*
 * Queued keys drive the fuzzy menu against real files in the working directory, and the tests
 * compare its return code, the bytes of both files and the screen. S and F build the stored lines,
 * Keys and PushAll fill the queue, and Menu runs until it returns, while MenuWaits runs until the
 * keys are used up so that the open box can be read. The write_fault hook is called during a
 * write, either to look at the banner or to make a chosen rename fail.
 */
#include "editing/fuzzy_menu.h"

#include <gtest/gtest.h>

#include <algorithm>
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

// The cursor keys are plain control bytes, so kDown is a line feed and kLeft is the same byte as
// backspace.
const TermEvent kDown = Char("\x0a");
const TermEvent kUp = Char("\x0b");
const TermEvent kRight = Char("\x0c");
const TermEvent kLeft = Char("\x08");
const TermEvent kRet = Char("\x0d");
const TermEvent kTab = Char("\x09");
const TermEvent kEsc = Char("\x1b");

// Handed to the menu as a colour and expected back as its return code when the menu is left or
// plans are deleted; a registration returns an EditResult instead.
constexpr console::ColorCode kMarker = console::kGreen;

// A schedule line of June 1993 in the stored layout, with its line end.
std::string S(int day, std::string_view text, int category = 0, int secret = 0, int notice = 0) {
  // The fields before the text take 17 bytes, and CR, LF and the closing NUL three more, so up to
  // 140 bytes of text fit. snprintf cuts a longer line, which would lose its line end.
  char buf[160];
  std::snprintf(buf, sizeof buf, "%4d %2d %2d %1d %1d %1d %s\r\n", 1993, 6, day, category, secret,
                notice, std::string(text).c_str());
  return buf;
}

// A fuzzy plan line with its line end.
std::string F(std::string_view text, int category = 0, int secret = 0, int notice = 0) {
  // The same layout without the date: 6 bytes before the text, so up to 119 bytes of text fit with
  // the line end.
  char buf[128];
  std::snprintf(buf, sizeof buf, "%1d %1d %1d %s\r\n", category, secret, notice,
                std::string(text).c_str());
  return buf;
}

// The names in the working directory, sorted.
std::vector<std::string> DirectoryNames() {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(".")) {
    // The backup of the last rewrite has tests of its own (tests/crash/backup_test.cpp).
    if (e.path().filename() != "YOTEIKA.BAK") names.push_back(e.path().filename().string());
  }
  // directory_iterator gives no fixed order, and the tests compare whole lists to show that a
  // write leaves no extra files behind.
  std::sort(names.begin(), names.end());
  return names;
}

class FuzzyMenuTest : public testing_support::HeadlessTest {
 protected:
  void TearDown() override {
    // The hooks capture locals of the test by reference, and those are gone once its body has
    // ended.
    model.write_fault = nullptr;
    HeadlessTest::TearDown();
  }
  void Keys(std::initializer_list<TermEvent> keys) { keys_.Push(keys); }
  void PushAll(const std::vector<TermEvent>& keys) {
    for (const auto& key : keys) keys_.Push(key);
  }
  // The fuzzy menu for 5 June 1993, as the main screen opens it.
  int Menu(int day = 5) { return ShowFuzzyMenu(ui, model, {{1993, 6, day}, 5, kMarker}).Code(); }
  // Runs the menu until it waits for a key after the script; false when it returned instead.
  bool MenuWaits(int day = 5) {
    try {
      Menu(day);
    } catch (const testing_support::ScriptEnded&) {
      // The exception ends the menu but leaves ui.screen and ui.console as they were, ready to be
      // checked.
      return true;
    }
    return false;
  }
  // The item rows of a list box at (column, row), as far as the box reaches.
  std::vector<std::string> ListItems(int column, int row) {
    std::vector<std::string> items;
    // The title is in row + 1, so items start at row + 2. For the menu at (33, 2) the title is in
    // row 3 and the first "[" at column 35 of row 4. The first row without "[" ends the list.
    for (int r = row + 2; r < console::kRows; ++r) {
      const std::string cell = Row(r, column + 2, 1);
      if (cell != "[") break;
      std::string item = Row(r, column + 3, 18);
      while (!item.empty() && item.back() == ' ') item.pop_back();
      items.push_back(item);
    }
    return items;
  }
};

// Three plans of different categories and flags.
const std::string kThreePlans =
    F("plan-one", 0) + F("plan-two", 1, 1, 0) + F("plan-three", 2, 0, 1);

// ---------------------------------------------------------------------------------------------
// The menu

TEST_F(FuzzyMenuTest, MenuOffersOnlySettingWithoutPlans) {
  // A file counts as having plans only when it holds a plan line; an empty file or blank lines
  // give the same short menu as no file.
  const struct {
    const char* what;
    bool write_file;
    std::string fuzzy;
    std::vector<std::string> items;
  } kCases[] = {
      {"no fuzzy file", false, "", {"ファジーの設定"}},
      {"an empty fuzzy file", true, "", {"ファジーの設定"}},
      {"blank lines only", true, "\r\n\r\n", {"ファジーの設定"}},
      {"one plan",
       true,
       F("x"),
       {"ファジーの設定", "ファジーの削除", "ファジーの登録", "ファジーの＊登録"}},
  };
  for (const auto& c : kCases) {
    // Cases that write no file must not see the one from the case before; remove() does not mind a
    // missing file.
    std::filesystem::remove("YOTEIKA.fzy");
    if (c.write_file) WriteFile("YOTEIKA.fzy", c.fuzzy);
    ui.screen = console::TextScreenState{};
    EXPECT_TRUE(MenuWaits()) << c.what;
    EXPECT_EQ(Row(3, 35, 16), "ファジー機能選択") << c.what;
    EXPECT_EQ(ListItems(33, 2), c.items) << c.what;
    // ColourAt takes column then row, the reverse of Row, which takes row, column and width.
    EXPECT_EQ(ColourAt(35, 3), console::kGreen + console::kReverse) << c.what;
  }
}

TEST_F(FuzzyMenuTest, SettingOpensTheEditorInFuzzyMode) {
  WriteFile("YOTEIKA.fzy", kThreePlans);
  Keys({kRet});
  ASSERT_TRUE(MenuWaits());
  EXPECT_EQ(Row(5, 37, 14), "ファジーモード");
  // Leaving the editor without writing shows the menu again.
  Keys({kRet, kEsc, kEsc});
  EXPECT_EQ(Menu(), kMarker);
  EXPECT_EQ(keys_.Remaining(), 0u);
  EXPECT_EQ(ReadFile("YOTEIKA.fzy"), kThreePlans);
}

TEST_F(FuzzyMenuTest, LeavingTheMenuGivesBackTheMarker) {
  WriteFile("YOTEIKA.fzy", kThreePlans);
  for (const TermEvent& key : {kLeft, kTab, kEsc}) {
    // The cursor is moved to the delete item first, so leaving must not run the item it stands on.
    Keys({kDown, key});
    EXPECT_EQ(Menu(), kMarker);
    EXPECT_EQ(keys_.Remaining(), 0u);
  }
  EXPECT_EQ(ReadFile("YOTEIKA.fzy"), kThreePlans);
}

TEST_F(FuzzyMenuTest, LeavingAPlanListShowsTheMenuAgain) {
  WriteFile("YOTEIKA.DAT", S(5, "a"));
  WriteFile("YOTEIKA.fzy", kThreePlans);
  // ←, TAB, ESC and → in a plan list go back to the menu, which ESC leaves; "いいえ", ESC, → and
  // ← in the confirmation go back to the plan list.
  const std::vector<std::vector<TermEvent>> kScripts = {
      {kDown, kRet, kLeft, kEsc},
      {kDown, kDown, kRet, kTab, kEsc},
      {kDown, kDown, kDown, kRet, kEsc, kEsc},
      {kDown, kRet, kDown, kRight, kEsc},
      {kDown, kDown, kRet, kRet, kDown, kRet, kRet, kEsc, kRet, kRight, kRet, kLeft, kLeft, kEsc},
  };
  // In the last script the third Return opens the register list and asks for confirmation, いいえ
  // goes back to the list, and ESC, → and ← do the same after a Return each. The final ← and ESC
  // leave the list and the menu.
  for (const auto& script : kScripts) {
    PushAll(script);
    EXPECT_EQ(Menu(), kMarker);
    EXPECT_EQ(keys_.Remaining(), 0u);
  }
  EXPECT_EQ(ReadFile("YOTEIKA.DAT"), S(5, "a"));
  EXPECT_EQ(ReadFile("YOTEIKA.fzy"), kThreePlans);
}

TEST_F(FuzzyMenuTest, PlanListShowsThePlansAndItsItems) {
  WriteFile("YOTEIKA.fzy", kThreePlans);
  Keys({kDown, kDown, kRet});
  ASSERT_TRUE(MenuWaits());
  // The work area with the plans: secret "S" at column 2, notice "Y" at column 3, "%2d%-10s" at 5.
  EXPECT_EQ(Row(13, 0, 1), "╭");
  EXPECT_EQ(Row(15, 1, 17), "     1plan-one   ");
  EXPECT_EQ(Row(16, 1, 17), " S   2plan-two   ");
  EXPECT_EQ(Row(17, 1, 17), "  Y  3plan-three ");
  EXPECT_EQ(Row(18, 1, 17), "                 ");
  // The text takes the colour of its category: 0 magenta, 1 green, 2 yellow. The S and Y flags
  // take the colour of their own line, as columns 2 and 3 show.
  EXPECT_EQ(ColourAt(5, 15), console::kMagenta);
  EXPECT_EQ(ColourAt(2, 16), console::kGreen);
  EXPECT_EQ(ColourAt(14, 16), console::kGreen);
  EXPECT_EQ(ColourAt(3, 17), console::kYellow);
  // The list in the marker colour at column 35, row 4.
  EXPECT_EQ(Row(5, 37, 20), "何行目を登録しますか");
  EXPECT_EQ(ListItems(35, 4),
            (std::vector<std::string>{"すべて登録", "１行目", "２行目", "３行目"}));
  EXPECT_EQ(ColourAt(37, 6), kMarker);
  // Row 6 is the item under the cursor and appears plain, while the other items are reversed.
  EXPECT_EQ(ColourAt(37, 7), kMarker + console::kReverse);
}

TEST_F(FuzzyMenuTest, SinglePlanOffersOnlyTheWholeList) {
  WriteFile("YOTEIKA.fzy", F("only"));
  // The number of ↓ presses picks the menu item: 1 is delete, 2 is register. With one plan,
  // neither list has a line to choose.
  for (int item : {1, 2}) {
    // MenuWaits abandons the menu with its boxes still drawn, so they are wiped before the next
    // run.
    ui.screen = console::TextScreenState{};
    for (int i = 0; i < item; ++i) keys_.Push(kDown);
    keys_.Push(kRet);
    ASSERT_TRUE(MenuWaits());
    EXPECT_EQ(ListItems(35, 4), std::vector<std::string>{item == 1 ? "すべて削除" : "すべて登録"});
  }
}

TEST_F(FuzzyMenuTest, ConfirmationAsksAfterABeep) {
  WriteFile("YOTEIKA.fzy", kThreePlans);
  Keys({kDown, kRet, kDown, kRet});
  ASSERT_TRUE(MenuWaits());
  // The bell is counted in the console state, so one pending bell means the question beeped once.
  EXPECT_EQ(ui.console.pending_bells, 1);
  EXPECT_EQ(Row(13, 53, 16), "よろしいですか？");
  EXPECT_EQ(ListItems(51, 12), (std::vector<std::string>{"はい", "いいえ"}));
  EXPECT_EQ(ColourAt(53, 14), console::kYellow);
}

// ---------------------------------------------------------------------------------------------
// Delete

TEST_F(FuzzyMenuTest, DeleteWritesTheRemainingPlans) {
  const struct {
    const char* what;
    std::vector<TermEvent> list_keys;
    std::string fuzzy_after;
  } kCases[] = {
      {"すべて削除", {kRet}, ""},
      {"１行目", {kDown, kRet}, F("plan-two", 1, 1, 0) + F("plan-three", 2, 0, 1)},
      {"２行目", {kDown, kDown, kRet}, F("plan-one", 0) + F("plan-three", 2, 0, 1)},
      {"３行目 (from the top with ↑)", {kUp, kRet}, F("plan-one", 0) + F("plan-two", 1, 1, 0)},
  };
  for (const auto& c : kCases) {
    WriteFile("YOTEIKA.fzy", kThreePlans);
    Keys({kDown, kRet});
    PushAll(c.list_keys);
    // Accepts はい, where the cursor starts in the confirmation.
    Keys({kRet});
    EXPECT_EQ(Menu(), kMarker) << c.what;
    EXPECT_EQ(keys_.Remaining(), 0u) << c.what;
    EXPECT_EQ(ReadFile("YOTEIKA.fzy"), c.fuzzy_after) << c.what;
    EXPECT_EQ(DirectoryNames(), std::vector<std::string>{"YOTEIKA.fzy"}) << c.what;
  }
}

TEST_F(FuzzyMenuTest, AfterDeletingAllOnlySettingIsOffered) {
  WriteFile("YOTEIKA.fzy", kThreePlans);
  Keys({kDown, kRet, kRet, kTab});  // TAB confirms like "はい"
  EXPECT_EQ(Menu(), kMarker);
  EXPECT_EQ(ReadFile("YOTEIKA.fzy"), "");
  ui.screen = console::TextScreenState{};
  ASSERT_TRUE(MenuWaits());
  EXPECT_EQ(ListItems(33, 2), std::vector<std::string>{"ファジーの設定"});
}

TEST_F(FuzzyMenuTest, DeleteShowsTheDeletingBanner) {
  WriteFile("YOTEIKA.fzy", kThreePlans);
  // Called in the middle of the write, while the banner is still up. Returning false lets the
  // write go on; true would make that step fail.
  model.write_fault = ([&](data::AtomicWriteStep) {
    EXPECT_EQ(Row(10, 34, 12), "削  除  中！");
    return false;
  });
  Keys({kDown, kRet, kRet, kRet});
  EXPECT_EQ(Menu(), kMarker);
}

// ---------------------------------------------------------------------------------------------
// Register into the cursor day

TEST_F(FuzzyMenuTest, RegisterMovesPlansIntoTheDayUpToSevenLines) {
  const std::string before = S(4, "d4");
  const std::string five = S(5, "e1") + S(5, "e2") + S(5, "e3") + S(5, "e4") + S(5, "e5");
  const std::string seven = five + S(5, "e6") + S(5, "e7");
  const std::string after = S(6, "f6") + S(30, "z");
  // A registered line is the fuzzy line with the date "1993  6  5 " put in front; category and
  // flags carry over.
  const std::string one = "1993  6  5 0 0 0 plan-one\r\n";
  const std::string two = "1993  6  5 1 1 0 plan-two\r\n";
  const std::string three = "1993  6  5 2 0 1 plan-three\r\n";
  const struct {
    const char* what;
    std::string schedule;
    std::vector<TermEvent> list_keys;
    std::string schedule_after;
    std::string fuzzy_after;
  } kCases[] = {
      {"すべて登録 into five lines: two go in, one stays",
       before + five + after,
       {kRet},
       before + five + one + two + after,
       F("plan-three", 2, 0, 1)},
      {"２行目 into a full day: nothing moves",
       before + seven + after,
       {kDown, kDown, kRet},
       before + seven + after,
       kThreePlans},
      {"すべて登録 into a full day: nothing moves",
       before + seven + after,
       {kRet},
       before + seven + after,
       kThreePlans},
      {"２行目 into five lines",
       before + five + after,
       {kDown, kDown, kRet},
       before + five + two + after,
       F("plan-one", 0) + F("plan-three", 2, 0, 1)},
      {"すべて登録 into a day without lines",
       before + after,
       {kRet},
       before + one + two + three + after,
       ""},
      {"すべて登録 into six lines: one goes in",
       before + five + S(5, "e6") + after,
       {kRet},
       before + five + S(5, "e6") + one + after,
       F("plan-two", 1, 1, 0) + F("plan-three", 2, 0, 1)},
      {"after the last line of the file",
       before,
       {kDown, kDown, kDown, kRet},
       before + three,
       F("plan-one", 0) + F("plan-two", 1, 1, 0)},
  };
  for (const auto& c : kCases) {
    WriteFile("YOTEIKA.DAT", c.schedule);
    WriteFile("YOTEIKA.fzy", kThreePlans);
    Keys({kDown, kDown, kRet});
    PushAll(c.list_keys);
    Keys({kRet});
    EXPECT_EQ(Menu(), static_cast<int>(data::EditResult::kChanged)) << c.what;
    EXPECT_EQ(keys_.Remaining(), 0u) << c.what;
    EXPECT_EQ(ReadFile("YOTEIKA.DAT"), c.schedule_after) << c.what;
    EXPECT_EQ(ReadFile("YOTEIKA.fzy"), c.fuzzy_after) << c.what;
    EXPECT_EQ(DirectoryNames(), (std::vector<std::string>{"YOTEIKA.DAT", "YOTEIKA.fzy"})) << c.what;
  }
}

TEST_F(FuzzyMenuTest, RegisterShowsTheWritingBanner) {
  WriteFile("YOTEIKA.DAT", S(5, "a"));
  WriteFile("YOTEIKA.fzy", kThreePlans);
  bool seen = false;
  model.write_fault = ([&](data::AtomicWriteStep) {
    // Each call overwrites the flag, so the banner must still be up at the last step. The check
    // after the menu also fails if the hook was not called.
    seen = Row(10, 34, 12) == "書き込み中！";
    return false;
  });
  Keys({kDown, kDown, kRet, kRet, kRet});
  EXPECT_EQ(Menu(), static_cast<int>(data::EditResult::kChanged));
  EXPECT_TRUE(seen);
}

// ---------------------------------------------------------------------------------------------
// Register into the selected days

TEST_F(FuzzyMenuTest, StarRegisterCopiesPlansIntoEverySelectedDay) {
  const std::string file = S(3, "c1") + S(3, "c2") + S(5, "e") + S(10, "j") + S(12, "l");
  const std::string six =
      S(8, "h1") + S(8, "h2") + S(8, "h3") + S(8, "h4") + S(8, "h5") + S(8, "h6");
  auto plan = [](int day, std::string_view fields) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "1993  6 %2d %s\r\n", day, std::string(fields).c_str());
    return std::string(buf);
  };
  const struct {
    const char* what;
    std::string schedule;
    std::vector<int> selected;
    std::vector<TermEvent> list_keys;
    std::string schedule_after;
  } kCases[] = {
      {"１行目 into days 3 and 10",
       file,
       {3, 10},
       {kDown, kRet},
       S(3, "c1") + S(3, "c2") + plan(3, "0 0 0 plan-one") + S(5, "e") + S(10, "j") +
           plan(10, "0 0 0 plan-one") + S(12, "l")},
      {"すべて登録 into days 3 and 10",
       file,
       {3, 10},
       {kRet},
       S(3, "c1") + S(3, "c2") + plan(3, "0 0 0 plan-one") + plan(3, "1 1 0 plan-two") +
           plan(3, "2 0 1 plan-three") + S(5, "e") + S(10, "j") + plan(10, "0 0 0 plan-one") +
           plan(10, "1 1 0 plan-two") + plan(10, "2 0 1 plan-three") + S(12, "l")},
      {"days without lines, after the last line, and 31 in a month of 30 days",
       file,
       {4, 20, 25, 31},
       {kDown, kDown, kRet},
       file.substr(0, S(3, "c1").size() * 2) + plan(4, "1 1 0 plan-two") + S(5, "e") + S(10, "j") +
           S(12, "l") + plan(20, "1 1 0 plan-two") + plan(25, "1 1 0 plan-two")},
      {"a day holding six lines takes one plan",
       six + S(9, "i"),
       {8, 9},
       {kRet},
       six + plan(8, "0 0 0 plan-one") + S(9, "i") + plan(9, "0 0 0 plan-one") +
           plan(9, "1 1 0 plan-two") + plan(9, "2 0 1 plan-three")},
      {"no day selected: the file is rewritten as it was",
       "1993  6  3 0 0 0  c1\n",
       {},
       {kRet},
       S(3, "c1")},
  };
  for (const auto& c : kCases) {
    WriteFile("YOTEIKA.DAT", c.schedule);
    WriteFile("YOTEIKA.fzy", kThreePlans);
    // The index is the day of the month itself, so day 31 uses element 31. Days chosen by the
    // previous case are cleared first.
    model.schedule.DaySelection.fill(0);
    for (int d : c.selected) model.schedule.DaySelection[static_cast<std::size_t>(d)] = 1;
    Keys({kDown, kDown, kDown, kRet});
    PushAll(c.list_keys);
    Keys({kRet});
    EXPECT_EQ(Menu(), static_cast<int>(data::EditResult::kChanged)) << c.what;
    EXPECT_EQ(keys_.Remaining(), 0u) << c.what;
    EXPECT_EQ(ReadFile("YOTEIKA.DAT"), c.schedule_after) << c.what;
    EXPECT_EQ(ReadFile("YOTEIKA.fzy"), kThreePlans) << c.what;
    EXPECT_EQ(DirectoryNames(), (std::vector<std::string>{"YOTEIKA.DAT", "YOTEIKA.fzy"})) << c.what;
  }
}

// ---------------------------------------------------------------------------------------------
// Failures

TEST_F(FuzzyMenuTest, FailedWritesLeaveBothFilesAsTheyWere) {
  // Hand-written files (LF line ends, two blanks), so any rewrite would show in the bytes.
  const std::string schedule = "1993  6  5 0 0 0  e1\n1993  6  9 0 0 0 i\n";
  const std::string fuzzy = "0 0 0 plan-one\n1  1 0 plan-two\n";
  const struct {
    const char* what;
    std::vector<TermEvent> keys;
    int fail_rename;  // the rename that fails: 1 = the first write of the operation
    int expected;
  } kCases[] = {
      {"delete", {kDown, kRet, kDown, kRet, kRet}, 1, kMarker},
      {"register: schedule file",
       {kDown, kDown, kRet, kRet, kRet},
       1,
       static_cast<int>(data::EditResult::kFailed)},
      {"register: fuzzy file after the schedule file",
       {kDown, kDown, kRet, kRet, kRet},
       2,
       static_cast<int>(data::EditResult::kFailed)},
      {"star register",
       {kDown, kDown, kDown, kRet, kRet, kRet},
       1,
       static_cast<int>(data::EditResult::kFailed)},
  };
  for (const auto& c : kCases) {
    WriteFile("YOTEIKA.DAT", schedule);
    WriteFile("YOTEIKA.fzy", fuzzy);
    model.schedule.DaySelection.fill(0);
    model.schedule.DaySelection[9] = 1;
    int renames = 0;
    model.write_fault = ([&](data::AtomicWriteStep step) {
      // Counts renames only, as && skips the counter for other steps. The test for equality fails
      // a single rename and lets later ones through.
      return step == data::AtomicWriteStep::kRename && ++renames == c.fail_rename;
    });
    PushAll(c.keys);
    keys_.Push(kRet);  // closes the box that says why
    EXPECT_EQ(Menu(), c.expected) << c.what;
    // The hook refers to renames, which ends with this pass of the loop.
    model.write_fault = nullptr;
    EXPECT_EQ(keys_.Remaining(), 0u) << c.what;
    EXPECT_EQ(ReadFile("YOTEIKA.DAT"), schedule) << c.what;
    EXPECT_EQ(ReadFile("YOTEIKA.fzy"), fuzzy) << c.what;
    EXPECT_EQ(DirectoryNames(), (std::vector<std::string>{"YOTEIKA.DAT", "YOTEIKA.fzy"})) << c.what;
  }
}

// Neither kind of registration creates a missing schedule file, and the plans stay in the fuzzy
// file. Three Returns are enough here: open the list, take all plans, confirm.
TEST_F(FuzzyMenuTest, RegisterWithoutAScheduleFileFails) {
  WriteFile("YOTEIKA.fzy", kThreePlans);
  for (int star : {0, 1}) {
    Keys({kDown, kDown});
    if (star) keys_.Push(kDown);
    Keys({kRet, kRet, kRet});
    EXPECT_EQ(Menu(), static_cast<int>(data::EditResult::kFailed));
    EXPECT_EQ(ReadFile("YOTEIKA.fzy"), kThreePlans);
    EXPECT_EQ(DirectoryNames(), std::vector<std::string>{"YOTEIKA.fzy"});
  }
}

TEST_F(FuzzyMenuTest, OperationsWithoutAFuzzyFileReturnTheMarker) {
  WriteFile("YOTEIKA.DAT", S(5, "a"));
  // Called directly, because the menu does not offer these items without plans. No keys are
  // queued, so an operation that asked for one would throw ScriptEnded.
  for (int kind : {kLineOpFuzzyDelete, kLineOpFuzzyRegister, kLineOpFuzzyStarRegister}) {
    EXPECT_EQ(RunFuzzyLineOperation(ui, model, kind, {{1993, 6, 5}, 5, kMarker}).Code(), kMarker)
        << kind;
  }
  EXPECT_EQ(DirectoryNames(), std::vector<std::string>{"YOTEIKA.DAT"});
  EXPECT_EQ(ReadFile("YOTEIKA.DAT"), S(5, "a"));
}

// Eight plans are one more than a day can hold. Moving p1 out must keep p2 to p8, so the expected
// file is the old one without its first 10 bytes, "0 0 0 p1" and the line end.
TEST_F(FuzzyMenuTest, PlansAfterTheSeventhSurviveARegistration) {
  std::string fuzzy;
  for (int k = 1; k <= 8; ++k) fuzzy += F("p" + std::to_string(k));
  WriteFile("YOTEIKA.DAT", S(1, "a"));
  WriteFile("YOTEIKA.fzy", fuzzy);
  Keys({kDown, kDown, kRet, kDown, kRet, kRet});  // register plan 1 into the day
  EXPECT_EQ(Menu(), static_cast<int>(data::EditResult::kChanged));
  EXPECT_EQ(ReadFile("YOTEIKA.DAT"), S(1, "a") + "1993  6  5 0 0 0 p1\r\n");
  EXPECT_EQ(ReadFile("YOTEIKA.fzy"), fuzzy.substr(F("p1").size()));
}

// ---------------------------------------------------------------------------------------------
// The plans list

TEST_F(FuzzyMenuTest, PlansListShowsSentencesWithTheFuzzyEndings) {
  WriteFile("YOTEIKA.fzy",
            F("机に"_sj, 1) + F("散歩"_sj, 0, 1, 1) + F("駅から"_sj, 2) + F("会議で"_sj, 9));
  keys_.Push(Char("x"));
  ShowFuzzyPlans(ui, model);
  EXPECT_EQ(keys_.Remaining(), 0u);
  EXPECT_EQ(Row(14, 23, 32), ">>>>>>>  ファジーな用事 <<<<<<<<");
  EXPECT_EQ(ColourAt(23, 14), console::kCyan);
  const struct {
    int row;
    std::string text;
    // 0 means that the colour is not checked, as for category 9.
    console::ColorCode colour;
  } kRows[] = {
      {15, "机にありそうです。", console::kGreen},
      {16, "散歩だそうです。", console::kMagenta},  // secret plans are shown in clear
      {17, "駅からありそうです。", console::kYellow},
      {18, "会議でありそうです。", 0},
  };
  for (const auto& r : kRows) {
    // Row counts screen cells, and a double-byte character takes two, so the width is the
    // Shift-JIS length: the nine characters of row 15 need 18 cells, not their 27 UTF-8 bytes.
    EXPECT_EQ(Row(r.row, 3, static_cast<int>(console::Utf8ToSjis(r.text)->size())), r.text);
    // The secret plan gets no S in column 2 here, unlike in the plan list of the menu.
    EXPECT_EQ(Row(r.row, 1, 2), "  ") << r.row;
    if (r.colour != 0) {
      EXPECT_EQ(ColourAt(3, r.row), r.colour) << r.row;
    }
  }
  EXPECT_EQ(Row(19, 1, 78), std::string(78, ' '));
  EXPECT_EQ(Row(13, 0, 1), "╭");
}

// 表 is passed over, ESC ends the wait and y stays queued, hence one key left. The second byte of 表
// in Shift-JIS is 0x5C, a backslash, so taking the character apart would end the wait too early
// and leave two.
TEST_F(FuzzyMenuTest, PlansListWaitsForOneKeyIgnoringDoubleByteCharacters) {
  WriteFile("YOTEIKA.fzy", F("会議"_sj));
  keys_.Push(Char(std::string("表"_sj)));
  keys_.Push(kEsc);
  keys_.Push(Char("y"));
  ShowFuzzyPlans(ui, model);
  EXPECT_EQ(keys_.Remaining(), 1u);
}

TEST_F(FuzzyMenuTest, PlansListWithoutPlansDrawsNothingAndDoesNotWait) {
  // nullptr stands for no file at all. The cast gives the list one element type, since a bare
  // nullptr has a type of its own.
  for (const char* content : {static_cast<const char*>(nullptr), "", "\r\n"}) {
    std::filesystem::remove("YOTEIKA.fzy");
    if (content != nullptr) WriteFile("YOTEIKA.fzy", content);
    const console::Planes before = ui.screen.planes;
    ShowFuzzyPlans(ui, model);  // a wait would throw ScriptEnded
    EXPECT_EQ(ui.screen.planes, before);
  }
}

}  // namespace
}  // namespace editing

/*
 * Runs the edit mode menu for a day of June 1993 with scripted keys and checks the lists drawn,
 * the result code and the bytes of YOTEIKA.DAT. Load writes the file, reads the month and saves
 * the screen; after that Menu goes through the menu, while Op starts a line operation directly.
 * When the keys run out, the dialog on screen stays drawn and can be inspected. The groups cover
 * the lists, the operations, days with more lines than the table or the list holds, and leaving
 * the entry editor.
 */
#include "editing/edit_menu.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "calendar/dates.h"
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

// Has to stay apart from the marker colours and result codes, since the helpers return them
// through the same int.
constexpr int kScriptEnded = -1000;

// One stored line with its line end; the text is given in UTF-8.
std::string E(int year, int month, int day, int category, int secret, int notice,
              const char* text) {
  char buf[160];
  // The day takes bytes 8 and 9 of the line, padded with a blank; the large day test below sorts
  // by these two bytes.
  std::snprintf(buf, sizeof buf, "%4d %2d %2d %1d %1d %1d %s\r\n", year, month, day, category,
                secret, notice, console::SjisFromSource(text).c_str());
  return buf;
}

// Day 5 of June 1993 has four lines (work, private, other and secret, private with notice),
// day 8 one line, day 9 none; the 5th of the months around and of the next year have lines too.
const std::string kMay = E(1993, 5, 5, 0, 0, 0, "前月");
const std::string kA = E(1993, 6, 5, 0, 0, 0, "会議");
const std::string kB = E(1993, 6, 5, 1, 0, 0, "買物");
const std::string kC = E(1993, 6, 5, 2, 1, 0, "秘密");
const std::string kD = E(1993, 6, 5, 1, 0, 1, "旅行");
const std::string kEighth = E(1993, 6, 8, 1, 0, 0, "歯医者");
const std::string kJuly = E(1993, 7, 5, 0, 0, 0, "翌月");
const std::string kNextYear = E(1994, 6, 5, 2, 0, 0, "来年");
const std::string kBefore = kMay;
const std::string kAfter = kEighth + kJuly + kNextYear;
const std::string kFixture = kBefore + kA + kB + kC + kD + kAfter;

constexpr console::ColorCode kMarker5 = 3;  // day 5: work
constexpr console::ColorCode kMarker8 = 4;  // day 8: private

class EditMenuTest : public testing_support::HeadlessTest {
 protected:
  void TearDown() override {
    model.write_fault = nullptr;
    HeadlessTest::TearDown();
  }

  // Writes the schedule file, loads June 1993 and saves the screen as the main screen does.
  void Load(const std::string& bytes = kFixture) {
    WriteFile("YOTEIKA.DAT", bytes);
    data::LoadMonth(model.schedule, 1993, 6, data::MarksToLoad::kAllMonths);
    // Has to follow the setup of the screen, because the dialogs put this saved picture back when
    // a list is to disappear.
    console::SaveScreen(ui, ui.screen.EditScreenSave);
  }
  void Push(std::initializer_list<TermEvent> keys) {
    for (const auto& k : keys) keys_.Push(k);
  }
  // The menu for a day of June 1993; kScriptEnded when it still waited for a key.
  int Menu(int day, console::ColorCode marker) {
    try {
      return ShowEditModeMenu(ui, model,
                              {{1993, 6, day}, calendar::WeekdayIndex(1993, 6, day), marker})
          .Code();
    } catch (const testing_support::ScriptEnded&) {
      return kScriptEnded;
    }
  }
  // Skips the menu, so the first key goes to the line list. Leaving that list shows here as
  // kNothing, which Menu hides by showing the menu again.
  int Op(int kind, int day, console::ColorCode marker) {
    try {
      return RunLineOperation(ui, model, kind,
                              {{1993, 6, day}, calendar::WeekdayIndex(1993, 6, day), marker})
          .Code();
    } catch (const testing_support::ScriptEnded&) {
      return kScriptEnded;
    }
  }
  // The items of the list box whose inside starts at (column, row), brackets and padding removed.
  std::vector<std::string> ListItems(int column, int row) {
    std::vector<std::string> items;
    for (int r = row + 2; r < console::kRows && Row(r, column + 2, 1) == "["; ++r) {
      std::string item = Row(r, column + 3, 18);
      // A blank item gives npos, which wraps to 0 when 1 is added, so the whole string is erased.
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
    std::sort(names.begin(), names.end());
    return names;
  }
};

// ---------------------------------------------------------------------------------------------
// The lists offered

using EditMenuListsTest = EditMenuTest;

TEST_F(EditMenuListsTest, MenuAndLineListsOnDaysWithAndWithoutLines) {
  const std::vector<std::string> kAllItems = {"新規/変更", "削除", "メイン入換", "挿入",
                                              "タイプ変更"};
  const struct {
    const char* name;
    int day;
    console::ColorCode marker;
    std::vector<TermEvent> keys;
    int column, row;  // where the last list stands
    const char* title;
    // With one line, the delete list offers just すべて削除, while the type change still lists that
    // line.
    std::vector<std::string> items;
  } kCases[] = {
      {"menu of a day with lines", 5, kMarker5, {}, 33, 2, "モード選択", kAllItems},
      {"menu of a day without lines", 9, 0, {}, 33, 2, "モード選択", {"新規/変更"}},
      {"delete, four lines",
       5,
       kMarker5,
       {kDown, kReturn},
       35,
       4,
       "何行目を消しますか？",
       {"すべて削除", "１行目", "２行目", "３行目", "４行目"}},
      {"delete, one line",
       8,
       kMarker8,
       {kDown, kReturn},
       35,
       4,
       "何行目を消しますか？",
       {"すべて削除"}},
      {"main swap, four lines",
       5,
       kMarker5,
       {kDown, kDown, kReturn},
       35,
       4,
       "どれと入換しますか？",
       {"１行目", "２行目", "３行目", "４行目"}},
      {"type change, one line",
       8,
       kMarker8,
       {kUp, kReturn},
       35,
       4,
       "何行目を変更ですか？",
       {"１行目"}},
      {"secret list",
       5,
       kMarker5,
       {kUp, kReturn, kReturn},
       40,
       6,
       "シークレット指定",
       {"指定なし", "シークレット"}},
      {"notice list",
       5,
       kMarker5,
       {kUp, kReturn, kReturn, kReturn},
       48,
       8,
       "予告指定",
       {"指定なし", "予告"}},
      {"confirmation",
       5,
       kMarker5,
       {kDown, kReturn, kReturn},
       51,
       12,
       "よろしいですか？",
       {"はい", "いいえ"}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    // Starts from a fresh screen, so a list left by the case before cannot satisfy the checks of
    // this one.
    ui.screen = console::TextScreenState{};
    Load();
    for (const auto& k : c.keys) keys_.Push(k);
    EXPECT_EQ(Menu(c.day, c.marker), kScriptEnded);
    EXPECT_EQ(keys_.Remaining(), 0u);
    // Twenty cells hold the widest titles, ten full-width characters. Shorter ones are followed by
    // other cells, which the cut to the title's own length leaves out.
    EXPECT_EQ(Row(c.row + 1, c.column + 2, 20).substr(0, std::string(c.title).size()), c.title);
    EXPECT_EQ(ListItems(c.column, c.row), c.items);
  }
}

TEST_F(EditMenuListsTest, MenuColoursFollowTheMarker) {
  for (const console::ColorCode marker : {kMarker5, 0}) {
    SCOPED_TRACE(marker);
    ui.screen = console::TextScreenState{};
    Load();
    // Marker 0 goes with day 9, which has no lines, so the menu is also coloured when it holds a
    // single item.
    EXPECT_EQ(Menu(marker == 0 ? 9 : 5, marker), kScriptEnded);
    const int shown = marker == 0 ? console::kWhite : marker;  // colour 0 is white
    EXPECT_EQ(Attr(35, 3), console::AttributeByte(shown + console::kReverse));
    EXPECT_EQ(Attr(35, 4), console::AttributeByte(shown));  // the cursor item
  }
}

TEST_F(EditMenuListsTest,
       SecondListsShowOnlyTheirOwnBoxWhileTheConfirmationOfDeleteKeepsTheLineList) {
  Load();
  Push({kUp, kReturn, kReturn});  // type change, line 1: the secret list
  EXPECT_EQ(Menu(5, kMarker5), kScriptEnded);
  // Column 37, row 6 is where the first bracket of the line list at (35, 4) stands: 35 + 2 and 4 +
  // 2. The secret list begins further right and does not cover it.
  EXPECT_EQ(Row(6, 37, 1), " ");  // no line list under the secret list
  EXPECT_EQ(ListItems(40, 6).size(), 2u);

  ui.screen = console::TextScreenState{};
  Load();
  Push({kUp, kReturn, kReturn, kReturn, kReturn});  // on to the confirmation of the type change
  EXPECT_EQ(Menu(5, kMarker5), kScriptEnded);
  EXPECT_EQ(ListItems(51, 12).size(), 2u);
  // The inside of the notice list starts in column 48, so column 47 shows whether its left edge is
  // still there.
  EXPECT_EQ(Row(9, 47, 1), " ");  // the notice list is gone
  EXPECT_EQ(Row(6, 37, 1), " ");

  ui.screen = console::TextScreenState{};
  // The console is reset as well, since bells rung by the dialogs above would otherwise add to the
  // count checked below.
  ui.console = console::ConsoleState{};
  Load();
  Push({kDown, kReturn, kDown, kReturn});  // delete line 1: the confirmation
  EXPECT_EQ(Menu(5, kMarker5), kScriptEnded);
  EXPECT_EQ(Row(6, 37, 20), "[すべて削除        ]");
  EXPECT_EQ(Row(3, 35, 10), "          ");  // the menu is gone
  EXPECT_EQ(ui.console.pending_bells, 1);
}

TEST_F(EditMenuListsTest, WorkAreaShowsTheHeadingAndTheLinesWithTheirMarks) {
  Load();
  Push({kDown, kReturn});
  EXPECT_EQ(Menu(5, kMarker5), kScriptEnded);
  // The year is shown in the Heisei era, 1993 - 1988 = 5.
  EXPECT_EQ(Row(14, 20, 26), "平成   5年   6月   5日(土)");
  EXPECT_EQ(ColourAt(20, 14), console::kWhite);
  // The text is read from column 2: S for secret stands there, Y for notice in column 3, the line
  // number in column 6 and the entry from column 7. The colour follows the category: 0 gives 3, 1
  // gives 4 and 2 gives 6.
  const struct {
    const char* text;
    console::ColorCode colour;
  } kLines[] = {{"    1会議      ", 3},
                {"    2買物      ", 4},
                {"S   3秘密      ", 6},
                {" Y  4旅行      ", 4}};
  for (int n = 0; n < 4; ++n) {
    EXPECT_EQ(Row(15 + n, 2, 15), kLines[n].text) << "line " << n + 1;
    EXPECT_EQ(ColourAt(5, 15 + n), kLines[n].colour) << "line " << n + 1;
  }
  EXPECT_EQ(ColourAt(2, 17), 6);
  EXPECT_EQ(ColourAt(3, 18), 4);
  // The day has four lines in rows 15 to 18, so the row after them has to be blank.
  EXPECT_EQ(Row(19, 1, 78), std::string(78, ' '));
  EXPECT_EQ(Row(13, 0, 1), "╭");
}

// ---------------------------------------------------------------------------------------------
// Carrying the operations out

using EditMenuOperationTest = EditMenuTest;

TEST_F(EditMenuOperationTest, ResultingFileAndResultOfEachOperation) {
  const struct {
    const char* name;
    std::vector<TermEvent> keys;
    int result;
    std::string file;
  } kCases[] = {
      {"main swap of line 3 moves it to the top",
       {kDown, kDown, kReturn, kDown, kDown, kReturn, kReturn},
       6,
       kBefore + kC + kA + kB + kD + kAfter},
      {"main swap chosen with → in the menu, line 4",
       {kDown, kDown, kRight, kUp, kReturn, kReturn},
       4,
       kBefore + kD + kA + kB + kC + kAfter},
      {"main swap of line 1 keeps the order",
       {kDown, kDown, kReturn, kReturn, kReturn},
       3,
       kFixture},
      {"delete line 2",
       {kDown, kReturn, kDown, kDown, kReturn, kReturn},
       9,
       kBefore + kA + kC + kD + kAfter},
      {"delete all", {kDown, kReturn, kReturn, kReturn}, 0, kBefore + kAfter},
      {"type change of the secret line to none twice",
       {kUp, kReturn, kDown, kDown, kReturn, kReturn, kReturn, kReturn},
       kMarker5,
       kBefore + kA + kB + E(1993, 6, 5, 2, 0, 0, "秘密") + kD + kAfter},
      {"type change of line 1 to secret and notice, → and TAB",
       {kDown, kDown, kDown, kDown, kReturn, kReturn, kDown, kReturn, kDown, kRight, kTab},
       kMarker5,
       kBefore + E(1993, 6, 5, 0, 1, 1, "会議") + kB + kC + kD + kAfter},
      {"type change of the notice line clears its notice",
       {kUp, kReturn, kUp, kReturn, kReturn, kReturn, kReturn},
       kMarker5,
       kBefore + kA + kB + kC + E(1993, 6, 5, 1, 0, 0, "旅行") + kAfter},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    Load();
    for (const auto& k : c.keys) keys_.Push(k);
    EXPECT_EQ(Menu(5, kMarker5), c.result);
    EXPECT_EQ(keys_.Remaining(), 0u);
    EXPECT_EQ(ReadFile("YOTEIKA.DAT"), c.file);
    EXPECT_EQ(DirectoryNames(), std::vector<std::string>{"YOTEIKA.DAT"});
  }
}

TEST_F(EditMenuOperationTest, DeleteTheOnlyLineOfADay) {
  Load();
  // The Returns choose 削除, then すべて削除, the one item for a single line, then はい.
  Push({kDown, kReturn, kReturn, kReturn});
  EXPECT_EQ(Menu(8, kMarker8), 0);
  EXPECT_EQ(ReadFile("YOTEIKA.DAT"), kBefore + kA + kB + kC + kD + kJuly + kNextYear);
}

TEST_F(EditMenuOperationTest, BusyBannerOfTheKindStaysAfterTheWrite) {
  const struct {
    std::vector<TermEvent> keys;
    const char* banner;
  } kCases[] = {
      {{kDown, kDown, kReturn, kDown, kReturn, kReturn}, "書き込み中！"},
      {{kDown, kReturn, kDown, kReturn, kReturn}, "削  除  中！"},
      {{kUp, kReturn, kReturn, kReturn, kReturn, kReturn}, "書き込み中！"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.banner);
    ui.screen = console::TextScreenState{};
    ui.console = console::ConsoleState{};
    Load();
    for (const auto& k : c.keys) keys_.Push(k);
    EXPECT_NE(Menu(5, kMarker5), kScriptEnded);
    EXPECT_EQ(Row(10, 34, 12), c.banner);
    // The screen under the banner is the work area without any list.
    EXPECT_EQ(Row(6, 37, 1), " ");
    EXPECT_EQ(Row(15, 5, 6), " 1会議");
  }
}

TEST_F(EditMenuOperationTest, BackAndForthInTheDialogs) {
  const struct {
    const char* name;
    int kind;
    std::vector<TermEvent> keys;
    int result;
    std::string file;
  } kCases[] = {
      {"いいえ returns to the line list, TAB confirms",
       kLineOpMainSwap,
       {kDown, kDown, kReturn, kDown, kReturn, kDown, kReturn, kTab},
       4,
       kBefore + kB + kA + kC + kD + kAfter},
      {"ESC and → in the confirmation return to the line list",
       kLineOpDelete,
       {kDown, kReturn, kEsc, kDown, kDown, kDown, kReturn, kRight, kUp, kReturn, kReturn},
       9,
       kBefore + kA + kB + kC + kAfter},
      {"← in the confirmation returns to the line list",
       kLineOpDelete,
       {kReturn, kLeft, kDown, kReturn, kReturn},
       9,
       kBefore + kB + kC + kD + kAfter},
      {"every step of the type change",
       kLineOpTypeChange,
       {kReturn, kEsc,                        // line 1, ESC in the secret list: the line list
        kReturn, kLeft,                       // line 1, ← in the secret list: the line list
        kDown,   kReturn, kTab,               // line 2, TAB: the secret list again
        kDown,   kReturn, kLeft,              // secret, ← in the notice list: the secret list
        kReturn, kEsc,                        // no secret, ESC in the notice list: the secret list
        kReturn, kDown,   kReturn, kEsc,      // notice, ESC in the confirmation: the notice list
        kTab,    kDown,   kReturn, kReturn},  // TAB: the notice list again; notice; はい
       kMarker5,
       kBefore + kA + E(1993, 6, 5, 1, 0, 1, "買物") + kC + kD + kAfter},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    Load();
    for (const auto& k : c.keys) keys_.Push(k);
    EXPECT_EQ(Op(c.kind, 5, kMarker5), c.result);
    EXPECT_EQ(keys_.Remaining(), 0u);
    EXPECT_EQ(ReadFile("YOTEIKA.DAT"), c.file);
  }
}

TEST_F(EditMenuOperationTest, LeavingALineListDoesNothing) {
  // → leaves a line list without choosing, wherever the cursor stands, although in the menu it
  // chooses the item.
  const std::vector<TermEvent> kLeaving[] = {{kLeft},  {kTab},          {kEsc},
                                             {kRight}, {kDown, kRight}, {kUp, kRight}};
  for (const int kind : {kLineOpMainSwap, kLineOpDelete, kLineOpTypeChange}) {
    for (const auto& keys : kLeaving) {
      SCOPED_TRACE("kind " + std::to_string(kind) + ", " + std::to_string(keys.size()) + " keys");
      Load();
      for (const auto& k : keys) keys_.Push(k);
      EXPECT_EQ(Op(kind, 5, kMarker5), static_cast<int>(data::EditResult::kNothing));
      EXPECT_EQ(keys_.Remaining(), 0u);
      EXPECT_EQ(ReadFile("YOTEIKA.DAT"), kFixture);
    }
  }
}

TEST_F(EditMenuOperationTest, NothingDoneShowsTheMenuAgain) {
  // Main swap on a day with one line, then ← in a line list: the menu comes back each time.
  Load();
  // Day 8 has one line, so there is nothing to swap and no line list opens. The operation gives up
  // by itself and the menu then waits for a key.
  Push({kDown, kDown, kReturn});
  EXPECT_EQ(Menu(8, kMarker8), kScriptEnded);
  EXPECT_EQ(ListItems(33, 2).size(), 5u);
  EXPECT_EQ(Row(15), std::string(80, ' '));  // the lines drawn for the swap are gone again

  Load();
  // After the swap that does nothing, kDown and kReturn open the delete list, ← leaves it, and ESC
  // leaves the menu with its marker.
  Push({kDown, kDown, kReturn, kDown, kReturn, kLeft, kEsc});
  EXPECT_EQ(Menu(8, kMarker8), kMarker8);
  EXPECT_EQ(keys_.Remaining(), 0u);
  EXPECT_EQ(ReadFile("YOTEIKA.DAT"), kFixture);
}

TEST_F(EditMenuOperationTest, LeavingTheMenuReturnsTheMarker) {
  for (const auto& key : {kLeft, kTab, kEsc}) {
    Load();
    // Moves off the first item, to show that leaving ignores the cursor and starts nothing.
    keys_.Push(kDown);
    keys_.Push(key);
    EXPECT_EQ(Menu(5, kMarker5), kMarker5);
    EXPECT_EQ(keys_.Remaining(), 0u);
    EXPECT_EQ(ReadFile("YOTEIKA.DAT"), kFixture);
  }
}

TEST_F(EditMenuOperationTest, NoLinesOrNoFileReturnsTheMarkerAtOnce) {
  for (const bool missing : {false, true}) {
    for (const int kind : {kLineOpMainSwap, kLineOpDelete, kLineOpTypeChange}) {
      SCOPED_TRACE(std::string(missing ? "file missing" : "day 9") + ", kind " +
                   std::to_string(kind));
      ui.screen = console::TextScreenState{};
      Load();
      // Just the flag is set and the file stays on disk, so the refusal has to come from the flag,
      // and the file can still be compared below.
      if (missing) model.schedule.ScheduleFileMissing = 1;
      keys_.Push(kReturn);
      // No round reads its key, so the queue grows from round to round. The count is therefore
      // compared with the one before the call and not with 1.
      const auto keys = keys_.Remaining();
      console::PutText(ui, "x", 0, 0, console::kWhite);  // restored from the saved screen
      // Marker 6 is neither the colour of day 5 nor that of day 9, so a marker worked out from the
      // lines would be noticed.
      EXPECT_EQ(Op(kind, missing ? 5 : 9, 6), 6);
      EXPECT_EQ(keys_.Remaining(), keys);
      EXPECT_TRUE(ui.screen.planes == ui.screen.EditScreenSave.planes);
      EXPECT_EQ(ReadFile("YOTEIKA.DAT"), kFixture);
    }
  }
}

TEST_F(EditMenuOperationTest, FailedRewriteLeavesTheFileAndReturnsFailure) {
  const struct {
    const char* name;
    int kind;
    std::vector<TermEvent> keys;
  } kCases[] = {
      {"main swap", kLineOpMainSwap, {kDown, kReturn, kReturn}},
      {"delete one", kLineOpDelete, {kDown, kReturn, kReturn}},
      {"delete all", kLineOpDelete, {kReturn, kReturn}},
      {"type change", kLineOpTypeChange, {kReturn, kDown, kReturn, kReturn, kReturn}},
  };
  for (const auto step : {data::AtomicWriteStep::kWrite, data::AtomicWriteStep::kRename}) {
    for (const auto& c : kCases) {
      SCOPED_TRACE(c.name);
      Load();
      model.write_fault = ([step](data::AtomicWriteStep s) { return s == step; });
      for (const auto& k : c.keys) keys_.Push(k);
      // Without this key the message box would still be waiting and Op would return kScriptEnded.
      keys_.Push(kReturn);  // closes the box that says why
      EXPECT_EQ(Op(c.kind, 5, kMarker5), static_cast<int>(data::EditResult::kFailed));
      EXPECT_EQ(keys_.Remaining(), 0u);
      model.write_fault = nullptr;
      EXPECT_EQ(ReadFile("YOTEIKA.DAT"), kFixture);
      EXPECT_EQ(DirectoryNames(), std::vector<std::string>{"YOTEIKA.DAT"});
    }
  }
}

TEST_F(EditMenuOperationTest, FailedRewriteThroughTheMenu) {
  Load();
  model.write_fault = ([](data::AtomicWriteStep s) { return s == data::AtomicWriteStep::kRename; });
  Push({kDown, kReturn, kReturn, kReturn, kReturn});  // the last closes the box that says why
  // A failure ends the menu and is passed on, unlike kNothing, which brings the menu back.
  EXPECT_EQ(Menu(5, kMarker5), static_cast<int>(data::EditResult::kFailed));
  EXPECT_EQ(ReadFile("YOTEIKA.DAT"), kFixture);
}

// ---------------------------------------------------------------------------------------------
// Days the month table does not hold whole

using EditMenuLargeDayTest = EditMenuTest;

TEST_F(EditMenuLargeDayTest, DayBeyondTheTableIsReadFromTheFile) {
  std::string head;
  // Fills the table with lines of days 1 to 29: i = 0 gives day 1, i = 28 day 29 and i = 29 day 1
  // again. The lines of day 30, put last, then no longer fit.
  for (int i = 0; i < data::kMonthTableKept; ++i) head += E(1993, 6, 1 + i % 29, 0, 0, 0, "埋め");
  // Sorted by day, as the file is kept.
  std::vector<std::string> lines;
  for (std::size_t p = 0; p < head.size();) {
    // Steps past the line end, so a piece keeps its own "\r\n". The search cannot miss, because E
    // ends its lines with it.
    const auto q = head.find("\r\n", p) + 2;
    lines.push_back(head.substr(p, q - p));
    p = q;
  }
  // stoi skips the blank before a one-digit day. The sort is stable, so lines of the same day keep
  // their order.
  std::stable_sort(lines.begin(), lines.end(), [](const std::string& a, const std::string& b) {
    return std::stoi(a.substr(8, 2)) < std::stoi(b.substr(8, 2));
  });
  head.clear();
  for (const auto& l : lines) head += l;
  const std::string x = E(1993, 6, 30, 0, 0, 0, "甲");
  const std::string y = E(1993, 6, 30, 2, 0, 0, "乙");
  Load(head + x + y);
  // The rest has a point just if day 30 really overflows the table, so the test stops here
  // otherwise.
  ASSERT_TRUE(model.schedule.lines_beyond_table[30]);

  Push({kDown, kReturn, kReturn});
  EXPECT_EQ(Op(kLineOpMainSwap, 30, 3), 6);
  EXPECT_EQ(ReadFile("YOTEIKA.DAT"), head + y + x);

  // When the file cannot be read again, the day's lines are unknown: refused with a beep.
  Load(head + x + y);
  std::filesystem::remove("YOTEIKA.DAT");
  keys_.Push(kReturn);
  // The confirmation of the swap above may have rung already, so the count is taken anew. The
  // marker 3 comes back and the pushed key stays unread, which shows that no list was opened.
  const int bells = ui.console.pending_bells;
  EXPECT_EQ(Op(kLineOpDelete, 30, 3), 3);
  EXPECT_EQ(ui.console.pending_bells, bells + 1);
  EXPECT_EQ(keys_.Remaining(), 1u);
  EXPECT_TRUE(DirectoryNames().empty());
}

TEST_F(EditMenuLargeDayTest, LinesAfterTheSeventhAreKept) {
  std::vector<std::string> nine;
  for (int i = 1; i <= 9; ++i)
    nine.push_back(E(1993, 6, 5, i % 3, 0, 0, ("行" + std::to_string(i)).c_str()));
  // Builds the whole file with the lines of day 5 in the given order, counted from 1. A number
  // left out is a deleted line.
  auto join = [&](std::initializer_list<int> order) {
    std::string out = kBefore;
    for (int i : order) out += nine[static_cast<std::size_t>(i - 1)];
    return out + kAfter;
  };
  const std::string fixture = join({1, 2, 3, 4, 5, 6, 7, 8, 9});

  Load(fixture);
  EXPECT_EQ(Op(kLineOpDelete, 5, 4), kScriptEnded);
  EXPECT_EQ(ListItems(35, 4), (std::vector<std::string>{"すべて削除", "１行目", "２行目", "３行目",
                                                        "４行目", "５行目", "６行目", "７行目"}));
  EXPECT_EQ(Row(21, 5, 4), " 7行");

  const struct {
    const char* name;
    int kind;
    std::vector<TermEvent> keys;
    std::string file;
  } kCases[] = {
      {"delete line 1", kLineOpDelete, {kDown, kReturn, kReturn}, join({2, 3, 4, 5, 6, 7, 8, 9})},
      {"main swap of line 7",
       kLineOpMainSwap,
       {kUp, kReturn, kReturn},
       join({7, 1, 2, 3, 4, 5, 6, 8, 9})},
      {"type change of line 7",
       kLineOpTypeChange,
       {kUp, kReturn, kDown, kReturn, kReturn, kReturn},
       kBefore + nine[0] + nine[1] + nine[2] + nine[3] + nine[4] + nine[5] +
           E(1993, 6, 5, 1, 1, 0, "行7") + nine[7] + nine[8] + kAfter},
      {"delete all empties the day", kLineOpDelete, {kReturn, kReturn}, kBefore + kAfter},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    Load(fixture);
    for (const auto& k : c.keys) keys_.Push(k);
    EXPECT_NE(Op(c.kind, 5, 4), kScriptEnded);
    EXPECT_EQ(ReadFile("YOTEIKA.DAT"), c.file);
  }
}

// ---------------------------------------------------------------------------------------------
// The entry editor's items

using EditMenuEditorTest = EditMenuTest;

TEST_F(EditMenuEditorTest, LeavingTheEditorShowsTheMenuAgain) {
  const struct {
    const char* name;
    int day;
    console::ColorCode marker;
    // Insert is the fourth item, three steps down, while new/change is the first and the one item
    // offered on day 9.
    std::vector<TermEvent> keys;
  } kCases[] = {
      {"new/change", 5, kMarker5, {kReturn}},
      {"new/change on a day without lines", 9, 0, {kReturn}},
      {"insert", 5, kMarker5, {kDown, kDown, kDown, kReturn}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    Load();
    for (const auto& k : c.keys) keys_.Push(k);
    // If the editor ended the menu as well, the second ESC would be left in the queue.
    Push({kEsc, kEsc});  // the editor's line list, then the menu
    EXPECT_EQ(Menu(c.day, c.marker), c.marker);
    EXPECT_EQ(keys_.Remaining(), 0u);
    EXPECT_EQ(ReadFile("YOTEIKA.DAT"), kFixture);
  }
}

}  // namespace
}  // namespace editing

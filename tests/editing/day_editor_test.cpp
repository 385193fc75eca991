/*
 * Drives the day editor with scripted keys and judges it by the bytes of YOTEIKA.DAT and
 * YOTEIKA.fzy, the returned code, the bells and the screen. A typical test writes and loads June
 * 1993, queues the keys for a line number, the lists that compose a sentence and the confirmation,
 * then calls Edit, which runs the editor on that queue. Keys must therefore be queued before Edit,
 * and the file must be in place before LoadJune. The lists offer phrases set up by the fixture, so
 * list positions in the tests depend on that setup.
 */
#include "editing/day_editor.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "calendar/dates.h"
#include "console/console_text.h"
#include "console/encoding.h"
#include "data/category.h"
#include "data/files.h"
#include "data/schedule.h"
#include "data/settings.h"
#include "support/headless.h"
#include "widgets/popup.h"

namespace editing {
namespace {

using console::TermEvent;
using testing_support::Char;

const TermEvent kDown = Char("\x0a");
const TermEvent kUp = Char("\x0b");
const TermEvent kRight = Char("\x0c");
const TermEvent kLeft = Char("\x08");
const TermEvent kEnter = Char("\x0d");
const TermEvent kTab = Char("\x09");
const TermEvent kEsc = Char("\x1b");

constexpr int kScriptEnded = -1;
constexpr int kYear = 1993;
constexpr int kMonth = 6;
constexpr int kDay = 9;  // a Wednesday
// Handed to the editor as the day's present colour. Fuzzy edits and failed writes give it back
// unchanged. Category 2 has the same yellow, so tests also compare the files to tell the outcomes
// apart.
constexpr console::ColorCode kPassedMarker = console::kYellow;

// The conversion result is dereferenced unchecked, so the argument must be text that Shift-JIS can
// hold.
std::string Sj(std::string_view utf8) { return *console::Utf8ToSjis(utf8); }

// A stored line of June 1993 in the file's fixed layout, without its line end.
std::string L(int day, int category, int secret, int notice, std::string_view text_utf8) {
  char buf[160];
  // Fixed columns, counted from 0: year 0-3, month 5-6, day 8-9, category 11, secret 13, notice
  // 15, text from 17. Other code here relies on them, reading the category at 11 and sorting by
  // the first 10 bytes.
  std::snprintf(buf, sizeof buf, "%4d %2d %2d %1d %1d %1d %s", kYear, kMonth, day, category, secret,
                notice, Sj(text_utf8).c_str());
  return buf;
}
// A fuzzy line, without its line end.
std::string F(int category, int secret, int notice, std::string_view text_utf8) {
  char buf[120];
  // No date here: category, secret and notice stand at 0, 2 and 4, and the text starts at 6.
  std::snprintf(buf, sizeof buf, "%1d %1d %1d %s", category, secret, notice, Sj(text_utf8).c_str());
  return buf;
}
// Lines as a file holds them.
std::string FileOf(const std::vector<std::string>& lines) {
  std::string out;
  // The last line gets its CR LF too, so an expected file always ends in a line end.
  for (const auto& l : lines) out += l + "\r\n";
  return out;
}

// The choices of one line, as list positions: each is reached with that many ↓ and chosen with
// RETURN, or with → where the flag says so.
struct Choice {
  int category = 0;
  // Position 0 of the what list is "キーボード入力", so 1 is the first stored phrase.
  int what = 1;
  // The when, where and who lists begin with "指定なし" at 0 and "キーボード入力" at 1; stored phrases start
  // at 2.
  int when = 0;
  bool when_right = false;
  int where = 0;
  int who = 0;
  bool who_right = false;
  int secret = 0;
  int notice = 0;
};

// Gives each test a known set of phrases and the steps shared by the flows: load a month, queue
// choices, run the editor, look at the directory. The key queue, the screen and the model come
// from HeadlessTest and persist between several Edit calls in one test.
class DayEditorTest : public testing_support::HeadlessTest {
 protected:
  void SetUp() override {
    HeadlessTest::SetUp();
    data::Settings& s = model.settings;
    // The start index matches the list layout: the what lists keep slot 0 for a typed phrase,
    // while when, where and who keep slots 0 and 1 back.
    Fill(s.work, 1, {"会議", "出張"});
    Fill(s.private_list, 1, {"誕生日会", "映画"});
    Fill(s.other, 1, {"散髪"});
    Fill(s.when, 2, {"十時", "五時まで"});
    Fill(s.where, 2, {"本社"});
    Fill(s.who, 2, {"田中さん"});
  }
  void TearDown() override {
    // A fault set by a test may refer to a local variable of its body, which is gone by now, so it
    // is cleared before the base class tears down.
    model.write_fault = nullptr;
    HeadlessTest::TearDown();
  }

  void Fill(data::PhraseList& list, int first, std::initializer_list<std::string_view> phrases) {
    int i = first;
    for (std::string_view p : phrases) list.items[static_cast<std::size_t>(i++)] = Sj(p);
    // The count is the index of the last phrase, not the number of phrases: two phrases from slot
    // 2 fill 2 and 3 and give 3.
    list.count = i - 1;
  }

  // Writes the schedule file (when given) and loads June as the main loop does.
  void LoadJune(const std::optional<std::vector<std::string>>& lines) {
    // Without lines nothing is written or removed, so a file that already stands there is still
    // loaded.
    if (lines) WriteFile("YOTEIKA.DAT", FileOf(*lines));
    data::LoadMonth(model.schedule, kYear, kMonth, data::MarksToLoad::kAllMonths);
  }

  // Opens the editor on 9 June as the edit-mode menu does; kScriptEnded when it was still
  // waiting for a key when the script ran out.
  int Edit(int mode, int day = kDay) {
    // The editor works on this saved screen as well: after an insertion it holds the renumbered
    // lines, which one test restores and checks.
    console::SaveScreen(ui, ui.screen.EditScreenSave);
    // Bells are counted from here, so those of an earlier run in the same test do not matter.
    bells_before_ = ui.console.pending_bells;
    try {
      // The code is either the colour of the day's first line after a successful write, the passed
      // marker, or the number of an EditResult such as kNothing.
      const int r =
          EditDay(ui, model,
                  {{kYear, kMonth, day}, calendar::WeekdayIndex(kYear, kMonth, day), kPassedMarker},
                  mode)
              .Code();
      EXPECT_EQ(keys_.Remaining(), 0u) << "keys left over";
      return r;
    } catch (const testing_support::ScriptEnded&) {
      return kScriptEnded;
    }
  }
  int Bells() const { return ui.console.pending_bells - bells_before_; }

  void Pick(int downs, bool right = false) {
    // Counts from the top item, so it holds where the list opens with its cursor there.
    for (int i = 0; i < downs; ++i) keys_.Push(kDown);
    keys_.Push(right ? kRight : kEnter);
  }
  // The category, what, when, where, who, secret and notice lists of one line.
  void Compose(const Choice& c) {
    // The order must be that in which the editor shows its lists, since each choice goes to
    // whichever list is open. Seven choices lead from the category list to the check-point.
    Pick(c.category);
    Pick(c.what);
    Pick(c.when, c.when_right);
    Pick(c.where);
    Pick(c.who, c.who_right);
    Pick(c.secret);
    Pick(c.notice);
  }
  // "書き込み" and "はい".
  void WriteAndConfirm() { keys_.Push({kEnter, kEnter}); }

  std::vector<std::string> Names() {
    std::vector<std::string> names;
    // Takes in every entry of the working directory, so a temporary or backup file left behind
    // makes the comparison fail. The names are sorted because directory iteration has no fixed
    // order.
    for (const auto& e : std::filesystem::directory_iterator("."))
      names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  // Seven lines of 9 June between lines of other days.
  std::vector<std::string> FullDayFile() {
    // Tests index into this list: 0 is another day, 1 to 7 are the seven lines of 9 June in order,
    // 8 is 10 June and 9 belongs to July.
    return {L(1, 0, 0, 0, "朝会"),  L(9, 2, 0, 0, "一"),
            L(9, 0, 0, 0, "二"),    L(9, 1, 0, 0, "三"),
            L(9, 0, 1, 0, "四"),    L(9, 0, 0, 1, "五"),
            L(9, 1, 0, 0, "六"),    L(9, 0, 0, 0, "七"),
            L(10, 1, 0, 0, "旅行"), "1993  7  1 0 0 0 " + Sj("月初")};
  }

  int bells_before_ = 0;
};

// ---------------------------------------------------------------------------------------------
// The screen of the editor

TEST_F(DayEditorTest, HeadingLinesAndTheLineListOfEachMode) {
  // New/change and fuzzy mode offer the stored lines plus one empty line, up to the seventh;
  // insert mode offers just the stored ones, but at least the first. With three lines that makes
  // index 3 in new/change mode and index 2 in insert mode.
  const struct {
    int mode;
    int day_lines;     // lines of 9 June (or fuzzy plans) in the files
    int last_offered;  // index of the last "N行目" in the line list
    const char* title;
  } kCases[] = {
      {kEditNewOrChange, 0, 0, "新規/変更モード"}, {kEditNewOrChange, 3, 3, "新規/変更モード"},
      {kEditNewOrChange, 7, 6, "新規/変更モード"}, {kEditInsert, 3, 2, "挿入モード"},
      {kEditInsert, 7, 6, "挿入モード"},           {kEditInsert, 0, 0, "挿入モード"},
      {kEditFuzzy, 2, 2, "ファジーモード"},        {kEditFuzzy, 0, 0, "ファジーモード"},
  };
  const char* kTexts[] = {"一", "二", "三", "四", "五", "六", "七"};
  const char* kItems[] = {"１行目", "２行目", "３行目", "４行目", "５行目", "６行目", "７行目"};
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::string(c.title) + " with " + std::to_string(c.day_lines) + " lines");
    ui.screen = console::TextScreenState{};
    // Both files are removed because a case without fuzzy plans writes no fuzzy file and would
    // otherwise find that of the case before.
    std::filesystem::remove("YOTEIKA.DAT");
    std::filesystem::remove("YOTEIKA.fzy");
    std::vector<std::string> schedule = {L(1, 0, 0, 0, "朝会")};
    std::vector<std::string> fuzzy;
    for (int i = 0; i < c.day_lines; ++i) {
      schedule.push_back(L(kDay, i % 3, 0, 0, kTexts[i]));
      fuzzy.push_back(F(i % 3, 0, 0, kTexts[i]));
    }
    LoadJune(schedule);
    if (!fuzzy.empty()) WriteFile("YOTEIKA.fzy", FileOf(fuzzy));

    // No keys are queued, so the editor stops at its first list and the screen shows its opening
    // state.
    ASSERT_EQ(Edit(c.mode), kScriptEnded);
    EXPECT_EQ(Row(14, 20, 30), c.mode == kEditFuzzy
                                   ? std::string("ファジーな予定") + std::string(16, ' ')
                                   : std::string("平成   5年   6月   9日(水)    "));
    for (int i = 0; i < c.day_lines; ++i) {
      EXPECT_EQ(Row(15 + i, 3, 12), " " + std::to_string(i + 1) + kTexts[i] + "        ");
      EXPECT_EQ(ColourAt(5, 15 + i), data::CategoryColour(i % 3));
    }
    // The row below the last line must be blank. With seven lines there is no such row to check.
    if (c.day_lines < 7) {
      EXPECT_EQ(Row(15 + c.day_lines, 3, 12), "            ");
    }
    EXPECT_EQ(Row(5, 37, 20).rfind(c.title, 0), 0u) << Row(5, 37, 20);
    for (int i = 0; i <= c.last_offered; ++i) {
      EXPECT_EQ(Row(6 + i, 37, 20), std::string("[") + kItems[i] + "            ]");
    }
    // The frame closes one row below the last item: with index 2 the items fill rows 6 to 8 and
    // the corner stands in row 9.
    EXPECT_EQ(Row(7 + c.last_offered, 35, 2), "└");  // the box ends after the last item
    EXPECT_EQ(ColourAt(37, 6), console::kYellow);    // the cursor on "１行目"
    EXPECT_EQ(ColourAt(37, 5), console::kYellow + console::kReverse);
  }
}

TEST_F(DayEditorTest, CheckpointShowsTheSentenceAndOffersTheNextLineExceptInInsertMode) {
  for (const int mode : {kEditNewOrChange, kEditInsert, kEditFuzzy}) {
    SCOPED_TRACE(mode);
    ui.screen = console::TextScreenState{};
    LoadJune(std::vector<std::string>{L(1, 0, 0, 0, "朝会")});
    keys_.Push(kEnter);
    // The sentence has its own order, whatever the order of the lists: what, who, when, where.
    // Here that gives 会議が, 田中さんと, 十時から, 本社で.
    Compose({.category = 0, .what = 1, .when = 2, .where = 2, .who = 2});
    ASSERT_EQ(Edit(mode), kScriptEnded);
    EXPECT_EQ(Row(23, 3, 32), "会議が田中さんと十時から本社で  ");
    EXPECT_EQ(Attr(3, 23), console::AttributeByte(console::kWhite + console::kReverse));
    EXPECT_EQ(Row(11, 51, 20), "チェックポイント    ");
    EXPECT_EQ(Row(12, 51, 20), "[書き込み          ]");
    EXPECT_EQ(Row(13, 51, 20), "[やり直し          ]");
    // Insert mode has no "次行設定", so the lower frame of the box stands in that row instead.
    EXPECT_EQ(Row(14, 51, 20), mode == kEditInsert ? "──────────" : "[次行設定          ]");
  }
}

// ---------------------------------------------------------------------------------------------
// Editing flows, checked by the bytes of the files

TEST_F(DayEditorTest, NewLineOnAnEmptyDayCreatesTheScheduleFile) {
  LoadJune(std::nullopt);
  ASSERT_EQ(model.schedule.ScheduleFileMissing, 1);
  keys_.Push(kEnter);  // "１行目"
  Compose({.category = 1, .what = 1, .when = 2, .secret = 1});
  WriteAndConfirm();
  // Green is the colour of category 1, which the new line has as the first of its day.
  EXPECT_EQ(Edit(kEditNewOrChange), console::kGreen);
  EXPECT_EQ(ReadFile("YOTEIKA.DAT"), FileOf({L(9, 1, 1, 0, "誕生日会が十時から")}));
  // With no earlier schedule file there is nothing to back up, so the new file stands alone.
  EXPECT_EQ(Names(), std::vector<std::string>{"YOTEIKA.DAT"});
  EXPECT_EQ(Bells(), 1);  // the confirmation
  EXPECT_EQ(Row(10, 34, 12), "書き込み中！");
}

TEST_F(DayEditorTest, FourthLineIsAddedAfterTheThree) {
  const std::vector<std::string> lines = {L(1, 0, 0, 0, "朝会"), L(9, 2, 0, 0, "一"),
                                          L(9, 0, 0, 0, "二"), L(9, 1, 0, 0, "三"),
                                          L(10, 1, 0, 0, "旅行")};
  LoadJune(lines);
  keys_.Push({kDown, kDown, kDown, kEnter});  // "４行目"
  Compose({.category = 0, .what = 1, .where = 2, .who = 2});
  WriteAndConfirm();
  EXPECT_EQ(Edit(kEditNewOrChange), console::kYellow);  // the first line is of category 2
  EXPECT_EQ(ReadFile("YOTEIKA.DAT"), FileOf({lines[0], lines[1], lines[2], lines[3],
                                             L(9, 0, 0, 0, "会議が田中さんと本社で"), lines[4]}));
}

TEST_F(DayEditorTest, ThirdOfSevenLinesIsChanged) {
  auto lines = FullDayFile();
  LoadJune(lines);
  keys_.Push({kDown, kDown, kEnter});  // "３行目"
  Compose({.category = 2, .what = 1, .when = 3, .notice = 1});
  keys_.Push({kTab, kEnter});  // TAB writes like "書き込み"
  EXPECT_EQ(Edit(kEditNewOrChange), console::kYellow);
  // The when phrase at position 3 is 五時まで, and it is stored without a から after it.
  lines[3] = L(9, 2, 0, 1, "散髪が五時まで");
  EXPECT_EQ(ReadFile("YOTEIKA.DAT"), FileOf(lines));
}

TEST_F(DayEditorTest, InsertionBeforeTheFirstOfSevenLinesDropsTheSeventh) {
  auto lines = FullDayFile();
  LoadJune(lines);
  keys_.Push(kEnter);  // before "１行目"
  Compose({.category = 1, .what = 2});
  WriteAndConfirm();
  EXPECT_EQ(Edit(kEditInsert), console::kGreen);
  // lines[7], the seventh line of the day, is missing here on purpose: the insertion pushes it
  // out, while the lines of 10 June and July stay.
  const std::vector<std::string> expected = {lines[0], L(9, 1, 0, 0, "映画"),
                                             lines[1], lines[2],
                                             lines[3], lines[4],
                                             lines[5], lines[6],
                                             lines[8], lines[9]};
  EXPECT_EQ(ReadFile("YOTEIKA.DAT"), FileOf(expected));
  // The saved screen shows the seven lines as they now stand.
  console::RestoreScreen(ui, ui.screen.EditScreenSave);
  EXPECT_EQ(Row(15, 3, 8), " 1映画  ");
  EXPECT_EQ(Row(16, 3, 8), " 2一    ");
  EXPECT_EQ(Row(21, 3, 8), " 7六    ");
  // 一 is of category 2 and has moved from row 15 to row 16; its colour must move with it.
  EXPECT_EQ(ColourAt(5, 16), console::kYellow);
}

TEST_F(DayEditorTest, InsertionInTheMiddleMovesTheLaterLinesDown) {
  const std::vector<std::string> lines = {L(9, 2, 0, 0, "一"), L(9, 0, 0, 0, "二"),
                                          L(12, 0, 0, 0, "後")};
  LoadJune(lines);
  keys_.Push({kDown, kEnter});  // before "２行目"
  // Position 2 with → puts the person in front of the event, as 田中さんの出張.
  Compose({.category = 0, .what = 2, .who = 2, .who_right = true});
  WriteAndConfirm();
  EXPECT_EQ(Edit(kEditInsert), console::kYellow);
  EXPECT_EQ(ReadFile("YOTEIKA.DAT"),
            FileOf({lines[0], L(9, 0, 0, 0, "田中さんの出張"), lines[1], lines[2]}));
}

TEST_F(DayEditorTest, NextLineSetWritesBothLinesAtOnce) {
  const std::vector<std::string> lines = {L(9, 0, 0, 0, "一"), L(20, 1, 0, 0, "旅行")};
  LoadJune(lines);
  keys_.Push({kDown, kEnter});  // "２行目"
  // With neither when nor where given, RETURN on the person also yields the possessive 田中さんの誕生日会.
  // As soon as a place is chosen, as in the test of the fourth line, the person is joined with と.
  Compose({.category = 1, .what = 1, .who = 2});
  keys_.Push({kDown, kDown, kEnter});  // "次行設定"
  keys_.Push({kDown, kDown, kEnter});  // "３行目", offered now
  Compose({.category = 2, .what = 1, .where = 2});
  WriteAndConfirm();
  // Magenta belongs to category 0, the colour of 一, which is still the first line. The returned
  // colour follows the first line of the day and not the line just edited.
  EXPECT_EQ(Edit(kEditNewOrChange), console::kMagenta);
  EXPECT_EQ(ReadFile("YOTEIKA.DAT"), FileOf({lines[0], L(9, 1, 0, 0, "田中さんの誕生日会"),
                                             L(9, 2, 0, 0, "散髪が本社で"), lines[1]}));
  // One bell for two lines: "次行設定" asks for no confirmation, and the single "はい" writes both.
  EXPECT_EQ(Bells(), 1);
}

TEST_F(DayEditorTest, NextLineSetOnTheSeventhLineAsksForConfirmation) {
  auto lines = FullDayFile();
  LoadJune(lines);
  keys_.Push({kUp, kEnter});  // "７行目" (the cursor wraps)
  Compose({.category = 0, .what = 1});
  keys_.Push({kDown, kDown, kEnter});  // "次行設定": no eighth line, so the confirmation
  keys_.Push(kEnter);
  EXPECT_EQ(Edit(kEditNewOrChange), console::kYellow);
  lines[7] = L(9, 0, 0, 0, "会議");
  EXPECT_EQ(ReadFile("YOTEIKA.DAT"), FileOf(lines));
}

TEST_F(DayEditorTest, NoThenLeftLeavesWithoutWriting) {
  const std::vector<std::string> lines = {L(9, 0, 0, 0, "一"), L(20, 1, 0, 0, "旅行")};
  LoadJune(lines);
  const std::string before = ReadFile("YOTEIKA.DAT");
  keys_.Push(kEnter);
  Compose({.category = 1, .what = 1});
  keys_.Push(kEnter);           // "書き込み"
  keys_.Push({kDown, kEnter});  // "いいえ": the check-point again
  // Eight steps back from the check-point: notice, secret, who, where, when, what, category and
  // then the line list. A ninth ← is needed to leave the editor.
  keys_.Push({kLeft, kLeft, kLeft, kLeft, kLeft, kLeft, kLeft, kLeft});  // back through the lists
  keys_.Push(kLeft);                                                     // ← at the line list
  EXPECT_EQ(Edit(kEditNewOrChange), static_cast<int>(data::EditResult::kNothing));
  EXPECT_EQ(ReadFile("YOTEIKA.DAT"), before);
  EXPECT_EQ(Names(), std::vector<std::string>{"YOTEIKA.DAT"});
  EXPECT_EQ(Bells(), 1);
}

TEST_F(DayEditorTest, EscAtTheLineListLeavesWithoutWriting) {
  LoadJune(std::nullopt);
  keys_.Push(kEnter);
  Compose({.category = 0, .what = 1});
  keys_.Push({kDown, kDown, kEnter});  // "次行設定" stores line 1 only in the editor
  // ESC comes at the line list shown for the next line. The stored first line is dropped with the
  // editor, so not even an empty schedule file may appear.
  keys_.Push(kEsc);
  EXPECT_EQ(Edit(kEditNewOrChange), static_cast<int>(data::EditResult::kNothing));
  EXPECT_TRUE(Names().empty());
}

TEST_F(DayEditorTest, RightOnTheWhenListStoresNoKaraUntilRightIsUsedAgain) {
  LoadJune(std::vector<std::string>{L(1, 0, 0, 0, "朝会")});
  // After "次行設定" the line list opens at the top with one more line on offer, so the number of ↓
  // grows by one from line to line.
  auto next_line = [&](int line_downs) {
    keys_.Push({kDown, kDown, kEnter});  // "次行設定"
    Pick(line_downs);
  };
  keys_.Push(kEnter);
  Compose({.what = 1, .when = 2, .when_right = true});  // → on "十時"
  next_line(1);
  Compose({.what = 1, .when = 2});  // RETURN keeps the setting
  next_line(2);
  Compose({.what = 1, .when = 0, .when_right = true, .where = 2});  // → on "指定なし" clears it
  next_line(3);
  Compose({.what = 1, .when = 2});
  WriteAndConfirm();
  EXPECT_EQ(Edit(kEditNewOrChange), console::kMagenta);
  EXPECT_EQ(ReadFile("YOTEIKA.DAT"),
            FileOf({L(1, 0, 0, 0, "朝会"), L(9, 0, 0, 0, "会議が十時"), L(9, 0, 0, 0, "会議が十時"),
                    L(9, 0, 0, 0, "会議が本社で"), L(9, 0, 0, 0, "会議が十時から")}));
}

// Each script must bring the editor to "はい" with no key left, since Edit checks the queue. TAB
// leads to the check-point from the when, where, who and notice lists, but on the secret list it
// moves one list on, and on the what list it shows the list again because no event is chosen yet.
// Redo opens the category list, where TAB returns to the check-point with the earlier choices
// intact.
TEST_F(DayEditorTest, ShortcutsRedoAndStepsBack) {
  const struct {
    const char* what_case;
    // In the case with ← on the category list, the ↓ after it moves nowhere: a day without lines
    // offers the first line alone, so RETURN takes that one.
    std::vector<TermEvent> keys;  // after "１行目", up to and including "はい"
    std::string stored;           // the new line of 9 June
    // The confirmation rings once. Each TAB pressed there adds one, so two of them make three.
    int bells;
  } kCases[] = {
      {"TAB on the when list skips to the check-point",
       {kEnter, kDown, kEnter, kTab, kEnter, kEnter},
       L(9, 0, 0, 0, "会議"),
       1},
      {"TAB on the where list",
       {kEnter, kDown, kEnter, kDown, kDown, kEnter, kTab, kEnter, kEnter},
       L(9, 0, 0, 0, "会議が十時から"),
       1},
      {"TAB on the who list",
       {kEnter, kDown, kEnter, kEnter, kDown, kDown, kEnter, kTab, kEnter, kEnter},
       L(9, 0, 0, 0, "会議が本社で"),
       1},
      {"TAB on the secret list goes on to the notice list",
       {kEnter, kDown, kEnter, kEnter, kEnter, kEnter, kTab, kDown, kEnter, kEnter, kEnter},
       L(9, 0, 0, 1, "会議"),
       1},
      {"TAB on the notice list",
       {kEnter, kDown, kEnter, kEnter, kEnter, kEnter, kDown, kEnter, kTab, kEnter, kEnter},
       L(9, 0, 1, 0, "会議"),
       1},
      {"TAB on the what list shows it again",
       {kEnter, kTab, kDown, kEnter, kTab, kEnter, kEnter},
       L(9, 0, 0, 0, "会議"),
       1},
      {"→ on the who list asks for the possessive form",
       {kEnter, kDown, kEnter, kEnter, kEnter, kDown, kDown, kRight, kEnter, kEnter, kEnter,
        kEnter},
       L(9, 0, 0, 0, "田中さんの会議"),
       1},
      {"→ on 指定なし of the who list",
       {kEnter, kDown, kEnter, kEnter, kEnter, kRight, kEnter, kEnter, kEnter, kEnter},
       L(9, 0, 0, 0, "会議"),
       1},
      {"→ chooses like RETURN on the other lists",
       {kDown, kRight, kDown, kRight, kRight, kDown, kDown, kRight, kRight, kDown, kRight, kRight,
        kRight, kRight},
       L(9, 1, 1, 0, "誕生日会が本社で"),
       1},
      {"redo keeps the line and TAB returns to the check-point",
       {kDown, kEnter, kDown, kEnter, kDown, kDown, kEnter, kEnter, kEnter, kEnter, kEnter, kDown,
        kEnter, kTab, kEnter, kEnter},
       L(9, 1, 0, 0, "誕生日会が十時から"),
       1},
      {"redo, then a new category leads through the lists again",
       {kDown, kEnter, kDown, kEnter, kEnter, kEnter, kEnter, kEnter, kEnter, kDown,  kEnter, kDown,
        kDown, kEnter, kDown, kEnter, kEnter, kEnter, kEnter, kEnter, kEnter, kEnter, kEnter},
       L(9, 2, 0, 0, "散髪"),
       1},
      {"TAB in the confirmation beeps and asks again",
       {kEnter, kDown, kEnter, kEnter, kEnter, kEnter, kEnter, kEnter, kEnter, kTab, kTab, kEnter},
       L(9, 0, 0, 0, "会議"),
       3},
      {"ESC on the what list goes back to the category list",
       {kDown, kEnter, kEsc, kDown, kDown, kEnter, kDown, kEnter, kEnter, kEnter, kEnter, kEnter,
        kEnter, kEnter, kEnter},
       L(9, 2, 0, 0, "散髪"),
       1},
      {"← on the check-point goes back to the notice list",
       {kEnter, kDown, kEnter, kEnter, kEnter, kEnter, kEnter, kEnter, kLeft, kDown, kEnter, kEnter,
        kEnter},
       L(9, 0, 0, 1, "会議"),
       1},
      {"← on the category list goes back to the line list",
       {kDown, kLeft, kDown, kEnter, kEnter, kDown, kDown, kEnter, kEnter, kEnter, kEnter, kEnter,
        kEnter, kEnter, kEnter},
       L(9, 0, 0, 0, "出張"),
       1},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what_case);
    const std::vector<std::string> lines = {L(1, 0, 0, 0, "朝会"), L(30, 1, 0, 0, "月末")};
    // Writes the file anew for each case, which removes the line that the previous case added to 9
    // June.
    LoadJune(lines);
    keys_.Push(kEnter);  // "１行目"
    for (const auto& k : c.keys) keys_.Push(k);
    // Byte 11 of a stored line is its category digit. The new line is the day's only one, so its
    // category decides the returned colour.
    EXPECT_EQ(Edit(kEditNewOrChange), data::CategoryColour(c.stored[11] - '0'));
    EXPECT_EQ(ReadFile("YOTEIKA.DAT"), FileOf({lines[0], c.stored, lines[1]}));
    EXPECT_EQ(Bells(), c.bells);
  }
}

TEST_F(DayEditorTest, TabOnTheLineListGoesToTheCheckpointOnlyAfterSomethingWasComposed) {
  // Nothing loaded and nothing composed: the line list again.
  LoadJune(std::vector<std::string>{L(1, 0, 0, 0, "朝会")});
  // TAB has no check-point to go to here, so the line list must come up again and take the ESC.
  // Had TAB left the editor, the ESC would remain in the queue and Edit would report it.
  keys_.Push({kTab, kEsc});
  EXPECT_EQ(Edit(kEditNewOrChange), static_cast<int>(data::EditResult::kNothing));
  // After "次行設定" TAB leads to the check-point of the next line with the choices as they stand.
  keys_.Push(kEnter);
  Compose({.category = 1, .what = 2});
  // TAB is pressed at the line list of the second line without choosing anything there, so that
  // line takes over category 1 and 映画 and the file gets the same sentence twice.
  keys_.Push({kDown, kDown, kEnter, kTab, kEnter, kEnter});
  EXPECT_EQ(Edit(kEditNewOrChange), console::kGreen);
  EXPECT_EQ(ReadFile("YOTEIKA.DAT"),
            FileOf({L(1, 0, 0, 0, "朝会"), L(9, 1, 0, 0, "映画"), L(9, 1, 0, 0, "映画")}));
}

TEST_F(DayEditorTest, TypedPhrasesReplaceTheirSlotAndBlanksStayInOneWord) {
  LoadJune(std::vector<std::string>{L(1, 0, 0, 0, "朝会")});
  keys_.Push(kEnter);            // "１行目"
  keys_.Push(kEnter);            // 仕事
  keys_.Push({kEnter, kEnter});  // "キーボード入力", then an empty line: the what list again
  keys_.Push(kEnter);            // "キーボード入力"
  keys_.PushText("Team A");
  keys_.Push(kEnter);
  keys_.Push({kDown, kEnter});  // when: "キーボード入力"
  keys_.PushText(Sj("九時 半"));
  keys_.Push(kEnter);
  keys_.Push({kEnter, kEnter, kEnter, kEnter});  // where, who, secret, notice
  WriteAndConfirm();
  EXPECT_EQ(Edit(kEditNewOrChange), console::kMagenta);
  EXPECT_EQ(ReadFile("YOTEIKA.DAT"),
            FileOf({L(1, 0, 0, 0, "朝会"), L(9, 0, 0, 0, "Team　Aが九時　半から")}));
  // Typed phrases go to the slot of "キーボード入力": 0 in the what list, 1 in the when list, whose slot
  // 0 is "指定なし".
  EXPECT_EQ(model.settings.work.items[0], Sj("Team　A"));
  EXPECT_EQ(model.settings.when.items[1], Sj("九時　半"));
  // The next visit offers "キーボード入力" again.
  data::LoadMonth(model.schedule, kYear, kMonth, data::MarksToLoad::kLoadedMonth);
  // Chooses the first line and the first category, then stops in the what list, whose top item
  // must show its label and not the phrase typed before.
  keys_.Push({kEnter, kEnter});
  EXPECT_EQ(Edit(kEditNewOrChange), kScriptEnded);
  EXPECT_EQ(Row(2, 41, 20), "[キーボード入力    ]");
}

TEST_F(DayEditorTest, FuzzyModeWritesTheFuzzyFileAndLeavesTheScheduleAlone) {
  const std::vector<std::string> schedule = {L(9, 0, 0, 0, "一")};
  LoadJune(schedule);
  WriteFile("YOTEIKA.fzy", FileOf({F(0, 0, 0, "掃除"), F(1, 1, 0, "旅行計画")}));
  keys_.Push({kDown, kEnter});  // "２行目"
  Compose({.category = 2, .what = 1, .where = 2, .secret = 1, .notice = 1});
  keys_.Push({kDown, kDown, kEnter});  // "次行設定"
  keys_.Push({kDown, kDown, kEnter});  // "３行目"
  Compose({.category = 0, .what = 2});
  WriteAndConfirm();
  // The schedule of the day is untouched, so its colour comes back as it was passed in, although
  // the plans themselves have categories.
  EXPECT_EQ(Edit(kEditFuzzy), kPassedMarker);
  EXPECT_EQ(ReadFile("YOTEIKA.fzy"),
            FileOf({F(0, 0, 0, "掃除"), F(2, 1, 1, "散髪が本社で"), F(0, 0, 0, "出張")}));
  EXPECT_EQ(ReadFile("YOTEIKA.DAT"), FileOf(schedule));
}

TEST_F(DayEditorTest, FuzzyModeCreatesAMissingFuzzyFile) {
  LoadJune(std::nullopt);
  keys_.Push(kEnter);
  Compose({.category = 1, .what = 1});
  WriteAndConfirm();
  EXPECT_EQ(Edit(kEditFuzzy), kPassedMarker);
  EXPECT_EQ(ReadFile("YOTEIKA.fzy"), FileOf({F(1, 0, 0, "誕生日会")}));
  EXPECT_EQ(Names(), std::vector<std::string>{"YOTEIKA.fzy"});
}

// Runs each way of writing against a failure at creation and at renaming. Whatever the step, the
// directory must hold the same names and the same bytes as before, and the day keeps its colour.
TEST_F(DayEditorTest, FailedWriteLeavesTheFilesAndReturnsThePassedMarker) {
  const struct {
    const char* what_case;
    int mode;
    bool schedule_exists;
    bool fuzzy_exists;
  } kCases[] = {
      {"rewrite", kEditNewOrChange, true, true},    {"insertion", kEditInsert, true, false},
      {"creation", kEditNewOrChange, false, false}, {"fuzzy file", kEditFuzzy, true, true},
      {"fuzzy creation", kEditFuzzy, false, false},
  };
  for (const data::AtomicWriteStep step :
       {data::AtomicWriteStep::kCreate, data::AtomicWriteStep::kRename}) {
    for (const auto& c : kCases) {
      SCOPED_TRACE(std::string(c.what_case) + " failing at step " +
                   std::to_string(static_cast<int>(step)));
      // Clears what the previous case left, so that the cases marked as creations really start
      // without files.
      for (const auto& name : Names()) std::filesystem::remove(name);
      if (c.fuzzy_exists) WriteFile("YOTEIKA.fzy", FileOf({F(0, 0, 0, "掃除")}));
      LoadJune(c.schedule_exists ? std::optional(std::vector<std::string>{L(9, 1, 0, 0, "一")})
                                 : std::nullopt);
      // Taken after the setup and before the edit; a temporary file left by the failed write would
      // show up as an extra name.
      const auto before = Names();
      const std::string schedule = ReadFile("YOTEIKA.DAT");
      const std::string fuzzy = ReadFile("YOTEIKA.fzy");
      // The fault is asked at each step of a write, and true makes that step fail.
      model.write_fault = ([step](data::AtomicWriteStep s) { return s == step; });
      keys_.Push(kEnter);
      Compose({.category = 0, .what = 1});
      WriteAndConfirm();
      keys_.Push(kEsc);  // "中止" in the box that says why
      EXPECT_EQ(Edit(c.mode), kPassedMarker);
      EXPECT_EQ(keys_.Remaining(), 0u);
      model.write_fault = nullptr;
      EXPECT_EQ(Names(), before);
      EXPECT_EQ(ReadFile("YOTEIKA.DAT"), schedule);
      EXPECT_EQ(ReadFile("YOTEIKA.fzy"), fuzzy);
    }
  }
}

// A write that fails says why, and the lines just composed are not lost at once: "もう一度"
// writes them again, "中止" drops them.
TEST_F(DayEditorTest, FailedWriteSaysWhyAndMayBeTriedAgainWithTheSameLines) {
  const struct {
    const char* what;
    int mode;
    std::function<void()> make;  // what stands in the way
    int failures;                // injected failures before the write goes through (-1: none)
    std::string words;
    bool again;  // "もう一度" (after the cause is gone), else "中止"
  } kCases[] = {
      {"backup is a directory", kEditNewOrChange,
       [] { std::filesystem::create_directory("YOTEIKA.BAK"); }, -1,
       "書き込めませんでした: YOTEIKA.BAK がディレクトリです", false},
      {"schedule file is a directory", kEditNewOrChange,
       [] {
         std::filesystem::remove("YOTEIKA.DAT");
         std::filesystem::create_directory("YOTEIKA.DAT");
       },
       -1, "書き込めませんでした: YOTEIKA.DAT がディレクトリです", false},
      {"schedule file is a FIFO", kEditNewOrChange,
       [] {
         std::filesystem::remove("YOTEIKA.DAT");
         ASSERT_EQ(::mkfifo("YOTEIKA.DAT", 0644), 0);
       },
       -1, "書き込めませんでした: YOTEIKA.DAT は普通のファイルではありません", false},
      {"fuzzy file is a directory", kEditFuzzy,
       [] { std::filesystem::create_directory("YOTEIKA.fzy"); }, -1,
       "書き込めませんでした: YOTEIKA.fzy がディレクトリです", false},
      {"an input error, tried again", kEditNewOrChange, [] {}, 1,
       "書き込めませんでした: 入出力エラーです", true},
      {"two errors, tried twice, fuzzy", kEditFuzzy, [] {}, 2,
       "書き込めませんでした: 入出力エラーです", true},
  };
  // Passes on the keys of the script and keeps a copy of the screen at each key. The error box is
  // gone when Edit returns, so its text can be read from such a copy alone.
  testing_support::PlanesAtEachKey recorder(keys_, ui);
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    for (const auto& e : std::filesystem::directory_iterator(".")) std::filesystem::remove_all(e);
    WriteFile("YOTEIKA.DAT", FileOf({L(9, 1, 0, 0, "一")}));
    // The obstacle must be in place before the load, and the load gets no lines, because writing
    // them would fail on a directory or fill the FIFO's place.
    c.make();
    LoadJune(std::nullopt);
    int failures = c.failures;
    model.write_fault = [&failures](data::AtomicWriteStep step) {
      // Counts down at the rename step. With 2 the first two such steps fail and the third passes;
      // with -1 the comparison is false from the start and the real obstacle causes the failure.
      return step == data::AtomicWriteStep::kRename && failures-- > 0;
    };
    ui.keyboard.source = &recorder;
    recorder.ClearSeen();
    keys_.Push(kEnter);
    Compose({.category = 0, .what = 1});
    WriteAndConfirm();
    // Each injected failure brings up the box once and needs one RETURN on "もう一度". With a real
    // obstacle there is one box, answered by ↓ and RETURN on "中止".
    for (int i = 0; i < std::max(c.failures, 1); ++i) keys_.Push(c.again ? kEnter : kDown);
    if (!c.again) keys_.Push(kEnter);
    const int result = Edit(c.mode);
    ui.keyboard.source = &keys_;
    // The box at the key that answered it.
    const console::Planes now = ui.screen.planes;
    // Dump reads the current planes, so the copy from the last key is swapped in for it and the
    // real screen is put back afterwards.
    ui.screen.planes = recorder.Seen().at(recorder.Seen().size() - 1);
    const std::string shown = Dump();
    ui.screen.planes = now;
    EXPECT_NE(shown.find(c.words), std::string::npos) << shown;
    EXPECT_NE(shown.find("もう一度"), std::string::npos) << shown;
    EXPECT_NE(shown.find("中止"), std::string::npos) << shown;
    if (c.mode == kEditFuzzy) {
      EXPECT_EQ(result, kPassedMarker);
      EXPECT_EQ(ReadFile("YOTEIKA.fzy"), c.again ? FileOf({F(0, 0, 0, "会議")}) : "");
    } else if (c.again) {
      EXPECT_EQ(result, console::kMagenta);
      EXPECT_EQ(ReadFile("YOTEIKA.DAT"), FileOf({L(9, 0, 0, 0, "会議")}));
    } else {
      // The file is not read here: in one case it is a FIFO, and opening that for reading would
      // wait for a writer.
      EXPECT_EQ(result, kPassedMarker);
    }
    // What stood in the way is still what it was.
    if (c.failures < 0) {
      // Asks for the type without opening the entry or following a link. The path comes from the
      // mode and, for the backup, from the name in the expected message.
      const auto type = std::filesystem::symlink_status(c.mode == kEditFuzzy ? "YOTEIKA.fzy"
                                                        : c.words.find("BAK") != std::string::npos
                                                            ? "YOTEIKA.BAK"
                                                            : "YOTEIKA.DAT")
                            .type();
      EXPECT_TRUE(type == std::filesystem::file_type::directory ||
                  type == std::filesystem::file_type::fifo);
    }
  }
}

TEST_F(DayEditorTest, LinesAfterTheSeventhAreKept) {
  auto lines = FullDayFile();
  const std::string eighth = L(9, 2, 0, 0, "八");
  // Index 8 is right after the seventh line of 9 June and before 10 June. The editor offers seven
  // lines, but changing one of them must carry the eighth over unchanged, unlike an insertion,
  // which drops the line it pushes out.
  lines.insert(lines.begin() + 8, eighth);
  LoadJune(lines);
  keys_.Push(kEnter);
  Compose({.category = 1, .what = 1});
  WriteAndConfirm();
  EXPECT_EQ(Edit(kEditNewOrChange), console::kGreen);
  lines[1] = L(9, 1, 0, 0, "誕生日会");
  EXPECT_EQ(ReadFile("YOTEIKA.DAT"), FileOf(lines));
}

TEST_F(DayEditorTest, DayBeyondTheMonthTableIsReadFromTheFile) {
  // 216 lines fill the table before 30 June; its two lines are known only from the file.
  std::vector<std::string> lines;
  // The remainder spreads the lines over days 1 to 29, so the table is full before the first line
  // of day 30 is reached.
  for (int i = 0; i < data::kMonthTableKept; ++i)
    lines.push_back(L(1 + i % 29, 0, 0, 0, "x" + std::to_string(i)));
  // The first 10 bytes are the date. Blank padding makes day 9 sort before day 10, and the stable
  // sort keeps the order of lines within a day.
  std::stable_sort(lines.begin(), lines.end(), [](const std::string& a, const std::string& b) {
    return a.substr(0, 10) < b.substr(0, 10);
  });
  const std::vector<std::string> day30 = {L(30, 1, 0, 0, "遠足"), L(30, 0, 0, 0, "会食")};
  lines.insert(lines.end(), day30.begin(), day30.end());
  LoadJune(lines);
  // Guards the setup: without this mark the editor would take the day from the table and the test
  // would not reach the reading from the file.
  ASSERT_TRUE(model.schedule.lines_beyond_table[30]);
  keys_.Push({kDown, kDown, kEnter});  // "３行目": both stored lines are offered
  Compose({.category = 2, .what = 1});
  WriteAndConfirm();
  // Green is the category 1 of 遠足, the first line of the day, which the editor can have got from
  // the file alone.
  EXPECT_EQ(Edit(kEditNewOrChange, 30), console::kGreen);
  lines.push_back(L(30, 2, 0, 0, "散髪"));
  EXPECT_EQ(ReadFile("YOTEIKA.DAT"), FileOf(lines));
}

TEST_F(DayEditorTest, DayThatCannotBeKnownIsRefusedWithABeep) {
  LoadJune(std::vector<std::string>{L(9, 0, 0, 0, "一")});
  // Set by hand, since a single line does not fill the table. The mark says that the table does
  // not hold the whole day, and with the file gone there is no other source for it.
  model.schedule.lines_beyond_table[kDay] = true;
  std::filesystem::remove("YOTEIKA.DAT");  // the day cannot be read again
  const console::Planes screen = ui.screen.planes;
  // No key is queued, so the editor has to refuse before it waits for one; otherwise Edit would
  // return kScriptEnded. The screen must stay as it was and no file may be created.
  EXPECT_EQ(Edit(kEditNewOrChange), static_cast<int>(data::EditResult::kNothing));
  EXPECT_EQ(Bells(), 1);
  EXPECT_TRUE(ui.screen.planes == screen);
  EXPECT_TRUE(Names().empty());
}

}  // namespace
}  // namespace editing

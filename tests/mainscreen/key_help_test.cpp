// The main screen's key help on "?": its rows come from the main screen's key table with the
// keys the installed function keys give, and closing it leaves the screen as it was.
#include "support/key_help.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/encoding.h"
#include "console/keyboard.h"
#include "mainscreen/main_commands.h"
#include "mainscreen/main_loop.h"

namespace mainscreen {
namespace {

using console::PcKey;
using console::TermEvent;
using testing_support::Char;
using testing_support::Enter;
using testing_support::Esc;
using testing_support::Key;

// Stands for "the program was still waiting when the scripted keys ran out". The tests here expect
// it, because a help key that also reached the main screen as a command to end would make
// RunYoteika return an exit status instead.
constexpr int kScriptEnded = -1;

// Runs the whole program on scripted keys and then looks at the screens recorder_ took on the way,
// so the tests judge the help by what was drawn and not by calling it directly.
class MainKeyHelpTest : public testing_support::KeyHelpTest {
 protected:
  void SetUp() override {
    KeyHelpTest::SetUp();
    // The text is written in UTF-8 in this source and converted, since the program reads its table
    // as Shift-JIS.
    WriteFile("YOTEIKA.TBL", console::SjisFromSource("WORK 会議\r\n"));
  }
  // Runs YOTEIKA with the argument "1"; kScriptEnded when it still waits for a key.
  int Run() {
    // Running out of keys is the normal end of a run here: the scripted keyboard throws
    // ScriptEnded out of the program's wait for a key, which leaves ui as it stood at that wait.
    try {
      return RunYoteika(ui, model, {"1"});
    } catch (const testing_support::ScriptEnded&) {
      return kScriptEnded;
    }
  }
  // Renders a recorded screen as text. Dump() reads the live ui.screen, so the recorded planes are
  // swapped in for the call and the live ones put back, which keeps later checks of the final
  // screen valid.
  std::string DumpOf(const console::Planes& planes) {
    const console::Planes now = ui.screen.planes;
    ui.screen.planes = planes;
    std::string dump = Dump();
    ui.screen.planes = now;
    return dump;
  }
};

// The two pages, in the order of the key table, and the menu bar below them untouched.
TEST_F(MainKeyHelpTest, QuestionMarkShowsTheKeyTableInTwoPages) {
  // "?" opens the first page, the first x turns to the second and the second x closes it; the
  // program then waits on the main screen with no key left.
  keys_.Push({Char("?"), Char("x"), Char("x")});
  EXPECT_EQ(Run(), kScriptEnded);
  const std::vector<console::Planes>& seen = recorder_.Seen();
  // One screen each for the main screen before "?", page 1 and page 2. It must be an ASSERT,
  // because the indexes 1 and 2 below rely on it.
  ASSERT_EQ(seen.size(), 3u);
  // A page holds 19 rows of keys: with three lines of heading above, two below and the menu bar,
  // that fills the 25 lines. The rows with arrows have one space fewer in this source because an
  // arrow takes two columns on the screen.
  EXPECT_EQ(DumpOf(seen[1]),
            "╭─ キー一覧　メイン画面 ───────────────────────────────────────────────────────╮\n"
            "│ PC のキー / PC-98 のキー                            機　能                   │\n"
            "├──────────────────────────────────────────────────────────────────────────────┤\n"
            "│ ←, Backspace / BS                                  前の日                   │\n"
            "│ →                                                  次の日                   │\n"
            "│ ↑                                                  ７日前                   │\n"
            "│ ↓                                                  ７日後                   │\n"
            "│ Tab / TAB                                           日の選択／解除           │\n"
            "│ *                                                   日の選択／解除、次の日へ │\n"
            "│ 0                                                   選択をすべて解除         │\n"
            "│ 1                                                   すべての日を選択         │\n"
            "│ F10 / f･10, Esc / ESC, Q                            終　了                   │\n"
            "│ F2 / f･2, PageUp / ROLL UP, B                       前　月                   │\n"
            "│ F4 / f･4, PageDown / ROLL DOWN, N                   次　月                   │\n"
            "│ F3 / f･3, Z                                         本　日                   │\n"
            "│ Shift+F8 / SHIFT+f･8, M                             日付を記憶               │\n"
            "│ Shift+F9-F10 / SHIFT+f･9-f･10, C                    記憶した日付へ           │\n"
            "│ Insert / INS, O                                     ｶﾚﾝﾀﾞｰSW                 │\n"
            "│ Delete / DEL, X                                     実    行                 │\n"
            "│ E                                                   TBL 編集                 │\n"
            "│ F1 / f･1, Ctrl+\\ / CTRL+￥, |                       設　定                   │\n"
            "│ F5 / f･5, J                                         指定日                   │\n"
            "│ ESC：戻る　ほかのキー：次のページ                                   (1/2)    │\n"
            "╰──────────────────────────────────────────────────────────────────────────────╯\n"
            " ON 設　定 前　月 本　日 次　月 指定日    週予定 月予定 ｶﾚﾝﾀﾞｰ 予　告 終　了\n");
  // The table's 30 rows split into 19 and 11, so eight blank rows pad this page to the same
  // height. The footer changes too: on the last page ESC is no different from other keys.
  EXPECT_EQ(DumpOf(seen[2]),
            "╭─ キー一覧　メイン画面 ───────────────────────────────────────────────────────╮\n"
            "│ PC のキー / PC-98 のキー                            機　能                   │\n"
            "├──────────────────────────────────────────────────────────────────────────────┤\n"
            "│ Shift+F1-F6 / SHIFT+f･1-f･6, D                      削除選択メニュー         │\n"
            "│ Home / HOME CLR, F                                  ﾌｧｼﾞ選択                 │\n"
            "│ Enter / RETURN                                      確    認                 │\n"
            "│ F9 / f･9, _                                         予　告                   │\n"
            "│ F6 / f･6, W                                         週予定                   │\n"
            "│ Shift+F7 / SHIFT+f･7, /                             月予定表                 │\n"
            "│ End, F11 / HELP, H                                  ﾌｧｼﾞ表示                 │\n"
            "│ F7 / f･7, Space / SPACE                             月予定                   │\n"
            "│ F8 / f･8, L                                         ｶﾚﾝﾀﾞｰ                   │\n"
            "│ S                                                   予定の検索               │\n"
            "│ ?                                                   キー一覧                 │\n"
            "│                                                                              │\n"
            "│                                                                              │\n"
            "│                                                                              │\n"
            "│                                                                              │\n"
            "│                                                                              │\n"
            "│                                                                              │\n"
            "│                                                                              │\n"
            "│                                                                              │\n"
            "│ どれかキーを押すと戻ります                                          (2/2)    │\n"
            "╰──────────────────────────────────────────────────────────────────────────────╯\n"
            " ON 設　定 前　月 本　日 次　月 指定日    週予定 月予定 ｶﾚﾝﾀﾞｰ 予　告 終　了\n");
}

TEST_F(MainKeyHelpTest, EveryBindingOfTheTableIsListedOnce) {
  // Two x keys suffice while the table fits two pages, at most 38 rows; a longer one needs one
  // more x here for each further page.
  keys_.Push({Char("?"), Char("x"), Char("x")});
  EXPECT_EQ(Run(), kScriptEnded);
  const auto shown = HelpRowsShown(recorder_.Seen());
  // The equal count completes the check below: if each binding is found and there are as many rows
  // as bindings, no row is left over or repeated.
  EXPECT_EQ(shown.size(), MainScreenBindings().size());
  ExpectEveryBindingShown(MainScreenBindings(), shown);
}

// Whatever key closes the help (ESC on the first page, any key on the last), the screen is back
// byte for byte and the key does nothing else: the main screen still waits.
TEST_F(MainKeyHelpTest, ClosingKeysRestoreTheScreenAndDoNothingElse) {
  // Most of these keys are commands on the main screen: ESC, Q and F10 end the program and ↓ moves
  // seven days on. One that leaked through the help would therefore change the result of Run() or
  // the final screen.
  const struct {
    const char* name;
    std::vector<TermEvent> keys;
  } kCases[] = {
      {"ESC on the first page", {Esc()}},
      {"x, x", {Char("x"), Char("x")}},
      {"q, q", {Char("q"), Char("Q")}},
      {"f･10 twice", {Key(PcKey::F10), Key(PcKey::F10)}},
      {"RETURN, ↓", {Enter(), Key(PcKey::Down)}},
      {"a kanji does not close it", {Char("\x8a\xbf"), Char("x"), Esc()}},
  };
  for (const auto& c : kCases) {
    // The framework prepares the fixture once per test, not per case, so each case sets it up
    // anew; otherwise seen[0] would not be this case's own main screen.
    SetUp();
    WriteFile("YOTEIKA.TBL", console::SjisFromSource("WORK 会議\r\n"));
    keys_.Push(Char("?"));
    for (const TermEvent& key : c.keys) keys_.Push(key);
    EXPECT_EQ(Run(), kScriptEnded) << c.name;
    const std::vector<console::Planes>& seen = recorder_.Seen();
    ASSERT_FALSE(seen.empty()) << c.name;
    // Compares the live screen after the run with the one recorded before "?". The planes
    // themselves are compared, and the text dump is printed just to make a failure readable.
    EXPECT_TRUE(ui.screen.planes == seen[0]) << c.name << "\n" << Dump();
    // Apart from the main screen at the start, each recorded screen must be a help page; a box or
    // view opened by a closing key would add one that is not.
    EXPECT_EQ(HelpPages(seen).size(), seen.size() - 1) << c.name;
    TearDown();
  }
}

}  // namespace
}  // namespace mainscreen

#include <gtest/gtest.h>

#include "console/console_text.h"
#include "console/encoding.h"
#include "console/keyboard.h"
#include "data/schedule.h"
#include "mainscreen/layout.h"
#include "mainscreen/main_loop.h"
#include "support/headless.h"

namespace mainscreen {
namespace {

using console::PcKey;
using testing_support::Char;
using testing_support::Esc;
using testing_support::Key;
using testing_support::Tab;

constexpr int kScriptEnded = -1;

class MainScreenTest : public testing_support::HeadlessTest {
 protected:
  void SetUp() override {
    HeadlessTest::SetUp();
    WriteFile("YOTEIKA.TBL", console::SjisFromSource("WORK 会議\r\n"));
  }

  // Runs YOTEIKA with the argument "1" on the scripted keys; the exit status, or
  // kScriptEnded when it was still waiting for a key when the script ran out.
  int Run(std::vector<std::string> args = {"1"}) {
    try {
      return RunYoteika(args);
    } catch (const testing_support::ScriptEnded&) {
      return kScriptEnded;
    }
  }

  // The lower pane's date line.
  static std::string LowerPaneDate() { return Row(13, 6, 29); }
  static std::string PaneTitle(int pane) { return Row(3, PaneColumnOrigin(pane) + 9, 7); }
};

TEST_F(MainScreenTest, MainScreenOf9June1993) {
  EXPECT_EQ(Run(), kScriptEnded);
  const std::string expected =
      "╭──────────────────────────────────────────────────────────────────────────────╮\n"
      "│  YOTEIKA Ver 3.15     平成  ５年(1993)  ６月  ９日(水)         AM 10: 0: 0   │\n"
      "├─────────────────────────┬──────────────────────────┬─────────────────────────┤\n"
      "│         1993/ 5         │         1993/ 6          │         1993/ 7         │\n"
      "│  日 月 火 水 木 金 土   │   日 月 火 水 木 金 土   │  日 月 火 水 木 金 土   │\n"
      "│                       1 │          1  2  3  4  5   │               1  2  3   │\n"
      "│   2  3  4  5  6  7  8   │    6  7  8  9 10 11 12   │   4  5  6  7  8  9 10   │\n"
      "│   9 10 11 12 13 14 15   │   13 14 15 16 17 18 19   │  11 12 13 14 15 16 17   │\n"
      "│  16 17 18 19 20 21 22   │   20 21 22 23 24 25 26   │  18 19 20 21 22 23 24   │\n"
      "│  23 24 25 26 27 28 29   │   27 28 29 30            │  25 26 27 28 29 30 31   │\n"
      "│  30 31                  │                          │                         │\n"
      "╰─────────────────────────┴──────────────────────────┴─────────────────────────╯\n"
      "╭─────────────────────────────────────────────────────────────╮╭───────────────╮\n"
      "│  ■ 平成  ５年(1993)  ６月  ９日(水)                         ││■仕事         │\n"
      "╰─────────────────────────────────────────────────────────────╯│■プライベート │\n"
      "╭─────────────────────────────────────────────────────────────╮│■その他       │\n"
      "│                                                             ││[RET ] 確    認│\n"
      "│                                                             ││[HOME] ﾌｧｼﾞ選択│\n"
      "│                                                             ││[HELP] ﾌｧｼﾞ表示│\n"
      "│                                                             ││[INS ] ｶﾚﾝﾀﾞｰSW│\n"
      "│                                                             ││[DEL ] 実    行│\n"
      "│                                                             ││[E   ] TBL 編集│\n"
      "│                                                             ││[Q   ] 終    了│\n"
      "╰─────────────────────────────────────────────────────────────╯╰───────────────╯\n"
      " ON   設　定 前　月 本　日 次　月 指定日    週予定 月予定 ｶﾚﾝﾀﾞｰ 予　告 終　了\n";
  EXPECT_EQ(Dump(), expected);
}

}  // namespace
}  // namespace mainscreen

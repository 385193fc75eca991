// The real yoteika binary in an 80 x 25 tmux window with a pinned clock.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <thread>

#include "e2e/e2e_fixture.h"

namespace {

using e2e::TmuxSession;

class YoteikaEndToEnd : public e2e::EndToEndTest {};

TEST_F(YoteikaEndToEnd, MainScreenMovesAndQuitsWithFarewell) {
  TmuxSession tmux = Start();
  ASSERT_TRUE(Shows(tmux, "1993/ 6"));
  EXPECT_NE(tmux.Line(1).find("平成  ５年(1993)  ６月  ９日(水)"), std::string::npos)
      << tmux.Capture();
  EXPECT_NE(tmux.Line(13).find("平成  ５年(1993)  ６月  ９日("), std::string::npos)
      << tmux.Capture();
  EXPECT_NE(tmux.Line(24).find("設　定 前　月 本　日 次　月 指定日    週予定"), std::string::npos)
      << tmux.Capture();
  EXPECT_TRUE(MatchesGolden(tmux, "main_start"));
  // The clock runs: the seconds change while the program waits for a key.
  const std::string clock_before = tmux.Line(1).substr(tmux.Line(1).find("AM"));
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  tmux.WaitSettled();
  EXPECT_NE(tmux.Line(1).substr(tmux.Line(1).find("AM")), clock_before);

  struct Step {
    const char* keys;
    const char* lower_pane;  // the cursor date afterwards
    const char* golden;      // the golden screen it shows then, if any
  };
  const Step steps[] = {
      {"Right", "平成  ５年(1993)  ６月１０日(", nullptr},
      {"Down", "平成  ５年(1993)  ６月１７日(", nullptr},
      {"F4", "平成  ５年(1993)  ７月１７日(", "main_next_month"},
      {"PageDown", "平成  ５年(1993)  ８月１７日(", nullptr},
      {"PageUp", "平成  ５年(1993)  ７月１７日(", nullptr},
      {"Up Up Up", "平成  ５年(1993)  ７月  ３日(", nullptr},
      {"Left Left Left", "平成  ５年(1993)  ６月３０日(", nullptr},
      {"F3", "平成  ５年(1993)  ６月  ９日(", nullptr},
  };
  for (const Step& s : steps) {
    // One key at a time, each after the screen has settled, so each step sees the screen its
    // key left (keys sent together are covered in keys_e2e_test.cpp).
    std::istringstream keys(s.keys);
    for (std::string key; keys >> key;) {
      tmux.SendKeys(key);
      tmux.WaitSettled();
    }
    ASSERT_TRUE(Shows(tmux, s.lower_pane)) << s.keys;
    if (s.golden != nullptr) {
      EXPECT_TRUE(MatchesGolden(tmux, s.golden)) << s.keys;
    }
  }
  tmux.SendKeys("F10");
  ASSERT_TRUE(ExitsWith(tmux, 1));
  EXPECT_EQ(tmux.Line(0), "スケジューラを終了しました。") << tmux.Capture();
  EXPECT_EQ(tmux.Line(1), ">>>>> YOTEIKA Ver3.15  <<<<<") << tmux.Capture();
  EXPECT_TRUE(MatchesGolden(tmux, "farewell"));
}

TEST_F(YoteikaEndToEnd, QuitKeysEndWithStatusOne) {
  for (const char* key : {"Escape", "q", "Q"}) {
    TmuxSession tmux = Start();
    ASSERT_TRUE(Shows(tmux, "1993/ 6")) << key;
    tmux.SendKeys(key);
    ASSERT_TRUE(ExitsWith(tmux, 1)) << key;
    EXPECT_EQ(tmux.Line(0), "スケジューラを終了しました。") << key;
  }
}

TEST_F(YoteikaEndToEnd, MissingSettingsTableLeavesItsMessage) {
  std::filesystem::remove(dir() / "YOTEIKA.TBL");
  TmuxSession tmux = Start();
  ASSERT_TRUE(ExitsWith(tmux, 1));
  EXPECT_EQ(tmux.Line(0), "テーブルファイル(YOTEIKA.TBL)が見つかりません.") << tmux.Capture();
  EXPECT_EQ(tmux.Line(1), "yoteika --init で作成できます.") << tmux.Capture();
}

// A start without arguments when today's starts are used up: the notice stays on the terminal
// after the program has given it back, the counter keeps its count, and a start with the
// argument 1 then runs.
TEST_F(YoteikaEndToEnd, StartLimitLeavesItsNoticeAndArgumentOneStillStarts) {
  Write("YOTEIKA.TBL", "TIMES\r\n9\r\n");
  Write("yoteika.cnt", "1993 6 9 9\r\n");
  {
    TmuxSession tmux = Start({.args = ""});
    ASSERT_TRUE(ExitsWith(tmux, 1));
    EXPECT_EQ(tmux.Line(0), "本日の起動回数が上限(9回)に達しました。") << tmux.Capture();
    EXPECT_EQ(tmux.Line(1), "引数を付けて起動すると回数に数えません。例: yoteika 1")
        << tmux.Capture();
    EXPECT_EQ(tmux.Line(2), "(引数 1 では起動時の予告と今日の予定も出ません。)") << tmux.Capture();
  }
  EXPECT_EQ(Read("yoteika.cnt"), "1993 6 9 9\r\n");
  TmuxSession tmux = Start({.args = "1"});
  ASSERT_TRUE(Shows(tmux, "1993/ 6"));
  tmux.SendKeys("q");
  EXPECT_TRUE(ExitsWith(tmux, 1));
  EXPECT_EQ(Read("yoteika.cnt"), "1993 6 9 9\r\n");
}

TEST_F(YoteikaEndToEnd, CtrlCAndSigtermEndCleanly) {
  {
    TmuxSession tmux = Start();
    ASSERT_TRUE(Shows(tmux, "1993/ 6"));
    tmux.SendKeys("C-c");
    ASSERT_TRUE(ExitsWith(tmux, 1));
    EXPECT_EQ(tmux.Line(0), "スケジューラを終了しました。") << tmux.Capture();
  }
  {
    TmuxSession tmux = Start();
    ASSERT_TRUE(Shows(tmux, "1993/ 6"));
    // Only the program of this pane's session gets the signal (not the faketime wrapper).
    Signal(tmux, "TERM");
    ASSERT_TRUE(ExitsWith(tmux, 1));
    EXPECT_EQ(tmux.Line(0), "スケジューラを終了しました。") << tmux.Capture();
    // The terminal is back in cooked mode: the shell's echo of the marker line shows it.
    EXPECT_NE(tmux.Capture().find("[exit 1]"), std::string::npos);
  }
}

TEST_F(YoteikaEndToEnd, SmallTerminalShowsANoticeUntilResized) {
  TmuxSession tmux = Start({.width = 60, .height = 20});
  ASSERT_TRUE(Shows(tmux, "端末を 80×24 以上にしてください (現在 60×20)"));
  tmux.Resize(80, 25);
  ASSERT_TRUE(Shows(tmux, "1993/ 6"));
  EXPECT_NE(tmux.Line(13).find("平成  ５年(1993)  ６月  ９日("), std::string::npos)
      << tmux.Capture();
}

// At 80 x 24 the main screen runs without its function-key line, everything else in its place;
// it keeps working and the line comes back at 25 rows.
TEST_F(YoteikaEndToEnd, TwentyFourRowsRunWithoutTheFunctionKeyLine) {
  TmuxSession tmux = Start({.height = 24});
  ASSERT_TRUE(Shows(tmux, "1993/ 6"));
  EXPECT_TRUE(MatchesGolden(tmux, "main_24_rows"));
  tmux.SendKeys("Right");
  ASSERT_TRUE(Shows(tmux, "平成  ５年(1993)  ６月１０日("));
  tmux.Resize(80, 25);
  ASSERT_TRUE(Shows(tmux, "設　定 前　月 本　日 次　月 指定日"));
  EXPECT_NE(tmux.Line(13).find("平成  ５年(1993)  ６月１０日("), std::string::npos)
      << tmux.Capture();
  tmux.Resize(80, 24);
  ASSERT_TRUE(NoLongerShows(tmux, "設　定"));
  EXPECT_NE(tmux.Line(23).find("╰────"), std::string::npos) << tmux.Capture();
  tmux.SendKeys("q");
  ASSERT_TRUE(ExitsWith(tmux, 1));
  EXPECT_EQ(tmux.Line(0), "スケジューラを終了しました。") << tmux.Capture();
}

}  // namespace

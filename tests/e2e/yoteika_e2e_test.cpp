// The real yoteika binary in an 80 x 25 tmux window with a pinned clock.
#include <filesystem>
#include <fstream>
#include <thread>

#include <gtest/gtest.h>

#include "console/encoding.h"
#include "support/tmux.h"

namespace {

using testing_support::RunCommand;
using testing_support::TmuxSession;

class YoteikaEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!TmuxSession::Available()) GTEST_SKIP() << "tmux is not installed (make test installs it)";
    int status = 0;
    RunCommand("command -v faketime >/dev/null 2>&1", &status);
    if (status != 0) GTEST_SKIP() << "faketime is not installed (make test installs it)";
    std::string templ = (std::filesystem::temp_directory_path() / "yoteika-e2e-XXXXXX").string();
    ASSERT_NE(::mkdtemp(templ.data()), nullptr);
    dir_ = templ;
    std::ofstream(dir_ / "YOTEIKA.TBL", std::ios::binary) << console::SjisFromSource("WORK 会議\r\n");
  }
  void TearDown() override {
    std::error_code ec;
    if (!dir_.empty()) std::filesystem::remove_all(dir_, ec);
  }

  // The shell command that starts yoteika at a pinned time in a UTF-8 locale.
  std::string Command(const std::string& when, const std::string& args) const {
    return "env LANG=C.UTF-8 LC_ALL=C.UTF-8 TERM=xterm-256color TZ=UTC " YOTEIKA_SOURCE_DIR "/tests/support/pinned_clock '" + when + "' " +
           std::string(YOTEIKA_BINARY_DIR) + "/yoteika " + args;
  }

  std::filesystem::path dir_;
};

TEST_F(YoteikaEndToEnd, MainScreenMovesAndQuitsWithFarewell) {
  TmuxSession tmux(Command("1993-06-09 10:00:00", "1"), dir_.string());
  ASSERT_TRUE(tmux.WaitFor("1993/ 6")) << tmux.Capture();
  EXPECT_NE(tmux.Line(1).find("平成  ５年(1993)  ６月  ９日(水)"), std::string::npos) << tmux.Capture();
  EXPECT_NE(tmux.Line(13).find("平成  ５年(1993)  ６月  ９日("), std::string::npos) << tmux.Capture();
  EXPECT_NE(tmux.Line(24).find("設　定 前　月 本　日 次　月 指定日    週予定"), std::string::npos) << tmux.Capture();
  // The clock runs: the seconds change while the program waits for a key.
  const std::string clock_before = tmux.Line(1).substr(tmux.Line(1).find("AM"));
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  tmux.WaitSettled();
  EXPECT_NE(tmux.Line(1).substr(tmux.Line(1).find("AM")), clock_before);

  struct Step {
    const char* keys;
    const char* lower_pane;  // the cursor date afterwards
  };
  const Step steps[] = {
      {"Right", "平成  ５年(1993)  ６月１０日("},
      {"Down", "平成  ５年(1993)  ６月１７日("},
      {"F4", "平成  ５年(1993)  ７月１７日("},
      {"PageDown", "平成  ５年(1993)  ８月１７日("},
      {"PageUp", "平成  ５年(1993)  ７月１７日("},
      {"Up Up Up", "平成  ５年(1993)  ７月  ３日("},
      {"Left Left Left", "平成  ５年(1993)  ６月３０日("},
      {"F3", "平成  ５年(1993)  ６月  ９日("},
  };
  for (const Step& s : steps) {
    tmux.SendKeys(s.keys);
    ASSERT_TRUE(tmux.WaitFor(s.lower_pane)) << s.keys << "\n" << tmux.Capture();
  }
  tmux.SendKeys("F10");
  const auto status = tmux.WaitExit();
  ASSERT_TRUE(status.has_value()) << tmux.Capture();
  EXPECT_EQ(*status, 1);
  EXPECT_EQ(tmux.Line(0), "スケジューラを終了しました。") << tmux.Capture();
  EXPECT_EQ(tmux.Line(1), ">>>>> YOTEIKA Ver3.15  <<<<<") << tmux.Capture();
}

TEST_F(YoteikaEndToEnd, QuitKeysEndWithStatusOne) {
  for (const char* key : {"Escape", "q", "Q"}) {
    TmuxSession tmux(Command("1993-06-09 10:00:00", "1"), dir_.string());
    ASSERT_TRUE(tmux.WaitFor("1993/ 6")) << tmux.Capture();
    tmux.SendKeys(key);
    const auto status = tmux.WaitExit();
    ASSERT_TRUE(status.has_value()) << key << "\n" << tmux.Capture();
    EXPECT_EQ(*status, 1) << key;
    EXPECT_EQ(tmux.Line(0), "スケジューラを終了しました。") << key;
  }
}

TEST_F(YoteikaEndToEnd, MissingSettingsTableLeavesItsMessage) {
  std::filesystem::remove(dir_ / "YOTEIKA.TBL");
  TmuxSession tmux(Command("1993-06-09 10:00:00", "1"), dir_.string());
  const auto status = tmux.WaitExit();
  ASSERT_TRUE(status.has_value()) << tmux.Capture();
  EXPECT_EQ(*status, 1);
  EXPECT_EQ(tmux.Line(0), "テーブルファイル(YOTEIKA.TBL)が見つかりません.") << tmux.Capture();
}

TEST_F(YoteikaEndToEnd, CtrlCAndSigtermEndCleanly) {
  {
    TmuxSession tmux(Command("1993-06-09 10:00:00", "1"), dir_.string());
    ASSERT_TRUE(tmux.WaitFor("1993/ 6")) << tmux.Capture();
    tmux.SendKeys("C-c");
    const auto status = tmux.WaitExit();
    ASSERT_TRUE(status.has_value()) << tmux.Capture();
    EXPECT_EQ(*status, 1);
    EXPECT_EQ(tmux.Line(0), "スケジューラを終了しました。") << tmux.Capture();
  }
  {
    TmuxSession tmux(Command("1993-06-09 10:00:00", "1"), dir_.string());
    ASSERT_TRUE(tmux.WaitFor("1993/ 6")) << tmux.Capture();
    // Only the program of this pane's session gets the signal (not the faketime wrapper).
    RunCommand("pkill -TERM -x yoteika -s " + std::to_string(tmux.PanePid()));
    const auto status = tmux.WaitExit();
    ASSERT_TRUE(status.has_value()) << tmux.Capture();
    EXPECT_EQ(*status, 1);
    EXPECT_EQ(tmux.Line(0), "スケジューラを終了しました。") << tmux.Capture();
    // The terminal is back in cooked mode: the shell's echo of the marker line shows it.
    EXPECT_NE(tmux.Capture().find("[exit 1]"), std::string::npos);
  }
}

TEST_F(YoteikaEndToEnd, SmallTerminalShowsANoticeUntilResized) {
  TmuxSession tmux(Command("1993-06-09 10:00:00", "1"), dir_.string(), 60, 20);
  ASSERT_TRUE(tmux.WaitFor("80x25")) << tmux.Capture();
  tmux.Resize(80, 25);
  ASSERT_TRUE(tmux.WaitFor("1993/ 6")) << tmux.Capture();
  EXPECT_NE(tmux.Line(13).find("平成  ５年(1993)  ６月  ９日("), std::string::npos) << tmux.Capture();
}

}  // namespace

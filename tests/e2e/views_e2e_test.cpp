// The month list and the calendar board in the real yoteika binary, 80 x 25 in tmux: space
// opens the list, L there hands over to the board, ESC on the board brings the main screen back
// exactly as it was.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <string_view>

#include "console/encoding.h"
#include "support/tmux.h"

namespace {

using testing_support::RunCommand;
using testing_support::TmuxSession;

class ViewsEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!TmuxSession::Available()) GTEST_SKIP() << "tmux is not installed (make test installs it)";
    int status = 0;
    RunCommand("command -v faketime >/dev/null 2>&1", &status);
    if (status != 0) GTEST_SKIP() << "faketime is not installed (make test installs it)";
    std::string templ = (std::filesystem::temp_directory_path() / "yoteika-views-XXXXXX").string();
    ASSERT_NE(::mkdtemp(templ.data()), nullptr);
    dir_ = templ;
    Write("YOTEIKA.TBL", console::SjisFromSource("WORK 会議\r\n"));
    Write("YOTEIKA.DAT", console::SjisFromSource("1993  6  9 0 0 0 本社会議\r\n"
                                                 "1993  6 10 1 1 0 秘密の用事\r\n"
                                                 "1993  6 12 2 0 0 旅行\r\n"));
  }
  void TearDown() override {
    std::error_code ec;
    if (!dir_.empty()) std::filesystem::remove_all(dir_, ec);
  }

  void Write(const std::string& name, const std::string& bytes) const {
    std::ofstream(dir_ / name, std::ios::binary) << bytes;
  }

  // yoteika at a pinned time in a UTF-8 locale, without the start-up display.
  static std::string Command() {
    return "env LANG=C.UTF-8 LC_ALL=C.UTF-8 TERM=xterm-256color TZ=UTC " YOTEIKA_SOURCE_DIR "/tests/support/pinned_clock '1993-06-09 "
           "10:00:00' " +
           std::string(YOTEIKA_BINARY_DIR) + "/yoteika 1";
  }

  // The pane's text, the running clock blanked out.
  static std::string ScreenWithoutClock(const TmuxSession& tmux) {
    static const std::regex kClock("[AP]M [ 0-9]{2}:[ 0-9]{2}:[ 0-9]{2}");
    return std::regex_replace(tmux.Capture(), kClock, "CLOCK");
  }
  // The main screen's cursor cell: the 9th in the middle pane, magenta (a work entry) reversed.
  static constexpr std::string_view kCursorCell = "\x1b[7m\x1b[35m 9";

  std::filesystem::path dir_;
};

TEST_F(ViewsEndToEnd, SpaceListLBoardEscBackToAnIntactMainScreen) {
  TmuxSession tmux(Command(), dir_.string());
  ASSERT_TRUE(tmux.WaitFor("1993/ 6")) << tmux.Capture();
  const std::string main_screen = ScreenWithoutClock(tmux);
  ASSERT_NE(tmux.Capture(true).find(kCursorCell), std::string::npos) << tmux.Capture(true);

  tmux.SendKeys("Space");
  ASSERT_TRUE(tmux.WaitFor("月　　　予　　　定　　　表")) << tmux.Capture();
  EXPECT_NE(tmux.Line(1).find("(1993/ 6)"), std::string::npos) << tmux.Capture();
  EXPECT_NE(tmux.Line(11).find(" 9水"), std::string::npos) << tmux.Capture();
  EXPECT_NE(tmux.Line(11).find("--本社会議"), std::string::npos) << tmux.Capture();
  EXPECT_NE(tmux.Line(12).find("--SECRET"), std::string::npos) << tmux.Capture();
  EXPECT_NE(tmux.Line(24).find("戻　る ｶﾚﾝﾀﾞｰ 予　告 戻　る"), std::string::npos) << tmux.Capture();

  // Down to the 10th, then L: the board opens at once on that date.
  tmux.SendKeys("Down");
  tmux.WaitSettled();
  tmux.SendKeys("L");
  ASSERT_TRUE(tmux.WaitFor("カレンダーボード")) << tmux.Capture();
  EXPECT_NE(tmux.Line(21).find("平成  ５年(1993)  ６月"), std::string::npos) << tmux.Capture();
  EXPECT_NE(tmux.Line(5).find(" 9(水)"), std::string::npos) << tmux.Capture();
  EXPECT_NE(tmux.Line(6).find("本社会議"), std::string::npos) << tmux.Capture();
  EXPECT_NE(tmux.Line(6).find("SECRET"), std::string::npos) << tmux.Capture();
  EXPECT_NE(tmux.Line(22).find("H.5(1993)/ 6/ 9"), std::string::npos) << tmux.Capture();
  // The cursor label of the 10th is the one shown in reverse video.
  EXPECT_NE(tmux.Capture(true).find("\x1b[7m10(木)"), std::string::npos) << tmux.Capture(true);

  // Back to the 9th and ESC: the main screen is drawn again exactly as it was.
  tmux.SendKeys("Left");
  tmux.WaitSettled();
  tmux.SendKeys("Escape");
  ASSERT_TRUE(tmux.WaitFor("週予定")) << tmux.Capture();
  EXPECT_EQ(ScreenWithoutClock(tmux), main_screen);
  EXPECT_NE(tmux.Capture(true).find(kCursorCell), std::string::npos) << tmux.Capture(true);

  tmux.SendKeys("q");
  const auto status = tmux.WaitExit();
  ASSERT_TRUE(status.has_value()) << tmux.Capture();
  EXPECT_EQ(*status, 1);
}

TEST_F(ViewsEndToEnd, StartWithoutArgumentShowsNoticesThenTodayThenTheMainScreen) {
  Write("YOTEIKA.DAT", console::SjisFromSource("1993  6  9 0 0 0 本社会議\r\n"
                                               "1993  6 10 1 0 1 歯医者\r\n"));
  const std::string command = std::regex_replace(Command(), std::regex(" 1$"), "");
  TmuxSession tmux(command, dir_.string());
  // The advance notices first: tomorrow's flagged entry.
  ASSERT_TRUE(tmux.WaitFor("歯医者")) << tmux.Capture();
  EXPECT_NE(tmux.Capture().find("明  日"), std::string::npos) << tmux.Capture();
  tmux.SendKeys("Enter");
  // Then today's schedule with today's entry.
  ASSERT_TRUE(tmux.WaitFor("本社会議")) << tmux.Capture();
  EXPECT_NE(tmux.Capture().find("平成  5年  6月  9日(水)"), std::string::npos) << tmux.Capture();
  tmux.SendKeys("Enter");
  // Then the main screen, without either box.
  ASSERT_TRUE(tmux.WaitForGone("本社会議")) << tmux.Capture();
  EXPECT_NE(tmux.Capture().find("週予定"), std::string::npos) << tmux.Capture();
  EXPECT_EQ(tmux.Capture().find("歯医者"), std::string::npos) << tmux.Capture();
  std::ifstream counter(dir_ / "yoteika.cnt", std::ios::binary);
  std::string counted((std::istreambuf_iterator<char>(counter)), std::istreambuf_iterator<char>());
  EXPECT_EQ(counted, "1993 6 9 1\r\n");
  tmux.SendKeys("q");
  EXPECT_EQ(tmux.WaitExit().value_or(-1), 1);
}

}  // namespace

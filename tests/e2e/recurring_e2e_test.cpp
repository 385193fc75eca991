// An execution reservation in the real yoteika binary, 80 x 25 in tmux: started without
// arguments in a fresh directory (the first start of the day), it asks in its box, runs the
// command on "y" and shows its output with the key prompt, then the main screen returns with
// the day's listing.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "console/encoding.h"
#include "support/tmux.h"

namespace {

using testing_support::RunCommand;
using testing_support::TmuxSession;

class RecurringEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!TmuxSession::Available()) GTEST_SKIP() << "tmux is not installed (make test installs it)";
    int status = 0;
    RunCommand("command -v faketime >/dev/null 2>&1", &status);
    if (status != 0) GTEST_SKIP() << "faketime is not installed (make test installs it)";
    std::string templ = (std::filesystem::temp_directory_path() / "yoteika-recurring-XXXXXX").string();
    ASSERT_NE(::mkdtemp(templ.data()), nullptr);
    dir_ = templ;
  }
  void TearDown() override {
    std::error_code ec;
    if (!dir_.empty()) std::filesystem::remove_all(dir_, ec);
  }

  void Write(const std::string& name, const std::string& bytes) const {
    std::ofstream(dir_ / name, std::ios::binary) << bytes;
  }
  std::string Read(const std::string& name) const {
    std::ifstream in(dir_ / name, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }

  // yoteika without arguments at a pinned time in a UTF-8 locale, with /bin/sh for commands.
  std::string Command() const {
    return "env -u COMSPEC LANG=C.UTF-8 LC_ALL=C.UTF-8 TERM=xterm-256color TZ=UTC " YOTEIKA_SOURCE_DIR "/tests/support/pinned_clock "
           "'1993-06-09 10:00:00' " +
           std::string(YOTEIKA_BINARY_DIR) + "/yoteika";
  }

  std::filesystem::path dir_;
};

TEST_F(RecurringEndToEnd, ReservationAsksRunsOnYesAndTheMainScreenReturns) {
  Write("YOTEIKA.TBL", console::SjisFromSource("WORK 会議\r\n"));
  Write("YOTEIKA.CAL", console::SjisFromSource("1 6 9 創立記念日\r\n1 6 9 *echo done > out.txt; echo reserved\r\n"));
  TmuxSession tmux(Command(), dir_.string());
  ASSERT_TRUE(tmux.WaitFor("実行しますか(Yes/NO)")) << tmux.Capture();
  EXPECT_NE(tmux.Line(10).find("今日は"), std::string::npos) << tmux.Capture();
  EXPECT_NE(tmux.Line(11).find("echo done >  の実行日です。"), std::string::npos) << tmux.Capture();
  EXPECT_FALSE(std::filesystem::exists(dir_ / "out.txt"));

  tmux.SendKeys("y");
  ASSERT_TRUE(tmux.WaitFor("どれかキーを押して下さい.....")) << tmux.Capture();
  EXPECT_EQ(Read("out.txt"), "done\n");
  // The command's output and the prompt stand together on the terminal's normal screen.
  const std::string shown = "\n" + tmux.Capture();
  EXPECT_NE(shown.find("\nreserved\nどれかキーを押して下さい.....\n"), std::string::npos) << shown;
  EXPECT_EQ(shown.find("1993/ 6"), std::string::npos) << shown;

  tmux.SendKeys("Space");
  ASSERT_TRUE(tmux.WaitFor("1993/ 6")) << tmux.Capture();
  EXPECT_EQ(tmux.Capture().find("実行しますか"), std::string::npos) << tmux.Capture();
  // The star is an ambiguous-width glyph: the terminal may show a blank after it.
  EXPECT_NE(tmux.Line(16).find("★"), std::string::npos) << tmux.Capture();
  EXPECT_NE(tmux.Line(16).find("創立記念日"), std::string::npos) << tmux.Capture();
  EXPECT_NE(tmux.Line(17).find("実行日 echo done > out.txt; echo reserved"), std::string::npos) << tmux.Capture();
  EXPECT_NE(tmux.Line(15).find(" 6/ 9"), std::string::npos) << tmux.Capture();

  // The program still takes commands, and the reservation is not offered again.
  tmux.SendKeys("Right");
  ASSERT_TRUE(tmux.WaitFor(" 6/10")) << tmux.Capture();
  tmux.SendKeys("Left");
  ASSERT_TRUE(tmux.WaitFor("実行日 *echo done")) << tmux.Capture();
  tmux.SendKeys("q");
  const auto status = tmux.WaitExit();
  ASSERT_TRUE(status.has_value()) << tmux.Capture();
  EXPECT_EQ(*status, 1);
}

}  // namespace

// The X and E commands of the real yoteika binary in an 80 x 25 tmux window: the command's
// output and the key prompt on the terminal, then the main screen back as it was.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "console/encoding.h"
#include "support/tmux.h"

namespace {

using testing_support::RunCommand;
using testing_support::TmuxSession;

class OutsideEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!TmuxSession::Available()) GTEST_SKIP() << "tmux is not installed (make test installs it)";
    int status = 0;
    RunCommand("command -v faketime >/dev/null 2>&1", &status);
    if (status != 0) GTEST_SKIP() << "faketime is not installed (make test installs it)";
    std::string templ =
        (std::filesystem::temp_directory_path() / "yoteika-outside-XXXXXX").string();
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

  // yoteika at a pinned time in a UTF-8 locale, without COMSPEC so /bin/sh runs commands.
  std::string Command() const {
    return "env -u COMSPEC LANG=C.UTF-8 LC_ALL=C.UTF-8 TERM=xterm-256color TZ=UTC " YOTEIKA_SOURCE_DIR "/tests/support/pinned_clock "
           "'1993-06-09 10:00:00' " +
           std::string(YOTEIKA_BINARY_DIR) + "/yoteika 1";
  }

  // The screen with colours, the running clock on row 1 cut off (it is the only thing that
  // changes by itself).
  static std::string MainScreen(const TmuxSession& tmux) {
    std::istringstream in(tmux.Capture(true));
    std::string out, line;
    for (int row = 0; std::getline(in, line); ++row) {
      if (row == 1) {
        const auto clock = line.find_last_of("AP", line.rfind('M'));
        if (clock != std::string::npos) line.resize(clock);
      }
      out += line + "\n";
    }
    return out;
  }

  std::filesystem::path dir_;
};

TEST_F(OutsideEndToEnd, XShowsTheOutputWithThePromptAndTheMainScreenComesBack) {
  Write("YOTEIKA.TBL", console::SjisFromSource("WORK 会議\r\n"));
  TmuxSession tmux(Command(), dir_.string());
  ASSERT_TRUE(tmux.WaitFor("1993/ 6")) << tmux.Capture();
  const std::string before = MainScreen(tmux);

  tmux.SendKeys("x");
  ASSERT_TRUE(tmux.WaitFor("?")) << tmux.Capture();
  tmux.SendText("echo hello");
  ASSERT_TRUE(tmux.WaitFor("?echo hello")) << tmux.Capture();
  tmux.SendKeys("Enter");
  ASSERT_TRUE(tmux.WaitFor("どれかキーを押して下さい.....")) << tmux.Capture();
  // The output and the prompt stand together on the terminal's normal screen.
  const std::string shown = "\n" + tmux.Capture();
  EXPECT_NE(shown.find("\nhello\nどれかキーを押して下さい.....\n"), std::string::npos) << shown;
  EXPECT_EQ(shown.find("1993/ 6"), std::string::npos) << shown;
  EXPECT_NE(tmux.Capture(true).find("\x1b[33mどれかキーを押して下さい"), std::string::npos)
      << tmux.Capture(true);

  tmux.SendKeys("Space");
  ASSERT_TRUE(tmux.WaitFor("1993/ 6")) << tmux.Capture();
  EXPECT_EQ(MainScreen(tmux), before);
  // The program still takes commands.
  tmux.SendKeys("q");
  const auto status = tmux.WaitExit();
  ASSERT_TRUE(status.has_value()) << tmux.Capture();
  EXPECT_EQ(*status, 1);
}

TEST_F(OutsideEndToEnd, EmptyLineRunsNothing) {
  Write("YOTEIKA.TBL", console::SjisFromSource("WORK 会議\r\n"));
  TmuxSession tmux(Command(), dir_.string());
  ASSERT_TRUE(tmux.WaitFor("1993/ 6")) << tmux.Capture();
  const std::string before = MainScreen(tmux);
  tmux.SendKeys("x");
  ASSERT_TRUE(tmux.WaitFor("?")) << tmux.Capture();
  tmux.SendKeys("Enter");
  tmux.WaitSettled();
  EXPECT_EQ(tmux.Capture().find("どれかキー"), std::string::npos) << tmux.Capture();
  EXPECT_EQ(MainScreen(tmux), before);
}

TEST_F(OutsideEndToEnd, ERunsTheEditorAndTheMainScreenComesBack) {
  const std::string table = console::SjisFromSource("EDITOR ./ed.sh\r\nWORK 会議\r\n");
  Write("YOTEIKA.TBL", table);
  Write("addition.txt", console::SjisFromSource("打ち合わせ\r\n"));
  Write("ed.sh", "#!/bin/sh\ncat addition.txt >> YOTEIKA.TBL\necho edited\n");
  ::chmod((dir_ / "ed.sh").c_str(), 0755);
  TmuxSession tmux(Command(), dir_.string());
  ASSERT_TRUE(tmux.WaitFor("1993/ 6")) << tmux.Capture();
  const std::string before = MainScreen(tmux);

  tmux.SendKeys("e");
  for (int i = 0; i < 100 && Read("YOTEIKA.TBL") == table; ++i) tmux.WaitSettled();
  EXPECT_EQ(Read("YOTEIKA.TBL"), table + console::SjisFromSource("打ち合わせ\r\n"));
  ASSERT_TRUE(tmux.WaitFor("1993/ 6")) << tmux.Capture();
  EXPECT_EQ(MainScreen(tmux), before);
  tmux.SendKeys("q");
  const auto status = tmux.WaitExit();
  ASSERT_TRUE(status.has_value()) << tmux.Capture();
  EXPECT_EQ(*status, 1);
}

}  // namespace

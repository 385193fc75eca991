// Composing an entry from the main screen with the real binary in tmux.
#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "console/encoding.h"
#include "support/tmux.h"

namespace {

using testing_support::RunCommand;
using testing_support::TmuxSession;

TEST(EditingEndToEnd, NewEntryColoursItsDayOnTheMainScreen) {
  if (!TmuxSession::Available()) GTEST_SKIP() << "tmux is not installed (make test installs it)";
  int status = 0;
  RunCommand("command -v faketime >/dev/null 2>&1", &status);
  if (status != 0) GTEST_SKIP() << "faketime is not installed (make test installs it)";
  std::string templ = (std::filesystem::temp_directory_path() / "yoteika-edit-XXXXXX").string();
  ASSERT_NE(::mkdtemp(templ.data()), nullptr);
  const std::filesystem::path dir = templ;
  std::ofstream(dir / "YOTEIKA.TBL", std::ios::binary) << console::SjisFromSource("WORK 会議 出張\r\n");

  TmuxSession tmux("env LANG=C.UTF-8 LC_ALL=C.UTF-8 TERM=xterm-256color TZ=UTC " YOTEIKA_SOURCE_DIR "/tests/support/pinned_clock '1993-06-09 10:00:00' " +
                       std::string(YOTEIKA_BINARY_DIR) + "/yoteika 1",
                   dir.string());
  ASSERT_TRUE(tmux.WaitFor("1993/ 6")) << tmux.Capture();
  // f·1, "新規/変更", line 1, category 仕事, what 会議, then RETURN through when, where, who,
  // secret and notice, "書き込み" and "はい".
  const std::vector<std::pair<const char*, const char*>> steps = {
      {"F1", "新規/変更"}, {"Enter", "新規/変更モード"}, {"Enter", "基本選択"}, {"Enter", "何の用事？"},
      {"Down", "何の用事？"}, {"Enter", "いつ？"},   {"Enter", "どこ？"},   {"Enter", "誰？"},
      {"Enter", "シークレット指定"}, {"Enter", "予告指定"}, {"Enter", "チェックポイント"},
      {"Enter", "書込み再確認"},
  };
  for (const auto& [key, shows] : steps) {
    tmux.SendKeys(key);
    ASSERT_TRUE(tmux.WaitFor(shows)) << key << " → " << shows << "\n" << tmux.Capture();
  }
  tmux.SendKeys("Enter");
  // Back on the main screen: move the cursor off the 9th and read its colour.
  ASSERT_TRUE(tmux.WaitForGone("書込み再確認")) << tmux.Capture();
  tmux.SendKeys("Right");
  ASSERT_TRUE(tmux.WaitFor("  ６月１０日(")) << tmux.Capture();
  std::istringstream screen(tmux.Capture(true));
  std::string line;
  for (int row = 0; row <= 6 && std::getline(screen, line); ++row) {
  }
  // Magenta (work) on the 9th; the presenter may leave the blank before the digit uncoloured.
  EXPECT_TRUE(line.find("\x1b[35m 9") != std::string::npos || line.find("\x1b[35m9") != std::string::npos) << line;

  std::ifstream in(dir / "YOTEIKA.DAT", std::ios::binary);
  std::stringstream content;
  content << in.rdbuf();
  EXPECT_EQ(content.str(), "1993  6  9 0 0 0 " + console::SjisFromSource("会議") + "\r\n");
  tmux.SendKeys("q");
  EXPECT_EQ(tmux.WaitExit().value_or(-1), 1);
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
}

}  // namespace

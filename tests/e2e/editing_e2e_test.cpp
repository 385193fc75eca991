// Composing an entry from the main screen with the real binary in tmux.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "console/encoding.h"
#include "e2e/e2e_fixture.h"

namespace {

using e2e::TmuxSession;

class EditingEndToEnd : public e2e::EndToEndTest {};

TEST_F(EditingEndToEnd, NewEntryColoursItsDayOnTheMainScreen) {
  Write("YOTEIKA.TBL", console::SjisFromSource("WORK 会議 出張\r\n"));
  TmuxSession tmux = Start();
  ASSERT_TRUE(Shows(tmux, "1993/ 6"));
  // f·1, "新規/変更", line 1, category 仕事, what 会議, then RETURN through when, where, who,
  // secret and notice, "書き込み" and "はい".
  const std::vector<std::pair<const char*, const char*>> steps = {
      {"F1", "新規/変更"},           {"Enter", "新規/変更モード"},
      {"Enter", "基本選択"},         {"Enter", "何の用事？"},
      {"Down", "何の用事？"},        {"Enter", "いつ？"},
      {"Enter", "どこ？"},           {"Enter", "誰？"},
      {"Enter", "シークレット指定"}, {"Enter", "予告指定"},
      {"Enter", "チェックポイント"}, {"Enter", "書込み再確認"},
  };
  for (const auto& [key, shows] : steps) {
    tmux.SendKeys(key);
    ASSERT_TRUE(Shows(tmux, shows)) << key << " → " << shows;
  }
  ASSERT_TRUE(ShowsBox(tmux, "書込み再確認"));
  tmux.SendKeys("Enter");
  // Back on the main screen: move the cursor off the 9th and read its colour.
  ASSERT_TRUE(NoLongerShows(tmux, "書込み再確認"));
  tmux.SendKeys("Right");
  ASSERT_TRUE(Shows(tmux, "  ６月１０日("));
  const std::string line = tmux.Line(6, true);
  // Magenta (work) on the 9th; the presenter may leave the blank before the digit uncoloured.
  EXPECT_TRUE(line.find("\x1b[35m 9") != std::string::npos ||
              line.find("\x1b[35m9") != std::string::npos)
      << line;

  EXPECT_EQ(Read("YOTEIKA.DAT"), "1993  6  9 0 0 0 " + console::SjisFromSource("会議") + "\r\n");
  tmux.SendKeys("q");
  EXPECT_TRUE(ExitsWith(tmux, 1));
}

}  // namespace

// The X and E commands of the real yoteika binary in an 80 x 25 tmux window: the command's
// output and the key prompt on the terminal, then the main screen back as it was.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "console/encoding.h"
#include "e2e/e2e_fixture.h"

namespace {

using e2e::TmuxSession;

class OutsideEndToEnd : public e2e::EndToEndTest {};

TEST_F(OutsideEndToEnd, XShowsTheOutputWithThePromptAndTheMainScreenComesBack) {
  TmuxSession tmux = Start();
  ASSERT_TRUE(Shows(tmux, "1993/ 6"));
  const std::string before = MainScreen(tmux);

  tmux.SendKeys("x");
  ASSERT_TRUE(Shows(tmux, "?"));
  tmux.SendText("echo hello");
  ASSERT_TRUE(Shows(tmux, "?echo hello"));
  tmux.SendKeys("Enter");
  ASSERT_TRUE(Shows(tmux, "どれかキーを押して下さい....."));
  // The output and the prompt stand together on the terminal's normal screen.
  const std::string shown = "\n" + tmux.Capture();
  EXPECT_NE(shown.find("\nhello\nどれかキーを押して下さい.....\n"), std::string::npos) << shown;
  EXPECT_EQ(shown.find("1993/ 6"), std::string::npos) << shown;
  EXPECT_NE(tmux.Capture(true).find("\x1b[33mどれかキーを押して下さい"), std::string::npos)
      << tmux.Capture(true);

  tmux.SendKeys("Space");
  ASSERT_TRUE(Shows(tmux, "1993/ 6"));
  EXPECT_EQ(MainScreen(tmux), before);
  // The program still takes commands.
  tmux.SendKeys("q");
  ASSERT_TRUE(ExitsWith(tmux, 1));
}

TEST_F(OutsideEndToEnd, EmptyLineRunsNothing) {
  TmuxSession tmux = Start();
  ASSERT_TRUE(Shows(tmux, "1993/ 6"));
  const std::string before = MainScreen(tmux);
  tmux.SendKeys("x");
  ASSERT_TRUE(Shows(tmux, "?"));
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
  ::chmod((dir() / "ed.sh").c_str(), 0755);
  TmuxSession tmux = Start();
  ASSERT_TRUE(Shows(tmux, "1993/ 6"));
  const std::string before = MainScreen(tmux);

  tmux.SendKeys("e");
  SettleUntil(tmux, [&] { return Read("YOTEIKA.TBL") != table; });
  EXPECT_EQ(Read("YOTEIKA.TBL"), table + console::SjisFromSource("打ち合わせ\r\n"));
  ASSERT_TRUE(Shows(tmux, "1993/ 6"));
  EXPECT_EQ(MainScreen(tmux), before);
  tmux.SendKeys("q");
  ASSERT_TRUE(ExitsWith(tmux, 1));
}

// E in a UTF-8 terminal: the stand-in editor finds the table in UTF-8 (it leaves with status 3
// otherwise) and writes it back in UTF-8 with LF line ends and one phrase more.
TEST_F(OutsideEndToEnd, EHandsTheTableOverInUtf8AndWritesItBackInShiftJis) {
  Write("YOTEIKA.TBL", console::SjisFromSource("EDITOR ./ed.sh\r\nWORK 会議\r\n"));
  Write("ed.sh",
        "#!/bin/sh\n"
        "iconv -f UTF-8 -t UTF-8 \"$1\" > /dev/null && grep -q '^WORK 会議' \"$1\" || exit 3\n"
        "printf 'EDITOR ./ed.sh\\nWORK 会議\\n研修\\n' > \"$1\"\n");
  ::chmod((dir() / "ed.sh").c_str(), 0755);
  TmuxSession tmux = Start();
  ASSERT_TRUE(Shows(tmux, "1993/ 6"));
  const std::string before = MainScreen(tmux);

  tmux.SendKeys("e");
  const std::string expected = console::SjisFromSource("EDITOR ./ed.sh\r\nWORK 会議\r\n研修\r\n");
  SettleUntil(tmux, [&] { return Read("YOTEIKA.TBL") == expected; });
  EXPECT_EQ(Read("YOTEIKA.TBL"), expected);
  ASSERT_TRUE(Shows(tmux, "1993/ 6"));
  EXPECT_EQ(MainScreen(tmux), before);
  tmux.SendKeys("q");
  ASSERT_TRUE(ExitsWith(tmux, 1));
}

TEST_F(OutsideEndToEnd, ETextWithoutAShiftJisFormIsRefusedWithANotice) {
  const std::string table = console::SjisFromSource("EDITOR ./ed.sh\r\nWORK 会議\r\n");
  Write("YOTEIKA.TBL", table);
  Write("ed.sh", "#!/bin/sh\nprintf 'WORK \\360\\237\\230\\200\\n' > \"$1\"\n");
  ::chmod((dir() / "ed.sh").c_str(), 0755);
  TmuxSession tmux = Start();
  ASSERT_TRUE(Shows(tmux, "1993/ 6"));
  const std::string before = MainScreen(tmux);

  tmux.SendKeys("e");
  ASSERT_TRUE(Shows(tmux, "Shift-JISにない文字は書き込めません."));
  EXPECT_TRUE(Shows(tmux, "どれかキーを押して下さい....."));
  EXPECT_EQ(Read("YOTEIKA.TBL"), table);
  tmux.SendKeys("Space");
  ASSERT_TRUE(Shows(tmux, "1993/ 6"));
  EXPECT_EQ(MainScreen(tmux), before);
  EXPECT_EQ(Read("YOTEIKA.TBL"), table);
  tmux.SendKeys("q");
  ASSERT_TRUE(ExitsWith(tmux, 1));
}

}  // namespace

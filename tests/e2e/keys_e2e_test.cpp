// Keys that reach the real yoteika binary together, in one write to its terminal (a paste, an ssh
// connection, key repeat): every one is delivered in order, except where a confirmation that
// writes or deletes is asked, which discards what was typed before it showed. Also full-width
// letters and digits, typed with an input method, acting as their half-width keys.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "console/encoding.h"
#include "e2e/e2e_fixture.h"

namespace {

using e2e::TmuxSession;

// What the keys send on an xterm in keypad mode (the program turns it on).
constexpr const char* kRight = "\x1bOC";
constexpr const char* kDown = "\x1bOB";
constexpr const char* kF1 = "\x1bOP";

std::string Repeat(const std::string& bytes, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += bytes;
  return out;
}

class KeysEndToEnd : public e2e::EndToEndTest {};

TEST_F(KeysEndToEnd, FiveRightsInOneWriteMoveFiveDays) {
  TmuxSession tmux = Start();
  ASSERT_TRUE(Shows(tmux, "1993/ 6"));
  tmux.SendBytes(Repeat(kRight, 5));
  EXPECT_TRUE(Shows(tmux, "平成  ５年(1993)  ６月１４日("));
}

TEST_F(KeysEndToEnd, DateDialogTakesDigitsSentTogether) {
  TmuxSession tmux = Start();
  ASSERT_TRUE(Shows(tmux, "1993/ 6"));
  // J, then Heisei 16 and RETURN for each field, all in one write.
  tmux.SendBytes("j16\r\r\r");
  EXPECT_TRUE(Shows(tmux, "平成１６年(2004)  ６月  ９日("));
}

TEST_F(KeysEndToEnd, DeleteConfirmationIgnoresAReturnSentWithTheMenuKeys) {
  const std::string data = console::SjisFromSource(
      "1993  5 20 0 0 0 五月の会議\r\n"
      "1993  6  9 0 0 0 本社会議\r\n"
      "1993  6 12 2 0 0 旅行\r\n"
      "1993  7  1 1 0 0 七月の用事\r\n");
  Write("YOTEIKA.DAT", data);
  TmuxSession tmux = Start();
  ASSERT_TRUE(Shows(tmux, "1993/ 6"));
  tmux.SendKeys("d");
  ASSERT_TRUE(Shows(tmux, "削除選択メニュー"));
  // ↓ to "当月データ全削除", RETURN, and a second RETURN that would answer the confirmation.
  tmux.SendBytes(std::string(kDown) + "\r\r");
  tmux.WaitSettled();
  EXPECT_EQ(Read("YOTEIKA.DAT"), data);
  ASSERT_TRUE(Shows(tmux, "よろしいですか？"));
  // A RETURN pressed once the question shows is the answer.
  tmux.SendKeys("Enter");
  ASSERT_TRUE(NoLongerShows(tmux, "よろしいですか？"));
  EXPECT_EQ(Read("YOTEIKA.DAT"), console::SjisFromSource("1993  5 20 0 0 0 五月の会議\r\n"
                                                         "1993  7  1 1 0 0 七月の用事\r\n"));
}

TEST_F(KeysEndToEnd, WriteConfirmationIgnoresAReturnSentWithTheChoices) {
  Write("YOTEIKA.TBL", console::SjisFromSource("WORK 会議 出張\r\n"));
  TmuxSession tmux = Start();
  ASSERT_TRUE(Shows(tmux, "1993/ 6"));
  // f·1, "新規/変更", line 1, 仕事, 会議, RETURN through when, where, who, secret and notice,
  // "書き込み", and one RETURN more that would answer "はい": all in one write.
  tmux.SendBytes(std::string(kF1) + "\r\r\r" + kDown + "\r" + Repeat("\r", 5) + "\r\r");
  tmux.WaitSettled();
  EXPECT_FALSE(std::filesystem::exists(dir() / "YOTEIKA.DAT"));
  ASSERT_TRUE(Shows(tmux, "書込み再確認"));
  tmux.SendKeys("Enter");
  ASSERT_TRUE(NoLongerShows(tmux, "書込み再確認"));
  EXPECT_EQ(Read("YOTEIKA.DAT"), "1993  6  9 0 0 0 " + console::SjisFromSource("会議") + "\r\n");
}

TEST_F(KeysEndToEnd, FullWidthLettersAndDigitsActAsTheirKeys) {
  TmuxSession tmux = Start();
  ASSERT_TRUE(Shows(tmux, "1993/ 6"));
  tmux.SendText("ｊ");
  ASSERT_TRUE(Shows(tmux, "指定年月日"));
  tmux.SendText("１６");
  tmux.SendKeys("Enter");
  tmux.SendKeys("Enter");
  tmux.SendKeys("Enter");
  ASSERT_TRUE(Shows(tmux, "平成１６年(2004)  ６月  ９日("));
  tmux.SendText("ｑ");
  EXPECT_TRUE(ExitsWith(tmux, 1));
}

}  // namespace

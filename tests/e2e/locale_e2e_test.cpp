// The real yoteika binary on a pseudo-terminal of its own in an EUC-JP locale (built for the
// test): what it writes is EUC-JP, and what is typed in EUC-JP reaches it as Shift-JIS.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "e2e/e2e_fixture.h"
#include "support/iconv_reference.h"
#include "support/locales.h"
#include "support/pty.h"

namespace {

namespace fs = std::filesystem;
using testing_support::EucJp;
using testing_support::PtySession;
using testing_support::ShiftJis;

constexpr const char* kF1 = "\x1bOP";

class EucJpLocaleEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!e2e::FaketimeAvailable()) GTEST_SKIP() << e2e::kNoFaketime;
    locpath_ = testing_support::BuiltLocale("ja_JP.eucJP", "ja_JP", "EUC-JP");
    if (locpath_.empty()) GTEST_SKIP() << "localedef or the EUC-JP character map is missing";
    dir_ = e2e::MakeDataDirectory();
    ASSERT_FALSE(dir_.empty());
  }
  void TearDown() override {
    std::error_code ec;
    if (!dir_.empty()) fs::remove_all(dir_, ec);
  }

  // yoteika in the locale at the pinned time, without the start-up display.
  std::string Command() const {
    return "exec " + e2e::Command({.env = testing_support::LocaleEnv(locpath_, "ja_JP.eucJP") +
                                          " " + e2e::kXterm});
  }

  std::string Read(const std::string& name) const {
    std::ifstream in(dir_ / name, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
  }

  // Sends the bytes, then waits for the EUC-JP form of the text to be written after them and
  // for the screen to settle.
  static ::testing::AssertionResult SendAndWait(PtySession& pty, const std::string& bytes,
                                                const std::string& utf8_text) {
    const std::size_t mark = pty.Output().size();
    pty.Send(bytes);
    if (!pty.WaitForOutput(EucJp(utf8_text), std::chrono::seconds(10), mark)) {
      return ::testing::AssertionFailure() << "\"" << utf8_text << "\" never came in EUC-JP after "
                                           << testing::PrintToString(bytes);
    }
    pty.WaitQuiet();
    return ::testing::AssertionSuccess();
  }

  std::string locpath_;
  fs::path dir_;
};

TEST_F(EucJpLocaleEndToEnd, TheMainScreenIsWrittenInEucJp) {
  PtySession pty(Command(), dir_.string());
  ASSERT_TRUE(pty.Started());
  ASSERT_TRUE(pty.WaitForOutput(EucJp("設　定"))) << pty.Output();
  pty.WaitQuiet();
  const std::string& out = pty.Output();
  // Kanji, full-width digits, half-width katakana (SS2), the category legend.
  for (const char* text : {"平成", "５年(1993)", "６月", "ｶﾚﾝﾀﾞｰ", "ﾌｧｼﾞ選択", "仕事", "終　了"}) {
    EXPECT_NE(out.find(EucJp(text)), std::string::npos) << text;
  }
  // Nothing of it in UTF-8, and no UTF-8 line glyphs: a frame of ASCII lines.
  EXPECT_EQ(out.find("設"), std::string::npos);
  EXPECT_EQ(out.find("─"), std::string::npos);
  EXPECT_NE(out.find("+-----"), std::string::npos);
  pty.Send("q");
  EXPECT_EQ(pty.WaitExit(), 1);
  EXPECT_NE(pty.Output().find(EucJp("スケジューラを終了しました。")), std::string::npos);
}

// A text typed in EUC-JP into the day editor is stored in YOTEIKA.DAT as Shift-JIS.
TEST_F(EucJpLocaleEndToEnd, TypedEucJpIsStoredAsShiftJis) {
  PtySession pty(Command(), dir_.string());
  ASSERT_TRUE(pty.Started());
  ASSERT_TRUE(pty.WaitForOutput(EucJp("設　定"))) << pty.Output();
  pty.WaitQuiet();
  const std::string typed = "予定ｶﾅ漢字";
  // f·1, "新規/変更", line 1, category 仕事, "キーボード入力" for what, the text, then RETURN
  // through when, where, who, secret and notice, "書き込み" and "はい".
  const std::vector<std::pair<std::string, std::string>> steps = {
      {kF1, "新規/変更"},
      {"\r", "新規/変更モード"},
      {"\r", "基本選択"},
      {"\r", "何の用事？"},
      {"\r", "?"},
      {EucJp(typed), typed},
      {"\r", "いつ？"},
      {"\r", "どこ？"},
      {"\r", "誰？"},
      {"\r", "シークレット指定"},
      {"\r", "予告指定"},
      {"\r", "チェックポイント"},
      {"\r", "書込み再確認"},
  };
  for (const auto& [bytes, shows] : steps) ASSERT_TRUE(SendAndWait(pty, bytes, shows));
  ASSERT_TRUE(SendAndWait(pty, "\r", "設　定"));
  EXPECT_EQ(Read("YOTEIKA.DAT"), "1993  6  9 0 0 0 " + ShiftJis(typed) + "\r\n");

  // A typed command line (of at most 20 bytes) goes to the shell in EUC-JP, and the prompt
  // after it is EUC-JP too.
  ASSERT_TRUE(SendAndWait(pty, "x", "?"));
  ASSERT_TRUE(SendAndWait(pty, "echo " + EucJp("予定ｶﾅ") + ">t\r", "どれかキーを押して下さい"));
  EXPECT_EQ(Read("t"), EucJp("予定ｶﾅ\n"));
  ASSERT_TRUE(SendAndWait(pty, " ", "設　定"));
  pty.Send("q");
  EXPECT_EQ(pty.WaitExit(), 1);
}

}  // namespace

// Keys as they reach the program from today's terminals: several in one read (a paste, an ssh
// connection, key repeat) are all delivered in order, except where a box whose answer writes,
// deletes or ends the program discards what was typed before it showed; and full-width letters
// and digits, as an input method types them, act as their half-width keys.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/encoding.h"
#include "console/keyboard.h"
#include "mainscreen/main_loop.h"
#include "support/headless.h"

namespace mainscreen {
namespace {

using console::PcKey;
using console::TermEvent;
using testing_support::Char;
using testing_support::Enter;
using testing_support::Esc;
using testing_support::Key;

constexpr int kScriptEnded = -1;

const TermEvent kDown = Char("\x0a");
const TermEvent kF1 = Char("\x7c");  // what f·1 sends

class KeyInputTest : public testing_support::HeadlessTest {
 protected:
  void SetUp() override {
    HeadlessTest::SetUp();
    WriteFile("YOTEIKA.TBL", console::SjisFromSource("WORK 会議\r\n"));
  }

  // Runs YOTEIKA on the scripted keys; the exit status, or kScriptEnded when it was still
  // waiting for a key when the script ran out.
  int Run(std::vector<std::string> args = {"1"}) {
    try {
      return RunYoteika(ui, model, args);
    } catch (const testing_support::ScriptEnded&) {
      return kScriptEnded;
    }
  }

  std::string LowerPaneDate() { return Row(13, 6, 29); }
};

TEST_F(KeyInputTest, KeysInOneReadAreAllDelivered) {
  keys_.PushTogether({Key(PcKey::Right), Key(PcKey::Right), Key(PcKey::Right), Key(PcKey::Right),
                      Key(PcKey::Right)});
  EXPECT_EQ(Run(), kScriptEnded);
  EXPECT_EQ(LowerPaneDate(), "平成  ５年(1993)  ６月１４日(");
  // J and the date typed in one read: every digit counts.
  SetUp();
  keys_.PushTextTogether("j16\r3\r24\r");
  EXPECT_EQ(Run(), kScriptEnded);
  EXPECT_EQ(LowerPaneDate(), "平成１６年(2004)  ３月２４日(");
  EXPECT_EQ(keys_.Discarded(), 0u);
}

// Each script opens a menu and goes on to its confirmation in one read, with one RETURN more
// that would answer "はい"; the files stay as they were until a RETURN typed afterwards.
TEST_F(KeyInputTest, ConfirmationsIgnoreKeysSentWithTheKeysBeforeThem) {
  const std::string dat = console::SjisFromSource(
      "1993  6  9 0 0 0 本社会議\r\n"
      "1993  6  9 1 0 0 食事\r\n"
      "1993  7  1 2 0 0 旅行\r\n");
  const std::string fzy = console::SjisFromSource("0 0 0 いつか\r\n");
  const struct {
    const char* what;
    std::vector<TermEvent> keys;
    const char* title;
    int title_columns;
  } kCases[] = {
      {"delete menu, whole month", {Char("d"), kDown, Enter(), Enter()}, "よろしいですか？", 16},
      {"line operation, delete all",
       {kF1, kDown, Enter(), Enter(), Enter()},
       "よろしいですか？",
       16},
      {"fuzzy menu, delete all",
       {Char("f"), kDown, Enter(), Enter(), Enter()},
       "よろしいですか？",
       16},
      // f·1, "新規/変更", line 1, 仕事, 会議, RETURN through when, where, who, secret and
      // notice, "書き込み".
      {"day editor, write",
       {kF1, Enter(), Enter(), Enter(), kDown, Enter(), Enter(), Enter(), Enter(), Enter(), Enter(),
        Enter(), Enter()},
       "書込み再確認",
       12},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    SetUp();
    WriteFile("YOTEIKA.DAT", dat);
    WriteFile("YOTEIKA.fzy", fzy);
    const std::size_t discarded = keys_.Discarded();
    keys_.PushTogether(c.keys);
    EXPECT_EQ(Run(), kScriptEnded);
    EXPECT_EQ(keys_.Discarded(), discarded + 1);
    EXPECT_EQ(Row(13, 53, c.title_columns), c.title);
    EXPECT_EQ(ReadFile("YOTEIKA.DAT"), dat);
    EXPECT_EQ(ReadFile("YOTEIKA.fzy"), fzy);
    // A RETURN typed once the question shows answers it.
    SetUp();
    WriteFile("YOTEIKA.DAT", dat);
    WriteFile("YOTEIKA.fzy", fzy);
    keys_.PushTogether(c.keys);
    keys_.Push(Enter());
    EXPECT_EQ(Run(), kScriptEnded);
    EXPECT_NE(ReadFile("YOTEIKA.DAT") + ReadFile("YOTEIKA.fzy"), dat + fzy);
  }
}

TEST_F(KeyInputTest, StartupDisplayIgnoresAnEscTypedBeforeItShows) {
  const std::string dat = "1993  6  9 0 0 1 " + console::SjisFromSource("会議") + "\r\n";
  // ESC typed before the advance notices show, and ESC sent with the key that closes them.
  const std::vector<std::vector<TermEvent>> typed_ahead = {{Esc()}, {Esc(), Esc()}};
  for (const auto& keys : typed_ahead) {
    SetUp();
    WriteFile("YOTEIKA.DAT", dat);
    keys_.PushTypedAhead(keys);
    EXPECT_EQ(Run({"2"}), kScriptEnded);
  }
  SetUp();
  WriteFile("YOTEIKA.DAT", dat);
  keys_.PushTogether({Char(" "), Esc()});
  EXPECT_EQ(Run({"2"}), kScriptEnded);
  // An ESC pressed once today's schedule shows still ends the program.
  SetUp();
  WriteFile("YOTEIKA.DAT", dat);
  keys_.PushTogether({Char(" "), Esc()});
  keys_.Push(Esc());
  EXPECT_EQ(Run({"2"}), kExitStatus);
}

// Full-width keys, typed with an input method, and their half-width keys do the same.
TEST_F(KeyInputTest, FullWidthLettersAndDigitsActAsTheirHalfWidthKeys) {
  const struct {
    const char* full;  // UTF-8; control codes stand for themselves
    const char* half;
  } kCases[] = {
      {"ｑ", "q"},
      {"Ｑ", "Q"},
      {"ｎ", "n"},
      {"Ｂ", "B"},
      {"ｎ\x0cｚ\x0c", "n\x0cz\x0c"},
      {"ｊ１６\r\r\r", "j16\r\r\r"},
      {"Ｊ\r０７\r３１\r", "J\r07\r31\r"},
      {"ｊ\r\r２\x08１９\r",
       "j\r\r2\x08"
       "19\r"},
      {"\x0cｍ\x0cｃ",
       "\x0cm\x0c"
       "c"},
      {"１", "1"},
      {"１ｎ０", "1n0"},
      {"ｗｑ\x0c", "wq\x0c"},
      {"ｌ", "l"},
      {"ｌｊ", "lj"},
      {" ｌ", " l"},
      {"ｄ", "d"},
      {"ｆ", "f"},
      {"ｏ\x0c", "o\x0c"},
      {"ｘ", "x"},
  };
  const auto run = [this](const char* utf8) {
    SetUp();
    keys_.PushText(console::SjisFromSource(utf8));
    const int status = Run();
    return std::to_string(status) + "\n" + Dump();
  };
  // The script without its full-width characters (U+FF01-FF7F in UTF-8): what the keys would
  // do if those were ignored.
  const auto without_full_width = [](std::string utf8) {
    for (std::size_t at; (at = utf8.find("\xEF\xBC")) != std::string::npos ||
                         (at = utf8.find("\xEF\xBD")) != std::string::npos;)
      utf8.erase(at, 3);
    return utf8;
  };
  const std::string untouched = run("");
  for (const auto& c : kCases) {
    const std::string half = run(c.half);
    EXPECT_TRUE(half != run(without_full_width(c.full).c_str())) << c.half << " changes nothing";
    EXPECT_TRUE(run(c.full) == half) << c.full << " did not do what " << c.half << " does";
  }
  // Other double-byte characters stay no command: full-width punctuation, kanji.
  for (const char* ignored : {"＊", "／", "＿", "｜", "　", "漢"}) {
    EXPECT_TRUE(run(ignored) == untouched) << ignored << " did something";
  }
}

}  // namespace
}  // namespace mainscreen

// The one-line input box: its frame, the line editor's limits and erasing, and the
// input-method switch program around the typing.
#include "widgets/line_input.h"

#include <gtest/gtest.h>
#include <unistd.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "console/console_text.h"
#include "console/encoding.h"
#include "console/keyboard.h"
#include "console/screen.h"
#include "support/headless.h"
#include "support/scoped_env.h"

namespace widgets {
using namespace console;
namespace {

using testing_support::Char;
using testing_support::Enter;
using testing_support::Esc;
using testing_support::Key;
using testing_support::Tab;

// Passes the script through and runs a check each time the line editor asks for a key.
class ProbeKeySource final : public KeySource {
 public:
  // Holds the inner source by reference, so that source has to outlive the probe. The callback is
  // taken by value and moved in, so the probe owns its copy.
  ProbeKeySource(KeySource& inner, std::function<void()> on_read)
      : inner_(inner), on_read_(std::move(on_read)) {}
  // The callback runs before the inner read, so it sees the console as it stands while the editor
  // waits: the echo of the previous key is done, the next key is not yet taken.
  std::optional<TermEvent> Read(std::optional<std::chrono::milliseconds> timeout) override {
    on_read_();
    return inner_.Read(timeout);
  }
  void Flush() override { inner_.Flush(); }

 private:
  KeySource& inner_;
  std::function<void()> on_read_;
};

class LineInputTest : public testing_support::HeadlessTest {
 protected:
  // A shell script in the temporary directory, executable.
  void WriteScript(const std::string& name, const std::string& body) {
    // The first line lets the system run the file directly. The file has to be written before
    // chmod, which needs an existing path.
    WriteFile(name, "#!/bin/sh\n" + body + "\n");
    ::chmod((dir_ / name).c_str(), 0755);
  }

  // The typed part of the box row, as UTF-8.
  std::string TypedCells() { return Row(11, 29, 18); }

  // As a fixture member this is built before the test body and destroyed after it, since gtest
  // makes a new fixture for each test.
  testing_support::WithoutEnvironmentVariable no_comspec_{"COMSPEC"};
};

// RETURN alone ends the input, so the box is checked with no typed text in it.
TEST_F(LineInputTest, BoxStandsAtItsCellsInYellowWithThePromptInWhite) {
  keys_.Push(Enter());
  std::string destination;
  InputLine(ui, kInputDirect, destination);

  // Frame characters are two Shift_JIS bytes wide and fill two cells. The middle row is 2 + 1 + 23
  // + 2 = 28 bytes, and the top and bottom rows are 2 + 12 * 2 + 2 = 28.
  std::string top = "\x86\xAE", middle = "\x86\xA4?" + std::string(23, ' ') + "\x86\xA4",
              bottom = "\x86\xB6";
  for (int i = 0; i < 12; ++i) {
    top += "\x86\xA2";
    bottom += "\x86\xA2";
  }
  top += "\x86\xB2";
  bottom += "\x86\xBA";
  EXPECT_EQ(RowSjis(ui, 10, 26, 28), top);
  EXPECT_EQ(RowSjis(ui, 11, 26, 28), middle);
  EXPECT_EQ(RowSjis(ui, 12, 26, 28), bottom);
  // Nothing outside columns 26-53 is touched.
  for (int row : {10, 11, 12}) {
    EXPECT_EQ(Row(row, 0, 26), std::string(26, ' ')) << row;
    EXPECT_EQ(Row(row, 54, 26), std::string(26, ' ')) << row;
  }
  for (int column = 26; column < 54; ++column) {
    EXPECT_EQ(ColourAt(column, 10), kYellow) << column;
    EXPECT_EQ(ColourAt(column, 12), kYellow) << column;
    // Columns 26-27 hold the left frame, so the question mark stands at 28 and typing begins at
    // 29.
    EXPECT_EQ(ColourAt(column, 11), column == 28 ? kWhite : kYellow) << column;
  }
  EXPECT_EQ(ui.console.attribute, AttributeByte(kWhite))
      << "the console colour is reset after the box";
}

TEST_F(LineInputTest, CursorIsShownWhileTypingAfterThePromptAndHiddenAtTheEnd) {
  // Three reads are expected, for "a", "b" and RETURN. Each entry shows the state before that key
  // is handled, so the columns run 29, 30, 31.
  std::vector<std::pair<int, bool>> seen;  // console column and cursor state at each key read
  ProbeKeySource probe(
      keys_, [&seen, this] { seen.emplace_back(ui.console.column, ui.console.cursor_shown); });
  ui.keyboard.source = &probe;
  keys_.PushText("ab");
  keys_.Push(Enter());
  std::string destination;
  EXPECT_EQ(InputLine(ui, kInputDirect, destination), 1);
  const std::vector<std::pair<int, bool>> expected = {{29, true}, {30, true}, {31, true}};
  EXPECT_EQ(seen, expected);
  EXPECT_EQ(ui.console.row, 11);
  EXPECT_FALSE(ui.console.cursor_shown);
}

struct TypingCase {
  const char* name;
  std::vector<TermEvent> keys;  // before the closing RETURN
  std::string line;             // UTF-8
  // Counts the bells left pending, one for a character that is refused because it no longer fits.
  int beeps;
};

class LineInputTypingTest : public LineInputTest,
                            public ::testing::WithParamInterface<TypingCase> {};

// Runs one script, then checks the returned line, the bell count, the echoed cells and the final
// cursor column against the same expected text.
TEST_P(LineInputTypingTest, KeepsAndEchoesWhatFits) {
  const TypingCase& c = GetParam();
  for (const auto& key : c.keys) keys_.Push(key);
  keys_.Push(Enter());
  // The old content makes it visible that an accepted line replaces the destination and is not
  // appended to it.
  std::string destination = "old";
  EXPECT_EQ(InputLine(ui, kInputDirect, destination), 1);
  const std::string expected = SjisFromSource(c.line);
  EXPECT_EQ(destination, expected);
  EXPECT_LE(destination.size(), kInputLineBytes);
  EXPECT_EQ(ui.console.pending_bells, c.beeps);
  // The echo shows exactly the line kept, erased characters blanked.
  std::string cells = c.line;
  // Padding is counted in Shift_JIS bytes, because one byte fills one cell; the UTF-8 length would
  // be too large for kanji. "ab" gets 16 blanks. A case's line must not exceed 18 bytes, or this
  // unsigned subtraction would wrap round.
  cells.append(18 - expected.size(), ' ');
  EXPECT_EQ(TypedCells(), cells);
  EXPECT_EQ(ui.console.column, 29 + static_cast<int>(expected.size()));
}

// Makes one key event per character, not per byte: "a漢" is three Shift_JIS bytes but gives two
// events, of one and two bytes.
std::vector<TermEvent> Typed(std::string_view utf8) {
  std::vector<TermEvent> out;
  const std::string sjis = SjisFromSource(utf8);
  for (std::size_t i = 0; i < sjis.size();) {
    // The cast matters where char is signed, since a lead byte would otherwise be passed on as a
    // negative value.
    const std::size_t n = IsSjisLead(static_cast<unsigned char>(sjis[i])) ? 2 : 1;
    out.push_back(TermEvent::Char(sjis.substr(i, n)));
    i += n;
  }
  return out;
}

std::vector<TermEvent> Join(std::initializer_list<std::vector<TermEvent>> parts) {
  std::vector<TermEvent> out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

const TermEvent kBackspace = TermEvent::Char("\x08");

// The limit is 18 bytes, not characters. After "a" and eight kanji 17 bytes are used, so a ninth
// kanji would need 19 and is refused with a beep, while the one-byte "b" still fits. Erasing a
// kanji from a full line leaves 16, so "xy" fits without a beep. The case names become parts of
// the gtest names, so they must be unique and use only letters, digits and the like.
INSTANTIATE_TEST_SUITE_P(
    LineInputTyping, LineInputTypingTest,
    ::testing::Values(
        TypingCase{"NineKanjiFill18Bytes", Typed("一二三四五六七八九"), "一二三四五六七八九", 0},
        TypingCase{"TenthKanjiIsRefusedWithABeep", Typed("一二三四五六七八九十"),
                   "一二三四五六七八九", 1},
        TypingCase{"KanjiRefusedAt17BytesButAsciiTaken", Typed("a一二三四五六七八九b"),
                   "a一二三四五六七八b", 1},
        TypingCase{"NineteenthAsciiRefused", Typed("abcdefghijklmnopqrs"), "abcdefghijklmnopqr", 1},
        TypingCase{"HalfWidthKanaAreSingleBytes", Typed("ｱｲｳｴｵｶｷｸｹｺｻｼｽｾｿﾀﾁﾂﾃ"),
                   "ｱｲｳｴｵｶｷｸｹｺｻｼｽｾｿﾀﾁﾂ", 1},
        TypingCase{"BackspaceRemovesBothBytesOfAKanji", Join({Typed("ab漢"), {kBackspace}}), "ab",
                   0},
        TypingCase{"LeftArrowErasesAsBackspace",
                   Join({Typed("ab漢"), {Key(PcKey::Left)}, Typed("c")}), "abc", 0},
        TypingCase{"BackspaceThenRetypeAtTheLimit",
                   Join({Typed("一二三四五六七八九"), {kBackspace}, Typed("xy")}),
                   "一二三四五六七八xy", 0},
        TypingCase{"BackspaceOnAnEmptyLineDoesNothing", Join({{kBackspace}, Typed("a")}), "a", 0},
        TypingCase{"EscClearsTheTypedLine", Join({Typed("漢字ab"), {Esc()}, Typed("c")}), "c", 0},
        TypingCase{"ControlCodesAreIgnored",
                   Join({Typed("a"),
                         {Tab(), Key(PcKey::Down), Key(PcKey::Right), Char("\x7f"), Char("\x01")},
                         Typed("b")}),
                   "ab", 0},
        TypingCase{"BlanksAndSymbolsAreText", Typed(" a|\\~ "), " a|\\~ ", 0},
        TypingCase{"FullWidthLettersAndDigitsStayFullWidth", Typed("ｑＱｊＪ０９ｚＺ"),
                   "ｑＱｊＪ０９ｚＺ", 0}),
    [](const ::testing::TestParamInfo<TypingCase>& info) { return std::string(info.param.name); });

// An empty line counts as no input, however it became empty: the result is 0 and the caller's
// string keeps its value.
TEST_F(LineInputTest, EmptyLineReturnsZeroAndLeavesTheDestination) {
  const std::vector<std::vector<TermEvent>> scripts = {
      {},                                 // RETURN at once
      Join({Typed("漢"), {kBackspace}}),  // typed and erased
      Join({Typed("abc"), {Esc()}}),      // typed and cleared
      Typed("\t"),                        // only an ignored code
  };
  for (std::size_t i = 0; i < scripts.size(); ++i) {
    // All scripts share one key queue. Each call has to consume its own keys up to RETURN, or the
    // rest would leak into the next script.
    for (const auto& key : scripts[i]) keys_.Push(key);
    keys_.Push(Enter());
    std::string destination = "unchanged";
    EXPECT_EQ(InputLine(ui, kInputDirect, destination), 0) << i;
    EXPECT_EQ(destination, "unchanged") << i;
    EXPECT_FALSE(ui.console.cursor_shown) << i;
  }
}

TEST_F(LineInputTest, SwitchProgramRunsBeforeAndAfterTypingInModeZeroOnly) {
  struct Case {
    const char* file;  // the switch program's name in the directory, or nullptr
    int mode;
    // One entry per read, so the two letters and RETURN give three. With the switch active each
    // entry is 1, because the first run comes before the first read and the second only after
    // RETURN, which makes runs_after 2.
    std::vector<int> runs_seen;  // log lines at each key read
    int runs_after;
  };
  const Case cases[] = {
      {"fepsw.com", kInputWithSwitch, {1, 1, 1}, 2},
      {"FEPSW.COM", kInputWithSwitch, {1, 1, 1}, 2},
      {"fepsw.com", kInputDirect, {0, 0, 0}, 0},
      {nullptr, kInputWithSwitch, {0, 0, 0}, 0},
  };
  for (const Case& c : cases) {
    // Both spellings and the log are removed, because the directory is shared by the cases: a
    // program left behind would run in the "(none)" case, and an old log would spoil the count.
    std::filesystem::remove(dir_ / "fepsw.com");
    std::filesystem::remove(dir_ / "FEPSW.COM");
    std::filesystem::remove(dir_ / "fepsw.log");
    // The script appends one line per run, so the number of newlines is the number of runs. The
    // log name is relative and the test looks for it in dir_, so the program has to be started
    // with that directory as its working directory.
    if (c.file != nullptr) WriteScript(c.file, "echo run >> fepsw.log");
    const auto runs = [this] {
      const std::string log = ReadFile("fepsw.log");
      return static_cast<int>(std::count(log.begin(), log.end(), '\n'));
    };
    std::vector<int> seen;
    ProbeKeySource probe(keys_, [&] { seen.push_back(runs()); });
    ui.keyboard.source = &probe;
    keys_.PushText("ab");
    keys_.Push(Enter());
    std::string destination;
    const std::string label =
        std::string(c.file ? c.file : "(none)") + " mode " + std::to_string(c.mode);
    EXPECT_EQ(InputLine(ui, c.mode, destination), 1) << label;
    EXPECT_EQ(destination, "ab") << label;
    EXPECT_EQ(seen, c.runs_seen) << label;
    EXPECT_EQ(runs(), c.runs_after) << label;
    // The probe is local to this pass, so the keyboard must stop pointing at it before it is
    // destroyed.
    ui.keyboard.source = &keys_;
  }
}

TEST_F(LineInputTest, SwitchProgramIsNeverTakenFromThePath) {
  const std::filesystem::path bin = dir_ / "bin";
  std::filesystem::create_directory(bin);
  // The log path comes from the environment as a full path, so a run would be noticed whatever
  // working directory the program had.
  WriteScript("bin/fepsw.com", "echo run >> \"$HOME_LOG\"");
  // Copied into a string at once, because the pointer from getenv may no longer be valid after
  // setenv changes the variable.
  const std::string old_path = std::getenv("PATH") ? std::getenv("PATH") : "";
  ::setenv("PATH", (bin.string() + ":" + old_path).c_str(), 1);
  ::setenv("HOME_LOG", (dir_ / "fepsw.log").c_str(), 1);
  keys_.PushText("a");
  keys_.Push(Enter());
  std::string destination;
  EXPECT_EQ(InputLine(ui, kInputWithSwitch, destination), 1);
  ::setenv("PATH", old_path.c_str(), 1);
  ::unsetenv("HOME_LOG");
  EXPECT_FALSE(std::filesystem::exists(dir_ / "fepsw.log"));
}

// fepsw.com runs only when nobody but the user (or root) could have written it: a regular file
// (or a link to one) owned by the user or root that neither group nor others may write.
TEST_F(LineInputTest, SwitchProgramRunsOnlyWhenNobodyElseCouldHaveWrittenIt) {
  constexpr uid_t kSomeoneElse = 4321;
  const struct {
    const char* what;
    std::filesystem::perms mode;
    bool someone_elses = false;
    bool through_link = false;
    bool link_target_untrusted = false;
    bool runs;
  } kCases[] = {
      {"the user's, 0755", std::filesystem::perms(0755), false, false, false, true},
      {"the user's, 0700", std::filesystem::perms(0700), false, false, false, true},
      {"group may write", std::filesystem::perms(0775), false, false, false, false},
      {"others may write", std::filesystem::perms(0757), false, false, false, false},
      {"someone else's", std::filesystem::perms(0755), true, false, false, false},
      {"a link to the user's file", std::filesystem::perms(0755), false, true, false, true},
      {"a link to a file others may write", std::filesystem::perms(0777), false, true, true,
       false},
  };
  // Changing a file's owner to another user needs root, so the "someone else's" case is skipped
  // for ordinary users.
  const bool root = ::geteuid() == 0;
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    if (c.someone_elses && !root) continue;  // only root can give a file away
    // A left-over fepsw.com would make create_symlink fail, and an old log would look like a run.
    // remove deletes a link itself, not its target.
    for (const char* name : {"fepsw.com", "real-fepsw", "fepsw.log"})
      std::filesystem::remove(dir_ / name);
    // In the link cases the script gets another name and fepsw.com becomes the link, so the mode
    // below applies to the target.
    const std::string file = c.through_link ? "real-fepsw" : "fepsw.com";
    WriteScript(file, "echo run >> fepsw.log");
    // Set after WriteScript, which always leaves 0755.
    std::filesystem::permissions(dir_ / file, c.mode);
    if (c.someone_elses) {
      ASSERT_EQ(::chown((dir_ / file).c_str(), kSomeoneElse, kSomeoneElse), 0);
    }
    // The relative target is resolved from the link's own directory, so it finds the script in
    // dir_.
    if (c.through_link) std::filesystem::create_symlink("real-fepsw", dir_ / "fepsw.com");
    keys_.PushText("a");
    keys_.Push(Enter());
    std::string destination;
    // Typing works the same whether the program is run or refused; only the log tells the two
    // apart.
    EXPECT_EQ(InputLine(ui, kInputWithSwitch, destination), 1);
    EXPECT_EQ(destination, "a");
    EXPECT_EQ(std::filesystem::exists(dir_ / "fepsw.log"), c.runs);
  }
}

}  // namespace
}  // namespace widgets

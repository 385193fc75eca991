#include "widgets/help_screen.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/encoding.h"
#include "console/key_decoder.h"
#include "console/keyboard.h"
#include "support/headless.h"
#include "widgets/commands.h"

namespace widgets {
namespace {

using console::FunctionKeyTable;
using console::PcKey;
using console::TermEvent;
using testing_support::Char;
using testing_support::Esc;
using testing_support::Key;

// The keys as the help names them, in UTF-8.
std::string Names(const FunctionKeyTable& installed, const KeySet& keys) {
  return console::SjisToUtf8(HelpKeyNames(installed, keys)).value_or("?");
}

FunctionKeyTable CommandKeys() { return console::MakeCommandKeyTable(console::PlatformKeyTable()); }

// With the program's function keys: the keys whose entries send a code of the set, in the
// order of the table, then the keys typed as they are.
TEST(HelpKeyNamesTest, NamesTheKeysThatGiveTheCodes) {
  const struct {
    KeySet keys;
    const char* names;
  } kCases[] = {
      {LetterOrKana('B'), "F2 / f･2, PageUp / ROLL UP, B"},
      {LetterOrKana('N'), "F4 / f･4, PageDown / ROLL DOWN, N"},
      {{console::kKeyDown, 'n'}, "F4 / f･4, PageDown / ROLL DOWN, ↓, n"},
      {Letter('D'), "Shift+F1-F6 / SHIFT+f･1-f･6, D"},
      {LetterOrKana('C'), "Shift+F9-F10 / SHIFT+f･9-f･10, C"},
      {Letter('F'), "Home / HOME CLR, F"},
      {Letter('H'), "End, F11 / HELP, H"},
      {Letter('O'), "Insert / INS, O"},
      {Letter('X'), "Delete / DEL, X"},
      {KeySet{kKeyCtrlYen} + KeyOrKana('|'), "F1 / f･1, Ctrl+\\ / CTRL+￥, |"},
      {KeySet{console::kKeyEsc} + LetterOrKana('Q'), "F10 / f･10, Esc / ESC, Q"},
      {{' '}, "F7 / f･7, Space / SPACE"},
      {{console::kKeyLeft}, "←, Backspace / BS"},
      {{console::kKeyReturn}, "Enter / RETURN"},
      {{console::kKeyTab}, "Tab / TAB"},
      {LetterOrKana('P'), "P"},
      {{'+'}, "+"},
      {{'?'}, "?"},
      {{0xC0}, ""},  // a kana code alone is not named
  };
  const FunctionKeyTable installed = CommandKeys();
  for (const auto& c : kCases) EXPECT_EQ(Names(installed, c.keys), c.names) << c.names;
}

// The names follow the table in force: before the program installs its own, F2 sends nothing;
// neighbouring keys make a range only within one row of function keys and only while they
// send the same.
TEST(HelpKeyNamesTest, NamesFollowTheInstalledTable) {
  EXPECT_EQ(Names(console::PlatformKeyTable(), LetterOrKana('B')), "B");
  EXPECT_EQ(Names(console::PlatformKeyTable(), {console::kKeyUp}), "↑");

  FunctionKeyTable table = console::PlatformKeyTable();
  const auto set = [&table](PcKey key, const char* text) {
    console::ClearAndCopy(table.Entry(static_cast<int>(key)), text);
  };
  set(PcKey::F9, "q");
  set(PcKey::F10, "q");
  set(PcKey::ShiftF1, "q");
  set(PcKey::ShiftF2, "x");
  set(PcKey::ShiftF3, "q");
  set(PcKey::RollUp, "qq");  // more than one code: not this command's key
  EXPECT_EQ(Names(table, Letter('Q')),
            "F9-F10 / f･9-f･10, Shift+F1 / SHIFT+f･1, Shift+F3 / SHIFT+f･3, Q");
  table.Entry(static_cast<int>(PcKey::Up))[0] = 0;
  EXPECT_EQ(Names(table, {console::kKeyUp}), "") << "a cursor key redefined away is not named";
}

// The PC name of every key is the key the terminal decoder takes for it.
TEST(KeyNamesTest, PcNamesAreTheKeysTheDecoderReads) {
  const struct {
    const char* sequence;
    const char* pc_key;
  } kCases[] = {
      {"\x1bOP", "F1"},          {"\x1b[21~", "F10"},
      {"\x1b[1;2P", "Shift+F1"}, {"\x1b[21;2~", "Shift+F10"},
      {"\x1b[5~", "PageUp"},     {"\x1b[6~", "PageDown"},
      {"\x1b[2~", "Insert"},     {"\x1b[3~", "Delete"},
      {"\x1b[H", "Home"},        {"\x1b[F", "End"},
      {"\x1b[23~", "F11"},       {"\x1b[1;2H", "Shift+Home"},
      {"\x1b[A", "↑"},           {"\x1b[B", "↓"},
      {"\x1b[C", "→"},           {"\x1b[D", "←"},
  };
  console::KeyDecoder decoder(console::BuildKeyTable(console::TerminfoKeys{}),
                              console::TextEncoding::Utf8);
  const auto now = console::KeyDecoder::Clock::now();
  for (const auto& c : kCases) {
    decoder.Feed(c.sequence, now);
    const std::optional<TermEvent> event = decoder.Next(now);
    ASSERT_TRUE(event.has_value()) << c.pc_key;
    ASSERT_EQ(event->kind, TermEvent::Kind::Key) << c.pc_key;
    const std::string names(console::NamesOf(event->key).pc);
    // One of the names the entry gives ("End, F11" names two keys).
    bool found = false;
    for (std::size_t start = 0; start <= names.size();) {
      const std::size_t comma = names.find(", ", start);
      const std::size_t end = comma == std::string::npos ? names.size() : comma;
      found = found || names.substr(start, end - start) == c.pc_key;
      if (comma == std::string::npos) break;
      start = comma + 2;
    }
    EXPECT_TRUE(found) << c.pc_key << " decodes to the key named " << names;
  }
}

class HelpScreenTest : public testing_support::HeadlessTest {
 protected:
  // A screen below the help: double-byte text on every row, the last one included, starting
  // in column 0 or 1 so that characters stand across the help's border columns.
  void DrawBelow() {
    for (int row = 0; row < console::kRows; ++row) {
      std::string text(static_cast<std::size_t>(row % 2), ' ');
      for (int i = 0; i < 39; ++i) text += "漢"_sj;
      console::PutText(ui, text, 0, row, 1 + row % 7);
    }
  }
  std::vector<HelpRow> Rows(int n) {
    std::vector<HelpRow> rows;
    for (int i = 0; i < n; ++i) {
      rows.push_back(
          {"K" + std::to_string(i), console::SjisFromSource("名前" + std::to_string(i))});
    }
    return rows;
  }
  // Shows the rows; false when the help still waited for a key when the script ran out.
  bool Show(const std::vector<HelpRow>& rows) {
    try {
      ShowKeyHelp(ui, "画面"_sj, rows);
    } catch (const testing_support::ScriptEnded&) {
      return false;
    }
    return true;
  }
};

// Three pages of 19, 19 and 7 rows: ESC closes at once, any other key turns the page, any key
// on the last page closes; each way the planes are back byte for byte.
TEST_F(HelpScreenTest, PagesAndClosingKeys) {
  const struct {
    std::vector<TermEvent> keys;
    int used;  // keys the help took
  } kCases[] = {
      {{Esc(), Char("a")}, 1},
      {{Char("a"), Esc(), Char("a")}, 2},
      {{Char("a"), Char("b"), Char("c"), Char("d")}, 3},
      {{Key(PcKey::Down), Char("\r"), Esc(), Char("d")}, 3},
  };
  for (const auto& c : kCases) {
    DrawBelow();
    const console::Planes below = ui.screen.planes;
    testing_support::ScriptedKeySource script;
    for (const TermEvent& key : c.keys) script.Push(key);
    ui.keyboard.source = &script;
    ASSERT_TRUE(Show(Rows(45)));
    EXPECT_TRUE(ui.screen.planes == below);
    EXPECT_EQ(script.Remaining(), c.keys.size() - static_cast<std::size_t>(c.used));
  }
}

// A middle page: title, entries from the 20th on, the footer with the page number; the last row
// of the screen below stays as it was.
TEST_F(HelpScreenTest, PageLayout) {
  DrawBelow();
  const std::string last_row = Row(24);
  keys_.Push(Char("a"));
  EXPECT_FALSE(Show(Rows(45)));  // the second page waits
  EXPECT_EQ(Row(0, 0, 16), "╭─ キー一覧　画面");
  EXPECT_EQ(Row(3, 0, 8), "│ K19   ");
  EXPECT_EQ(Row(3, kHelpLabelColumn, 8), "名前19  ");
  EXPECT_EQ(Row(21, 0, 8), "│ K37   ");
  EXPECT_EQ(Row(22, 0, 36), "│ ESC：戻る　ほかのキー：次のページ ");
  EXPECT_EQ(Row(22, 70, 10), "(2/3)    │");
  EXPECT_EQ(Row(24), last_row);
  EXPECT_EQ(ColourAt(2, 3), console::kYellow);
  EXPECT_EQ(ColourAt(kHelpLabelColumn, 3), console::kWhite);
}

// Texts longer than their fields are cut at a character boundary, so no name runs into the
// next and every row keeps its border in column 79.
TEST_F(HelpScreenTest, LongTextsAreCutToTheirFields) {
  DrawBelow();
  const std::string keys = std::string(kHelpKeysWidth - 1, 'k') + std::string("鍵"_sj);
  const std::string label = std::string(kHelpLabelWidth - 1, 'l') + std::string("名"_sj);
  EXPECT_FALSE(Show({{keys, label}}));
  EXPECT_EQ(Row(3, kHelpKeysColumn, kHelpKeysWidth + 2),
            std::string(kHelpKeysWidth - 1, 'k') + "   ");
  EXPECT_EQ(Row(3, kHelpLabelColumn, kHelpLabelWidth), std::string(kHelpLabelWidth - 1, 'l') + " ");
  for (int row = 1; row < 23; ++row) {
    if (row != 2) {
      EXPECT_EQ(Row(row, 79, 1), "│") << row;
    }
  }
  EXPECT_EQ(Row(22, 2, 26), "どれかキーを押すと戻ります");
  EXPECT_EQ(Row(22, 70, 5), "     ") << "one page has no page number";
}

}  // namespace
}  // namespace widgets

/*
 * Checks the key sets that commands are bound to, from single codes up to lookup in a binding
 * table. The kana codes are derived afresh from a keyboard layout written in UTF-8, then the set
 * builders are compared with literal code lists that include such kana bytes. The last tests cover
 * a set filled to capacity and the choice between bindings that overlap.
 */
#include "widgets/commands.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "console/encoding.h"

namespace widgets {
namespace {

std::vector<console::KeyCode> CodesOf(const KeySet& keys) {
  return {keys.Codes().begin(), keys.Codes().end()};
}

// Each command letter's code is the Shift-JIS byte of the half-width kana on the same key of a
// JIS kana keyboard.
TEST(CommandLettersTest, KanaCodesAreTheKanaOnTheLettersKeys) {
  const struct {
    char letter;
    const char* kana;  // UTF-8
  } kLayout[] = {
      {'B', "ｺ"}, {'C', "ｿ"}, {'H', "ｸ"}, {'J', "ﾏ"}, {'L', "ﾘ"},
      {'M', "ﾓ"}, {'N', "ﾐ"}, {'P', "ｾ"}, {'Q', "ﾀ"}, {'R', "ｽ"},
      {'S', "ﾄ"}, {'T', "ｶ"}, {'W', "ﾃ"}, {'Z', "ﾂ"}, {'|', "ｰ"},
  };
  // Equal sizes, with the distinct letters here each found below, leave no entry of
  // kCommandLetters unchecked.
  ASSERT_EQ(std::size(kLayout), kCommandLetters.size());
  for (const auto& key : kLayout) {
    const std::string sjis = console::SjisFromSource(key.kana);
    ASSERT_EQ(sjis.size(), 1u) << key.letter;
    const auto entry = std::find_if(kCommandLetters.begin(), kCommandLetters.end(),
                                    [&](const CommandLetter& e) { return e.letter == key.letter; });
    ASSERT_NE(entry, kCommandLetters.end()) << key.letter;
    // Where char is signed, a byte such as 0xC0 would read as -64 and never equal the stored code,
    // hence the cast.
    EXPECT_EQ(entry->kana, static_cast<unsigned char>(sjis[0])) << key.letter;
  }
}

TEST(KeySetTest, BuildersGiveTheirCodesInOrder) {
  const struct {
    const char* what;
    KeySet keys;
    std::vector<console::KeyCode> codes;
  } kCases[] = {
      {"no codes", KeySet{}, {}},
      {"listed codes", KeySet{console::kKeyEsc, ' ', '/'}, {0x1B, ' ', '/'}},
      {"a letter without kana", Letter('X'), {'X', 'x'}},
      {"a letter with kana", LetterOrKana('Q'), {'Q', 'q', 0xC0}},
      {"a symbol with kana", KeyOrKana('|'), {'|', 0xB0}},
      {"joined sets", KeySet{kKeyCtrlYen} + KeyOrKana('|'), {0x1C, '|', 0xB0}},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(CodesOf(c.keys), c.codes) << c.what;
    // Trying every byte value also catches codes wrongly accepted: Letter('X') must hold 88 and
    // 120 and refuse the other 254, and the empty set must refuse even 0.
    for (int code = 0; code < 256; ++code) {
      const bool listed = std::find(c.codes.begin(), c.codes.end(), code) != c.codes.end();
      EXPECT_EQ(c.keys.Contains(code), listed) << c.what << " " << code;
    }
  }
}

TEST(KeySetTest, MoreCodesThanItHoldsThrow) {
  const KeySet full{1, 2, 3, 4, 5, 6};
  EXPECT_EQ(full.Codes().size(), KeySet::kCapacity);
  EXPECT_THROW(full + KeySet{7}, std::out_of_range);
}

// A table whose bindings share a code: the earlier binding takes it.
TEST(FindBindingTest, FirstBindingHoldingTheCodeWins) {
  enum class Command { kFirst, kSecond };
  using TestBinding = Binding<Command, int (*)()>;
  // Both sets hold 'a', since Letter('A') gives 'A' and 'a', so table[0] takes it. 'b' reaches
  // table[1], while 'B' finds nothing because a plain KeySet adds no other case.
  const TestBinding table[] = {
      {Command::kFirst, Letter('A'), "", [] { return 1; }},
      {Command::kSecond, KeySet{'a', 'b'}, "", [] { return 2; }},
  };
  const std::span<const TestBinding> span(table);
  const struct {
    console::KeyCode code;
    const TestBinding* found;
  } kCases[] = {{'A', &table[0]}, {'a', &table[0]}, {'b', &table[1]}, {'B', nullptr}, {0, nullptr}};
  for (const auto& c : kCases) EXPECT_EQ(FindBinding(span, c.code), c.found) << c.code;
}

}  // namespace
}  // namespace widgets

// The command letters with the codes their keys send in kana mode, and the key tables the
// screens dispatch on: each entry names a command, the codes that give it, the name a key list
// shows for it and the function that carries it out.
#pragma once

#include <array>
#include <cstddef>
#include <initializer_list>
#include <span>
#include <string_view>

#include "console/keyboard.h"

namespace widgets {

// A command letter (or symbol) and the code of the same key in kana mode on a JIS kana keyboard.
struct CommandLetter {
  char letter;
  console::KeyCode kana;
};

// Every letter whose kana code some screen takes as the letter's command.
inline constexpr std::array<CommandLetter, 15> kCommandLetters = {{
    {'B', 0xBA},  // ｺ
    {'C', 0xBF},  // ｿ
    {'H', 0xB8},  // ｸ
    {'J', 0xCF},  // ﾏ
    {'L', 0xD8},  // ﾘ
    {'M', 0xD3},  // ﾓ
    {'N', 0xD0},  // ﾐ
    {'P', 0xBE},  // ｾ
    {'Q', 0xC0},  // ﾀ
    {'R', 0xBD},  // ｽ
    {'S', 0xC4},  // ﾄ
    {'T', 0xB6},  // ｶ
    {'W', 0xC3},  // ﾃ
    {'Z', 0xC2},  // ﾂ
    {'|', 0xB0},  // ｰ (the ¥ key)
}};

// The ¥ key with CTRL (FS, 0x1C): the screens that take '|' take it as the same command.
inline constexpr console::KeyCode kKeyCtrlYen = 0x1C;

// The kana code of a command letter; a letter missing from kCommandLetters does not compile.
consteval console::KeyCode KanaOf(char letter) {
  for (const CommandLetter& entry : kCommandLetters) {
    if (entry.letter == letter) return entry.kana;
  }
  throw "not a command letter";
}

// The codes that give one command (at most kCapacity of them).
class KeySet {
 public:
  static constexpr std::size_t kCapacity = 6;

  constexpr KeySet() = default;
  constexpr KeySet(std::initializer_list<console::KeyCode> codes) {
    for (const console::KeyCode code : codes) Add(code);
  }

  // True when the code is one of the set's.
  constexpr bool Contains(console::KeyCode code) const {
    for (const console::KeyCode own : Codes()) {
      if (own == code) return true;
    }
    return false;
  }

  // The codes in the order they were given.
  constexpr std::span<const console::KeyCode> Codes() const { return {codes_.data(), size_}; }

  // The codes of both sets, this set's first.
  friend constexpr KeySet operator+(KeySet left, const KeySet& right) {
    for (const console::KeyCode code : right.Codes()) left.Add(code);
    return left;
  }

 private:
  // Appends a code; past the capacity this throws, which a constant table does not compile with.
  constexpr void Add(console::KeyCode code) {
    codes_.at(size_) = code;
    ++size_;
  }

  std::array<console::KeyCode, kCapacity> codes_{};
  std::size_t size_ = 0;
};

// The letter in upper and lower case, without its kana code (the letter is given in upper case).
constexpr KeySet Letter(char upper) { return {upper, upper - 'A' + 'a'}; }

// The letter in upper and lower case and its kana code.
consteval KeySet LetterOrKana(char upper) { return Letter(upper) + KeySet{KanaOf(upper)}; }

// A symbol key and its kana code.
consteval KeySet KeyOrKana(char symbol) { return {symbol, KanaOf(symbol)}; }

// One entry of a screen's key table. The label is the command's name in the screen's key help
// (source text, UTF-8): the name the screen's menu bar or key help shows for it, where one does.
template <typename Command, typename Handler>
struct Binding {
  Command command;
  KeySet keys;
  std::string_view label;
  Handler handler;
};

// The first entry of the table whose keys hold the code, or nullptr when none does.
template <typename Command, typename Handler>
constexpr const Binding<Command, Handler>* FindBinding(
    std::span<const Binding<Command, Handler>> table, console::KeyCode code) {
  for (const Binding<Command, Handler>& binding : table) {
    if (binding.keys.Contains(code)) return &binding;
  }
  return nullptr;
}

}  // namespace widgets

// Keys as the screens see them: one 8-bit code per key press, the function-key table that
// decides what the redefinable keys send, and the waits for a key with the clock running.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <deque>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

#include "console/key_source.h"

namespace console {

struct Ui;

using KeyCode = int;

inline constexpr KeyCode kKeyLeft = 0x08;
inline constexpr KeyCode kKeyTab = 0x09;
inline constexpr KeyCode kKeyDown = 0x0A;
inline constexpr KeyCode kKeyUp = 0x0B;
inline constexpr KeyCode kKeyRight = 0x0C;
inline constexpr KeyCode kKeyReturn = 0x0D;
inline constexpr KeyCode kKeyEsc = 0x1B;

// The 386-byte table of all redefinable keys: 20 entries of 16 bytes (f·1-f·10, SHIFT+f·1-f·10)
// and 11 entries of 6 bytes (ROLL UP, ROLL DOWN, INS, DEL, ↑, ←, →, ↓, HOME/CLR, HELP,
// SHIFT+HOME/CLR), each a zero-terminated text padded with zeros.
struct FunctionKeyTable {
  static constexpr std::size_t kBytes = 386;
  std::array<char, kBytes> bytes{};

  static constexpr std::size_t EntryOffset(int entry) {
    return entry < 20 ? static_cast<std::size_t>(entry) * 16
                      : 320 + static_cast<std::size_t>(entry - 20) * 6;
  }
  static constexpr std::size_t EntryWidth(int entry) { return entry < 20 ? 16 : 6; }
  std::span<char> Entry(int entry) {
    return {bytes.data() + EntryOffset(entry), EntryWidth(entry)};
  }
  // The text the key sends (up to the zero byte).
  std::string_view Sends(int entry) const;
  bool operator==(const FunctionKeyTable&) const = default;
};

// The definitions in force before the program changes anything: the cursor keys send their
// console codes, every other key sends nothing.
FunctionKeyTable PlatformKeyTable();
// A copy of the user's table with the 26 command entries replaced by the command letters.
FunctionKeyTable MakeCommandKeyTable(const FunctionKeyTable& user);

// What a redefinable key is called on the PC keyboard (the key the terminal decoder takes for
// it) and on the PC-98 keyboard; source text (UTF-8).
struct KeyNames {
  std::string_view pc;
  std::string_view pc98;
};
KeyNames NamesOf(PcKey key);

void GetFunctionKeys(Ui& ui, FunctionKeyTable& table);
void SetFunctionKeys(Ui& ui, const FunctionKeyTable& table);

// Thrown from a key wait when the user or a signal ends the program (Ctrl+C, SIGTERM, SIGHUP):
// every screen unwinds to the main loop, which shuts down as ESC would.
struct QuitRequest : std::runtime_error {
  QuitRequest() : std::runtime_error("quit requested") {}
};

// The keyboard: where events come from, the table in force and the codes of a
// multi-character key definition still to be delivered.
struct KeyboardState {
  KeySource* source = nullptr;
  FunctionKeyTable installed = PlatformKeyTable();
  std::deque<std::uint8_t> pending;
};

// Shows the screen as it stands now instead of at the next key wait, before work that takes a
// while.
void ShowScreenNow(Ui& ui);
// Discards keys typed ahead.
void FlushKeyboard(Ui& ui);
// How long a box whose answer writes, deletes or runs a command ignores keys once it shows: a
// key that arrives sooner was typed before the user could see the box.
inline constexpr std::chrono::milliseconds kBoxUnseenTime{150};
// Discards keys typed ahead and those that arrive within kBoxUnseenTime of the next screen
// shown; called before such a box waits for its answer.
void FlushKeyboardUntilSeen(Ui& ui);
// The half-width key that a full-width letter or digit (Ａ-Ｚ, ａ-ｚ, ０-９, as an input method
// types them) stands for; nullopt for every other character.
std::optional<KeyCode> HalfWidthKey(std::string_view sjis);
// One key press: a single code, or a double-byte character (both bytes) typed as one key.
struct KeyPress {
  KeyCode code = 0;
  std::string character;  // Shift-JIS bytes of the character (one or two)
  bool IsDoubleByte() const { return character.size() == 2; }
  // The code a command or a digit field reads: a single code as it is, a full-width letter or
  // digit as its half-width key; nullopt for any other double-byte character, which commands
  // ignore whole. Text input takes `character` instead and keeps the full-width form.
  std::optional<KeyCode> CommandCode() const;
};
// Waits up to timeout (forever when nullopt) for one key press.
std::optional<KeyPress> ReadKeyPress(Ui& ui, std::optional<std::chrono::milliseconds> timeout);
// Reads one command code without clock or flush (see KeyPress::CommandCode).
KeyCode ReadKeyDirect(Ui& ui);

}  // namespace console

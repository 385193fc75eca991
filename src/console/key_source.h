// What the terminal hands to the program: typed characters (as Shift-JIS) and the PC-98 keys
// that PC keys stand for. The keyboard layer turns these into key codes through the
// function-key table; screens never see terminal bytes.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

namespace console {

// The redefinable keys, numbered as the entries of the function-key table.
enum class PcKey : std::uint8_t {
  F1 = 0,
  F2,
  F3,
  F4,
  F5,
  F6,
  F7,
  F8,
  F9,
  F10,
  ShiftF1,
  ShiftF2,
  ShiftF3,
  ShiftF4,
  ShiftF5,
  ShiftF6,
  ShiftF7,
  ShiftF8,
  ShiftF9,
  ShiftF10,
  RollUp,
  RollDown,
  Ins,
  Del,
  Up,
  Left,
  Right,
  Down,
  HomeClr,
  Help,
  ShiftHomeClr,
};
inline constexpr int kPcKeyCount = 31;

struct TermEvent {
  enum class Kind : std::uint8_t {
    Text,  // one character: a single byte (ASCII, control code, half-width kana) or a double-byte
           // pair
    Key,   // a PC-98 key (function, roll, editing or cursor key)
    Interrupt,  // Ctrl+C, SIGTERM, SIGHUP or SIGINT: the program ends cleanly from any screen
  };
  Kind kind = Kind::Text;
  PcKey key = PcKey::F1;
  std::string text;  // Shift-JIS bytes of the character for Kind::Text

  static TermEvent Char(std::string sjis) { return {Kind::Text, PcKey::F1, std::move(sjis)}; }
  static TermEvent Named(PcKey k) { return {Kind::Key, k, {}}; }
  static TermEvent Quit() { return {Kind::Interrupt, PcKey::F1, {}}; }
  bool operator==(const TermEvent&) const = default;
};

// A source of terminal events: the real terminal, or a script in tests.
class KeySource {
 public:
  virtual ~KeySource() = default;
  // Shows the screen if needed, then waits up to timeout (forever when nullopt) for one event.
  virtual std::optional<TermEvent> Read(std::optional<std::chrono::milliseconds> timeout) = 0;
  // Shows the screen as it stands, before work that takes a while; a source without a screen
  // has nothing to show.
  virtual void ShowScreen() {}
  // Discards everything typed ahead.
  virtual void Flush() = 0;
  // Discards everything typed ahead and, once the screen has next been shown, every key that
  // arrives within `window` of it (an interrupt still passes). A source that keeps no time only
  // flushes.
  virtual void FlushUntilSeen(std::chrono::milliseconds window) {
    static_cast<void>(window);
    Flush();
  }
};

}  // namespace console

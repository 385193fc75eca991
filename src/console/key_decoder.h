// Turns the bytes a terminal sends into terminal events: PC-98 keys for the function, editing
// and cursor keys, Shift-JIS characters for typed text. Pure: bytes and times in, events out.
#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/charset.h"
#include "console/key_source.h"
#include "console/terminfo_keys.h"

namespace console {

// One escape sequence a terminal sends for a key, and the event it stands for.
struct KeySequence {
  std::string bytes;
  TermEvent event;
};

// The sequences to recognise: the terminal's own strings first, then the xterm, vt and linux
// console variants that terminals commonly send whatever their terminfo entry says.
std::vector<KeySequence> BuildKeyTable(const TerminfoKeys& keys);

// How the terminal encodes typed text, for the two charsets that have paths of their own.
enum class TextEncoding { Utf8, Sjis };

class KeyDecoder {
 public:
  using Clock = std::chrono::steady_clock;
  // How long a lone ESC (or an unfinished sequence) waits for the rest of a sequence.
  static constexpr std::chrono::milliseconds kEscapeWait{50};
  // Undecoded bytes kept at most; Feed drops what does not fit.
  static constexpr std::size_t kMaxPending = 4096;
  // Longest escape sequence read as one; the rest of a longer one is dropped up to its end.
  static constexpr std::size_t kMaxSequence = 64;

  KeyDecoder(std::vector<KeySequence> table, TextEncoding encoding,
             unsigned char erase_char = 0x7F);
  // Typed text in any charset iconv knows (UTF-8 and Shift-JIS take their own paths).
  KeyDecoder(std::vector<KeySequence> table, Charset charset, unsigned char erase_char = 0x7F);

  // Adds bytes read from the terminal at time now.
  void Feed(std::string_view bytes, Clock::time_point now);
  // The next decoded event, or nullopt when the bytes so far make no further event yet.
  std::optional<TermEvent> Next(Clock::time_point now);
  // When a pending ESC prefix resolves on its own (valid once Next has returned nullopt).
  std::optional<Clock::time_point> Deadline() const;
  // Drops all pending bytes (and with them every event not yet taken).
  void Clear();

 private:
  enum class StepKind { Event, Dropped, Wait };
  struct Step {
    StepKind kind;
    std::optional<TermEvent> event;
  };

  Step DecodeOne(Clock::time_point now);
  Step DecodeEscape(Clock::time_point now);
  Step DecodeUtf8();
  Step DecodeSjis();
  Step DecodeOther();
  static Step TypedCharacter(std::string_view utf8);
  void SkipOverlongSequence();
  std::string_view Pending() const { return std::string_view(buffer_).substr(pos_); }

  std::vector<KeySequence> table_;
  Charset charset_;
  unsigned char erase_char_;
  std::string buffer_;
  std::size_t pos_ = 0;    // start of the undecoded bytes in buffer_
  bool skipping_ = false;  // inside an overlong sequence, dropping it up to its final byte
  Clock::time_point last_feed_{};
};

}  // namespace console

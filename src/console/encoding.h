// Shift-JIS (code page 932) helpers: the program keeps every text as Shift-JIS bytes
// and converts only where it meets the terminal, the source code or the locale.
#pragma once

#include <algorithm>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace console {

// True for a byte that starts a double-byte Shift-JIS character.
constexpr bool IsSjisLead(unsigned char b) {
  return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
}
// True for a byte that may end a double-byte Shift-JIS character.
constexpr bool IsSjisTrail(unsigned char b) {
  return (b >= 0x40 && b <= 0x7E) || (b >= 0x80 && b <= 0xFC);
}

// Converts UTF-8 to Shift-JIS (CP932); nullopt when a character has no Shift-JIS form.
std::optional<std::string> Utf8ToSjis(std::string_view utf8);
// Converts Shift-JIS (CP932) to UTF-8; nullopt when the bytes are not valid CP932.
std::optional<std::string> SjisToUtf8(std::string_view sjis);

// Converts a UTF-8 text known to be representable; aborts the program otherwise
// (used only for the program's own texts, so a failure is a bug caught by any test).
std::string SjisFromSource(std::string_view utf8);

// Length of the longest prefix of at most max_bytes that does not split a double-byte character.
std::size_t SjisCutLength(std::string_view sjis, std::size_t max_bytes);
// The byte length of the Shift-JIS character at `i`: 2 for a lead byte followed by a trail
// byte, else 1.
constexpr std::size_t SjisCharacterLength(std::string_view sjis, std::size_t i) {
  return IsSjisLead(static_cast<unsigned char>(sjis[i])) && i + 1 < sjis.size() &&
                 IsSjisTrail(static_cast<unsigned char>(sjis[i + 1]))
             ? 2
             : 1;
}

// A string literal kept in the source as UTF-8 and used as Shift-JIS: "平成"_sj.
template <std::size_t N>
struct SourceText {
  char bytes[N]{};
  constexpr SourceText(const char (&s)[N]) { std::copy_n(s, N, bytes); }
};

template <SourceText S>
std::string_view operator""_sj() {
  static const std::string converted =
      SjisFromSource(std::string_view(S.bytes, sizeof(S.bytes) - 1));
  return converted;
}

}  // namespace console

using console::operator""_sj;

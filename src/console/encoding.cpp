#include "console/encoding.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace console {

namespace {

#include "cp932_table.inc"  // generated from the system's iconv at build time

constexpr std::uint16_t kRefused = 0xFFFF;
constexpr std::uint16_t kNothing = 0xFFFE;

void AppendUtf8(std::string& out, std::uint16_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

bool IsContinuation(unsigned char b) { return (b & 0xC0) == 0x80; }

// The code point of the well-formed UTF-8 character at `i`, with its length; false for a
// malformed one (an overlong form, a surrogate, a cut or stray byte), which iconv refuses.
bool DecodeUtf8(std::string_view utf8, std::size_t i, std::uint32_t& cp, std::size_t& length) {
  const auto at = [&](std::size_t k) { return static_cast<unsigned char>(utf8[i + k]); };
  const unsigned char b0 = at(0);
  if (b0 < 0x80) {
    cp = b0;
    length = 1;
    return true;
  }
  // The lead byte's length and the range of the byte after it.
  unsigned char low = 0x80, high = 0xBF;
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    length = 2;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    length = 3;
    if (b0 == 0xE0) low = 0xA0;
    if (b0 == 0xED) high = 0x9F;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    length = 4;
    if (b0 == 0xF0) low = 0x90;
    if (b0 == 0xF4) high = 0x8F;
  } else {
    return false;
  }
  if (utf8.size() - i < length || at(1) < low || at(1) > high) return false;
  cp = b0 & (0xFF >> (length + 1));
  for (std::size_t k = 1; k < length; ++k) {
    if (!IsContinuation(at(k))) return false;
    cp = (cp << 6) | (at(k) & 0x3F);
  }
  return true;
}

}  // namespace

// Both directions go by the tables iconv gave at build time, byte for byte what iconv gives:
// a start converts a hundred literals and glyphs, and loading iconv's CP932 module alone
// took a tenth of a millisecond.
std::optional<std::string> Utf8ToSjis(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  for (std::size_t i = 0; i < utf8.size();) {
    std::uint32_t cp = 0;
    std::size_t length = 0;
    if (!DecodeUtf8(utf8, i, cp, length)) return std::nullopt;
    const std::uint16_t block = kCp932BlockIndex[cp >> 8];
    if (block == kRefused) return std::nullopt;
    const std::uint16_t bytes = kCp932Blocks[static_cast<std::size_t>(block) * 256 + (cp & 0xFF)];
    if (bytes == kRefused) return std::nullopt;
    i += length;
    if (bytes == kNothing) continue;
    if (bytes > 0xFF) out += static_cast<char>(bytes >> 8);
    out += static_cast<char>(bytes & 0xFF);
  }
  return out;
}

std::optional<std::string> SjisToUtf8(std::string_view sjis) {
  std::string out;
  out.reserve(sjis.size() * 3);
  for (std::size_t i = 0; i < sjis.size(); ++i) {
    const auto b = static_cast<unsigned char>(sjis[i]);
    std::uint16_t cp = kCp932Single[b];
    if (cp == kRefused) {
      const std::uint16_t lead = kCp932LeadIndex[b];
      if (lead == kRefused || i + 1 == sjis.size()) return std::nullopt;
      const auto trail = static_cast<unsigned char>(sjis[++i]);
      cp = kCp932Pairs[static_cast<std::size_t>(lead) * 256 + trail];
      if (cp == kRefused) return std::nullopt;
    }
    AppendUtf8(out, cp);
  }
  return out;
}

std::string SjisFromSource(std::string_view utf8) {
  auto converted = Utf8ToSjis(utf8);
  if (!converted) {
    std::fprintf(stderr, "internal error: text has no Shift-JIS form: %.*s\n",
                 static_cast<int>(utf8.size()), utf8.data());
    std::abort();
  }
  return *converted;
}

std::size_t SjisCutLength(std::string_view sjis, std::size_t max_bytes) {
  std::size_t i = 0;
  while (i < sjis.size()) {
    const auto b = static_cast<unsigned char>(sjis[i]);
    std::size_t width = 1;
    if (IsSjisLead(b) && i + 1 < sjis.size() &&
        IsSjisTrail(static_cast<unsigned char>(sjis[i + 1])))
      width = 2;
    if (i + width > max_bytes) break;
    i += width;
  }
  return std::min(i, max_bytes);
}

}  // namespace console

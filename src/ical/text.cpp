/*
 * Turns text between UTF-8 and Shift-JIS one character at a time, so that a character with no
 * counterpart costs one 〓 and not the whole text. Both the UTF-8 check and the import read their
 * input through the same strict decoder. The import also fits the result to the rules of a data
 * line, while the way back tries the whole text in one conversion first.
 */
#include "ical/text.h"

#include <algorithm>
#include <cstdint>

#include "console/charset.h"
#include "console/encoding.h"

namespace ical {
namespace {

constexpr std::string_view kUtf8Replacement = "〓";  // U+3013, Shift-JIS 0x81AC
constexpr std::string_view kFullWidthStar = "＊";
constexpr char32_t kMaxCodePoint = 0x10FFFF;

// One character of a UTF-8 text: its code point and length, or nothing (a byte that starts
// no well-formed character, taken as one byte).
struct Utf8Character {
  bool ok = false;
  char32_t code = 0;
  std::size_t length = 1;
};

// `i` must lie inside `s`. Every failure returns the default length 1, so a caller that goes on
// resumes at the very next byte.
Utf8Character ReadUtf8(std::string_view s, std::size_t i) {
  const auto b0 = static_cast<unsigned char>(s[i]);
  if (b0 < 0x80) return {true, b0, 1};
  std::size_t length = 0;
  char32_t code = 0;
  char32_t least = 0;
  // C0 and C1 are left out because they could only start overlong forms.
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    length = 2, code = b0 & 0x1F, least = 0x80;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    length = 3, code = b0 & 0x0F, least = 0x800;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    length = 4, code = b0 & 0x07, least = 0x10000;
  } else {
    return {};
  }
  if (i + length > s.size()) return {};
  for (std::size_t k = 1; k < length; ++k) {
    const auto b = static_cast<unsigned char>(s[i + k]);
    if ((b & 0xC0) != 0x80) return {};
    code = (code << 6) | (b & 0x3F);
  }
  // `least` catches the overlong forms the lead byte lets through: E0 80 AF decodes to 0x2F, below
  // 0x800, and is refused.
  if (code < least || code > kMaxCodePoint || (code >= 0xD800 && code <= 0xDFFF)) return {};
  return {true, code, length};
}

// White space of every kind, which no line of the schedule file may hold.
bool IsBlank(char32_t c) {
  return c == ' ' || (c >= 0x09 && c <= 0x0D) || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F;
}

// Control characters: bytes that would reach the terminal as commands or end a line.
bool IsControl(char32_t c) { return c < 0x20 || c == 0x7F || (c >= 0x80 && c <= 0x9F); }

}  // namespace

bool IsUtf8(std::string_view bytes) {
  for (std::size_t i = 0; i < bytes.size();) {
    const Utf8Character c = ReadUtf8(bytes, i);
    if (!c.ok) return false;
    i += c.length;
  }
  return true;
}

ImportedText ImportText(std::string_view prefix_sjis, std::string_view utf8, TextTarget target) {
  static const std::string replacement = console::SjisFromSource(kUtf8Replacement);
  static const std::string blank = console::SjisFromSource("　");
  console::IconvConverter to_sjis("CP932", "UTF-8");
  ImportedText out;
  out.sjis = std::string(prefix_sjis);
  for (std::size_t i = 0; i < utf8.size();) {
    // The test is "over the limit", not "at it": a text of exactly 82 bytes with nothing after it
    // is not marked as cut. The loop may overshoot by a character, which the end of the function
    // trims.
    if (out.sjis.size() > kImportedTextBytes) {
      out.cut = true;  // the rest cannot fit: no need to convert it
      break;
    }
    const Utf8Character c = ReadUtf8(utf8, i);
    const std::string_view bytes = utf8.substr(i, c.length);
    i += c.length;
    // Tab and line ends are both control and blank; they count as blanks here, so they become
    // spaces and not 〓.
    if (!c.ok || (IsControl(c.code) && !IsBlank(c.code))) {
      out.sjis += replacement;
      out.replaced = true;
    } else if (IsBlank(c.code)) {
      if (target == TextTarget::kBlanksKept && c.code == ' ') {
        out.sjis += ' ';
      } else {
        out.sjis += blank;
        out.blanks = true;
      }
    } else if (const auto sjis = to_sjis.ok() ? to_sjis.Whole(bytes) : std::nullopt) {
      out.sjis += *sjis;
    } else {
      // Also reached for every non-blank character when the converter could not be opened.
      out.sjis += replacement;
      out.replaced = true;
    }
  }
  // Tested on the finished text, prefix included, so a "*" behind a start time stays. It comes
  // before the cut because "＊" takes two bytes: 82 bytes starting with "*" become 83 and must
  // still be trimmed.
  if (!out.sjis.empty() && out.sjis[0] == '*') {
    out.sjis.replace(0, 1, console::SjisFromSource(kFullWidthStar));
    out.star = true;
  }
  if (out.sjis.size() > kImportedTextBytes) {
    out.sjis.resize(console::SjisCutLength(out.sjis, kImportedTextBytes));
    out.cut = true;
  }
  return out;
}

std::string Utf8OfSjis(std::string_view sjis) {
  console::IconvConverter to_utf8("UTF-8", "CP932");
  // Without a converter the bytes come back unchanged, still in Shift-JIS.
  if (!to_utf8.ok()) return std::string(sjis);
  const auto control = [](char c) {
    const auto b = static_cast<unsigned char>(c);
    return b < 0x20 || b == 0x7F;  // the single-byte controls; 0x80-0x9F are lead bytes here
  };
  if (std::none_of(sjis.begin(), sjis.end(), control)) {
    // One bad sequence makes the whole conversion fail; the loop below then repeats it by
    // character, so only the bad ones are replaced.
    if (auto whole = to_utf8.Whole(sjis)) return *whole;
  }
  std::string out;
  for (std::size_t i = 0; i < sjis.size();) {
    const std::size_t n = console::SjisCharacterLength(sjis, i);
    const std::string_view character = sjis.substr(i, n);
    i += n;
    if (n == 1 && control(character[0])) {
      out += kUtf8Replacement;
      continue;
    }
    out += to_utf8.Whole(character).value_or(std::string(kUtf8Replacement));
  }
  return out;
}

}  // namespace ical

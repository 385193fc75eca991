#include "console/glyphs.h"

#include <algorithm>
#include <array>
#include <optional>
#include <vector>

#include "console/encoding.h"

namespace console {
namespace {

// Sorted by code: single-byte line characters, then the double-byte line pieces. A
// double-byte piece on a narrow terminal keeps its line at the left cell so boxes close.
constexpr std::array<Pc98GlyphEntry, 21> kPc98Glyphs = {{
    {0x008F, "┼", "+", "+"},         {0x0090, "┴", "+", "+"},
    {0x0091, "┬", "+", "+"},         {0x0092, "┤", "+", "+"},
    {0x0093, "├", "+", "+"},         {0x0095, "─", "-", "-"},
    {0x0096, "│", "|", "|"},         {0x0098, "┌", "+", "+"},
    {0x0099, "┐", "+", "+"},         {0x009A, "└", "+", "+"},
    {0x009B, "┘", "+", "+"},         {0x009C, "╭", "+", "+"},
    {0x009D, "╮", "+", "+"},         {0x009E, "╰", "+", "+"},
    {0x009F, "╯", "+", "+"},         {0x86A2, "─", "──", "\x84\x9F"},
    {0x86A4, "│", "│ ", "\x84\xA0"}, {0x86AE, "┌", "┌─", "\x84\xA1"},
    {0x86B2, "┐", "┐ ", "\x84\xA2"}, {0x86B6, "└", "└─", "\x84\xA4"},
    {0x86BA, "┘", "┘ ", "\x84\xA3"},
}};
static_assert(std::is_sorted(kPc98Glyphs.begin(), kPc98Glyphs.end(),
                             [](const Pc98GlyphEntry& a, const Pc98GlyphEntry& b) {
                               return a.code < b.code;
                             }));

constexpr std::string_view kUtf8Placeholder = "\xE3\x80\x93";  // 〓 U+3013
constexpr std::string_view kSjisPlaceholder = "\x81\xAC";      // 〓 in CP932
constexpr std::string_view kNoGlyph = "?";

// The first code point of a UTF-8 text (0 when malformed).
char32_t FirstCodePoint(std::string_view utf8) {
  if (utf8.empty()) return 0;
  const auto b0 = static_cast<unsigned char>(utf8[0]);
  int length = 0;
  char32_t cp = 0;
  if (b0 < 0x80) return b0;
  if ((b0 & 0xE0) == 0xC0) {
    length = 2;
    cp = b0 & 0x1F;
  } else if ((b0 & 0xF0) == 0xE0) {
    length = 3;
    cp = b0 & 0x0F;
  } else if ((b0 & 0xF8) == 0xF0) {
    length = 4;
    cp = b0 & 0x07;
  } else {
    return 0;
  }
  if (utf8.size() < static_cast<std::size_t>(length)) return 0;
  for (int i = 1; i < length; ++i) cp = (cp << 6) | (static_cast<unsigned char>(utf8[i]) & 0x3F);
  return cp;
}

// The ASCII a box-drawing code point (U+2500-U+257F) stands in for: - for the horizontal
// lines, | for the vertical ones, + for the rest; 0 for any other code point.
char AsciiLine(char32_t cp) {
  if (cp < 0x2500 || cp > 0x257F) return 0;
  static constexpr std::array<char32_t, 10> kHorizontal = {0x2500, 0x2501, 0x2504, 0x2505, 0x2508,
                                                           0x2509, 0x254C, 0x254D, 0x2550, 0x257C};
  static constexpr std::array<char32_t, 10> kVertical = {0x2502, 0x2503, 0x2506, 0x2507, 0x250A,
                                                         0x250B, 0x254E, 0x254F, 0x2551, 0x257D};
  if (std::find(kHorizontal.begin(), kHorizontal.end(), cp) != kHorizontal.end()) return '-';
  if (std::find(kVertical.begin(), kVertical.end(), cp) != kVertical.end()) return '|';
  return '+';
}

// True for a box-drawing piece with a line to its right (┌ ├ ┬ ┼ ...), whose second cell in
// ASCII continues the line.
bool LineGoesRight(char32_t cp) {
  static constexpr std::array<char32_t, 20> kRight = {
      0x250C, 0x250D, 0x250F, 0x2514, 0x2515, 0x2517, 0x251C, 0x251D, 0x2520, 0x2523,
      0x252C, 0x252F, 0x2533, 0x2534, 0x2537, 0x253B, 0x253C, 0x254B, 0x256D, 0x2570};
  return AsciiLine(cp) == '-' || std::find(kRight.begin(), kRight.end(), cp) != kRight.end();
}

// The code points of a UTF-8 text (0 for a malformed one).
std::vector<char32_t> CodePoints(std::string_view utf8) {
  std::vector<char32_t> out;
  for (std::size_t i = 0; i < utf8.size();) {
    const auto b = static_cast<unsigned char>(utf8[i]);
    const std::size_t length = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
    out.push_back(FirstCodePoint(utf8.substr(i)));
    i += length;
  }
  return out;
}

// The ASCII of a run of line pieces filling `cells` columns, or nullopt when the text holds
// anything else.
std::optional<std::string> AsciiLines(std::string_view utf8, int cells) {
  std::string out;
  char32_t last = 0;
  for (char32_t cp : CodePoints(utf8)) {
    const char ascii = cp == U' ' ? ' ' : AsciiLine(cp);
    if (ascii == 0) return std::nullopt;
    out.push_back(ascii);
    last = cp;
  }
  if (out.empty() || static_cast<int>(out.size()) > cells) return std::nullopt;
  out.resize(static_cast<std::size_t>(cells), LineGoesRight(last) ? '-' : ' ');
  return out;
}

// True for a private-use code point (CP932's user-defined area), which no terminal draws sensibly.
bool IsPrivateUse(char32_t cp) { return cp >= 0xE000 && cp <= 0xF8FF; }

// The offset of cell (column, row) in a plane.
std::size_t Offset(int column, int row) {
  return static_cast<std::size_t>(row) * kRowBytes + static_cast<std::size_t>(column) * 2;
}

}  // namespace

std::span<const Pc98GlyphEntry> Pc98GlyphTable() { return kPc98Glyphs; }

const Pc98GlyphEntry* FindPc98Glyph(std::uint16_t code) {
  const auto* it =
      std::lower_bound(kPc98Glyphs.begin(), kPc98Glyphs.end(), code,
                       [](const Pc98GlyphEntry& e, std::uint16_t c) { return e.code < c; });
  return it != kPc98Glyphs.end() && it->code == code ? &*it : nullptr;
}

bool IsCertainlyWide(char32_t cp) {
  struct Range {
    char32_t first, last;
  };
  static constexpr std::array<Range, 11> kWide = {{
      {0x1100, 0x115F},
      {0x2E80, 0x303E},
      {0x3041, 0x33FF},
      {0x3400, 0x4DBF},
      {0x4E00, 0x9FFF},
      {0xA000, 0xA4CF},
      {0xAC00, 0xD7A3},
      {0xF900, 0xFAFF},
      {0xFE30, 0xFE4F},
      {0xFF00, 0xFF60},
      {0xFFE0, 0xFFE6},
  }};
  return std::any_of(kWide.begin(), kWide.end(),
                     [cp](const Range& r) { return cp >= r.first && cp <= r.last; });
}

Glyph SingleByteGlyph(std::uint8_t code, GlyphOptions options) {
  if (code == 0x00) return {" ", 1, false};
  if (code >= 0x20 && code <= 0x7E) return {std::string(1, static_cast<char>(code)), 1, false};
  if (code >= 0xA1 && code <= 0xDF) {
    if (options.sjis_terminal) return {std::string(1, static_cast<char>(code)), 1, false};
    // U+FF61 + (code - 0xA1), encoded as EF BD xx / EF BE xx.
    const char32_t cp = 0xFF61 + (code - 0xA1);
    std::string text = {static_cast<char>(0xE0 | (cp >> 12)),
                        static_cast<char>(0x80 | ((cp >> 6) & 0x3F)),
                        static_cast<char>(0x80 | (cp & 0x3F))};
    return {std::move(text), 1, false};
  }
  if (const Pc98GlyphEntry* entry = FindPc98Glyph(code)) {
    if (options.sjis_terminal) return {std::string(entry->sjis), 1, false};
    return {std::string(options.ambiguous_wide ? entry->substitute : entry->box), 1, false};
  }
  return {std::string(kNoGlyph), 1, false};
}

Glyph PlaceholderGlyph(GlyphOptions options) {
  return {std::string(options.sjis_terminal ? kSjisPlaceholder : kUtf8Placeholder), 2, false};
}

Glyph DoubleByteGlyph(std::uint16_t jis, GlyphOptions options) {
  const unsigned row = jis >> 8;
  const unsigned column = jis & 0xFF;
  // Rows past 0x7E hold CP932's extensions (Shift-JIS lead bytes up to 0xFC).
  if (row < 0x21 || row > 0x9E || column < 0x21 || column > 0x7E) return PlaceholderGlyph(options);
  const auto pair = JisToSjis(jis);
  if (!IsSjisLead(pair[0]) || !IsSjisTrail(pair[1])) return PlaceholderGlyph(options);
  const std::string sjis = {static_cast<char>(pair[0]), static_cast<char>(pair[1])};

  if (const Pc98GlyphEntry* entry =
          FindPc98Glyph(static_cast<std::uint16_t>(pair[0] << 8 | pair[1]))) {
    if (options.sjis_terminal) return {std::string(entry->sjis), 2, false};
    return {std::string(options.ambiguous_wide ? entry->box : entry->substitute), 2, false};
  }
  const auto utf8 = SjisToUtf8(sjis);
  if (!utf8) return PlaceholderGlyph(options);
  const char32_t cp = FirstCodePoint(*utf8);
  if (cp < 0x20 || IsPrivateUse(cp)) return PlaceholderGlyph(options);
  // On a Shift-JIS terminal every double-byte character is two columns wide.
  if (options.sjis_terminal) return {sjis, 2, false};
  return {*utf8, 2, !IsCertainlyWide(cp)};
}

Glyph ConvertGlyph(const Glyph& utf8_glyph, const Charset& charset) {
  const std::string& text = utf8_glyph.text;
  const bool ascii = std::all_of(text.begin(), text.end(),
                                 [](char ch) { return static_cast<unsigned char>(ch) < 0x80; });
  if (ascii || charset.kind() == CharsetKind::kUtf8) return utf8_glyph;
  const int cells = utf8_glyph.cells;
  if (auto converted = charset.FromUtf8(text)) {
    return {std::move(*converted), cells, cells == 2 && !IsCertainlyWide(FirstCodePoint(text))};
  }
  if (auto lines = AsciiLines(text, cells)) return {std::move(*lines), cells, false};
  if (cells != 2) return {std::string(kNoGlyph), cells, false};
  if (auto placeholder = charset.FromUtf8(kUtf8Placeholder))
    return {std::move(*placeholder), 2, false};
  return {std::string(2, kNoGlyph[0]), 2, false};
}

CellKind ClassifyCell(const Planes& planes, int column, int row) {
  if (column < 0 || column >= kColumns || row < 0 || row >= kRows) return CellKind::kOrphan;
  const std::size_t off = Offset(column, row);
  const std::uint8_t first = planes.chars[off];
  const std::uint8_t second = planes.chars[off + 1];
  if (second == 0) return CellKind::kSingle;
  // A pair never spans the end of a row: the terminal cannot show half a glyph on each line.
  if (first < 0x80) {
    if (column + 1 >= kColumns) return CellKind::kOrphan;
    const std::uint8_t next_first = planes.chars[off + 2];
    const std::uint8_t next_second = planes.chars[off + 3];
    return next_first == first + 0x80 && next_second == second ? CellKind::kLeftHalf
                                                               : CellKind::kOrphan;
  }
  if (column == 0) return CellKind::kOrphan;
  const std::uint8_t prev_first = planes.chars[off - 2];
  const std::uint8_t prev_second = planes.chars[off - 1];
  return prev_first < 0x80 && prev_first + 0x80 == first && prev_second == second
             ? CellKind::kRightHalf
             : CellKind::kOrphan;
}

std::uint16_t CellJis(const Planes& planes, int column, int row) {
  const std::size_t off = Offset(column, row);
  return static_cast<std::uint16_t>(((planes.chars[off] + 0x20) << 8) | planes.chars[off + 1]);
}

Glyph CellGlyph(const Planes& planes, int column, int row, GlyphOptions options) {
  switch (ClassifyCell(planes, column, row)) {
    case CellKind::kSingle:
      return SingleByteGlyph(planes.chars[Offset(column, row)], options);
    case CellKind::kLeftHalf:
      return DoubleByteGlyph(CellJis(planes, column, row), options);
    case CellKind::kRightHalf:
      return {"", 0, false};
    case CellKind::kOrphan:
      break;
  }
  return {" ", 1, false};
}

}  // namespace console

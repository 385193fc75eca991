// Cells to glyphs: how one cell of the character plane is shown on a UTF-8 or Shift-JIS
// terminal, with the PC-98-only line characters from one sorted table and a visible
// placeholder for everything that has no glyph; a terminal of another charset gets the UTF-8
// glyphs converted. Widths come from the cells, never wcwidth().
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "console/charset.h"
#include "console/screen.h"

namespace console {

// What the terminal is known to do with the text sent to it.
struct GlyphOptions {
  bool sjis_terminal = false;   // Shift-JIS bytes pass through; else UTF-8
  bool ambiguous_wide = false;  // East Asian ambiguous-width glyphs take two columns
};

// One glyph as sent to the terminal.
struct Glyph {
  std::string text;     // terminal bytes (UTF-8 or Shift-JIS), never a control byte
  int cells = 1;        // screen cells it covers: 1, or 2 for a double-byte character
  bool placed = false;  // covers 2 cells but the terminal may draw it 1 or 2 wide: place absolutely
  bool operator==(const Glyph&) const = default;
};

// One entry of the PC-98-only glyph table. Single-byte codes are 0x00nn, double-byte codes
// the Shift-JIS pair (0x86A2).
struct Pc98GlyphEntry {
  std::uint16_t code;
  std::string_view box;  // the box-drawing glyph (UTF-8)
  std::string_view
      substitute;         // single-byte: ASCII for a wide terminal; double-byte: two narrow glyphs
  std::string_view sjis;  // the glyph on a Shift-JIS terminal
};

// The PC-98-only glyphs, sorted by code.
std::span<const Pc98GlyphEntry> Pc98GlyphTable();
// The table entry of a code, or nullptr.
const Pc98GlyphEntry* FindPc98Glyph(std::uint16_t code);

// True for a code point every terminal draws two columns wide.
bool IsCertainlyWide(char32_t code_point);

// The glyph of a single-byte cell.
Glyph SingleByteGlyph(std::uint8_t code, GlyphOptions options);
// The glyph of a double-byte character given by its JIS code (row << 8 | column, as CellJis reads
// it).
Glyph DoubleByteGlyph(std::uint16_t jis, GlyphOptions options);
// The glyph of the placeholder for a double-byte character that has none (〓).
Glyph PlaceholderGlyph(GlyphOptions options);

// A glyph of a UTF-8 terminal that draws ambiguous-width glyphs wide, converted to another
// charset. What the charset lacks becomes ASCII of the same width: line pieces as - | +, other
// characters as "?" (one cell) or 〓 or "??" (two cells). A two-cell glyph other than a
// certainly wide one is placed, as its width on such a terminal is not known.
Glyph ConvertGlyph(const Glyph& utf8_glyph, const Charset& charset);

// How a cell of the character plane reads.
enum class CellKind : std::uint8_t {
  kSingle,     // a single-byte character
  kLeftHalf,   // left half of a double-byte character whose right half follows in the same row
  kRightHalf,  // right half of the double-byte character in the cell before it
  kOrphan,     // a half without its partner (shown as a blank)
};
CellKind ClassifyCell(const Planes& planes, int column, int row);

// The JIS code of the double-byte character whose left half is at (column, row).
std::uint16_t CellJis(const Planes& planes, int column, int row);

// The glyph that starts at (column, row): a single-byte glyph, a double-byte glyph (2 cells)
// at a left half, a blank at an orphan half; a right half gives an empty glyph of 0 cells.
Glyph CellGlyph(const Planes& planes, int column, int row, GlyphOptions options);

}  // namespace console

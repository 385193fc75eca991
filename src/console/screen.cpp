/*
 * Fills and reads the two screen planes, where a cell takes two bytes in each plane and a
 * double-byte character takes two cells. Text goes through the Shift-JIS to JIS conversion on its
 * way into the character plane, and reading a row back reverses it. The direct writers share one
 * offset calculation, whose out-of-range result their bounds checks reject. Clearing, colour,
 * cursor and function-key requests touch no plane here; they are handed to ConsoleWrite as escape
 * sequences.
 */
#include "console/screen.h"

#include <algorithm>
#include <cstring>

#include "console/console_text.h"
#include "console/encoding.h"
#include "console/ui.h"

namespace console {

Planes BlankPlanes() {
  Planes p;
  // Steps by cell, so the second byte of each cell stays zero in both planes; a zero second
  // character byte marks a single-byte cell.
  for (std::size_t i = 0; i < kScreenBytes; i += 2) {
    p.chars[i] = ' ';
    p.attrs[i] = kAttrWhite;
  }
  return p;
}

std::uint8_t AttributeByte(ColorCode color) {
  static constexpr std::array<std::uint8_t, 16> kTable = {0xE1, 0x21, 0x41, 0x61, 0x81, 0xA1,
                                                          0xC1, 0xE1, 0xE5, 0x25, 0x45, 0x65,
                                                          0x85, 0xA5, 0xC5, 0xE5};
  // The range check comes before the cast, so a negative code gives white instead of a huge index.
  // Codes 8 to 15 repeat 0 to 7 with the reverse bit added: 2 gives 0x41, 10 gives 0x45.
  if (color < 0 || color >= static_cast<ColorCode>(kTable.size())) return kAttrWhite;
  return kTable[static_cast<std::size_t>(color)];
}

// Each lead byte covers two JIS rows, and a trail of 0x9F or more selects the second. For 0x88
// 0x9F the row is 7 * 2 + 0x21 + 1 = 0x30 and the column 0x21, giving 0x3021. The arguments must
// already be a valid pair; nothing is checked here.
std::uint16_t SjisToJis(std::uint8_t s1, std::uint8_t s2) {
  unsigned row = s1 <= 0x9F ? (s1 - 0x81) * 2 + 0x21 : (s1 - 0xC1) * 2 + 0x21;
  unsigned col;
  if (s2 >= 0x9F) {
    row += 1;
    col = s2 - 0x7E;
  } else if (s2 >= 0x80) {
    // Trail bytes skip 0x7F, so those above it subtract one more to keep the columns contiguous.
    col = s2 - 0x20;
  } else {
    col = s2 - 0x1F;
  }
  return static_cast<std::uint16_t>((row << 8) | (col & 0xFF));
}

std::array<std::uint8_t, 2> JisToSjis(std::uint16_t jis) {
  const unsigned row = jis >> 8;
  const unsigned col = jis & 0xFF;
  unsigned s1 = (row - 0x21) / 2 + 0x81;
  // Lead bytes jump from 0x9F to 0xE0, leaving out the single-byte katakana range.
  if (s1 > 0x9F) s1 += 0x40;
  unsigned s2;
  if (row & 1) {
    s2 = col + 0x1F;
    if (s2 >= 0x7F) s2 += 1;
  } else {
    s2 = col + 0x7E;
  }
  return {static_cast<std::uint8_t>(s1), static_cast<std::uint8_t>(s2)};
}

namespace {

// Writes one character cell pair (character bytes and the attribute's first byte), if in range.
void SetCell(Planes& p, std::size_t offset, std::uint8_t c0, std::uint8_t c1, std::uint8_t attr) {
  if (offset + 1 >= kPlaneBytes) return;
  p.chars[offset] = c0;
  p.chars[offset + 1] = c1;
  p.attrs[offset] = attr;
}

std::size_t CellOffset(int column, int row) {
  const long offset = static_cast<long>(row) * kRowBytes + static_cast<long>(column) * 2;
  // A negative offset becomes the plane size, which every caller's bounds check treats as outside.
  return offset < 0 ? kPlaneBytes : static_cast<std::size_t>(offset);
}

}  // namespace

void PutText(Ui& ui, std::string_view text, int column, int row, ColorCode color) {
  auto& p = ui.screen.planes;
  const std::uint8_t attr = AttributeByte(color);
  std::size_t offset = CellOffset(column, row);
  std::size_t i = 0;
  while (i < text.size() && text[i] != '\0' && offset < kPlaneBytes) {
    const auto b = static_cast<std::uint8_t>(text[i]);
    // Zero stands in when no byte follows, so the lookahead never reads past the text.
    const auto next = i + 1 < text.size() ? static_cast<std::uint8_t>(text[i + 1]) : 0;
    if (IsSjisLead(b) && IsSjisTrail(next)) {
      const std::uint16_t jis = SjisToJis(b, next);
      // The left half stores the JIS row less 0x20 and the right half adds 0x80 to that, so the
      // halves can be told apart: JIS 0x3021 becomes cells 10 21 and 90 21.
      const auto h = static_cast<std::uint8_t>((jis >> 8) - 0x20);
      const auto l = static_cast<std::uint8_t>(jis & 0xFF);
      SetCell(p, offset, h, l, attr);
      SetCell(p, offset + 2, static_cast<std::uint8_t>(h + 0x80), l, attr);
      offset += 4;
      i += 2;
    } else {
      SetCell(p, offset, b, 0x00, attr);
      offset += 2;
      i += 1;
    }
  }
}

void PutGraphicChars(Ui& ui, std::string_view text, int column, int row) {
  auto& p = ui.screen.planes;
  std::size_t offset = CellOffset(column, row);
  // Unlike PutText, a zero byte does not end the text, and bytes that look like a Shift-JIS pair
  // stay separate cells.
  for (char ch : text) {
    if (offset + 1 >= kPlaneBytes) break;
    p.chars[offset] = static_cast<std::uint8_t>(ch);
    p.chars[offset + 1] = 0x00;
    p.attrs[offset] = kAttrWhite;
    p.attrs[offset + 1] = 0x00;
    offset += 2;
  }
}

// Copies the planes alone, not the console cursor; a second save into the same slot replaces the
// first.
void SaveScreen(Ui& ui, ScreenSaveSlot& slot) { slot.planes = ui.screen.planes; }

void RestoreScreen(Ui& ui, const ScreenSaveSlot& slot) { ui.screen.planes = slot.planes; }

void ClearScreen(Ui& ui) { ConsoleWrite(ui, "\x1b[2J"); }

void SetConsoleColor(Ui& ui, ColorCode color) {
  static constexpr std::array<int, 7> kSgr = {37, 34, 31, 35, 32, 36, 33};
  if (color == kWhite) {
    ConsoleWrite(ui, "\x1b[m");
    return;
  }
  // Codes outside the table are passed on unchanged as the SGR number; red, 2, becomes 31.
  const int sgr = color >= 0 && color < 7 ? kSgr[static_cast<std::size_t>(color)] : color;
  ConsoleWrite(ui, "\x1b[" + std::to_string(sgr) + "m");
}

void MoveConsoleCursor(Ui& ui, int column, int row) {
  // The sequence takes the row first and counts from 1: column 4, row 2 gives "3;5".
  ConsoleWrite(ui, "\x1b[" + std::to_string(row + 1) + ";" + std::to_string(column + 1) + "H");
}

// The set form of this mode hides the cursor, so showing it sends the reset form.
void ShowCursor(Ui& ui, bool on) { ConsoleWrite(ui, on ? "\x1b[>5l" : "\x1b[>5h"); }

void ShowFunctionKeyLine(Ui& ui, bool on) { ConsoleWrite(ui, on ? "\x1b[>1l" : "\x1b[>1h"); }

std::string CopySubstring(std::string_view source, int position, int n) {
  std::string out;
  if (position < 1 || n <= 0) return out;
  // Without a zero byte, find returns npos, the largest value, and min falls back to the size.
  const std::size_t end = std::min(source.size(), source.find('\0'));
  for (std::size_t i = static_cast<std::size_t>(position - 1);
       i < end && out.size() < static_cast<std::size_t>(n); ++i)
    out.push_back(source[i]);
  return out;
}

// The source must not view the destination, since the fill comes first. A source that fills the
// destination leaves no terminating zero.
void ClearAndCopy(std::span<char> destination, std::string_view source) {
  std::fill(destination.begin(), destination.end(), '\0');
  const std::size_t len = std::min({source.size(), source.find('\0'), destination.size()});
  std::copy_n(source.begin(), len, destination.begin());
}

std::string RowSjis(Ui& ui, int row, int column, int width) {
  const auto& p = ui.screen.planes;
  std::string out;
  for (int c = column; c < column + width && c < kColumns; ++c) {
    const std::size_t off = CellOffset(c, row);
    if (off + 1 >= kPlaneBytes) break;
    const std::uint8_t c0 = p.chars[off], c1 = p.chars[off + 1];
    if (c1 == 0) {
      out.push_back(static_cast<char>(c0));
    } else if (c0 < 0x80) {
      // Adding 0x20 back undoes PutText's shift. A range ending on a left half still yields the
      // whole pair, while one starting on a right half skips that character.
      const auto sj = JisToSjis(static_cast<std::uint16_t>(((c0 + 0x20) << 8) | c1));
      out.push_back(static_cast<char>(sj[0]));
      out.push_back(static_cast<char>(sj[1]));
    }
    // A right half (c0 >= 0x80) was emitted with its left half.
  }
  return out;
}

}  // namespace console

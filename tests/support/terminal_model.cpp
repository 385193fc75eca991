/*
 * Plays a terminal: turns a stream of bytes into a grid of cells and logs what it cannot
 * interpret. Feed is a state machine over single bytes; text is decoded and goes to Print, which
 * writes it with the attributes of pen_, and a finished control sequence goes to Csi. The state,
 * the parameters and any half-read character are kept between calls, so input may be cut anywhere.
 * Wrapping is delayed: a glyph in the last column only sets wrap_pending_, and the next glyph
 * moves to the new row unless something clears the flag first.
 */
#include "support/terminal_model.h"

#include <iconv.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>

#include "console/encoding.h"

namespace support {
namespace {

// Both ends belong to the range.
struct Range {
  char32_t first, last;
};

// East Asian wide and full-width ranges.
constexpr std::array<Range, 11> kWide = {{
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

// East Asian ambiguous-width ranges that CP932 reaches (symbols, Greek, Cyrillic, lines, shapes).
constexpr std::array<Range, 37> kAmbiguous = {{
    {0x00A7, 0x00A8}, {0x00B0, 0x00B1}, {0x00B4, 0x00B4}, {0x00B6, 0x00B6}, {0x00D7, 0x00D7},
    {0x00F7, 0x00F7}, {0x0391, 0x03A9}, {0x03B1, 0x03C9}, {0x0401, 0x0401}, {0x0410, 0x044F},
    {0x0451, 0x0451}, {0x2010, 0x2010}, {0x2015, 0x2016}, {0x2018, 0x2019}, {0x201C, 0x201D},
    {0x2020, 0x2021}, {0x2025, 0x2026}, {0x2030, 0x2030}, {0x2032, 0x2033}, {0x203B, 0x203B},
    {0x2103, 0x2103}, {0x2116, 0x2116}, {0x2121, 0x2121}, {0x212B, 0x212B}, {0x2160, 0x217F},
    {0x2190, 0x21FF}, {0x2200, 0x22FF}, {0x2312, 0x2312}, {0x2460, 0x24FF}, {0x2500, 0x257F},
    {0x25A0, 0x25FF}, {0x2600, 0x26FF}, {0x00A1, 0x00A1}, {0x00A4, 0x00A4}, {0x00AA, 0x00AA},
    {0x00AD, 0x00AE}, {0x00BA, 0x00BA},
}};

// A linear scan, so the tables need no order; kAmbiguous in fact ends with low code points such as
// 0x00A1.
bool InRanges(char32_t cp, const auto& ranges) {
  return std::any_of(ranges.begin(), ranges.end(),
                     [cp](const Range& r) { return cp >= r.first && cp <= r.last; });
}

// Decodes one complete UTF-8 character; 0 when malformed.
char32_t DecodeUtf8(std::string_view s) {
  const auto b0 = static_cast<unsigned char>(s[0]);
  // The length decides how many bits of the first byte count. For E3 81 82, 0xE3 gives 3, then 3
  // << 6 | 0x01 is 0xC1, and 0xC1 << 6 | 0x02 is U+3042.
  char32_t cp = s.size() == 2 ? (b0 & 0x1F) : s.size() == 3 ? (b0 & 0x0F) : (b0 & 0x07);
  for (std::size_t i = 1; i < s.size(); ++i) {
    const auto b = static_cast<unsigned char>(s[i]);
    // Every later byte must have the form 10xxxxxx.
    if ((b & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (b & 0x3F);
  }
  return cp;
}

// The length of a UTF-8 character from its first byte; 0 for a byte that cannot start one.
std::size_t Utf8Length(unsigned char b) {
  // The number of leading one bits is the length. ASCII gives 0 too, but Feed prints ASCII before
  // it asks for a length.
  if ((b & 0xE0) == 0xC0) return 2;
  if ((b & 0xF0) == 0xE0) return 3;
  if ((b & 0xF8) == 0xF0) return 4;
  return 0;
}

std::string Hex(unsigned char b) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "0x%02X", b);
  return buf;
}

}  // namespace

// Wide ranges take two columns, ambiguous ones as the terminal kind says, the rest one.
int CodePointWidth(char32_t cp, bool ambiguous_wide) {
  if (InRanges(cp, kWide)) return 2;
  if (InRanges(cp, kAmbiguous)) return ambiguous_wide ? 2 : 1;
  return 1;
}

// A blank screen with the cursor at the top-left and shown.
TerminalModel::TerminalModel(TerminalModelOptions options)
    : options_(options), cells_(static_cast<std::size_t>(options.columns * options.rows)) {}

// The cell at (column, row), for writing.
ModelCell& TerminalModel::Cell(int column, int row) {
  // Cells are stored row by row: with 80 columns, column 3 of row 2 has index 163.
  touched_.push_back(row * options_.columns + column);
  return cells_[static_cast<std::size_t>(row * options_.columns + column)];
}

// The cell at (column, row).
const ModelCell& TerminalModel::At(int column, int row) const {
  return cells_[static_cast<std::size_t>(row * options_.columns + column)];
}

// The glyphs of a row, "~" for the right column of a wide glyph.
std::string TerminalModel::Dump(int row) const {
  std::string out;
  for (int c = 0; c < options_.columns; ++c) {
    const std::string& g = At(c, row).glyph;
    out += g.empty() ? "~" : g;
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

// The cells with plain blanks made equal whatever their colour.
std::vector<ModelCell> TerminalModel::Visible() const {
  std::vector<ModelCell> out = cells_;
  for (ModelCell& cell : out) {
    // Foreground and blink cannot be seen on an empty cell, while reverse and underline can, so
    // only those two keep a blank distinct.
    if (cell.glyph == " " && !cell.reverse && !cell.underline) cell = ModelCell{};
  }
  return out;
}

// Records something the model did not understand.
void TerminalModel::Error(std::string message) { errors_.push_back(std::move(message)); }

// Writing into either column of a wide glyph turns its other column into a blank, as xterm does.
void TerminalModel::BreakWideAt(int column) {
  ModelCell& cell = Cell(column, row_);
  // An empty glyph marks a right column, so its left half is one column back. With a wide glyph in
  // columns 4 and 5, writing at 5 blanks 4, and writing at 4 blanks 5. Only the glyph changes; the
  // attributes stay.
  if (cell.glyph.empty() && column > 0) {
    Cell(column - 1, row_).glyph = " ";
    cell.glyph = " ";
  } else if (column + 1 < options_.columns && Cell(column + 1, row_).glyph.empty()) {
    Cell(column + 1, row_).glyph = " ";
  }
}

// Moves down a row, scrolling the screen up at the bottom.
void TerminalModel::LineFeed() {
  if (row_ + 1 < options_.rows) {
    ++row_;
    return;
  }
  // Dropping the first row shifts the others up, and the resize adds a bottom row of default
  // cells. The cursor row stays the same.
  cells_.erase(cells_.begin(), cells_.begin() + options_.columns);
  cells_.resize(static_cast<std::size_t>(options_.columns * options_.rows));
}

// Writes a glyph at the cursor with the current attributes, wrapping at the right margin.
void TerminalModel::Print(const std::string& glyph, int width) {
  // A wide glyph does not fit in the last column, so at column 79 of 80 it goes to the next row
  // whole.
  if (wrap_pending_ || (width == 2 && column_ == options_.columns - 1)) {
    column_ = 0;
    LineFeed();
  }
  wrap_pending_ = false;
  // Has to come before the new cells are written, because the halves of old wide glyphs are
  // recognised by what the cells still hold.
  for (int k = 0; k < width; ++k) BreakWideAt(column_ + k);
  ModelCell cell = pen_;
  cell.glyph = glyph;
  Cell(column_, row_) = cell;
  if (width == 2) {
    // The right column gets the same attributes, with the empty glyph as its mark.
    cell.glyph.clear();
    Cell(column_ + 1, row_) = cell;
  }
  column_ += width;
  last_glyph_ = glyph;
  last_width_ = width;
  // With 80 columns, a narrow glyph at column 79 makes column_ 80; it goes back to 79 with the
  // wrap left pending. A row filled exactly and followed by CR LF therefore leaves no blank row
  // after it.
  if (column_ >= options_.columns) {
    column_ = options_.columns - 1;
    wrap_pending_ = true;
  }
}

// Adds a byte to the character being read in the model's codeset and prints it once complete.
void TerminalModel::PrintInCodeset(char byte) {
  pending_ += byte;
  // The whole pending character is converted afresh with each byte, so no state of an earlier
  // attempt carries over.
  iconv_t cd = iconv_open("UTF-8", options_.codeset);
  if (cd == reinterpret_cast<iconv_t>(-1)) {
    Error(std::string("no iconv for ") + options_.codeset);
    pending_.clear();
    return;
  }
  std::string utf8(16, '\0');
  char* src = pending_.data();
  std::size_t src_left = pending_.size();
  char* dst = utf8.data();
  std::size_t dst_left = utf8.size();
  const bool done = iconv(cd, &src, &src_left, &dst, &dst_left) != static_cast<std::size_t>(-1);
  // Saved at once, since iconv_close may change errno.
  const int error = errno;
  iconv_close(cd);
  // EINVAL means that the input ends inside a character, so the bytes stay in pending_ for the
  // next call.
  if (!done && error == EINVAL) return;  // more bytes to come
  if (!done) {
    Error("bad " + std::string(options_.codeset) + " " +
          Hex(static_cast<unsigned char>(pending_[0])));
  } else {
    // Cuts the buffer to what was written: a three-byte result leaves 13 of 16 free, so the size
    // becomes 3.
    utf8.resize(utf8.size() - dst_left);
    const char32_t cp = DecodeUtf8(utf8.substr(0, Utf8Length(static_cast<unsigned char>(utf8[0]))));
    // EUC-JP spends two bytes on a half-width katakana, so the byte count alone would make it two
    // columns wide.
    const bool half_width = cp >= 0xFF61 && cp <= 0xFF9F;
    Print(utf8, pending_.size() == 1 || half_width ? 1 : 2);
  }
  pending_.clear();
}

// Blanks the cells from one position to another, both included.
void TerminalModel::EraseCells(int from_column, int from_row, int to_column, int to_row) {
  for (int r = from_row; r <= to_row; ++r) {
    // Only the first and last rows are partial: from (10, 2) to (5, 4), row 2 is blanked from
    // column 10, row 3 whole, and row 4 up to column 5. Blanked cells get default attributes, not
    // those of the pen.
    const int first = r == from_row ? from_column : 0;
    const int last = r == to_row ? to_column : options_.columns - 1;
    for (int c = first; c <= last; ++c) Cell(c, r) = ModelCell{};
  }
}

// Applies an SGR sequence.
void TerminalModel::Sgr() {
  std::vector<int> values;
  std::string number;
  // The added semicolon closes the last number. Empty parameters thus give a single 0, which makes
  // a bare CSI m a reset.
  for (char ch : params_ + ";") {
    if (ch == ';') {
      values.push_back(number.empty() ? 0 : std::stoi(number));
      number.clear();
    } else {
      number += ch;
    }
  }
  for (int v : values) {
    if (v == 0) {
      pen_ = ModelCell{};
    } else if (v == 4) {
      pen_.underline = true;
    } else if (v == 5) {
      pen_.blink = true;
    } else if (v == 7) {
      pen_.reverse = true;
    } else if (v == 24) {
      pen_.underline = false;
    } else if (v == 25) {
      pen_.blink = false;
    } else if (v == 27) {
      pen_.reverse = false;
    } else if ((v >= 30 && v <= 37) || v == 39) {
      // The SGR number itself is stored, so 39 stands for the default colour.
      pen_.foreground = v;
    } else {
      Error("SGR " + std::to_string(v));
    }
  }
}

// Carries out a control sequence.
void TerminalModel::Csi(char final_byte) {
  // REP may repeat only a glyph printed just before it, so every sequence takes the glyph away;
  // when REP prints, Print sets it again, and a second REP in a row works.
  const std::string repeated = std::move(last_glyph_);
  last_glyph_.clear();
  const bool is_private = !params_.empty() && params_[0] == '?';
  // Handled before the numbers are parsed, because the question mark is not a digit.
  if (is_private) {
    if (params_ == "?25" && (final_byte == 'h' || final_byte == 'l')) {
      cursor_visible_ = final_byte == 'h';
    } else {
      Error("CSI " + params_ + final_byte);
    }
    return;
  }
  if (final_byte == 'm') {
    Sgr();
    return;
  }
  if (params_.find_first_not_of("0123456789;") != std::string::npos) {
    Error("CSI " + params_ + final_byte);
    return;
  }
  const std::size_t semicolon = params_.find(';');
  const std::string p1 = params_.substr(0, semicolon);
  // Holds all that follows the first semicolon; stoi stops at the next one, so a third parameter
  // is ignored.
  const std::string p2 = semicolon == std::string::npos ? "" : params_.substr(semicolon + 1);
  const int n1 = p1.empty() ? 0 : std::stoi(p1);
  const int n2 = p2.empty() ? 0 : std::stoi(p2);
  // A missing or zero count means one: CSI C and CSI 0 C both move one column.
  const int count = std::max(n1, 1);
  switch (final_byte) {
    case 'H':
    case 'f':
      // Positions arrive counted from 1 and are held inside the screen: "5;10" gives row 4, column
      // 9, and "999;999" the bottom right corner.
      row_ = std::clamp(std::max(n1, 1) - 1, 0, options_.rows - 1);
      column_ = std::clamp(std::max(n2, 1) - 1, 0, options_.columns - 1);
      break;
    case 'G':
      column_ = std::clamp(count - 1, 0, options_.columns - 1);
      break;
    case 'd':  // VPA
      row_ = std::clamp(count - 1, 0, options_.rows - 1);
      break;
    case 'b':  // REP: the glyph printed just before, again
      if (repeated.empty()) {
        Error("REP without a glyph before it");
        return;
      }
      for (int k = 0; k < count; ++k) Print(repeated, last_width_);
      // Returns early to keep the wrap that Print may have left pending.
      return;
    case 'n':
      if (n1 != 6) {
        Error("DSR " + p1);
        return;
      }
      // Asking for the position moves nothing, so this too leaves a pending wrap alone.
      position_reports_.emplace_back(column_, row_);
      return;
    case 'C':
      column_ = std::min(column_ + count, options_.columns - 1);
      break;
    case 'D':
      column_ = std::max(column_ - count, 0);
      break;
    case 'A':
      row_ = std::max(row_ - count, 0);
      break;
    case 'B':
      row_ = std::min(row_ + count, options_.rows - 1);
      break;
    case 'X':  // ECH: blanks cells from the cursor on, which stays
      // The end is inclusive: 20 cells from column 70 of 80 give min(90, 80) - 1, which is 79.
      EraseCells(column_, row_, std::min(column_ + count, options_.columns) - 1, row_);
      break;
    case 'J':
      if (n1 == 2) {
        EraseCells(0, 0, options_.columns - 1, options_.rows - 1);
      } else if (n1 == 0) {
        EraseCells(column_, row_, options_.columns - 1, options_.rows - 1);
      } else {
        Error("ED " + p1);
      }
      break;
    case 'K':
      if (n1 == 0) {
        EraseCells(column_, row_, options_.columns - 1, row_);
      } else if (n1 == 1) {
        EraseCells(0, row_, column_, row_);
      } else if (n1 == 2) {
        EraseCells(0, row_, options_.columns - 1, row_);
      } else {
        Error("EL " + p1);
      }
      break;
    default:
      Error(std::string("CSI ") + params_ + final_byte);
      return;
  }
  // Reached after cursor moves and erasures; the next glyph then lands at the cursor instead of on
  // a new row.
  wrap_pending_ = false;
}

// Interprets bytes: text, CR, LF, BEL and escape sequences.
void TerminalModel::Feed(std::string_view bytes) {
  for (char ch : bytes) {
    const auto b = static_cast<unsigned char>(ch);
    if (state_ == State::kEscape) {
      if (b == '[') {
        state_ = State::kCsi;
        params_.clear();
      } else {
        Error("ESC " + Hex(b));
        state_ = State::kGround;
      }
      continue;
    }
    if (state_ == State::kCsi) {
      // Bytes from 0x40 to 0x7E end the sequence and choose its action; those from 0x20 to 0x3F
      // are gathered as parameters, and Csi judges them.
      if (b >= 0x40 && b <= 0x7E) {
        Csi(static_cast<char>(b));
        state_ = State::kGround;
      } else if (b >= 0x20 && b <= 0x3F) {
        params_ += ch;
      } else {
        Error("in CSI: " + Hex(b));
        state_ = State::kGround;
      }
      continue;
    }
    // ASCII goes to the decoder only as a later byte of a character already begun; otherwise it
    // takes the ordinary path below.
    if (options_.codeset != nullptr && (b >= 0x80 || !pending_.empty())) {
      PrintInCodeset(ch);
      continue;
    }
    if (!pending_.empty()) {
      pending_ += ch;
      // The second byte of a Shift-JIS character may lie in the ASCII range, such as 0x5C, so it
      // must be taken here before the tests for plain text.
      if (options_.sjis) {
        const auto utf8 = console::SjisToUtf8(pending_);
        if (utf8) {
          Print(*utf8, 2);
        } else {
          Error("bad Shift-JIS " + Hex(static_cast<unsigned char>(pending_[0])) + " " + Hex(b));
        }
        pending_.clear();
      } else if (pending_.size() == Utf8Length(static_cast<unsigned char>(pending_[0]))) {
        const char32_t cp = DecodeUtf8(pending_);
        if (cp == 0) {
          Error("bad UTF-8");
        } else {
          Print(pending_, CodePointWidth(cp, options_.ambiguous_wide));
        }
        pending_.clear();
      }
      continue;
    }
    // ESC spares the last glyph because REP itself starts with ESC. Any other byte clears it, and
    // Print sets it anew.
    if (b != 0x1B) last_glyph_.clear();
    if (b == 0x1B) {
      state_ = State::kEscape;
    } else if (b == 0x08) {
      column_ = std::max(column_ - 1, 0);
      wrap_pending_ = false;
    } else if (b == '\r') {
      column_ = 0;
      wrap_pending_ = false;
    } else if (b == '\n') {
      LineFeed();
      // Without this option LF keeps the column, as a bare terminal does.
      if (options_.newline_returns) column_ = 0;
      wrap_pending_ = false;
    } else if (b == 0x07) {
      ++bells_;

    } else if (b < 0x20 || b == 0x7F) {
      Error("control byte " + Hex(b));
    } else if (b < 0x80) {
      Print(std::string(1, ch), 1);
    } else if (options_.sjis) {
      // Half-width katakana are single bytes in Shift-JIS and take one column.
      if (b >= 0xA1 && b <= 0xDF) {
        Print(console::SjisToUtf8(std::string(1, ch)).value_or("?"), 1);
      } else if (console::IsSjisLead(b)) {
        pending_ = std::string(1, ch);
      } else {
        Error("bad Shift-JIS " + Hex(b));
      }
    } else if (Utf8Length(b) != 0) {
      pending_ = std::string(1, ch);
    } else {
      Error("bad UTF-8 " + Hex(b));
    }
  }
}

}  // namespace support

#include "console/presenter.h"

#include <algorithm>

#include "console/encoding.h"

namespace console {
namespace {

constexpr std::string_view kClearAll = "\x1b[0m\x1b[H\x1b[2J";
constexpr std::string_view kShowCursor = "\x1b[?25h";
constexpr std::string_view kHideCursor = "\x1b[?25l";
constexpr std::string_view kResetSgr = "\x1b[0m";

// CUP to a 0-based cell, with the parameters ECMA-48 lets us leave out.
std::string CursorPosition(int column, int row) {
  if (column == 0 && row == 0) return "\x1b[H";
  if (column == 0) return "\x1b[" + std::to_string(row + 1) + "H";
  return "\x1b[" + std::to_string(row + 1) + ";" + std::to_string(column + 1) + "H";
}

// CHA to a 0-based column of the current line.
std::string CursorColumn(int column) { return "\x1b[" + std::to_string(column + 1) + "G"; }

// A relative move (CUU, CUD, CUF, CUB) by `count` cells, without the parameter for one.
std::string CursorStep(int count, char direction) {
  return "\x1b[" + (count == 1 ? std::string() : std::to_string(count)) + direction;
}

// The fewest blank cells worth an ECH: it is never longer than the blanks it replaces.
constexpr int kMinErasedRun = 5;

}  // namespace

// A presenter that knows nothing of the terminal yet, so its first frame repaints everything.
Presenter::Presenter(PresenterOptions options) { SetOptions(options); }

// Glyphs depend on the terminal kind, so the cache goes with the old options.
void Presenter::SetOptions(PresenterOptions options) {
  glyph_options_ = GlyphOptions{options.sjis_terminal, options.ambiguous_wide};
  erase_characters_ = options.erase_characters;
  converted_to_ = std::move(options.converted_to);
  double_byte_cache_.clear();
  single_byte_cache_.fill(std::nullopt);
  Invalidate();
}

void Presenter::SetShownRows(int rows) {
  rows = std::clamp(rows, kFewestRows, kRows);
  if (rows == shown_rows_) return;
  shown_rows_ = rows;
  Invalidate();
}

// Forgets the frame, the SGR state, the cursor position and its visibility.
void Presenter::Invalidate() {
  valid_ = false;
  cursor_column_ = -1;
  cursor_row_ = -1;
  pen_.reset();
  cursor_visible_.reset();
}

// The SGR state of an attribute byte: colour bits 5-7 (blue, red, green), blink, reverse,
// underline.
Presenter::Pen Presenter::PenOf(std::uint8_t attribute) {
  const int red = (attribute & kAttrRed) ? 1 : 0;
  const int green = (attribute & kAttrGreen) ? 2 : 0;
  const int blue = (attribute & kAttrBlue) ? 4 : 0;
  const int index = red + green + blue;
  Pen pen;
  // White is the terminal's own foreground, so light and dark themes both read well.
  pen.colour = index == 7 ? 39 : 30 + index;
  pen.blink = (attribute & kAttrBlink) != 0;
  pen.reverse = (attribute & kAttrReverse) != 0;
  pen.underline = (attribute & kAttrUnderline) != 0;
  return pen;
}

// The SGR sequence from one state to another: only what changed, or a reset and the whole new
// state when an attribute goes away (or the old state is unknown).
std::string Presenter::SgrChange(const std::optional<Pen>& from, const Pen& to) {
  if (from && *from == to) return "";
  const bool reset = !from || (from->reverse && !to.reverse) || (from->blink && !to.blink) ||
                     (from->underline && !to.underline);
  std::string params;
  const auto add = [&params](int n) {
    if (!params.empty()) params += ';';
    params += std::to_string(n);
  };
  if (reset) {
    add(0);
    if (to.colour != 39) add(to.colour);
  } else if (from->colour != to.colour) {
    add(to.colour);
  }
  const bool blink_before = !reset && from->blink;
  const bool reverse_before = !reset && from->reverse;
  const bool underline_before = !reset && from->underline;
  if (to.blink && !blink_before) add(5);
  if (to.reverse && !reverse_before) add(7);
  if (to.underline && !underline_before) add(4);
  return "\x1b[" + params + "m";
}

// The glyph of a double-byte character, converted once per presenter and options.
Glyph Presenter::CachedDoubleByteGlyph(std::uint16_t jis) {
  auto it = double_byte_cache_.find(jis);
  if (it == double_byte_cache_.end()) {
    it = double_byte_cache_
             .emplace(jis, ConvertGlyph(DoubleByteGlyph(jis, glyph_options_), converted_to_))
             .first;
  }
  return it->second;
}

// The glyph of a single-byte cell; converted ones are kept, as iconv is slow for every cell.
Glyph Presenter::CachedSingleByteGlyph(std::uint8_t code) {
  if (converted_to_.kind() == CharsetKind::kUtf8) return SingleByteGlyph(code, glyph_options_);
  std::optional<Glyph>& glyph = single_byte_cache_[code];
  if (!glyph) glyph = ConvertGlyph(SingleByteGlyph(code, glyph_options_), converted_to_);
  return *glyph;
}

// A blank looks the same in any colour unless it is reversed or underlined.
void Presenter::Normalize(Cell& cell) {
  if (cell.text == " " && !cell.pen.reverse && !cell.pen.underline) cell.pen = Pen{};
}

// Fills the grid with what each cell of the planes shows.
void Presenter::Render(const Planes& planes, Grid& grid) {
  for (int row = 0; row < kRows; ++row) {
    for (int column = 0; column < kColumns; ++column) {
      const std::size_t i = static_cast<std::size_t>(row * kColumns + column);
      const std::size_t off = static_cast<std::size_t>(row * kRowBytes + column * 2);
      const std::uint8_t attribute = planes.attrs[off];
      const bool shown = (attribute & kAttrShown) != 0;
      Cell cell;
      cell.pen = PenOf(attribute);
      const CellKind kind = ClassifyCell(planes, column, row);
      if (kind == CellKind::kLeftHalf) {
        // The right half takes the left's attribute; a secret character is two blanks.
        if (shown) {
          Glyph glyph = CachedDoubleByteGlyph(CellJis(planes, column, row));
          cell.text = std::move(glyph.text);
          cell.cells = 2;
          cell.placed = glyph.placed;
          grid[i + 1] = Cell{"", cell.pen, 0, false};
        } else {
          Normalize(cell);
          grid[i + 1] = cell;
        }
        grid[i] = std::move(cell);
        ++column;
        continue;
      }
      // Orphan halves and secret cells stay blank.
      if (kind == CellKind::kSingle && shown)
        cell.text = CachedSingleByteGlyph(planes.chars[off]).text;
      Normalize(cell);
      grid[i] = std::move(cell);
    }
  }
}

// Moves the terminal cursor to a cell by the shortest of: rewriting a few unchanged cells, a
// relative step from a known position, CHA on the known row, CUP.
void Presenter::MoveTo(std::string& out, int column, int row) {
  if (cursor_column_ == column && cursor_row_ == row) return;
  std::string best = CursorPosition(column, row);
  const auto consider = [&best](std::string candidate) {
    if (candidate.size() < best.size()) best = std::move(candidate);
  };
  if (cursor_row_ == row) {
    consider(CursorColumn(column));
    if (cursor_column_ >= 0 && cursor_column_ < column) {
      consider(CursorStep(column - cursor_column_, 'C'));
      if (pen_) {
        std::string rewrite;
        bool possible = true;
        for (int c = cursor_column_; c < column && possible; ++c) {
          const Cell& cell = shown_[static_cast<std::size_t>(row * kColumns + c)];
          const bool plain_blank = cell.text == " " && cell.pen == Pen{};
          possible = cell.cells == 1 &&
                     (cell.pen == *pen_ || (plain_blank && !pen_->reverse && !pen_->underline));
          rewrite += cell.text;
        }
        if (possible) consider(std::move(rewrite));
      }
    }
  } else if (cursor_row_ >= 0 && cursor_column_ == column) {
    consider(cursor_row_ < row ? CursorStep(row - cursor_row_, 'B')
                               : CursorStep(cursor_row_ - row, 'A'));
  }
  out += best;
  cursor_column_ = column;
  cursor_row_ = row;
}

// Changes the terminal's SGR state.
void Presenter::SetPen(std::string& out, const Pen& pen) {
  out += SgrChange(pen_, pen);
  pen_ = pen;
}

// Draws the glyph that starts at a cell and records it as shown.
void Presenter::EmitCell(std::string& out, const Grid& grid, int column, int row) {
  const std::size_t i = static_cast<std::size_t>(row * kColumns + column);
  const Cell& cell = grid[i];
  MoveTo(out, column, row);
  const bool plain_blank = cell.text == " " && cell.pen == Pen{};
  if (!(plain_blank && pen_ && !pen_->reverse && !pen_->underline)) SetPen(out, cell.pen);
  const int end = column + std::max<int>(cell.cells, 1);
  if (cell.placed) {
    // Blank both cells and draw the glyph at the left one; the two blanks are one column each,
    // so a step back of two returns, except where they reach the last column and the terminal
    // waits to wrap. The blanks are left out where the right cell shows a plain blank already
    // (drawn narrow, the glyph leaves it as it is) and the glyph is not reversed or underlined.
    // Where the cursor ends is not known, but it is on this row.
    const Cell& right = shown_[i + 1];
    const bool right_blank = right.text == " " && right.pen == Pen{} && right.cells == 1;
    if (!(right_blank && !cell.pen.reverse && !cell.pen.underline)) {
      out += "  ";
      out += end < kColumns ? CursorStep(2, 'D') : CursorPosition(column, row);
    }
    out += cell.text;
    cursor_column_ = -1;
  } else {
    out += cell.text;
    // At the last column the terminal waits to wrap: the cursor is not where the next cell is.
    cursor_column_ = end < kColumns ? end : -1;
    if (cursor_column_ < 0) cursor_row_ = -1;
  }
  for (int c = column; c < end; ++c)
    shown_[static_cast<std::size_t>(row * kColumns + c)] = grid[i + (c - column)];
}

// The length of the run of plain blanks from a cell that an ECH may draw: up to the last
// changed one; 0 when the cell is no plain blank or the terminal has no ECH.
int Presenter::BlankRun(int column, int row) const {
  if (!erase_characters_) return 0;
  const std::size_t first = static_cast<std::size_t>(row * kColumns);
  int run = 0;
  for (int c = column; c < kColumns; ++c) {
    const Cell& cell = next_[first + static_cast<std::size_t>(c)];
    if (!(cell.text == " " && cell.pen == Pen{} && cell.cells == 1)) break;
    if (cell != shown_[first + static_cast<std::size_t>(c)]) run = c - column + 1;
  }
  return run;
}

// Blanks `count` cells from a cell with one ECH, which leaves the cursor where it was. Erased
// cells take no attributes but the background, so the pen must not be reversed or underlined.
void Presenter::EraseRun(std::string& out, int column, int row, int count) {
  MoveTo(out, column, row);
  if (!pen_ || pen_->reverse || pen_->underline) SetPen(out, Pen{});
  out += "\x1b[" + std::to_string(count) + "X";
  const std::size_t first = static_cast<std::size_t>(row * kColumns + column);
  for (int k = 0; k < count; ++k) shown_[first + static_cast<std::size_t>(k)] = Cell{};
}

// Draws every glyph whose cells differ from the shown frame, left to right, then places the cursor.
std::string Presenter::Frame(const Planes& planes, ConsoleCursor cursor) {
  std::string out;
  if (!valid_) {
    // After the clear the terminal shows plain blanks, so only the rest needs drawing.
    out = kClearAll;
    shown_.fill(Cell{});
    pen_ = Pen{};
    cursor_column_ = 0;
    cursor_row_ = 0;
    valid_ = true;
  }
  Render(planes, next_);
  for (int row = 0; row < shown_rows_; ++row) {
    int column = 0;
    while (column < kColumns) {
      const std::size_t i = static_cast<std::size_t>(row * kColumns + column);
      const Cell& cell = next_[i];
      const int width = std::max<int>(cell.cells, 1);
      bool changed = false;
      for (int k = 0; k < width; ++k) changed = changed || next_[i + k] != shown_[i + k];
      if (changed) {
        if (const int run = BlankRun(column, row); run >= kMinErasedRun) {
          EraseRun(out, column, row, run);
          column += run;
          continue;
        }
        EmitCell(out, next_, column, row);
      }
      column += width;
    }
  }
  const int cursor_row = std::clamp(cursor.row, 0, kRows - 1);
  if (cursor.shown && cursor_row < shown_rows_) {
    MoveTo(out, std::clamp(cursor.column, 0, kColumns - 1), cursor_row);
    if (cursor_visible_ != true) out += kShowCursor;
    cursor_visible_ = true;
  } else {
    if (cursor_visible_ != false) out += kHideCursor;
    cursor_visible_ = false;
  }
  return out;
}

// Clears the terminal and writes the notice in the terminal's charset. Its Shift-JIS bytes are
// the most columns it takes anywhere (× may be drawn one column wide).
std::string Presenter::TooSmallNotice(int columns, int rows) {
  Invalidate();
  const auto size = [](int width, int height) {
    return std::to_string(width) + std::string("×"_sj) + std::to_string(height);
  };
  std::string notice = std::string("端末を "_sj) + size(kColumns, kFewestRows) +
                       std::string(" 以上にしてください (現在 "_sj) + size(columns, rows) + ")";
  // One column short of the edge, so no terminal wraps the line.
  notice.resize(SjisCutLength(notice, static_cast<std::size_t>(std::max(columns - 1, 0))));
  std::string out(kClearAll);
  const Charset terminal = glyph_options_.sjis_terminal ? Charset::ShiftJis() : converted_to_;
  out += terminal.FromSjis(notice);
  out += kHideCursor;
  return out;
}

// Prints rows line by line with CR LF; an uncertain-width glyph is placed with CHA within its line.
std::string Presenter::FinalText(const Planes& planes, int rows) {
  rows = std::clamp(rows, 0, kRows);
  Render(planes, next_);
  std::string out;
  std::optional<Pen> pen;  // unknown until the first SGR
  for (int row = 0; row < rows; ++row) {
    const Cell* line = &next_[static_cast<std::size_t>(row * kColumns)];
    int end = kColumns;
    while (end > 0 && line[end - 1] == Cell{}) --end;
    int column = 0;
    while (column < end) {
      const Cell& cell = line[column];
      const bool plain_blank = cell.text == " " && cell.pen == Pen{};
      if (!(plain_blank && pen && !pen->reverse && !pen->underline)) {
        out += SgrChange(pen, cell.pen);
        pen = cell.pen;
      }
      if (cell.placed) {
        out += "  ";
        out += CursorColumn(column);
        out += cell.text;
        out += CursorColumn(column + 2);
      } else {
        out += cell.text;
      }
      column += std::max<int>(cell.cells, 1);
    }
    // Back to plain before the line feed, so a scrolled-in line is not filled with a colour.
    if (pen && *pen != Pen{}) {
      out += kResetSgr;
      pen = Pen{};
    }
    out += "\r\n";
  }
  out += kResetSgr;
  return out;
}

}  // namespace console

// A small terminal emulator for tests: it understands the sequences the presenter may send
// (CUP, CHA, VPA, CUF, CUB, CUU, CUD, SGR, ?25h/l, ED, EL, ECH, REP, DSR, BEL, BS, CR, LF and
// UTF-8, Shift-JIS or other text), keeps
// per cell the glyph and its attributes, and draws East Asian ambiguous-width glyphs one or two
// columns wide as a real terminal of either kind does. Anything else is recorded as an error.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace support {

// Columns a code point takes on a terminal that draws ambiguous-width glyphs narrow or wide.
int CodePointWidth(char32_t code_point, bool ambiguous_wide);

struct ModelCell {
  std::string glyph = " ";  // UTF-8; empty for the right column of a wide glyph
  int foreground = 39;      // SGR 30-37, 39
  bool reverse = false;
  bool blink = false;
  bool underline = false;
  bool operator==(const ModelCell&) const = default;
};

struct TerminalModelOptions {
  int columns = 80;
  int rows = 25;
  bool ambiguous_wide = false;
  bool sjis = false;  // text arrives as Shift-JIS (CP932) instead of UTF-8
  // Text arrives in this iconv charset instead (EUC-JP, ...), drawn as a terminal of such a
  // charset draws it: a character of one byte one column wide, one of more bytes two columns,
  // except the half-width katakana.
  const char* codeset = nullptr;
  // LF also returns to the first column, as a terminal device with ONLCR passes it on.
  bool newline_returns = false;
};

class TerminalModel {
 public:
  explicit TerminalModel(TerminalModelOptions options = {});

  // Interprets terminal output; a sequence may be split across calls.
  void Feed(std::string_view bytes);

  const ModelCell& At(int column, int row) const;
  // The row's glyphs, "~" for the right column of a wide glyph, trailing blanks trimmed.
  std::string Dump(int row) const;
  // All cells as they look: a blank that is neither reversed nor underlined has no colour.
  std::vector<ModelCell> Visible() const;

  int cursor_column() const { return column_; }
  int cursor_row() const { return row_; }
  bool cursor_visible() const { return cursor_visible_; }
  bool wrap_pending() const { return wrap_pending_; }
  int bells() const { return bells_; }
  // Where the cursor stood (column, row) at each cursor position report asked for (CSI 6 n).
  const std::vector<std::pair<int, int>>& position_reports() const { return position_reports_; }
  // The cells written or erased since the last ClearTouched, by row * columns + column (a cell
  // may appear more than once).
  const std::vector<int>& touched() const { return touched_; }
  void ClearTouched() { touched_.clear(); }
  // The attributes new text gets.
  const ModelCell& pen() const { return pen_; }
  // What the model did not understand (unknown sequences, raw control bytes, bad encoding).
  const std::vector<std::string>& errors() const { return errors_; }

 private:
  ModelCell& Cell(int column, int row);
  void Print(const std::string& glyph, int width);
  void PrintInCodeset(char byte);
  void BreakWideAt(int column);
  void LineFeed();
  void EraseCells(int from_column, int from_row, int to_column, int to_row);
  void Csi(char final_byte);
  void Sgr();
  void Error(std::string message);

  TerminalModelOptions options_;
  std::vector<ModelCell> cells_;
  int column_ = 0;
  int row_ = 0;
  bool wrap_pending_ = false;
  bool cursor_visible_ = true;
  int bells_ = 0;
  std::vector<std::pair<int, int>> position_reports_;
  std::vector<int> touched_;
  ModelCell pen_;
  // The last glyph printed and its width, which REP repeats; empty after anything else.
  std::string last_glyph_;
  int last_width_ = 0;  // attributes for new text (glyph unused)
  std::vector<std::string> errors_;

  enum class State { kGround, kEscape, kCsi } state_ = State::kGround;
  std::string params_;   // CSI parameter bytes
  std::string pending_;  // an incomplete multibyte character
};

}  // namespace support

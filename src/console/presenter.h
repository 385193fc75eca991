// The presenter: turns the two text planes into the bytes that bring the terminal from the
// last presented frame to the new one (ECMA-48 cursor positions, SGR, cursor on/off). It does
// no I/O; the terminal module writes what it returns.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "console/glyphs.h"
#include "console/screen.h"

namespace console {

struct PresenterOptions {
  bool sjis_terminal = false;  // else UTF-8
  bool ambiguous_wide = false;  // the terminal draws ambiguous-width glyphs (─ ■) two columns wide
  bool erase_characters = true;  // the terminal has ECH (CSI n X) for blanking runs of cells
  // A terminal of another charset (EUC-JP, ...): the glyphs of a wide UTF-8 terminal are
  // converted to it. UTF-8 converts nothing.
  Charset converted_to = Charset::Utf8();
  // What else the terminal description offers: EL (CSI K), REP (CSI n b) and VPA (CSI n d).
  bool erase_line = false;
  bool repeat_glyph = false;
  bool vertical_position = false;
  // LF also returns to the first column: the terminal device adds the CR (ONLCR).
  bool newline_returns = false;
};

// The fewest rows the screen is shown on: without its last row, the function-key line.
inline constexpr int kFewestRows = kRows - 1;

// Where the console cursor is and whether it is shown.
struct ConsoleCursor {
  int column = 0;
  int row = 0;
  bool shown = false;
};

class Presenter {
 public:
  explicit Presenter(PresenterOptions options = {});

  // Changes the terminal kind; the next frame repaints everything.
  void SetOptions(PresenterOptions options);
  // Forgets what the terminal shows; the next frame repaints everything.
  void Invalidate();
  // Shows rows 0..rows-1 of the planes from the next frame on (kFewestRows to kRows): a
  // terminal of 24 rows goes without the function-key line. A change repaints everything.
  void SetShownRows(int rows);
  // The bytes that change the terminal from the last presented frame to this one. A cursor on a
  // row that is not shown is hidden.
  std::string Frame(const Planes& planes, ConsoleCursor cursor);
  // Clears the terminal and shows a one-line notice, in the terminal's charset, that it is
  // smaller than 80 x 24.
  std::string TooSmallNotice(int columns, int rows);
  // Rows 0..rows-1 as plain coloured lines for the normal screen after the program ends.
  std::string FinalText(const Planes& planes, int rows);

 private:
  // The SGR state of one cell.
  struct Pen {
    int colour = 39;  // SGR foreground: 30-36, or 39 for the terminal's default
    bool reverse = false;
    bool blink = false;
    bool underline = false;
    bool operator==(const Pen&) const = default;
  };
  // A glyph's text by its number in glyph_texts_: equal texts, equal numbers.
  using GlyphId = std::uint32_t;
  static constexpr GlyphId kBlankGlyph = 0;  // " "
  static constexpr GlyphId kNoText = 1;      // "", the right cell of a two-cell glyph
  // What one screen cell shows; the right cell of a two-cell glyph has cells == 0.
  struct Cell {
    GlyphId glyph = kBlankGlyph;
    Pen pen;
    std::uint8_t cells = 1;
    bool placed = false;
    bool operator==(const Cell&) const = default;
  };
  // A glyph as a cell takes it.
  struct CellGlyph {
    GlyphId glyph = kBlankGlyph;
    std::uint8_t cells = 1;
    bool placed = false;
  };
  using Grid = std::array<Cell, kColumns * kRows>;

  class Planner;
  // How the planner reached one state of a row (see presenter.cpp).
  enum class PlanStepKind : std::uint8_t {
    kEntry,     // moved onto the row from the state before it
    kLocate,    // an absolute move from an unknown column
    kJump,      // a move over unchanged cells
    kGlyph,     // the cell's glyph (a blank: the pen may stay)
    kPlaced,    // a glyph of uncertain width over two blanks, BS BS in between
    kRepeat,    // the cell's glyph and REP
    kErase,     // ECH, then a move over unchanged cells
    kEraseLine  // EL to the end of the row
  };
  struct PlanStep {
    PlanStepKind kind = PlanStepKind::kEntry;
    std::int8_t column = 0;  // where the step starts
    std::int8_t count = 0;   // repeats, erased cells
    std::int8_t to = 0;      // the column moved to, -1 for none
    std::int8_t pen = 0;     // the pen after the step
    std::int16_t from = -1;  // the node it came from (for kEntry: the state before the row)
  };

  static void Normalize(Cell& cell);
  void Render(const Planes& planes, Grid& grid);
  CellGlyph CachedDoubleByteGlyph(std::uint16_t jis);
  GlyphId CachedSingleByteGlyph(std::uint8_t code);
  GlyphId GlyphIdOf(std::string text);
  const std::string& Text(const Cell& cell) const { return glyph_texts_[cell.glyph]; }
  static Pen PenOf(std::uint8_t attribute);
  static std::string SgrChange(const std::optional<Pen>& from, const Pen& to);

  GlyphOptions glyph_options_;
  // What the terminal offers beyond CUP, CHA, CUF/CUB/CUU/CUD, BS, CR and LF.
  struct Abilities {
    bool erase_characters = true;
    bool erase_line = false;
    bool repeat_glyph = false;
    bool vertical_position = false;
    bool newline_returns = false;
  } abilities_;
  Charset converted_to_;
  int shown_rows_ = kRows;
  // Every glyph text met so far, by number; the numbers stay as long as the presenter.
  std::vector<std::string> glyph_texts_ = {" ", ""};
  std::unordered_map<std::string, GlyphId> glyph_ids_ = {{" ", kBlankGlyph}, {"", kNoText}};
  // The glyphs of the codes met under the present options.
  std::unordered_map<std::uint16_t, CellGlyph> double_byte_cache_;
  std::array<std::optional<GlyphId>, 256> single_byte_cache_;
  bool valid_ = false;                     // shown_ and the terminal state below are known
  Grid shown_;                             // what the terminal shows
  Grid next_;                              // the frame being presented
  Planes rendered_from_;                   // the planes next_ was rendered from
  bool rendered_ = false;                  // next_ holds the rendering of rendered_from_
  std::array<bool, kRows> row_changed_{};  // rows the last Render rendered anew
  int cursor_column_ = -1;  // the terminal cursor, -1 when unknown (the row may be known
  int cursor_row_ = -1;     // without the column, after a glyph of uncertain width)
  std::optional<Pen> pen_;  // the terminal's SGR state, unknown when empty
  std::optional<bool> cursor_visible_;  // the terminal cursor's visibility, unknown when empty
  // Scratch memory of the planner, kept so that a frame does not allocate it anew.
  std::vector<PlanStep> plan_steps_;
  std::vector<std::size_t> plan_cost_;
};

}  // namespace console

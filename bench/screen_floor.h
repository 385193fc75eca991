// The screen floor of a step: the fewest bytes that turn what the terminal showed before the step
// into what it shows after it, with every sequence the terminal description offers. It is what an
// ideal presenter would write, and the presenter's bytes are measured against it.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "support/terminal_model.h"

namespace bench {

// What the terminal description offers, each in its shortest ECMA-48 form (a parameter of 1 or a
// first row or column left out).
struct FloorCapabilities {
  bool cup = true;   // CUP, and home
  bool hpa = true;   // CHA / HPA: column on the row
  bool vpa = true;   // VPA: row in the column
  bool cuf = true;   // CUF, CUB, CUU, CUD by a count
  bool cub1 = true;  // BS one column back
  bool cr = true;    // CR, and CR LF to the next row
  bool ech = true;   // ECH: blanks from the cursor on
  bool el = true;    // EL: blanks to the end of the row
  bool rep = true;   // REP: the glyph just written again
};

// The capabilities of a terminfo entry (xterm-256color, tmux-256color, ...); all false when the
// entry is not installed.
FloorCapabilities CapabilitiesOf(const char* term_name);

// One side of a step: the cells as the terminal shows them (support::TerminalModel::Visible),
// where its cursor is and with which attributes it writes.
struct FloorScreen {
  std::vector<support::ModelCell> cells;
  int columns = 80;
  int rows = 25;
  int cursor_column = 0;
  int cursor_row = 0;
  bool wrap_pending = false;  // the cursor stands past the last column
  bool cursor_visible = false;
  support::ModelCell pen;
};

// The floor in bytes from one screen to the other, with `bells` BEL bytes besides. Cells are
// written left to right, row after row; a glyph whose width the terminal may take either way
// (an East Asian ambiguous-width one other than the line pieces, which the start-up probe
// measured) leaves the cursor's column unknown, so the next move is an absolute one.
std::size_t ScreenFloorBytes(const FloorScreen& before, const FloorScreen& after, int bells,
                             const FloorCapabilities& caps);

}  // namespace bench

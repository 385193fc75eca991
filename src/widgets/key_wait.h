// The key waits of the screens: the clock line runs while the program waits for a key.
#pragma once

#include "console/keyboard.h"
#include "console/ui.h"
#include "data/model.h"

namespace widgets {

// Clock line modes.
inline constexpr int kClockMain = 0;       // top right, the date heading redrawn at midnight
inline constexpr int kClockNoHeading = 1;  // top right only
inline constexpr int kClockBoard = 2;      // the calendar board's place, column 44 row 22

// Draws the time (and in kClockMain at midnight the date heading) into the screen.
void DrawClockLine(console::Ui& ui, const data::Model& model, int mode);
// Today's date heading on the title row, from column 24 up to the clock: the heading, then
// blanks, so a narrower heading leaves nothing of a wider one.
void DrawDateHeading(console::Ui& ui, const data::Model& model);

// Waits for a command code (see console::KeyPress::CommandCode) while the clock line runs in the
// given mode. Keys typed ahead are delivered in order; a box whose answer must not come from
// them flushes the keyboard itself before it waits.
console::KeyCode WaitKeyWithClock(console::Ui& ui, const data::Model& model, int mode);
console::KeyCode WaitKey(console::Ui& ui, const data::Model& model);

}  // namespace widgets

// The calendar board: one month as a wall calendar over the whole screen, a box per day in
// seven columns from Sunday to Saturday with the day's label and the beginnings of its first
// two entries, and a day cursor from which the day's schedule box and the edit-mode menu open.
#pragma once

#include <span>

#include "console/ui.h"
#include "data/model.h"
#include "widgets/commands.h"

namespace views {

// Results of ShowCalendarBoard.
inline constexpr int kBoardBack = 0;           // ESC or Q: back to the main screen
inline constexpr int kBoardOpenMonthList = 1;  // space: open the month list on the cursor date

// Masking values: an entry whose secret flag equals the value is shown as the mask text.
inline constexpr int kBoardMaskSecret = 1;  // the secret entries are masked (on opening)
inline constexpr int kBoardMaskNone = 4;    // the secret entries are shown

// Width of a day box and the entries of a day it shows.
inline constexpr int kBoardBoxColumns = 12;
inline constexpr int kBoardEntriesShown = 2;

// The box of day d in a month whose 1st has the Sunday-first weekday f: its column (0 for
// Sunday ... 72 for Saturday) and its label row (1, 5, 9, 13, 17 or 21); the entries follow on
// the two rows below the label.
constexpr int BoardBoxColumn(int day, int first_weekday) {
  return kBoardBoxColumns * ((day + first_weekday - 1) % 7);
}
constexpr int BoardLabelRow(int day, int first_weekday) {
  return 4 * ((day + first_weekday - 1) / 7 + 1) - 3;
}

// The board's own commands, in the order of its key table; the date keys (DateKeyBindings) are
// tried before them.
enum class BoardCommand {
  kDayBefore,
  kDayAfter,
  kWeekBefore,
  kWeekAfter,
  kDaySchedule,
  kEditMenu,
  kAskDate,
  kToggleMasking,
  kMonthList,
  kBack,
  kHelp,
};

class CalendarBoard;  // one opening of the board (calendar_board.cpp)
// A handler gives the board's result when its key leaves the board, else a value that stays.
using BoardBinding = widgets::Binding<BoardCommand, int (*)(CalendarBoard&)>;

// The table the board dispatches its own keys on, first match first; other keys do nothing.
std::span<const BoardBinding> CalendarBoardBindings();

// Shows the month with the cursor on the day (cut back to the month's last day) from the month
// table in memory and runs its keys until one leaves the board; the cursor date is where the
// board was left. Returns kBoardOpenMonthList for space, else
// kBoardBack. The screen is left for the caller to redraw.
int ShowCalendarBoard(console::Ui& ui, data::Model& model, calendar::Date& cursor);

// Draws the grid and the key help (nothing is cleared).
void DrawBoardFrame(console::Ui& ui);

}  // namespace views

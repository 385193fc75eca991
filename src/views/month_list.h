// The month schedule list: every day of one month on a row of its own (days 1-15 on the left,
// 16-31 on the right) with up to four entries as coloured bars and shortened texts, the day
// selection marks, and four summary bars below the frame; a day cursor from which the day's
// schedule box, the editing menus, the notices and the date dialog are opened.
#pragma once

#include <span>
#include <string_view>

#include "console/screen.h"
#include "console/ui.h"
#include "data/model.h"
#include "widgets/commands.h"

namespace views {

// Results of ShowMonthList.
inline constexpr int kMonthListBack = 0;       // back to the main screen
inline constexpr int kMonthListOpenBoard = 1;  // L: open the calendar board on the cursor date

// Masking values: an entry whose secret flag equals the value is shown as its slot's mask text.
inline constexpr int kMonthListMaskSecret = 1;  // the secret entries are masked (on opening)
inline constexpr int kMonthListMaskNone = 4;    // the secret entries are shown

// Entries of a day the list shows; a day with more gets the overflow mark.
inline constexpr int kMonthListSlots = 4;
// Squares a summary bar shows at most (its number always gives the full count).
inline constexpr int kCategoryBarSquares = 32;

// The month list's own commands, in the order of its key table; the date keys (DateKeyBindings)
// are tried before them.
enum class MonthListCommand {
  kDayBefore,
  kDayAfter,
  kLeftHalf,
  kRightHalf,
  kToggleSelection,
  kToggleSelectionAndNextDay,
  kClearSelection,
  kSelectAll,
  kDaySchedule,
  kEditMenu,
  kAskDate,
  kDeleteMenu,
  kFuzzyMenu,
  kFuzzyPlans,
  kAdvanceNotices,
  kToggleMasking,
  kCalendarBoard,
  kBack,
  kHelp,
};

class MonthList;  // one opening of the list (month_list.cpp)
// A handler gives the view's result when its key leaves the view, else a value that stays.
using MonthListBinding = widgets::Binding<MonthListCommand, int (*)(MonthList&)>;

// The table the month list dispatches its own keys on, first match first; other keys do nothing.
std::span<const MonthListBinding> MonthListBindings();

// Shows the month with the cursor on the day (cut back to the month's last day) from the month
// table in memory, and runs its keys until one leaves the view; the cursor date is where the
// view was left, whatever the key. Returns kMonthListOpenBoard for
// L, else kMonthListBack. The screen is left for the caller to redraw.
int ShowMonthList(console::Ui& ui, data::Model& model, calendar::Date& cursor);

// Draws the frame, the title texts and the view menu bar (nothing is cleared).
void DrawMonthListFrame(console::Ui& ui);
// The label at column 1 of the row, then min(count, 32) squares at column + 2k and, unless the
// count is 0, the count as "%2d" after the last square; all in the colour.
void DrawCategoryBar(console::Ui& ui, console::ColorCode colour, int count, int column, int row,
                     std::string_view label);
// The selection marks of days 1 to days_in_month from the DaySelection flags.
void DrawSelectionMarks(console::Ui& ui, data::Model& model, int days_in_month);
// "*" for flag 1, else a blank, at the day's selection-mark cell in green.
void DrawSelectionMark(console::Ui& ui, int day, int flag);

// True when the text's last byte starts a double-byte character whose trail was cut off by a
// shortening (the views drop such a byte rather than show half a character).
bool EndsInCutCharacter(std::string_view sjis);

}  // namespace views

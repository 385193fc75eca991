// The edit-mode menu of one day and the operations on the day's existing lines: make a line
// the day's main (first) line, delete one line or all of them, change a line's type (secret
// and notice flags). New and changed lines and insertions go to the day entry editor.
#pragma once

#include <span>
#include <string_view>

#include "console/screen.h"
#include "console/ui.h"
#include "data/model.h"
#include "editing/edit_outcome.h"

namespace editing {

// Kinds of the day's line operations (the fuzzy operations are kinds 4-6).
inline constexpr int kLineOpMainSwap = 0;    // "メイン入換": the chosen line moves to the top
inline constexpr int kLineOpDelete = 1;      // "削除": one line or all of them
inline constexpr int kLineOpTypeChange = 2;  // "タイプ変更": new secret and notice flags

// One item of a day menu: the day entry editor in a mode, or a line operation of a kind.
struct DayMenuItem {
  std::string_view name;
  bool editor;
  int mode_or_kind;
};

// Shows a day menu of the items 0 to last at column 33, row 2, until an item reports something
// other than "nothing done" (the screen saved at the start is put back before the menu shows
// again); ←, TAB and ESC leave it with the marker colour.
EditOutcome RunDayMenu(console::Ui& ui, data::Model& model, std::string_view title,
                       console::ColorCode colour, std::span<const DayMenuItem> items, int last,
                       const EditedDay& edited);

// The menu "モード選択" for the day; a day without a marker colour is offered only "新規/変更".
// Returns the result of the operation carried out (a colour code, or data::EditResult::kFailed when
// the file could not be rewritten), or the marker colour when the menu is left with ←, TAB or
// ESC. Expects the month of the day to be loaded; the caller reloads it afterwards.
EditOutcome ShowEditModeMenu(console::Ui& ui, data::Model& model, const EditedDay& edited);

// One line operation on the day's lines (kinds 4-6 go to the fuzzy operations). Returns
// data::EditResult::kNothing when nothing was done, the marker colour when the day has no lines or
// the schedule file was missing at the last load (and after a type change),
// data::EditResult::kFailed when the rewrite failed, the moved line's category colour after a main
// swap, and 0 or kResultLineDeleted after deleting all lines or one.
EditOutcome RunLineOperation(console::Ui& ui, data::Model& model, int kind,
                             const EditedDay& edited);

}  // namespace editing

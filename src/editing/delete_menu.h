// The delete menu: removes all entries of the selected days of a month, or of the whole month.
#pragma once

#include "console/screen.h"
#include "console/ui.h"
#include "data/model.h"
#include "editing/edit_outcome.h"

namespace editing {

// Kinds of DeleteScheduleLines.
inline constexpr int kDeleteSelectedDays =
    1;  // "＊日データ削除": the days whose DaySelection flag is 1
inline constexpr int kDeleteWholeMonth = 2;  // "当月データ全削除"

// The menu "削除選択メニュー" for the month; returns data::EditResult::kChanged after a deletion
// (reload the month), data::EditResult::kFailed when the file could not be rewritten, or the marker
// colour when the menu was left without one. Day and weekday are not used.
EditOutcome ShowDeleteMenu(console::Ui& ui, data::Model& model, const EditedDay& edited);

// Asks for confirmation and drops the kind's lines of the month; data::EditResult::kChanged after
// the rewrite, data::EditResult::kFailed when it failed (the file is as it was),
// data::EditResult::kNothing when the user did not confirm (or for an unknown kind). The selection
// flags stay as they are.
EditOutcome DeleteScheduleLines(console::Ui& ui, data::Model& model, int kind,
                                const EditedDay& edited);

}  // namespace editing

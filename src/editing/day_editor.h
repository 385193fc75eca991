// The day entry editor: the lines of one day (or the fuzzy plans) composed from phrase lists
// and written back in one go.
#pragma once

#include "console/screen.h"
#include "console/ui.h"
#include "data/model.h"
#include "editing/edit_outcome.h"

namespace editing {

inline constexpr int kEditNewOrChange = 0;  // "新規/変更モード"
inline constexpr int kEditInsert = 1;       // "挿入モード"
inline constexpr int kEditFuzzy = 2;        // "ファジーモード"

// Edits the day's lines (modes 0 and 1) or the fuzzy plans (mode 2). Returns 99 when nothing
// was written, else the day's new marker colour (or the one passed in after a fuzzy write or a
// failed write).
EditOutcome EditDay(console::Ui& ui, data::Model& model, const EditedDay& edited, int mode);

}  // namespace editing

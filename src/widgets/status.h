// The bell and the words for the statuses the data layer reports instead of telling the user
// itself.
#pragma once

#include "console/ui.h"
#include "data/fuzzy.h"
#include "data/model.h"

namespace widgets {

// Rings the bell when the month could not be loaded (no schedule file, or an unreadable one);
// true when it was loaded.
bool Loaded(console::Ui& ui, data::LoadResult result);
// Rings the bell when a rewrite was refused because its lines changed on disk since the load
// (and once more when the reload it made then failed too), and shows why in a box when the
// write failed (model.write_failure); true when the file was written.
bool Written(console::Ui& ui, const data::Model& model, data::RewriteResult result);
// Rings the bell when the fuzzy file changed on disk since it was opened, and shows why in a
// box when the write failed; true when written.
bool Written(console::Ui& ui, const data::Model& model, data::FuzzyWriteResult result);
// True when a failed write has words to show (the user can try it again).
bool HasFailureToShow(const data::Model& model);

}  // namespace widgets

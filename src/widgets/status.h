// The bell for the statuses the data layer reports instead of ringing it itself.
#pragma once

#include "console/ui.h"
#include "data/fuzzy.h"
#include "data/model.h"

namespace widgets {

// Rings the bell when the month could not be loaded (no schedule file, or an unreadable one);
// true when it was loaded.
bool Loaded(console::Ui& ui, data::LoadResult result);
// Rings the bell when a rewrite was refused because its lines changed on disk since the load
// (and once more when the reload it made then failed too); true when the file was written.
bool Written(console::Ui& ui, const data::Model& model, data::RewriteResult result);
// Rings the bell when the fuzzy file changed on disk since it was opened; true when written.
bool Written(console::Ui& ui, data::FuzzyWriteResult result);

}  // namespace widgets

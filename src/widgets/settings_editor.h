// The E command's editing step: the user's editor on the settings table, then a reload.
#pragma once

#include "console/ui.h"
#include "data/model.h"

namespace widgets {

// Clears the screen, runs the settings' editor command unchanged with the function-key line
// shown, reloads the settings table (a missing table leaves only the fixed phrase items) and
// hides the cursor and the function-key line again. The caller saves and restores the screen.
void EditSettingsTable(console::Ui& ui, data::Model& model);

}  // namespace widgets

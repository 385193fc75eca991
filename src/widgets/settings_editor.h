// The E command's editing step: the user's editor on the settings table, then a reload.
#pragma once

#include "console/ui.h"
#include "data/model.h"

namespace widgets {

// Clears the screen and, with the function-key line shown, runs the settings' editor command on
// a copy of the table in the terminal's encoding (data/settings_edit.h): the word that names the
// table is replaced by the copy's path, or the path is added as the last argument. When the
// editor ends with status 0 and changed the copy, the table is rewritten in Shift-JIS; a text
// that cannot be (a character without a Shift-JIS form, the table changed meanwhile, a failed
// write) leaves it as it was, with a notice in a box until a key is pressed. Then reloads the
// settings table (a missing table leaves only the fixed phrase items) and hides the cursor and
// the function-key line again. The caller saves and restores the screen.
void EditSettingsTable(console::Ui& ui, data::Model& model);

}  // namespace widgets

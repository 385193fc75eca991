#include "widgets/settings_editor.h"

#include "console/outside.h"
#include "console/screen.h"
#include "data/settings.h"
#include "console/ui.h"
#include "data/model.h"

namespace widgets {

// Runs the editor on the settings table and takes the edited table into use.
void EditSettingsTable(console::Ui& ui, data::Model& model) {
  ClearScreen(ui);
  ShowFunctionKeyLine(ui, true);
  RunCommandLine(ui, model.settings.editor_command);
  data::LoadSettingsTable(ui);  // a missing table is not reported
  ShowCursor(ui, false);
  ShowFunctionKeyLine(ui, false);
}

}  // namespace widgets

#include "widgets/settings_editor.h"

#include "console/outside.h"
#include "console/screen.h"
#include "console/ui.h"
#include "data/model.h"
#include "data/settings.h"
#include "widgets/layout.h"

namespace widgets {

// Runs the editor on the settings table and takes the edited table into use.
void EditSettingsTable(console::Ui& ui, data::Model& model) {
  ClearScreen(ui);
  ShowFunctionKeyLine(ui, true);
  RunCommandLine(ui, model.settings.editor_command);
  // A missing table is not reported.
  if (data::LoadSettingsTable(model.settings) == data::SettingsLoad::kLoaded) ShowWaitingText(ui);
  ShowCursor(ui, false);
  ShowFunctionKeyLine(ui, false);
}

}  // namespace widgets

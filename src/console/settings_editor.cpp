#include "console/settings_editor.h"

#include "console/outside.h"
#include "console/screen.h"
#include "data/settings.h"

namespace console {

// Runs the editor on the settings table and takes the edited table into use.
void EditSettingsTable() {
  ClearScreen();
  ShowFunctionKeyLine(true);
  RunCommandLine(data::CurrentSettings().editor_command);
  data::LoadSettingsTable();  // a missing table is not reported
  ShowCursor(false);
  ShowFunctionKeyLine(false);
}

}  // namespace console

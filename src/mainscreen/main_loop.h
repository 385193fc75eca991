// YOTEIKA's start-up, main key loop and shutdown.
#pragma once

#include <string>
#include <vector>

#include "calendar/dates.h"
#include "console/ui.h"
#include "data/model.h"

namespace mainscreen {

inline constexpr int kExitStatus = 1;  // every way out of the program
// Runs the program with its command-line arguments (without the program name); returns the
// exit status. The console and the keyboard must be set up by the caller.
int RunYoteika(console::Ui& ui, data::Model& model, const std::vector<std::string>& args);

}  // namespace mainscreen

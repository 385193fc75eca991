// The iCalendar modes run in a program of their own, yoteika-ical, so that the screen program
// does not load libical (and the ICU libraries it pulls in) at every start. YOTEIKA hands such
// a command line over to it unchanged.
#pragma once

#include <optional>
#include <string>

#include "shell/options.h"

namespace shell {

// The name of the program that runs the iCalendar modes.
inline constexpr const char* kIcalProgramName = "yoteika-ical";

// True for the modes yoteika-ical runs.
bool IsIcalMode(Mode mode);

// Where yoteika-ical is, seen from the program that runs (`self`, the path of its executable):
// beside it (a build tree) or in the libexec directory of the installation it belongs to.
std::optional<std::string> FindIcalProgram(const std::string& self);

// Runs yoteika-ical with the same arguments in place of this program; returns only when it
// cannot, after saying why, with the status to end with.
int ExecIcalProgram(char** argv);

}  // namespace shell

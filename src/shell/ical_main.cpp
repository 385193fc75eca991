// yoteika-ical: the iCalendar modes of YOTEIKA (--export-ics, --import-ics, --export-vdir,
// --import-vdir), which yoteika hands over to it with its own command line. It reads the
// command line as yoteika does, so it also runs on its own.
#include <clocale>
#include <iostream>

#include "console/encoding.h"
#include "shell/ical_modes.h"
#include "shell/ical_program.h"
#include "shell/run.h"

int main(int argc, char** argv) {
  std::setlocale(LC_ALL, "");
  shell::Options options = shell::ParseYoteikaOptions({argv + 1, argv + argc});
  if (options.mode == shell::Mode::kUsageError) {
    return shell::SayUsageError(options.error);
  }
  if (!shell::IsIcalMode(options.mode)) {
    shell::Say(std::cerr, shell::YoteikaUsage());
    return shell::kShellUsage;
  }
  shell::AnchorIcalPath(options);  // FILE and DIR name places seen from here
  if (!shell::EnterChosenDirectory(options)) return shell::kShellNothing;
  switch (options.mode) {
    case shell::Mode::kExportIcs:
      return shell::RunExportIcs(options, std::cout, std::cerr);
    case shell::Mode::kImportIcs:
      return shell::RunImportIcs(options, shell::Today(), std::cout, std::cerr);
    case shell::Mode::kExportVdir:
      return shell::RunExportVdir(options, std::cout, std::cerr);
    default:
      return shell::RunImportVdir(options, shell::Today(), std::cout, std::cerr);
  }
}

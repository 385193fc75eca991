// yoteika-ical: the iCalendar modes of YOTEIKA (--export-ics, --import-ics, --export-vdir,
// --import-vdir), which yoteika hands over to it with its own command line. It reads the
// command line as yoteika does, so it also runs on its own.
#include <clocale>
#include <iostream>

#include "console/clock.h"
#include "console/encoding.h"
#include "console/ui.h"
#include "shell/ical_modes.h"
#include "shell/ical_program.h"
#include "shell/run.h"

namespace {

calendar::Date Today() {
  console::Ui ui;  // the system clock, no terminal
  calendar::Date today;
  console::GetToday(ui, today.year, today.month, today.day);
  return today;
}

}  // namespace

int main(int argc, char** argv) {
  std::setlocale(LC_ALL, "");
  shell::Options options = shell::ParseYoteikaOptions({argv + 1, argv + argc});
  if (options.mode == shell::Mode::kUsageError) {
    shell::Say(std::cerr, console::SjisFromSource(options.error) + "\n");
    shell::Say(std::cerr, shell::YoteikaUsage());
    return shell::kShellUsage;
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
      return shell::RunImportIcs(options, Today(), std::cout, std::cerr);
    case shell::Mode::kExportVdir:
      return shell::RunExportVdir(options, std::cout, std::cerr);
    default:
      return shell::RunImportVdir(options, Today(), std::cout, std::cerr);
  }
}

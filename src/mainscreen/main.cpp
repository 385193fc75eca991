// YOTEIKA: reads the command line, changes to the data directory, then either prints from the
// shell (help, version, --init, the agenda, the search) or takes over the terminal and runs the
// scheduler. The iCalendar modes are handed to yoteika-ical.
#include <clocale>
#include <iostream>
#include <string>
#include <vector>

#include "console/encoding.h"
#include "console/terminal.h"
#include "console/ui.h"
#include "data/model.h"
#include "mainscreen/main_loop.h"
#include "shell/ical_program.h"
#include "shell/run.h"

namespace {

int RunScreen(const std::vector<std::string>& operands) {
  console::Ui ui;
  auto terminal = console::Terminal::Start(ui);
  if (!terminal) return mainscreen::kExitStatus;
  ui.keyboard.source = terminal.get();
  ui.child = terminal.get();
  data::Model model;
  const int status = mainscreen::RunYoteika(ui, model, operands);
  ui.keyboard.source = nullptr;
  ui.child = nullptr;
  terminal->Finish();
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  // The screen needs the locale's charset alone; the shell modes take all of the locale, as
  // their messages quote the system's texts for errors. (Loading every category is a tenth of
  // a millisecond of each start.)
  std::setlocale(LC_CTYPE, "");
  const shell::Options options = shell::ParseYoteikaOptions({argv + 1, argv + argc});
  if (options.mode != shell::Mode::kScreen) std::setlocale(LC_ALL, "");
  switch (options.mode) {
    case shell::Mode::kHelp:
      shell::Say(std::cout, shell::YoteikaUsage());
      return shell::kShellOk;
    case shell::Mode::kVersion:
      std::cout << shell::YoteikaVersion();
      return shell::kShellOk;
    case shell::Mode::kUsageError:
      return shell::SayUsageError(options.error);
    default:
      break;
  }
  if (shell::IsIcalMode(options.mode)) return shell::ExecIcalProgram(argv);
  if (!shell::EnterChosenDirectory(options))
    return options.mode == shell::Mode::kScreen ? mainscreen::kExitStatus : shell::kShellNothing;
  switch (options.mode) {
    case shell::Mode::kInit:
      return shell::RunInit(std::cout, std::cerr);
    case shell::Mode::kAgenda:
      return shell::RunAgenda(options, shell::Today(), std::cout, std::cerr);
    case shell::Mode::kSearch:
      return shell::RunSearch(options, shell::Today(), std::cout, std::cerr);
    default:
      return RunScreen(options.operands);
  }
}

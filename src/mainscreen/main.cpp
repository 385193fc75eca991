// YOTEIKA: takes over the terminal, runs the scheduler, and gives the terminal back.
#include <string>
#include <vector>

#include "console/keyboard.h"
#include "console/outside.h"
#include "console/terminal.h"
#include "mainscreen/main_loop.h"

int main(int argc, char** argv) {
  auto terminal = console::Terminal::Start();
  if (!terminal) return mainscreen::kExitStatus;
  console::SetKeySource(terminal.get());
  console::SetChildTerminal(terminal.get());
  const std::vector<std::string> args(argv + 1, argv + argc);
  const int status = mainscreen::RunYoteika(args);
  console::SetKeySource(nullptr);
  console::SetChildTerminal(nullptr);
  terminal->Finish();
  return status;
}

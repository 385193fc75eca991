// YOTEIKA: takes over the terminal, runs the scheduler, and gives the terminal back.
#include <string>
#include <vector>

#include "console/terminal.h"
#include "console/ui.h"
#include "data/model.h"
#include "mainscreen/main_loop.h"

int main(int argc, char** argv) {
  console::Ui ui;
  auto terminal = console::Terminal::Start(ui);
  if (!terminal) return mainscreen::kExitStatus;
  ui.keyboard.source = terminal.get();
  ui.child = terminal.get();
  data::Model model;
  const std::vector<std::string> args(argv + 1, argv + argc);
  const int status = mainscreen::RunYoteika(ui, model, args);
  ui.keyboard.source = nullptr;
  ui.child = nullptr;
  terminal->Finish();
  return status;
}

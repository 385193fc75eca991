// The world a screen draws into and reads keys from: the two text planes with their save
// slots, the console state, the keyboard and its key source, the clock, and the terminal that
// hands itself to child programs. main builds one over the real terminal; tests build their
// own over a key script and a fixed clock.
#pragma once

#include "console/clock.h"
#include "console/console_text.h"
#include "console/keyboard.h"
#include "console/outside.h"
#include "console/screen.h"

namespace console {

struct Ui {
  Ui() = default;
  Ui(KeySource* keys, const Clock* clock_in_use) : clock(clock_in_use) { keyboard.source = keys; }

  TextScreenState screen;
  ConsoleState console;
  KeyboardState keyboard;
  const Clock* clock = nullptr;    // the system clock unless a test installs another
  ChildTerminal* child = nullptr;  // unset in tests: child programs run without hand-over
};

}  // namespace console

// The console: text written to standard output lands in the screen planes at the console
// cursor with the console attribute, and the escape sequences the program sends (clear,
// colour, cursor place, cursor and function-key line on/off, BEL) change the console state.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace console {

struct Ui;

struct ConsoleState {
  int column = 0;
  int row = 0;
  std::uint8_t attribute = 0xE1;
  bool cursor_shown = true;
  bool function_key_line_shown = true;
  int pending_bells = 0;          // BELs not yet sent to the terminal
  std::string pending_sequence;   // an escape sequence split across writes
  std::uint8_t pending_lead = 0;  // a double-byte lead byte waiting for its trail
};

// Writes bytes as the program's standard output would reach the console.
void ConsoleWrite(Ui& ui, std::string_view bytes);
// printf-style console output.
void ConsolePrint(Ui& ui, const char* format, ...) __attribute__((format(printf, 2, 3)));

// The last row console text may use before the console scrolls.
int ConsoleBottomRow(Ui& ui);

}  // namespace console

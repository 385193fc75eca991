// The one-line input box: a yellow frame in the middle of the screen, a "?" prompt and a line
// editor that takes up to 18 Shift-JIS bytes, optionally with the input-method switch program
// run around the typing.
#pragma once

#include <cstddef>
#include <string>

#include "console/ui.h"

namespace widgets {

// Modes of InputLine.
inline constexpr int kInputWithSwitch = 0;  // runs "fepsw.com" before and after the typing
inline constexpr int kInputDirect = 1;

// Longest line the box takes, in Shift-JIS bytes (a double-byte character counts two).
inline constexpr std::size_t kInputLineBytes = 18;

// Draws the box and reads one line. Returns 1 and sets the destination to the line, or 0 for
// an empty line (the destination is then left as it was).
//
// Editing, in place of the console's buffered input: printable single-byte characters
// (0x20-0x7E, half-width kana 0xA1-0xDF) and double-byte characters are echoed and kept; one
// that would take the line past 18 bytes is refused with a beep; Backspace (also the left
// arrow) removes the whole last character; ESC clears the typed line and the typing goes on,
// as the console's line input does; RETURN ends the line; other control codes are ignored.
// In mode 0 the switch program is used only when a file "fepsw.com" (in any case spelling)
// is in the current directory, and then that file, never one found along PATH; and only when
// it may be run (console::MayRunProgramFile: owned by the user or root, written by nobody
// else), so a directory received from elsewhere cannot run its code.
int InputLine(console::Ui& ui, int mode, std::string& destination);

}  // namespace widgets

// EVTADD: the line-mode tool that appends yearly, monthly, weekly and birthday lines to the
// recurring-event file of the current directory, asking for each field on the console.
#pragma once

#include <cstddef>
#include <iosfwd>
#include <span>
#include <string_view>

#include "console/charset.h"

namespace evtadd {

// What the console (terminal or pipe) speaks: UTF-8, or Shift-JIS passed through unchanged.
enum class ConsoleEncoding { kUtf8, kShiftJis };

inline constexpr int kExitNormal = 0;
inline constexpr int kExitFailure = 1;  // usage text, file not opened or not written

// Longest text or name taken, in Shift-JIS bytes (the tool's line buffer less its terminator).
inline constexpr std::size_t kTextBytes = 255;

// Runs the tool with its command-line arguments (without the program name) in the current
// directory, talking on `in` and `out`; returns the exit status.
int Run(std::span<const std::string_view> args, std::istream& in, std::ostream& out,
        ConsoleEncoding encoding);
// The same in any charset the locale may name (Charset::OfLocale): prompts go out and answers
// come in in it, and answers are stored as Shift-JIS.
int Run(std::span<const std::string_view> args, std::istream& in, std::ostream& out,
        const console::Charset& charset);

// Prints the usage text (for --help).
void PrintUsage(std::ostream& out, const console::Charset& charset);

}  // namespace evtadd

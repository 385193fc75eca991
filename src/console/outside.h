// Outside programs: every command line the program runs (the settings editor, the input-method
// switch, typed commands and execution reservations) goes through one call that hands the
// terminal to the child and takes it back afterwards.
#pragma once

#include <string>
#include <string_view>

namespace console {

struct Ui;

// What the terminal does around a child program; the real terminal leaves raw mode and the
// alternate screen, tests leave it unset.
class ChildTerminal {
 public:
  virtual ~ChildTerminal() = default;
  virtual void Suspend() = 0;  // before the child runs
  virtual void Resume() = 0;   // after: raw mode again, typed-ahead keys flushed, full repaint
  // While still suspended: prints the Shift-JIS prompt in yellow after the child's output,
  // waits for one key in raw mode without echo, then resumes as Resume does.
  virtual void PromptAndResume(std::string_view prompt) = 0;
};

// Runs the line with "$COMSPEC /c LINE" when COMSPEC is set and can be started, else
// "/bin/sh -c LINE", and waits for it to end; typed-ahead keys are flushed afterwards.
// Returns the child's exit status, 128 + the signal number when a signal ended it (callers
// ignore it), or -1 when it could not run.
int RunCommandLine(Ui& ui, std::string_view line);

// Runs the line as RunCommandLine does, then prints the prompt at the console cursor in the
// console colour 6 and waits for any key before the program's screen comes back, so that the
// command's output and the prompt are seen together. Returns what RunCommandLine returns.
int RunCommandLineAndWaitKey(Ui& ui, std::string_view line, std::string_view prompt);

// True when the program file may be run as the input-method switch: a regular file (or a link
// to one) owned by this user or by root that neither its group nor others may write. A file
// that anyone else could have put or changed in the data directory is never run.
bool MayRunProgramFile(const std::string& path);

// True for the names nl_langinfo(CODESET) gives a Shift-JIS character set.
bool IsShiftJisCodeset(std::string_view codeset);
// True when the current locale's character set is Shift-JIS (a C/POSIX locale counts as UTF-8).
bool LocaleIsShiftJis();
// A Shift-JIS text in the locale's encoding: unchanged in a Shift-JIS locale, else UTF-8 or the
// locale's other charset; ASCII passes unchanged and a character without a form in it keeps its
// bytes.
std::string SjisToLocale(std::string_view sjis);

}  // namespace console

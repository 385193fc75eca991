// The modes YOTEIKA runs from the shell, without the terminal: --init, --agenda and --search,
// and the help and version texts.
#pragma once

#include <ostream>

#include "calendar/dates.h"
#include "shell/options.h"

namespace shell {

inline constexpr int kShellOk = 0;
inline constexpr int kShellNothing = 1;  // no table, no hit, or --init refused or failed
inline constexpr int kShellUsage = 2;    // a wrong option

// Today by the system clock.
calendar::Date Today();

// Changes to the data directory that -D or $YOTEIKA_DIR names (created first for --init);
// false, after saying why, when it cannot.
bool EnterChosenDirectory(const Options& options);

// Puts the sample settings table (and its edit-tbl script) into the current directory; refuses
// when a table is already there.
int RunInit(std::ostream& out, std::ostream& err);
// The agenda and the search on the files of the current directory.
int RunAgenda(const Options& options, calendar::Date today, std::ostream& out, std::ostream& err);
int RunSearch(const Options& options, calendar::Date today, std::ostream& out, std::ostream& err);

// What was wrong with the command line (as written in the source) and the usage, on standard
// error; the status to end with.
int SayUsageError(const std::string& error);

// Writes a Shift-JIS text in the locale's encoding.
void Say(std::ostream& out, std::string_view sjis);

}  // namespace shell

// The iCalendar modes from the shell: --export-ics, --import-ics, --export-vdir and
// --import-vdir, on the data files of the current directory.
#pragma once

#include <ostream>

#include "calendar/dates.h"
#include "shell/options.h"

namespace shell {

// Makes the FILE or DIR of an iCalendar mode absolute, so that it still names the place the
// user meant after the program has changed to the data directory.
void AnchorIcalPath(Options& options);

// The export to one file (or standard output): 0, or 1 when a line could not be exported or
// the file not written.
int RunExportIcs(const Options& options, std::ostream& out, std::ostream& err);
// The import of one file (or standard input); the report goes to `out`. 0: every item added
// or already there; 1: something cut, replaced, skipped or refused; 2: the file refused whole.
int RunImportIcs(const Options& options, calendar::Date today, std::ostream& out,
                 std::ostream& err);
// The same for a vdir.
int RunExportVdir(const Options& options, std::ostream& out, std::ostream& err);
int RunImportVdir(const Options& options, calendar::Date today, std::ostream& out,
                  std::ostream& err);

}  // namespace shell

// The command lines of YOTEIKA and EVTADD: the data directory and the modes that run from the
// shell without the terminal.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace shell {

enum class Mode {
  kScreen,
  kHelp,
  kVersion,
  kInit,
  kAgenda,
  kSearch,
  kExportIcs,
  kImportIcs,
  kExportVdir,
  kImportVdir,
  kUsageError
};

struct Options {
  Mode mode = Mode::kScreen;
  std::optional<std::string> dir;     // -D / --dir
  std::vector<std::string> operands;  // what the full-screen program gets ("1")
  std::optional<std::string> date;    // --agenda DATE
  int days = 1;                       // --days N
  bool reveal = false;                // --reveal
  bool tsv = false;                   // --format=tsv
  std::string search;                 // -S TEXT, as typed (locale's encoding)
  std::string error;                  // what was wrong, for kUsageError
  std::string ical_path;              // --export-ics / --import-ics FILE ("-": standard
                                      // input or output), --export-vdir / --import-vdir DIR
  bool omit_secret = false;           // --omit-secret
  bool dry_run = false;               // --dry-run
  std::optional<std::string> from;    // --from DATE
  std::optional<std::string> to;      // --to DATE
};

// YOTEIKA's options (getopt_long; the arguments are not changed).
Options ParseYoteikaOptions(const std::vector<std::string>& args);

// The usage text and the version line (Shift-JIS).
std::string_view YoteikaUsage();
std::string_view YoteikaVersion();

}  // namespace shell

// The command lines of YOTEIKA and EVTADD: the data directory and the modes that run from the
// shell without the terminal.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace shell {

enum class Mode { kScreen, kHelp, kVersion, kInit, kAgenda, kSearch, kUsageError };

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
};

// YOTEIKA's options (getopt_long; the arguments are not changed).
Options ParseYoteikaOptions(const std::vector<std::string>& args);

// The usage text and the version line (Shift-JIS).
std::string_view YoteikaUsage();
std::string_view YoteikaVersion();

}  // namespace shell

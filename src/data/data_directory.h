// The directory the data files live in: the -D/--dir option of the programs, else
// $YOTEIKA_DIR, else the current directory. Both programs change to it before anything else,
// so the files, the commands they run and EVTADD all see the same directory.
#pragma once

#include <optional>
#include <string>

namespace data {

inline constexpr const char* kDataDirectoryVariable = "YOTEIKA_DIR";

// The option's directory, else $YOTEIKA_DIR when it is set and not empty; nullopt: stay in the
// current directory.
std::optional<std::string> ChosenDataDirectory(const std::optional<std::string>& option);

// Changes to the directory; false (errno set) when that fails.
bool EnterDataDirectory(const std::string& directory);

}  // namespace data

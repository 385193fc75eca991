/*
 * Picks the data directory, an option winning over the environment variable, and enters it; an
 * option given as an empty string still counts.
 */
#include "data/data_directory.h"

#include <unistd.h>

#include <cstdlib>

namespace data {

std::optional<std::string> ChosenDataDirectory(const std::optional<std::string>& option) {
  if (option) return option;
  const char* variable = std::getenv(kDataDirectoryVariable);
  if (variable != nullptr && *variable != '\0') return std::string(variable);
  return std::nullopt;
}

bool EnterDataDirectory(const std::string& directory) { return ::chdir(directory.c_str()) == 0; }

}  // namespace data

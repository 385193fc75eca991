// File names in the current directory, matched without regard to case, as the data files
// are spelled in several cases by the program and by its users.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace data {

// The name of the existing file in the current directory whose name equals `name` ignoring
// case (an exact match wins); nullopt when there is none.
std::optional<std::string> FindFileNoCase(std::string_view name);

// The existing spelling of the file, or `canonical` when it does not exist yet, so that two
// spellings never become two files.
std::string DataFileName(std::string_view canonical);

}  // namespace data

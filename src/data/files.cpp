#include "data/files.h"

#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>

namespace data {

std::optional<std::string> FindFileNoCase(std::string_view name) {
  const std::string wanted(name);
  struct stat st {};
  if (::stat(wanted.c_str(), &st) == 0 && S_ISREG(st.st_mode)) return wanted;
  DIR* dir = ::opendir(".");
  if (dir == nullptr) return std::nullopt;
  std::optional<std::string> found;
  while (dirent* entry = ::readdir(dir)) {
    if (::strcasecmp(entry->d_name, wanted.c_str()) == 0 && ::stat(entry->d_name, &st) == 0 &&
        S_ISREG(st.st_mode)) {
      found = entry->d_name;
      break;
    }
  }
  ::closedir(dir);
  return found;
}

std::string DataFileName(std::string_view canonical) {
  if (auto existing = FindFileNoCase(canonical)) return *existing;
  return std::string(canonical);
}

}  // namespace data

#include "support/locales.h"

#include <stdlib.h>

#include <cstdlib>
#include <filesystem>

namespace testing_support {

namespace fs = std::filesystem;

std::string BuiltLocale(const std::string& name, const std::string& source,
                        const std::string& charmap) {
  const fs::path root = fs::path(YOTEIKA_BINARY_DIR) / "test-locales";
  const auto built = [&root, &name] { return fs::exists(root / name / "LC_CTYPE"); };
  if (built()) return root.string();
  std::error_code ec;
  fs::create_directories(root, ec);
  // Built aside and renamed into place, as tests running at the same time may build it too.
  std::string aside = (root / "building-XXXXXX").string();
  if (::mkdtemp(aside.data()) == nullptr) return {};
  const fs::path target = fs::path(aside) / name;
  // -c: the ASCII warnings of the Japanese character maps do not stop it.
  const std::string command =
      "localedef -c -i " + source + " -f " + charmap + " " + target.string() + " >/dev/null 2>&1";
  [[maybe_unused]] const int status = std::system(command.c_str());
  if (fs::exists(target / "LC_CTYPE")) fs::rename(target, root / name, ec);
  fs::remove_all(aside, ec);
  return built() ? root.string() : std::string();
}

std::string LocaleEnv(const std::string& locpath, const std::string& name) {
  return "LOCPATH=" + locpath + " LANG=" + name + " LC_ALL=" + name;
}

}  // namespace testing_support

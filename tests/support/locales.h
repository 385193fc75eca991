// Locales built for the tests with localedef into a directory of the build, named to programs by
// LOCPATH, so that no test depends on the locales installed on the machine.
#pragma once

#include <string>

namespace testing_support {

// The LOCPATH directory that holds the locale `name` (such as "ja_JP.eucJP"), built once from
// the locale source `source` ("ja_JP") and the character map `charmap` ("EUC-JP"); empty when
// localedef or the character map is missing (package locales).
std::string BuiltLocale(const std::string& name, const std::string& source,
                        const std::string& charmap);

// The environment settings (env(1) operands) that select such a locale.
std::string LocaleEnv(const std::string& locpath, const std::string& name);

}  // namespace testing_support

// yoteika finds yoteika-ical beside itself (a build tree) or in the libexec directory of its
// installation, and hands it the command line.
#include "shell/ical_program.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace shell {
namespace {

namespace fs = std::filesystem;

// Builds small program trees in a temporary directory and asks FindIcalProgram, given only the
// path of yoteika, which yoteika-ical it picks. MakeProgram creates a file with its parent
// directories and makes it executable; the first test varies which copies exist, the second takes
// the right to execute away.
void MakeProgram(const fs::path& path) {
  fs::create_directories(path.parent_path());
  std::ofstream(path) << "#!/bin/sh\n";
  fs::permissions(path, fs::perms::owner_all);
}

using IcalProgramTest = testing_support::TempDirTest;

TEST_F(IcalProgramTest, FoundBesideTheProgramOrInTheInstallationsLibexec) {
  struct Case {
    const char* what;
    std::vector<std::string> present;  // programs that exist, relative to the root
    const char* expected;              // nullptr: none
  };
  const Case cases[] = {
      {"build tree", {"build/yoteika-ical"}, "build/yoteika-ical"},
      {"installed", {"usr/libexec/yoteika/yoteika-ical"}, "usr/libexec/yoteika/yoteika-ical"},
      {"beside wins",
       {"usr/bin/yoteika-ical", "usr/libexec/yoteika/yoteika-ical"},
       "usr/bin/yoteika-ical"},
      {"missing", {}, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The case's name becomes a directory of its own, so programs made for one case cannot satisfy
    // the next.
    const fs::path root = dir_ / c.what;
    for (const auto& p : c.present) MakeProgram(root / p);
    const std::string self =
        (root / (std::string(c.what) == "build tree" ? "build" : "usr/bin") / "yoteika").string();
    MakeProgram(self);
    const auto found = FindIcalProgram(self);
    if (c.expected == nullptr) {
      EXPECT_FALSE(found);
    } else {
      ASSERT_TRUE(found);
      // The result is compared as text, so a path reached through .. must come back already
      // normalised.
      EXPECT_EQ(*found, (root / c.expected).lexically_normal().string());
    }
  }
}

TEST_F(IcalProgramTest, AFileThatCannotRunIsNotTaken) {
  const fs::path program = dir_ / "bin" / "yoteika-ical";
  MakeProgram(program);
  // permissions replaces the whole mode by default, so the file still exists but nobody may
  // execute it.
  fs::permissions(program, fs::perms::owner_read);
  EXPECT_FALSE(FindIcalProgram((dir_ / "bin" / "yoteika").string()));
}

}  // namespace
}  // namespace shell

// What the iCalendar tests share: the real yoteika binary run on a data directory with the
// clock pinned and the time zone fixed, and a fixture of data files that covers every field,
// flag, category, recurring type, birthdays and the order of a day's lines.
#pragma once

#include <filesystem>
#include <string>

#include "support/temp_dir.h"

namespace ical_testing {

namespace fs = std::filesystem;

struct Outcome {
  int status = -1;
  std::string out;
  std::string err;
};

std::string Slurp(const fs::path& path);
void Spit(const fs::path& path, const std::string& bytes);
// UTF-8 text in Shift-JIS and back, by iconv(1).
std::string Sjis(const std::string& utf8);
std::string Utf8(const std::string& sjis);
// Lines written in UTF-8 as a DOS file: Shift-JIS with CR LF.
std::string DosFile(const std::string& utf8_lines);
// The text quoted for the shell.
std::string Quoted(const std::string& text);
// Runs a command line through the shell with a time limit; standard output and error kept.
Outcome Shell(const std::string& command, int timeout_seconds = 120);

inline constexpr const char* kTimeZone = "Asia/Tokyo";

// The data files of the fixture (UTF-8 with LF; DosFile makes them files).
extern const char* const kFixtureSchedule;
extern const char* const kFixtureRecurring;
extern const char* const kFixtureFuzzy;
// YOTEIKA.CAL as an import into an empty directory gives it back: the fixture's lines without
// its execution reservations and comment lines.
extern const char* const kFixtureRecurringImported;

class IcalShellTest : public testing_support::TempDirTest {
 protected:
  // Runs yoteika in `where` (the test's directory when empty) with TZ=Asia/Tokyo, LANG=C.UTF-8
  // and the clock at 2026-12-31 10:00; `input` is its standard input.
  Outcome Yoteika(const std::string& args, const fs::path& where = {}, const std::string& env = "",
                  const fs::path& input = "/dev/null");
  // Writes the fixture's three data files (and a settings table) into the directory.
  void WriteFixture(const fs::path& where);
};

}  // namespace ical_testing

// The daily start counter yoteika.cnt. The input is one control byte (the starts allowed per
// day and the spelling the file has, or none), then the file's bytes. Four starts are counted on
// 1993-06-09. Checked: each result is one of the three; a refused start leaves the file as it
// was; any other start leaves exactly "1993 6 9 N" with CR LF under the file's own spelling,
// N counting up by one within the limit (and never wrapping); a first start of the day is N = 1.
#include "data/start_counter.h"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "data/settings.h"
#include "support/fuzz_support.h"

namespace {

using fuzzing::Printable;

constexpr std::array<const char*, 4> kSpellings = {"yoteika.cnt", "YOTEIKA.CNT", "Yoteika.Cnt",
                                                   nullptr};
constexpr int kStarts = 4;

// The names in the working directory.
std::vector<std::string> DirectoryNames() {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator("."))
    names.push_back(entry.path().filename().string());
  return names;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzing::EnterScratchDirectory();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const int limit = (data[0] & 0x0F) - 2;  // -2 .. 13: none, one, or several starts a day
  const char* spelling = kSpellings[(data[0] >> 4) & 3];
  // A directory under the name the counter is created under.
  const bool directory = (data[0] & 0xC0) == 0xC0 && spelling == kSpellings[0];
  const std::string_view file(reinterpret_cast<const char*>(data) + 1, size - 1);

  fuzzing::ClearScratchDirectory();
  data::Settings settings;
  settings.starts_per_day = limit;
  const std::string name =
      spelling != nullptr ? spelling : std::string(data::kStartCounterFileName);
  if (directory) {
    ::mkdir(name.c_str(), 0755);
    // A name taken by a directory: every start is counted as the first, nothing is stored.
    for (int i = 0; i < kStarts; ++i) {
      FUZZ_CHECK(data::CheckDailyStarts(settings, 1993, 6, 9) == data::kFirstStartToday,
                 "a directory as the counter");
    }
    FUZZ_CHECK(std::filesystem::is_directory(name) && std::filesystem::is_empty(name),
               "the directory changed");
    FUZZ_CHECK(DirectoryNames().size() == 1, "a second counter file was created");
    return 0;
  }
  if (spelling != nullptr) fuzzing::WriteScratchFile(name, file);

  long long last_count = 0;  // the count stored by the previous start of this run
  bool refused = false;
  for (int i = 0; i < kStarts; ++i) {
    const std::optional<std::string> before = fuzzing::ReadScratchFile(name);
    const int result = data::CheckDailyStarts(settings, 1993, 6, 9);
    const std::optional<std::string> after = fuzzing::ReadScratchFile(name);
    auto where = [&] {
      return "start " + std::to_string(i + 1) + " with " + Printable(before.value_or("(none)"));
    };
    FUZZ_CHECK(DirectoryNames() == std::vector<std::string>{name},
               where() + ": the directory holds other names");
    FUZZ_CHECK(result == data::kStartRefused || result == data::kFirstStartToday ||
                   result == data::kFurtherStart,
               where() + ": result " + std::to_string(result));
    if (result == data::kStartRefused) {
      FUZZ_CHECK(after == before, where() + ": a refused start changed the file");
      FUZZ_CHECK(i == 0 || refused || last_count >= limit, where() + ": refused below the limit");
      refused = true;
      continue;
    }
    FUZZ_CHECK(!refused, where() + ": a start after a refused one was counted");
    FUZZ_CHECK(after.has_value(), where() + ": no counter file");
    const std::string_view prefix = "1993 6 9 ";
    FUZZ_CHECK(after->starts_with(prefix) && after->ends_with("\r\n"),
               where() + ": stored " + Printable(*after));
    const std::string digits = after->substr(prefix.size(), after->size() - prefix.size() - 2);
    const std::size_t sign = digits.starts_with('-') ? 1 : 0;
    FUZZ_CHECK(digits.size() > sign && digits.size() <= 11 &&
                   digits.find_first_not_of("0123456789", sign) == std::string::npos,
               where() + ": stored " + Printable(*after));
    // A count the file set below zero on this day goes on counting from there.
    const long long count = std::stoll(digits);
    FUZZ_CHECK(count <= std::max(limit, 1) && count > std::numeric_limits<int>::min(),
               where() + ": count " + digits);
    FUZZ_CHECK((result == data::kFirstStartToday) == (count == 1),
               where() + ": result and count disagree");
    if (i > 0) FUZZ_CHECK(count == last_count + 1, where() + ": count did not go up by one");
    last_count = count;
  }
  return 0;
}

// The fuzzy file YOTEIKA.fzy. The input is the file's bytes. Checked: at most seven plans, each
// in the "%1d %1d %1d %s" layout and read back unchanged; the lines after the seventh plan are
// kept without their line ends; writing the plans back keeps the plans and every line that is
// no plan byte for byte; taking a plan out keeps every other line; a plan registered into a day
// becomes a schedule line that stores the same fields.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "data/fuzzy.h"
#include "data/schedule.h"
#include "support/fuzz_support.h"

namespace {

using fuzzing::Printable;

constexpr bool IsFormatSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Checks the shape of what the reader gives.
void CheckShape(const data::FuzzyFile& f) {
  FUZZ_CHECK(f.lines.size() <= static_cast<std::size_t>(data::kMaxFuzzyPlans),
             std::to_string(f.lines.size()));
  FUZZ_CHECK(
      f.lines.size() == static_cast<std::size_t>(data::kMaxFuzzyPlans) || f.beyond_seven.empty(),
      "lines kept beyond the seventh plan of a file with fewer plans");
  for (const std::string& plan : f.lines) {
    FUZZ_CHECK(plan.size() >= 7 && plan[1] == ' ' && plan[3] == ' ' && plan[5] == ' ',
               Printable(plan));
    for (std::size_t i : {0u, 2u, 4u})
      FUZZ_CHECK(plan[i] >= '0' && plan[i] <= '9', Printable(plan));
    const std::string_view text = std::string_view(plan).substr(6);
    for (char c : text) FUZZ_CHECK(c != '\r' && c != '\n' && c != '\0', Printable(plan));
    FUZZ_CHECK(!text.empty() && !IsFormatSpace(text.front()) && !IsFormatSpace(text.back()),
               Printable(plan));
    FUZZ_CHECK(data::ParseFuzzyLine(plan) == plan,
               "a plan does not read back as itself: " + Printable(plan));
  }
  for (const std::string& line : f.beyond_seven) {
    FUZZ_CHECK(line.find('\n') == std::string::npos, Printable(line));
    bool blank = true;
    for (char c : line) blank = blank && IsFormatSpace(c);
    FUZZ_CHECK(!blank, "a blank line was kept");
  }
}

// A plan registered into a day is a storable schedule line of that day with the plan's fields
// when its text fits the schedule format.
void CheckRegistration(const std::string& plan) {
  const std::string line = data::FuzzyToScheduleLine(plan, 1993, 6, 9);
  const std::string_view text = std::string_view(plan).substr(6);
  const auto entry = data::ParseScheduleEntry(line);
  if (text.size() > data::kMaxTextBytes) {
    FUZZ_CHECK(!data::IsStorableLine(line), "an overlong text was taken: " + Printable(line));
    return;
  }
  FUZZ_CHECK(data::IsStorableLine(line) && entry, Printable(line));
  FUZZ_CHECK(entry->year == 1993 && entry->month == 6 && entry->day == 9 &&
                 entry->category == plan[0] - '0' && entry->secret == plan[2] - '0' &&
                 entry->notice == plan[4] - '0' && entry->text == text,
             Printable(line));
}

// The lines of the content that are no plans (blank ones included), with their line ends, in
// order; a last line without one is taken as it is.
std::vector<std::string> NoPlans(std::string_view content) {
  std::vector<std::string> lines;
  for (std::size_t at = 0; at < content.size();) {
    std::size_t end = content.find('\n', at);
    end = end == std::string_view::npos ? content.size() : end + 1;
    std::string_view line = content.substr(at, end - at);
    std::string_view text = line;
    if (!text.empty() && text.back() == '\n') text.remove_suffix(1);
    if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
    if (data::ParseFuzzyLine(text).empty()) lines.emplace_back(line);
    at = end;
  }
  return lines;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzing::EnterScratchDirectory();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view content(reinterpret_cast<const char*>(data), size);
  const data::FuzzyFile parsed = data::ParseFuzzyFile(content);
  CheckShape(parsed);
  for (const std::string& plan : parsed.lines) CheckRegistration(plan);

  fuzzing::ClearScratchDirectory();
  fuzzing::WriteScratchFile("yoteika.FZY", content);
  data::FuzzySeen seen;
  const data::FuzzyFile read = data::ReadFuzzyFile(seen);
  FUZZ_CHECK(read.lines == parsed.lines && read.beyond_seven == parsed.beyond_seven,
             "the file reads differently");
  FUZZ_CHECK(data::CountFuzzyLines(seen) == static_cast<int>(parsed.lines.size()), "plan count");

  // Writing the plans back keeps them and the lines after the seventh, under the existing name.
  FUZZ_CHECK(data::WriteFuzzyFile(seen, parsed.lines) == data::FuzzyWriteResult::kOk,
             "writing the plans back failed");
  FUZZ_CHECK(!fuzzing::ReadScratchFile("YOTEIKA.fzy"), "a second spelling of the file was created");
  const auto written = fuzzing::ReadScratchFile("yoteika.FZY");
  FUZZ_CHECK(written.has_value(), "the file is gone");
  const data::FuzzyFile again = data::ParseFuzzyFile(*written);
  FUZZ_CHECK(again.lines == parsed.lines,
             "plans changed on the round trip: " + Printable(*written));
  FUZZ_CHECK(again.beyond_seven == parsed.beyond_seven,
             "lines after the seventh changed: " + Printable(*written));

  // The lines that are no plans are all still there, byte for byte and in order.
  FUZZ_CHECK(NoPlans(*written) == NoPlans(content),
             "a line that is no plan changed: " + Printable(*written));

  // Taking the first plan out leaves the others and every line that is no plan.
  if (!again.lines.empty()) {
    data::FuzzySeen seen2;
    data::ReadFuzzyFile(seen2);
    const std::vector<std::string> rest(again.lines.begin() + 1, again.lines.end());
    FUZZ_CHECK(
        data::WriteFuzzyFile(seen2, rest, data::RemovedPlans{0}) == data::FuzzyWriteResult::kOk,
        "taking a plan out failed");
    const auto taken = fuzzing::ReadScratchFile("yoteika.FZY");
    FUZZ_CHECK(taken && NoPlans(*taken) == NoPlans(*written), Printable(taken.value_or("")));
    const data::FuzzyFile after = data::ParseFuzzyFile(*taken);
    const std::size_t expected_plans =
        std::min<std::size_t>(static_cast<std::size_t>(data::kMaxFuzzyPlans),
                              again.lines.size() - 1 + again.beyond_seven.size());
    FUZZ_CHECK(after.lines.size() <= expected_plans, std::to_string(after.lines.size()));
    for (std::size_t i = 0; i < rest.size(); ++i)
      FUZZ_CHECK(after.lines[i] == rest[i], "plan " + std::to_string(i) + " changed");
    fuzzing::WriteScratchFile("yoteika.FZY", *written);
    data::ReadFuzzyFile(seen);
  }

  // A second write of the same plans leaves the bytes as they are.
  FUZZ_CHECK(data::WriteFuzzyFile(seen, again.lines) == data::FuzzyWriteResult::kOk,
             "the second write failed");
  FUZZ_CHECK(fuzzing::ReadScratchFile("yoteika.FZY") == written,
             "the second write changed the file");
  return 0;
}

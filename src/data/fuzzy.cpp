/*
 * Turns the fuzzy file's bytes into at most seven normalized plan lines and merges edited plans
 * back without disturbing its other lines. SplitFuzzyFile cuts the content into physical lines and
 * runs ParseFuzzyLine on each; ParseFuzzyFile and ComposeFuzzyFile both build on it, so reader and
 * writer agree on which lines are plans. A caller reads first, which records the content in its
 * FuzzySeen, and passes the same object to WriteFuzzyFile, which compares the file on disk with it
 * before replacing anything.
 */
#include "data/fuzzy.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <optional>

#include "data/files.h"
#include "data/fuzzy_registration.h"

namespace data {

namespace {

constexpr std::string_view kLineEnd = "\r\n";

// White space as the scanf conversions skip it.
constexpr bool IsFormatSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Moves pos past any white space.
void SkipSpace(std::string_view s, std::size_t& pos) {
  while (pos < s.size() && IsFormatSpace(s[pos])) ++pos;
}

// "%1d": white space, then exactly one digit (a sign alone fills the width and does not match).
std::optional<int> ScanDigit(std::string_view s, std::size_t& pos) {
  SkipSpace(s, pos);
  if (pos >= s.size() || s[pos] < '0' || s[pos] > '9') return std::nullopt;
  return s[pos++] - '0';
}

// True when the line holds nothing but white space.
bool IsBlank(std::string_view line) {
  std::size_t pos = 0;
  SkipSpace(line, pos);
  return pos == line.size();
}

}  // namespace

std::string FormatFuzzyLine(int category, int secret, int notice, std::string_view text) {
  char fields[48];
  // Three ints of at most 11 characters each, three spaces and the NUL need 37 bytes, so 48 hold
  // even values wider than one digit.
  std::snprintf(fields, sizeof fields, "%1d %1d %1d ", category, secret, notice);
  return std::string(fields) + std::string(text.substr(0, text.find('\0')));
}

std::string ParseFuzzyLine(std::string_view line) {
  if (line.find('\0') != std::string_view::npos) return {};
  std::size_t end = line.size();
  while (end > 0 && IsFormatSpace(line[end - 1])) --end;
  line = line.substr(0, end);
  std::size_t pos = 0;
  // White space between the fields is optional, since each scan takes one digit: "120abc" gives 1,
  // 2, 0 and the text "abc", and comes back as "1 2 0 abc".
  const auto category = ScanDigit(line, pos);
  if (!category) return {};
  const auto secret = ScanDigit(line, pos);
  if (!secret) return {};
  const auto notice = ScanDigit(line, pos);
  if (!notice) return {};
  SkipSpace(line, pos);
  const std::string_view text = line.substr(pos);
  // Trailing white space is already gone, so "1 0 0   " ends up with an empty text here and is no
  // plan.
  if (text.empty() || text.find_first_of("\r\n") != std::string_view::npos) return {};
  return FormatFuzzyLine(*category, *secret, *notice, text);
}

namespace {

// One physical line of the fuzzy file: its bytes with the line end, and its plan when it is one.
struct FuzzyFileLine {
  std::string_view bytes;
  std::string plan;  // empty when the line is no plan
  bool blank = false;
};

// The file's lines in order.
std::vector<FuzzyFileLine> SplitFuzzyFile(std::string_view content) {
  std::vector<FuzzyFileLine> lines;
  std::size_t start = 0;
  while (start < content.size()) {
    std::size_t end = content.find('\n', start);
    // The line end stays in the slice, so joining the slices gives back the content exactly;
    // ComposeFuzzyFile relies on this.
    end = end == std::string_view::npos ? content.size() : end + 1;
    FuzzyFileLine line;
    // This is a view into content, which must outlive the returned lines.
    line.bytes = content.substr(start, end - start);
    std::string_view text = line.bytes;
    if (!text.empty() && text.back() == '\n') text.remove_suffix(1);
    if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
    line.plan = ParseFuzzyLine(text);
    line.blank = IsBlank(text);
    lines.push_back(std::move(line));
    start = end;
  }
  return lines;
}

}  // namespace

FuzzyFile ParseFuzzyFile(std::string_view content) {
  FuzzyFile file;
  std::size_t number = 0;
  for (const FuzzyFileLine& line : SplitFuzzyFile(content)) {
    ++number;
    // The old count is tested before the increment, so only the first unreadable line sets the
    // number. Lines after the seventh plan are counted too.
    if (line.plan.empty() && !line.blank && file.unreadable++ == 0) file.first_unreadable = number;
    if (file.lines.size() < static_cast<std::size_t>(kMaxFuzzyPlans)) {
      if (!line.plan.empty()) file.lines.push_back(line.plan);
      continue;
    }
    // Taken from the raw bytes rather than the plan, so the original spacing survives and lines
    // that are not plans are listed as well.
    std::string_view text = line.bytes;
    if (!text.empty() && text.back() == '\n') text.remove_suffix(1);
    if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
    if (!line.blank) file.beyond_seven.emplace_back(text);
  }
  return file;
}

std::string ComposeFuzzyFile(std::string_view content, const std::vector<std::string>& lines,
                             const RemovedPlans& removed) {
  const std::vector<FuzzyFileLine> old = SplitFuzzyFile(content);
  // The lines that hold the first seven plans, and the last of them.
  std::vector<int> slot_of(old.size(), -1);
  int slots = 0;
  // An index past the end means there is no plan; the loop below then never matches it, and the
  // new plans go after the last line.
  std::size_t last_slot_line = old.size();
  for (std::size_t i = 0; i < old.size() && slots < kMaxFuzzyPlans; ++i) {
    if (old[i].plan.empty()) continue;
    slot_of[i] = slots++;
    last_slot_line = i;
  }
  const std::size_t count = std::min(lines.size(), static_cast<std::size_t>(kMaxFuzzyPlans));
  std::size_t next = 0;
  std::string out;
  const auto put_plan = [&] {
    if (!out.empty() && out.back() != '\n') out += kLineEnd;  // a last line without its end
    out += lines[next++];
    out += kLineEnd;
  };
  // A removed slot emits nothing and uses up no new line. With plans A, B, C, removed {0} and
  // lines {B, C}, B and C are written at their own places, not one place higher.
  for (std::size_t i = 0; i < old.size(); ++i) {
    const int slot = slot_of[i];
    if (slot < 0) {
      out += old[i].bytes;
    } else if (std::find(removed.begin(), removed.end(), slot) == removed.end() && next < count) {
      put_plan();
    }
    // Surplus plans go here, ahead of whatever follows the last slot: the old lines A, note, B,
    // tail with the new plans C, D, E become C, note, D, E, tail.
    if (i == last_slot_line) {
      while (next < count) put_plan();
    }
  }
  while (next < count) put_plan();
  return out;
}

std::optional<std::string> ReadFuzzyContent() {
  if (auto pending = CommittedFuzzyContent()) return pending;
  const auto name = FindFileNoCase(kFuzzyFileName);
  return name ? ReadWholeFile(*name) : std::nullopt;
}

FuzzyFile ReadFuzzyFile(FuzzySeen& seen) {
  const auto content = ReadFuzzyContent();
  // A missing file is remembered as well, as nullopt, the same value WriteFuzzyFile compares when
  // it finds no file.
  seen.version.Remember(content);
  if (!content) return {};
  return ParseFuzzyFile(*content);
}

FuzzyWriteResult WriteFuzzyFile(FuzzySeen& seen, const std::vector<std::string>& lines,
                                const WriteAccess& access) {
  return WriteFuzzyFile(seen, lines, {}, access);
}

FuzzyWriteResult WriteFuzzyFile(FuzzySeen& seen, const std::vector<std::string>& lines,
                                const RemovedPlans& removed, const WriteAccess& access) {
  const WriteScope scope(access);
  if (scope.Abandoned()) return FuzzyWriteResult::kFailed;
  std::optional<std::string> content;
  if (const auto existing = FindFileNoCase(kFuzzyFileName)) {
    content = ReadWholeFile(*existing);
    if (!content) {
      // Writing now could lose the lines that are not plans.
      scope.Access().Report(WriteFailure::Reason::kUnreadable, errno, *existing);
      return FuzzyWriteResult::kFailed;
    }
  }
  // The plans were read before another program changed the file: writing them would undo
  // that change.
  if (seen.version.ChangedSince(content)) return FuzzyWriteResult::kConflict;
  const std::string out = ComposeFuzzyFile(content.value_or(std::string()), lines, removed);
  if (!WriteFileAtomically(DataFileName(kFuzzyFileName), out, scope.Access()))
    return FuzzyWriteResult::kFailed;
  // The process's own output becomes the known content, so its next write is not taken for a
  // conflict with this one.
  seen.version.Refresh(out);
  return FuzzyWriteResult::kOk;
}

// Counting also moves `seen` to the content just read, so a later write is compared with that and
// not with an earlier read.
int CountFuzzyLines(FuzzySeen& seen) { return static_cast<int>(ReadFuzzyFile(seen).lines.size()); }

std::string FuzzyToScheduleLine(std::string_view fuzzy_line, int year, int month, int day) {
  char date[48];
  // Month and day are padded with spaces, not zeros: 2024, 3, 5 with "1 0 0 Call" gives "2024  3
  // 5 1 0 0 Call".
  std::snprintf(date, sizeof date, "%4d %2d %2d ", year, month, day);
  return std::string(date) + std::string(fuzzy_line.substr(0, fuzzy_line.find('\0')));
}

}  // namespace data

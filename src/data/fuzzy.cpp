#include "data/fuzzy.h"

#include <cstdio>
#include <optional>

#include "data/files.h"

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
  std::snprintf(fields, sizeof fields, "%1d %1d %1d ", category, secret, notice);
  return std::string(fields) + std::string(text.substr(0, text.find('\0')));
}

std::string ParseFuzzyLine(std::string_view line) {
  line = line.substr(0, line.find('\0'));  // the format reads a C string: a NUL ends the line
  std::size_t pos = 0;
  const auto category = ScanDigit(line, pos);
  if (!category) return {};
  const auto secret = ScanDigit(line, pos);
  if (!secret) return {};
  const auto notice = ScanDigit(line, pos);
  if (!notice) return {};
  SkipSpace(line, pos);
  const std::size_t start = pos;
  while (pos < line.size() && !IsFormatSpace(line[pos])) ++pos;
  if (pos == start) return {};
  return FormatFuzzyLine(*category, *secret, *notice, line.substr(start, pos - start));
}

FuzzyFile ParseFuzzyFile(std::string_view content) {
  FuzzyFile file;
  std::size_t start = 0;
  while (start < content.size()) {
    std::size_t end = content.find('\n', start);
    if (end == std::string_view::npos) end = content.size();
    std::string_view line = content.substr(start, end - start);
    start = end + 1;
    if (file.lines.size() < static_cast<std::size_t>(kMaxFuzzyPlans)) {
      std::string plan = ParseFuzzyLine(line);
      if (!plan.empty()) file.lines.push_back(std::move(plan));
      continue;
    }
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (!IsBlank(line)) file.beyond_seven.emplace_back(line);
  }
  return file;
}

FuzzyFile ReadFuzzyFile(FuzzySeen& seen) {
  const auto name = FindFileNoCase(kFuzzyFileName);
  const auto content = name ? ReadWholeFile(*name) : std::nullopt;
  seen.version.Remember(content);
  if (!content) return {};
  return ParseFuzzyFile(*content);
}

FuzzyWriteResult WriteFuzzyFile(FuzzySeen& seen, const std::vector<std::string>& lines,
                                const WriteAccess& access) {
  const WriteScope scope(access);
  std::vector<std::string> kept;
  std::optional<std::string> content;
  if (const auto existing = FindFileNoCase(kFuzzyFileName)) {
    content = ReadWholeFile(*existing);
    if (!content)
      return FuzzyWriteResult::kFailed;  // writing now could lose the lines after the seventh plan
    kept = ParseFuzzyFile(*content).beyond_seven;
  }
  // The plans were read before another program changed the file: writing them would undo
  // that change.
  if (seen.version.ChangedSince(content)) return FuzzyWriteResult::kConflict;
  std::string out;
  for (std::size_t i = 0; i < lines.size() && i < static_cast<std::size_t>(kMaxFuzzyPlans); ++i) {
    out += lines[i];
    out += kLineEnd;
  }
  for (const auto& line : kept) {
    out += line;
    out += kLineEnd;
  }
  if (!WriteFileAtomically(DataFileName(kFuzzyFileName), out, scope.Access()))
    return FuzzyWriteResult::kFailed;
  seen.version.Refresh(out);
  return FuzzyWriteResult::kOk;
}

int CountFuzzyLines(FuzzySeen& seen) { return static_cast<int>(ReadFuzzyFile(seen).lines.size()); }

std::string FuzzyToScheduleLine(std::string_view fuzzy_line, int year, int month, int day) {
  char date[48];
  std::snprintf(date, sizeof date, "%4d %2d %2d ", year, month, day);
  return std::string(date) + std::string(fuzzy_line.substr(0, fuzzy_line.find('\0')));
}

}  // namespace data

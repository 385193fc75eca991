/*
 * Builds event lines by printing the fixed columns and appending the text bytes unchanged, and
 * splits a file's bytes back into lines without checking their fields.
 */
#include "data/recurring_format.h"

#include <cstdio>

#include "console/encoding.h"

namespace data {
namespace {

// The printed fixed columns of a line followed by its text.
std::string WithText(const char* head, int length, std::string_view text) {
  // A negative length, snprintf's failure result, gives an empty head instead of a huge size.
  std::string line(head, length > 0 ? static_cast<std::size_t>(length) : 0);
  return line.append(text);
}

}  // namespace

std::string_view BirthdayTextSuffix() { return "さんの誕生日です."_sj; }

std::string YearlyEventLine(int month, int day, std::string_view text) {
  char head[32];
  // Month 3 and day 14 give "1 314 ", six bytes, so the text starts in column 7.
  return WithText(head, std::snprintf(head, sizeof head, "1%2d%2d ", month, day), text);
}

std::string MonthlyEventLine(int day, std::string_view text) {
  char head[32];
  return WithText(head, std::snprintf(head, sizeof head, "2  %2d ", day), text);
}

std::string WeeklyEventLine(int weekday, std::string_view text) {
  char head[32];
  return WithText(head, std::snprintf(head, sizeof head, "3    %1d", weekday), text);
}

std::string BirthdayEventLine(int month, int day, std::string_view name) {
  return YearlyEventLine(month, day, name).append(BirthdayTextSuffix());
}

std::vector<std::string> RecurringFileLines(std::string_view bytes) {
  bytes = bytes.substr(0, bytes.find('\x1A'));
  std::vector<std::string> lines;
  while (!bytes.empty()) {
    const std::size_t end = bytes.find('\n');
    // Without a further LF this takes all the rest, so an unterminated last line is kept;
    // "a\r\n\r\nb" gives "a", "" and "b".
    std::string_view line = bytes.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.emplace_back(line);
    if (end == std::string_view::npos) break;
    bytes.remove_prefix(end + 1);
  }
  return lines;
}

}  // namespace data

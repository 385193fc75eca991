/*
 * Parses and formats single schedule lines, and walks bytes line by line to yield entries or to
 * count the lines that are none. Both walks try the one-pass fixed layout first and leave other
 * lines, such as those with blanks in the text, to ParseInto. Each pass of either loop removes at
 * least one byte, so the walks end on any input.
 */
#include "data/schedule_line.h"

#include <algorithm>

#include "calendar/dates.h"
#include "data/schedule_line_parts.h"

namespace data {

using line_format::AppendFormatted;
using line_format::CutAtLineEnd;
using line_format::FindLineEnd;
using line_format::IsFieldSeparator;
using line_format::LengthWithLineEnd;
using line_format::ParseInto;
using line_format::ReadFixedLine;

std::optional<ScheduleEntry> ParseScheduleEntry(std::string_view line) {
  ScheduleEntry entry;
  if (!ParseInto(CutAtLineEnd(line), entry)) return std::nullopt;
  return entry;
}

std::string FormatScheduleEntry(const ScheduleEntry& entry) {
  std::string out;
  AppendFormatted(entry, out);
  return out;
}

bool IsStorableLine(std::string_view line) {
  if (line.size() > kMaxLineBytes) return false;
  const auto entry = ParseScheduleEntry(line);
  // The round trip rejects lines that parse but are spelled differently: a month "06" comes back
  // as " 6".
  return entry && FormatScheduleEntry(*entry) == line;
}

bool HasCalendarDay(const ScheduleEntry& entry) {
  return entry.day <= calendar::DaysInMonth(entry.year, entry.month);
}

UnreadableLines FindUnreadableScheduleLines(std::string_view bytes) {
  UnreadableLineCounter counter;
  // Take does not look for the end mark itself, so the bytes are cut before it.
  counter.Take(BeforeEndMark(bytes));
  return counter.Found();
}

void UnreadableLineCounter::Take(std::string_view rest) {
  // After a run ending in CR, this LF would count as an empty line and make every later number one
  // too high.
  if (after_cr_ && !rest.empty() && rest.front() == '\n') rest.remove_prefix(1);
  after_cr_ = !rest.empty() && rest.back() == '\r';
  line_format::WrittenLineKeys written;
  while (!rest.empty()) {
    ++number_;
    // Most lines are exactly as the program writes them, told by their head and text alone;
    // other lines in the fixed layout are read in one pass.
    std::size_t used = 0;
    if (written.KeyOf(rest, used) != 0 || ReadFixedLine(rest, entry_, used)) {
      rest.remove_prefix(used);
      continue;
    }
    const std::size_t end = FindLineEnd(rest);
    const std::string_view line = rest.substr(0, end);
    rest.remove_prefix(LengthWithLineEnd(rest, end));
    if (ParseInto(line, entry_) || std::all_of(line.begin(), line.end(), IsFieldSeparator))
      continue;
    if (found_.count++ == 0) found_.first = number_;
  }
}

bool ScheduleReader::Next(ScheduleEntry& entry) {
  while (!rest_.empty()) {
    std::size_t used = 0;
    if (ReadFixedLine(rest_, entry, used)) {
      rest_.remove_prefix(used);
      return true;
    }
    const std::size_t end = FindLineEnd(rest_);
    const std::string_view line = rest_.substr(0, end);
    // A CR LF ends one line (the empty line between the two would be passed over anyway).
    rest_.remove_prefix(LengthWithLineEnd(rest_, end));
    // ParseInto stores only after its last check, so an unfit line leaves the entry unchanged.
    if (ParseInto(line, entry)) return true;
    if (!std::all_of(line.begin(), line.end(), IsFieldSeparator)) ++skipped_;
  }
  return false;
}

}  // namespace data

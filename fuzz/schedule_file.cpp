// The schedule file YOTEIKA.DAT: the line parser, the reader, the month loader and a rewrite.
// The input is the file's bytes. Checked: every entry read fits the format; the reader agrees
// with the line parser line by line up to an end-of-file mark; the well-formed lines written in
// the fixed layout read back unchanged; the month table and the day lines hold exactly the
// file's entries of the month on days it has; a rewrite keeps every well-formed line, drops only
// what its rule drops, copies every other line (and the end from an end-of-file mark on) byte
// for byte in its order, and a second rewrite changes nothing.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "data/category.h"
#include "data/schedule.h"
#include "support/fuzz_support.h"

namespace {

using data::ScheduleEntry;
using fuzzing::Printable;

constexpr bool IsSeparator(char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f'; }
constexpr bool IsLineEndOrNul(char c) { return c == '\r' || c == '\n' || c == '\0'; }

// The entries of the bytes in file order, checking each against the format.
std::vector<ScheduleEntry> ReadAll(std::string_view bytes, std::size_t* skipped = nullptr) {
  data::ScheduleReader reader(bytes);
  std::vector<ScheduleEntry> entries;
  ScheduleEntry e;
  const std::size_t line_limit = bytes.size() + 1;  // a reader that loops runs past this
  while (reader.Next(e)) {
    FUZZ_CHECK(entries.size() < line_limit,
               "the reader gives more entries than the bytes hold lines");
    FUZZ_CHECK(e.year >= 0 && e.year <= 9999 && e.month >= 1 && e.month <= 12 && e.day >= 1 &&
                   e.day <= 31 && e.category >= 0 && e.category <= 9 && e.secret >= 0 &&
                   e.secret <= 9 && e.notice >= 0 && e.notice <= 9,
               data::FormatScheduleEntry(e));
    FUZZ_CHECK(!e.text.empty() && e.text.size() <= data::kMaxTextBytes, Printable(e.text));
    FUZZ_CHECK(std::none_of(e.text.begin(), e.text.end(), IsLineEndOrNul), Printable(e.text));
    FUZZ_CHECK(e.text.find(data::kEndOfFileMark) == std::string::npos, Printable(e.text));
    FUZZ_CHECK(!IsSeparator(e.text.front()) && !IsSeparator(e.text.back()), Printable(e.text));
    entries.push_back(e);
  }
  if (skipped != nullptr) *skipped = reader.Skipped();
  return entries;
}

// The entries in the fixed layout with CR LF.
std::string AsFile(const std::vector<ScheduleEntry>& entries) {
  std::string bytes;
  for (const auto& e : entries) bytes += data::FormatScheduleEntry(e) + "\r\n";
  return bytes;
}

// Checks the reader against the line parser and the round trip through the fixed layout.
void CheckReaderAndFormat(std::string_view bytes, const std::vector<ScheduleEntry>& entries) {
  std::size_t parsed = 0;
  for (std::string_view line : fuzzing::PhysicalLines(data::BeforeEndMark(bytes))) {
    const auto entry = data::ParseScheduleEntry(line);
    if (!entry) continue;
    FUZZ_CHECK(parsed < entries.size() && *entry == entries[parsed],
               "reader and parser disagree on " + Printable(line));
    ++parsed;
  }
  FUZZ_CHECK(parsed == entries.size(), "the reader found entries the parser does not");

  for (const auto& e : entries) {
    const std::string line = data::FormatScheduleEntry(e);
    FUZZ_CHECK(data::IsStorableLine(line), Printable(line));
    FUZZ_CHECK(data::ParseScheduleEntry(line + "\r\n") == e, Printable(line));
  }
  const std::string canonical = AsFile(entries);
  std::size_t skipped = 0;
  FUZZ_CHECK(ReadAll(canonical, &skipped) == entries,
             "the fixed layout does not read back the same entries");
  FUZZ_CHECK(skipped == 0, "a line in the fixed layout was skipped");
}

// The entries of one day, formatted, in file order.
std::vector<std::string> LinesOf(const std::vector<ScheduleEntry>& entries, int year, int month,
                                 int day) {
  std::vector<std::string> lines;
  for (const auto& e : entries) {
    if (e.year == year && e.month == month && e.day == day && data::HasCalendarDay(e))
      lines.push_back(data::FormatScheduleEntry(e));
  }
  return lines;
}

// Loads the month and checks the table and the marks, and with `every_day` the lines of each day.
void CheckLoadedMonth(data::ScheduleState& s, const std::vector<ScheduleEntry>& entries, int year,
                      int month, bool every_day) {
  FUZZ_CHECK(
      data::LoadMonth(s, year, month, data::MarksToLoad::kAllMonths) == data::LoadResult::kLoaded,
      "the file was written but could not be loaded");
  const int last = s.MonthTableLast;
  FUZZ_CHECK(last >= -1 && last < data::kMonthTableKept, std::to_string(last));
  FUZZ_CHECK(s.ScheduleFileMissing == 0, "the file was written but counts as missing");

  // The table holds the month's entries in file order, up to the first entry of a month after
  // the following one (the file is read in date order) and at most kMonthTableKept of them.
  // A day's mark is the colour of its first entry whose category has one.
  const int key = year * 12 + month - 1;
  std::vector<std::string> expected;
  std::array<data::DayMarkArray, 3> marks{};  // previous, loaded, next month
  for (const auto& e : entries) {
    const int k = e.year * 12 + e.month - 1;
    if (k > key + 1) break;
    if (k < key - 1 || !data::HasCalendarDay(e)) continue;
    auto& mark = marks[static_cast<std::size_t>(k - key + 1)][static_cast<std::size_t>(e.day)];
    if (mark == 0) mark = data::CategoryColour(e.category);
    if (k == key && expected.size() < static_cast<std::size_t>(data::kMonthTableKept))
      expected.push_back(data::FormatScheduleEntry(e));
  }
  FUZZ_CHECK(static_cast<std::size_t>(last + 1) == expected.size(),
             "table holds " + std::to_string(last + 1) + " lines, expected " +
                 std::to_string(expected.size()));
  for (int i = 0; i <= last; ++i) {
    FUZZ_CHECK(s.MonthTable[static_cast<std::size_t>(i)] == expected[static_cast<std::size_t>(i)],
               "table line " + std::to_string(i) + ": " +
                   Printable(s.MonthTable[static_cast<std::size_t>(i)]));
  }
  FUZZ_CHECK(
      s.previous_marks == marks[0] && s.current_marks == marks[1] && s.next_marks == marks[2],
      "day marks");
  // An editor rebuilds a day from these lines: they must be all of the day's stored lines.
  // Checked (each check reads the whole table or file) on the first two days with lines beyond
  // the table, the first and the last day with lines, and the first day without any.
  std::array<bool, data::kDayIndexes> check{};
  int first_with = 0, last_with = 0, first_without = 0, beyond = 0;
  for (int day = 1; day < data::kDayIndexes; ++day) {
    if (s.lines_beyond_table[static_cast<std::size_t>(day)] && beyond++ < 2)
      check[static_cast<std::size_t>(day)] = true;
    const bool any = std::any_of(entries.begin(), entries.end(), [&](const ScheduleEntry& e) {
      return e.year == year && e.month == month && e.day == day;
    });
    if (any && first_with == 0) first_with = day;
    if (any) last_with = day;
    if (!any && first_without == 0) first_without = day;
  }
  check[static_cast<std::size_t>(first_with)] = check[static_cast<std::size_t>(last_with)] =
      check[static_cast<std::size_t>(first_without)] = true;
  for (int day = 1; every_day && day < data::kDayIndexes; ++day) {
    if (!check[static_cast<std::size_t>(day)]) continue;
    const auto lines = data::LinesOfDay(s, year, month, day);
    FUZZ_CHECK(lines && *lines == LinesOf(entries, year, month, day),
               "lines of day " + std::to_string(day));
  }
}

// The lines of the bytes that are no entries, each with its line end, in order, and the end of
// the bytes from an end-of-file mark on.
std::vector<std::string> NotEntries(std::string_view bytes) {
  std::vector<std::string> kept;
  const std::string_view data = data::BeforeEndMark(bytes);
  for (std::size_t at = 0; at < data.size();) {
    std::size_t end = data.find_first_of("\r\n", at);
    std::size_t next = end;
    if (end == std::string_view::npos) {
      end = next = data.size();
    } else {
      next = end + (data[end] == '\r' && end + 1 < data.size() && data[end + 1] == '\n' ? 2 : 1);
    }
    if (!data::ParseScheduleEntry(data.substr(at, end - at)))
      kept.emplace_back(data.substr(at, next - at));
    at = next;
  }
  kept.emplace_back(bytes.substr(data.size()));
  return kept;
}

// Checks that a rewrite of `old` left exactly the expected entries and every other line of it.
void CheckFileHolds(std::string_view old, const std::vector<ScheduleEntry>& expected,
                    std::string_view what) {
  const auto now = fuzzing::ReadScratchFile("YOTEIKA.DAT");
  FUZZ_CHECK(now.has_value(), std::string(what) + ": the file is gone");
  FUZZ_CHECK(ReadAll(*now) == expected, std::string(what) + ": the file holds " + Printable(*now));
  std::vector<std::string> before = NotEntries(old);
  std::vector<std::string> after = NotEntries(*now);
  // A last line kept without its line end gets one when something is written after it.
  if (before.size() >= 2 && after.size() == before.size()) {
    std::string& last = before[before.size() - 2];
    const std::string& now_last = after[after.size() - 2];
    if (now_last.size() == last.size() + 2 && now_last.compare(0, last.size(), last) == 0 &&
        now_last.compare(last.size(), 2, "\r\n") == 0)
      last += "\r\n";
  }
  FUZZ_CHECK(after == before,
             std::string(what) + ": a line that is no entry changed in " + Printable(*now));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzing::EnterScratchDirectory();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const std::vector<ScheduleEntry> entries = ReadAll(bytes);
  CheckReaderAndFormat(bytes, entries);

  fuzzing::ClearScratchDirectory();
  data::ScheduleState s;
  fuzzing::WriteScratchFile("YOTEIKA.DAT", bytes);
  const int year = entries.empty() ? 1993 : entries.front().year;
  const int month = entries.empty() ? 6 : entries.front().month;
  CheckLoadedMonth(s, entries, year, month, true);

  // A rewrite that drops nothing keeps every well-formed line and only those.
  FUZZ_CHECK(
      data::DropLines(s, [](const ScheduleEntry&) { return false; }) == data::RewriteResult::kOk,
      "a rewrite that drops nothing failed");
  CheckFileHolds(bytes, entries, "dropping nothing");
  CheckLoadedMonth(s, entries, year, month, false);
  const auto rewritten = fuzzing::ReadScratchFile("YOTEIKA.DAT");
  FUZZ_CHECK(
      data::DropLines(s, [](const ScheduleEntry&) { return false; }) == data::RewriteResult::kOk,
      "a second rewrite that drops nothing failed");
  FUZZ_CHECK(fuzzing::ReadScratchFile("YOTEIKA.DAT") == rewritten,
             "a second rewrite changed the file");

  // Dropping one day's lines drops those and keeps the rest in their order.
  if (!entries.empty()) {
    const ScheduleEntry first = entries.front();
    auto of_first_day = [&](const ScheduleEntry& e) {
      return e.year == first.year && e.month == first.month && e.day == first.day;
    };
    std::vector<ScheduleEntry> rest;
    std::copy_if(entries.begin(), entries.end(), std::back_inserter(rest),
                 [&](const auto& e) { return !of_first_day(e); });
    FUZZ_CHECK(data::DropLines(s, of_first_day) == data::RewriteResult::kOk,
               "dropping a day failed");
    CheckFileHolds(*rewritten, rest, "dropping a day");
    CheckLoadedMonth(s, rest, year, month, true);
  }
  return 0;
}

// The line format of the schedule file YOTEIKA.DAT.
//
// The file is split into physical lines (LF, CR LF and a lone CR all end a line; a missing last
// line end is fine). Each physical line holds at most one entry: "year month day category secret
// notice text", fields separated by runs of blanks or tabs, numbers of plain digits no wider than
// their fields (4, 2, 2, 1, 1, 1), month 1-12, day 1-31, and a text of 1 to 82 bytes without
// NUL: the rest of the line after the six fields, trailing blanks removed, so a text that holds
// blanks is one text. A line that does not fit is skipped whole by the readers and reading goes
// on with the next physical line, so no input can stop, loop or overrun a reader; a rewrite
// copies such a line through byte for byte (schedule_store.h). A DOS end-of-file mark (0x1A)
// ends the file: nothing from it on is read. Every entry written comes out in the fixed layout
// "%4d %2d %2d %1d %1d %1d %s" with CR LF.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace data {

inline constexpr int kDayIndexes = 32;  // index = day of the month, 0 unused
inline constexpr std::size_t kMaxTextBytes = 82;
inline constexpr std::size_t kMaxLineBytes =
    17 + kMaxTextBytes;                                       // a stored line without its line end
inline constexpr std::string_view kScheduleLineEnd = "\r\n";  // the line end of every line written

// One line of the schedule file.
struct ScheduleEntry {
  int year = 0;
  int month = 0;
  int day = 0;
  int category = 0;
  int secret = 0;
  int notice = 0;
  std::string text;
  bool operator==(const ScheduleEntry&) const = default;
};

// The entry of one physical line (its line end may be included); nullopt when it does not fit.
std::optional<ScheduleEntry> ParseScheduleEntry(std::string_view line);
// The line in the fixed layout "%4d %2d %2d %1d %1d %1d %s", without a line end.
std::string FormatScheduleEntry(const ScheduleEntry& entry);
// True when the line is an entry in exactly the fixed layout with nothing after its text,
// so it can be stored and read back unchanged.
bool IsStorableLine(std::string_view line);

inline constexpr char kEndOfFileMark = '\x1A';  // the DOS end-of-file mark

// The bytes of a file up to its end-of-file mark (all of them when it has none).
inline std::string_view BeforeEndMark(std::string_view bytes) {
  return bytes.substr(0, bytes.find(kEndOfFileMark));
}

// Reads the well-formed entries of a schedule file's bytes in file order, up to an end-of-file
// mark.
class ScheduleReader {
 public:
  explicit ScheduleReader(std::string_view bytes) : rest_(BeforeEndMark(bytes)) {}
  // The next well-formed entry into `entry`; false at the end of the bytes.
  bool Next(ScheduleEntry& entry);
  // Non-empty physical lines skipped so far because they did not fit.
  std::size_t Skipped() const { return skipped_; }

 private:
  std::string_view rest_;
  std::size_t skipped_ = 0;
};

// True when the entry's day is one its month has (2/30 is not): other entries stay in the file
// but no view shows them.
bool HasCalendarDay(const ScheduleEntry& entry);

// The lines of a file that are not entries, for the notice at start-up: how many there are and
// the 1-based number of the first (0 when there are none). Blank lines do not count.
struct UnreadableLines {
  std::size_t count = 0;
  std::size_t first = 0;
};
// The schedule file's bytes up to its end-of-file mark, line by line.
UnreadableLines FindUnreadableScheduleLines(std::string_view bytes);

// Counts the unreadable lines of a text that comes in runs of whole lines (see
// ScheduleFileReader::NextLines): a CR LF split between two runs is one line end.
class UnreadableLineCounter {
 public:
  void Take(std::string_view lines);
  const UnreadableLines& Found() const { return found_; }

 private:
  UnreadableLines found_;
  std::size_t number_ = 0;  // lines taken so far
  bool after_cr_ = false;   // the last run ended in a CR
  ScheduleEntry entry_;
};

// A key that orders months as the file does.
constexpr int MonthKey(int year, int month) { return year * 100 + month; }

// A key that orders dates as the file does. Unlike day serials it keeps an impossible date
// such as 31 June a day of its own instead of merging it with 1 July.
constexpr int DateKey(int year, int month, int day) { return MonthKey(year, month) * 100 + day; }
inline int DateKey(const ScheduleEntry& e) { return DateKey(e.year, e.month, e.day); }

}  // namespace data

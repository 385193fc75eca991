// The line format of the schedule file YOTEIKA.DAT.
//
// The file is split into physical lines (LF, CR LF and a lone CR all end a line; a missing last
// line end is fine). Each physical line holds at most one entry: "year month day category secret
// notice text", fields separated by runs of blanks or tabs, numbers of plain digits no wider than
// their fields (4, 2, 2, 1, 1, 1), month 1-12, day 1-31, and a text of 1 to 82 bytes without
// white space or NUL. A line that does not fit is skipped whole and reading goes on with the next
// physical line, so no input can stop, loop or overrun a reader. Words after the text (a text
// typed with a blank) are not part of the entry: the text is its first word, as the format reads
// it. Every entry written comes out in the fixed layout "%4d %2d %2d %1d %1d %1d %s" with CR LF.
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

// Reads the well-formed entries of a schedule file's bytes in file order.
class ScheduleReader {
 public:
  explicit ScheduleReader(std::string_view bytes) : rest_(bytes) {}
  // The next well-formed entry into `entry`; false at the end of the bytes.
  bool Next(ScheduleEntry& entry);
  // Non-empty physical lines skipped so far because they did not fit.
  std::size_t Skipped() const { return skipped_; }

 private:
  std::string_view rest_;
  std::size_t skipped_ = 0;
};

// A key that orders months as the file does.
constexpr int MonthKey(int year, int month) { return year * 100 + month; }

// A key that orders dates as the file does. Unlike day serials it keeps an impossible date
// such as 31 June a day of its own instead of merging it with 1 July.
constexpr int DateKey(int year, int month, int day) { return MonthKey(year, month) * 100 + day; }
inline int DateKey(const ScheduleEntry& e) { return DateKey(e.year, e.month, e.day); }

}  // namespace data

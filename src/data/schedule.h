// The schedule file YOTEIKA.DAT and its in-memory side: the line format, the loaded month's
// lines, the day markers of the three months on the main screen, the day selection flags,
// and the one rewrite through which every change reaches the file.
//
// Reading. The file is read whole and split into physical lines (LF, CR LF and a lone CR all
// end a line; a missing last line end is fine). Each physical line holds at most one entry:
// "year month day category secret notice text", fields separated by runs of blanks or tabs,
// numbers of plain digits no wider than their fields (4, 2, 2, 1, 1, 1), month 1-12, day 1-31,
// and a text of 1 to 82 bytes without white space or NUL. A line that does not fit is skipped
// whole and reading goes on with the next physical line, so no input can stop, loop or
// overrun a reader. Words after the text (a text typed with a blank) are not part of the
// entry: the text is its first word, as the format reads it.
//
// Writing. A rewrite reads the file, passes every well-formed entry in file order to a
// per-line rule, and writes the whole new content through WriteFileAtomically (a unique
// temporary file of our own, fsync, rename). Every kept entry comes out in the fixed layout
// "%4d %2d %2d %1d %1d %1d %s" with CR LF; skipped lines do not come out. Any failure leaves
// the file exactly as it was. A "yoteika.tmp" left by an interrupted rewrite of the old
// program is never deleted or overwritten; it is only given back the schedule file's name
// when the schedule file is missing.
//
// Sharing and backup. A rewrite holds the directory lock from its read to its rename, so a
// second program on the directory waits its turn. LoadMonth remembers a digest of the entries
// of each day of the loaded month and the identity of the file (inode, size, change times). A
// rewrite compares the days it replaces or drops with those digests, and, when it touches
// lines of other months, the file's identity: when they changed on disk since the load
// (another program wrote them), it writes nothing, beeps, reloads the month and fails, so an
// editor never writes lines it read before the change back over it, nor deletes lines it never
// showed; the next edit works on the reloaded month. A change by the other program to other
// days does not stand in the way of an edit of the loaded month. Appending (the fuzzy registrations) works on the file as it
// is and is never refused. Before each rewrite that changes the file, the old bytes are written
// (atomically) to YOTEIKA.BAK, one level, so a mistaken change can be undone by hand; when that
// copy cannot be written the rewrite fails. A rewrite that would not change the file writes
// nothing, which keeps the backup of the last real change.
//
// Days beyond the table. The month table keeps the first 216 lines of a month; a day with
// lines after those is flagged in lines_beyond_table, and LinesOfDay reads such a day from the
// file, so an editor that rebuilds the day from LinesOfDay never drops its stored lines.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/screen.h"
#include "data/files.h"

namespace data {

inline constexpr int kMonthTableSlots = 217;
inline constexpr int kMonthTableKept = 216;  // lines of a month kept in the table
inline constexpr int kDayIndexes = 32;       // index = day of the month, 0 unused
inline constexpr std::size_t kMaxTextBytes = 82;
inline constexpr std::size_t kMaxLineBytes = 17 + kMaxTextBytes;  // a stored line without its line end
inline constexpr int kMaxLinesPerDay = 7;  // the limit of the append rule

// What the editors, the line operations and the deletions report to their callers.
inline constexpr int kResultNothing = 99;  // nothing was done
inline constexpr int kResultChanged = 55;  // the file was changed; reload the month
inline constexpr int kResultFailed = 1;    // the rewrite failed; the file is as it was

inline constexpr std::string_view kScheduleFileName = "YOTEIKA.DAT";  // canonical spelling
inline constexpr std::string_view kOldTemporaryName = "yoteika.tmp";  // the old program's rewrite name
inline constexpr std::string_view kBackupFileName = "YOTEIKA.BAK";    // the file before the last rewrite

using DayMarkArray = std::array<console::ColorCode, kDayIndexes>;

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

// Reads the schedule file (after RecoverScheduleFile) in file order through a buffer of a fixed
// size, so that the file is read but never held whole; only a line longer than the buffer
// makes it grow. It gives either the well-formed entries or runs of whole physical lines.
class ScheduleFileReader {
 public:
  ScheduleFileReader();
  ~ScheduleFileReader();
  ScheduleFileReader(const ScheduleFileReader&) = delete;
  ScheduleFileReader& operator=(const ScheduleFileReader&) = delete;

  // False when the file is missing or cannot be opened.
  bool Open() const { return fd_ >= 0; }
  // The file as it was opened (nullopt when it is not open or could not be examined).
  const std::optional<FileIdentity>& Identity() const { return identity_; }
  // The next well-formed entry into `entry`; false at the end of the file or on a read error.
  bool Next(ScheduleEntry& entry);
  // The next run of whole physical lines, each with its line end (only the file's last line
  // may lack one); false at the end of the file or on a read error. The bytes stay valid until
  // the next call. Not to be mixed with Next.
  bool NextLines(std::string_view& lines);
  // True when a read error ended the entries: the file then counts as unreadable.
  bool Failed() const { return failed_; }
  // Reads the rest of the file without parsing it (for a reader that has all it needs); false
  // when the file is missing or could not be read to its end.
  bool Finish();

 private:
  static constexpr std::size_t kChunkBytes = 65536;   // the buffer's size
  static constexpr std::size_t kMinReadBytes = 16384;  // the least room a read is given

  int fd_ = -1;
  std::optional<FileIdentity> identity_;
  std::unique_ptr<char[]> buffer_;  // read into directly; only the bytes below held_ are set
  std::size_t capacity_ = 0;
  std::size_t held_ = 0;      // bytes in the buffer
  std::size_t complete_ = 0;  // the leading bytes of the buffer already passed on as whole lines
  ScheduleReader lines_{std::string_view()};
  bool at_end_ = false;
  bool failed_ = false;
};

// Gives a leftover "yoteika.tmp" (any case) the name YOTEIKA.DAT when no schedule file exists;
// otherwise leaves it alone. Called before every load and rewrite.
void RecoverScheduleFile();
// The whole schedule file (after RecoverScheduleFile); nullopt when it is missing or unreadable.
std::optional<std::string> ReadScheduleFile();

// What LoadMonth saw of the file: a digest of the entries of each day of the loaded month and
// the identity of the file as a whole (nullopt: there was none), with the directory it was
// read in. The days tell whether lines an editor showed changed; the identity whether any
// line may have changed, for a rewrite that touches lines of other months.
struct LoadedVersion {
  bool known = false;
  std::string directory;
  int year = 0;
  int month = 0;
  std::array<std::uint64_t, kDayIndexes> days{};
  std::optional<FileIdentity> file;
};

// The month last loaded and the marks that go with it.
struct ScheduleState {
  std::array<std::string, kMonthTableSlots> MonthTable;
  int MonthTableLast = -1;
  DayMarkArray previous_marks{};  // the month before the loaded month
  DayMarkArray current_marks{};   // the loaded month
  DayMarkArray next_marks{};      // the month after
  int ScheduleFileMissing = 0;
  std::array<int, kDayIndexes> DaySelection{};
  int loaded_year = 0;  // the month of the last LoadMonth
  int loaded_month = 0;
  std::array<bool, kDayIndexes> lines_beyond_table{};  // the day has lines the table did not keep
  LoadedVersion version;  // the entries as the last LoadMonth saw them
};
ScheduleState& Schedule();

inline constexpr int kLoadAllMarks = 0;      // rebuild the marks of all three months
inline constexpr int kLoadCurrentMarks = 1;  // rebuild the loaded month's marks only (any other mode too)

// Loads the month's lines and the day marks; returns the index of the last line (-1 for none),
// which it also stores in MonthTableLast. A missing or unreadable file sets ScheduleFileMissing,
// beeps, leaves the table as it was and returns -1.
int LoadMonth(int year, int month, int mode);

// The lines of a day of the loaded month, formatted: from the table when it holds all of them,
// else read from the file. nullopt when the day's lines cannot all be known (the file became
// unreadable); an editor then refuses the edit with a beep.
std::optional<std::vector<std::string>> LinesOfDay(int day);

// Where a rule puts the lines it inserts; a line that is not storable fails the rewrite.
class RewriteOutput {
 public:
  // Writes a line to insert before the current line (at the end of the file from AtEnd).
  void Insert(std::string_view line);
  // Writes a kept entry in the fixed layout.
  void Copy(const ScheduleEntry& entry);
  // Makes the rewrite fail (for rules that find their own input wrong).
  void Fail() { ok_ = false; }
  // Makes room for about `bytes` bytes of new content at once.
  void Reserve(std::size_t bytes) { bytes_.reserve(bytes); }
  bool Ok() const { return ok_; }
  const std::string& Bytes() const { return bytes_; }

 private:
  std::string bytes_;
  bool ok_ = true;
};

// A per-line rule of a rewrite.
class RewriteRule {
 public:
  enum class Action { kCopy, kDrop };
  virtual ~RewriteRule() = default;
  // Decides about one stored entry, after inserting any lines that go before it.
  virtual Action OnLine(const ScheduleEntry& entry, RewriteOutput& out) = 0;
  // Inserts the lines still pending at the end of the file.
  virtual void AtEnd(RewriteOutput& /*out*/) {}
};

// Rewrites the schedule file with the rule; false (file untouched) when it is missing, cannot
// be read, changed on disk since the month was loaded (the month is then reloaded), the rule
// failed, or the backup or the new file could not be written completely.
bool ScheduleRewrite(RewriteRule& rule);

// The day entry editor's rule: the day's old lines are replaced by `lines`, which stand where
// the day's lines stood or where the day belongs. Every line must be storable and of that day.
bool ReplaceDayByPosition(int year, int month, int day, const std::vector<std::string>& lines);
// The line operations' rule: at the day's first stored line its new lines are written and
// every old line of the day is dropped; a day without stored lines gets none.
bool ReplaceDayInPlace(int year, int month, int day, const std::vector<std::string>& lines);

// One target day of the append rule; `appended` tells how many of its lines went in.
struct DayAppend {
  int year = 0;
  int month = 0;
  int day = 0;
  std::vector<std::string> lines;
  int appended = 0;
};
// The fuzzy registrations' rule: each target's lines go after its day's stored lines, only
// while the day then holds at most kMaxLinesPerDay lines; all targets in one ascending pass.
bool AppendToDays(std::vector<DayAppend>& targets);
// The deletions' rule: entries that meet the criterion are dropped.
bool DropLines(const std::function<bool(const ScheduleEntry&)>& criterion);

// The day entry editor's write when ScheduleFileMissing is 1: creates YOTEIKA.DAT with the
// day's lines, or, when a schedule file exists by now (or was recovered), replaces the day in
// it as ReplaceDayByPosition does, so an existing file is never overwritten; when another
// program's new file already holds lines of that day, it fails as a rewrite of changed lines does.
bool CreateScheduleFile(int year, int month, int day, const std::vector<std::string>& lines);

}  // namespace data

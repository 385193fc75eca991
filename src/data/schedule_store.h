// The one rewrite through which every change reaches the schedule file, and its rules.
//
// Writing. A rewrite reads the file, passes every well-formed entry in file order to a
// per-line rule, and writes the whole new content through WriteFileAtomically (a unique
// temporary file of our own, fsync, rename; a linked file is written through its link). Every
// kept entry comes out in the fixed layout with CR LF; every line that is not an entry (a
// comment, a blank line, a text too long, a date the format cannot hold) is copied through byte
// for byte at its place among the entries, and so is the end of the file from an end-of-file
// mark on. Any failure leaves the file exactly as it was and is reported through the access.
//
// Sharing and backup. A rewrite holds the directory lock from its read to its rename, so a
// second program on the directory waits its turn. A rewrite compares the days it replaces or
// drops with the digests the last LoadMonth remembered, and, when it touches lines of other
// months, the file's identity: when they changed on disk since the load (another program wrote
// them), it writes nothing, reloads the month and reports kConflict, so an editor never writes
// lines it read before the change back over it, nor deletes lines it never showed; the next
// edit works on the reloaded month. A change by the other program to other days does not stand
// in the way of an edit of the loaded month. Appending (the fuzzy registrations) works on the
// file as it is and is never refused. Before each rewrite that changes the file, the old bytes
// are written (atomically) to YOTEIKA.BAK, one level, so a mistaken change can be undone by
// hand; when that copy cannot be written the rewrite fails. A rewrite that would not change the
// file writes nothing, which keeps the backup of the last real change.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "data/files.h"
#include "data/month_table.h"
#include "data/schedule_line.h"

namespace data {

inline constexpr int kMaxLinesPerDay = 7;  // the limit of the append rule
inline constexpr std::string_view kBackupFileName =
    "YOTEIKA.BAK";  // the file before the last rewrite

// What the editors, the line operations and the deletions report to their callers (the numbers
// are the program's own).
enum class EditResult {
  kNothing = 99,  // nothing was done
  kChanged = 55,  // the file was changed; reload the month
  kFailed = 1,    // the rewrite failed; the file is as it was
};

// What a rewrite did. Only kOk changed the file (or found it needed no change).
enum class RewriteResult {
  kOk,
  kMissing,   // there is no schedule file
  kConflict,  // the lines it replaces changed on disk since the load: the month was reloaded
              // (the caller beeps; the reload itself may have found the file unreadable)
  kRejected,  // the rule or the lines given were not fit to write
  kIoError,   // the file could not be read, or the backup or the new file not written
};

// Where a rule puts the lines it inserts; a line that is not storable fails the rewrite.
class RewriteOutput {
 public:
  // Writes a line to insert before the current line (at the end of the file from AtEnd).
  void Insert(std::string_view line);
  // Writes a kept entry in the fixed layout.
  void Copy(const ScheduleEntry& entry);
  // Writes a kept line that is in the fixed layout already, with its CR LF, as it is: the lines
  // that follow one another in the old bytes are appended at once.
  void CopyWritten(std::string_view line);
  // Makes the rewrite fail (for rules that find their own input wrong).
  void Fail() { ok_ = false; }
  // Copies bytes that are not an entry through as they are.
  void Keep(std::string_view bytes);
  // Makes room for about `bytes` bytes of new content at once.
  void Reserve(std::size_t bytes) { bytes_.reserve(bytes); }
  bool Ok() const { return ok_; }
  const std::string& Bytes() {
    AppendPending();
    return bytes_;
  }
  // The bytes, moved out: the output is empty afterwards.
  std::string TakeBytes() {
    AppendPending();
    return std::move(bytes_);
  }

 private:
  // Ends a line kept without its line end before anything is written after it.
  void EndOpenLine();
  // Appends the lines CopyWritten holds back.
  void AppendPending();

  std::string bytes_;
  std::string_view pending_;  // lines of the old bytes still to append, one after the other
  bool ok_ = true;
  bool open_line_ = false;  // the last bytes kept end in the middle of a line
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

// Rewrites the schedule file with the rule; anything but kOk leaves the file untouched. The
// state's version tells which lines changed on disk since the month was loaded; a conflict
// reloads the month into the state.
RewriteResult ScheduleRewrite(ScheduleState& s, RewriteRule& rule, const WriteAccess& access = {});

// The day entry editor's rule: the day's old lines are replaced by `lines`, which stand where
// the day's lines stood or where the day belongs. Every line must be storable and of that day.
RewriteResult ReplaceDayByPosition(ScheduleState& s, int year, int month, int day,
                                   const std::vector<std::string>& lines,
                                   const WriteAccess& access = {});
// The line operations' rule: at the day's first stored line its new lines are written and
// every old line of the day is dropped; a day without stored lines gets none.
RewriteResult ReplaceDayInPlace(ScheduleState& s, int year, int month, int day,
                                const std::vector<std::string>& lines,
                                const WriteAccess& access = {});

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
// Never a conflict. On failure every `appended` is 0.
RewriteResult AppendToDays(ScheduleState& s, std::vector<DayAppend>& targets,
                           const WriteAccess& access = {});
// The deletions' rule: entries that meet the criterion are dropped.
RewriteResult DropLines(ScheduleState& s,
                        const std::function<bool(const ScheduleEntry&)>& criterion,
                        const WriteAccess& access = {});

// A rewrite's new content, composed under the directory lock but not yet written, for a change
// that writes a second file with it (the fuzzy registration, fuzzy_registration.h).
struct PreparedRewrite {
  RewriteResult result = RewriteResult::kOk;
  std::string name;       // the schedule file as spelled in the directory
  std::string old_bytes;  // the file as it was read, for the backup
  std::string new_bytes;
  std::optional<FileIdentity> identity;  // of the file as it was read
  bool Changes() const { return new_bytes != old_bytes; }
};
// AppendToDays composed under the lock `held` holds, without writing anything.
PreparedRewrite PrepareAppendToDays(ScheduleState& s, std::vector<DayAppend>& targets,
                                    const WriteAccess& held);
// Keeps the file as it was read as YOTEIKA.BAK: the file itself under a second name where it can
// be linked, else a copy of the bytes read; the change must not go on without it.
bool WriteScheduleBackup(const PreparedRewrite& rewrite, const WriteAccess& access);

// The day entry editor's write when ScheduleFileMissing is 1: creates YOTEIKA.DAT with the
// day's lines, or, when a schedule file exists by now (or was recovered), replaces the day in
// it as ReplaceDayByPosition does, so an existing file is never overwritten; when another
// program's new file already holds lines of that day, it is a conflict as a rewrite of changed
// lines is.
RewriteResult CreateScheduleFile(ScheduleState& s, int year, int month, int day,
                                 const std::vector<std::string>& lines,
                                 const WriteAccess& access = {});

}  // namespace data

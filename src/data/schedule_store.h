// The one rewrite through which every change reaches the schedule file, and its rules.
//
// Writing. A rewrite reads the file, passes every well-formed entry in file order to a
// per-line rule (by its date key alone where the line is as the program writes it, of another
// month than the loaded one, and the rule decides by the date), and writes the whole new content
// through WriteFileAtomically (a unique temporary file of our own, fsync, rename; a linked file
// is written through its link). Every kept entry comes out in the fixed layout with CR LF; every
// line that is not an entry (a comment, a blank line, a text too long, a date the format cannot
// hold) is copied through byte for byte at its place among the entries, and so is the end of the
// file from an end-of-file mark on. Any failure leaves the file exactly as it was and is reported
// through the access.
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

// New content composed from the bytes of a file (its source): runs of those bytes, kept where
// they were read so that the unchanged bulk of a file is never copied, and bytes of its own.
class ComposedContent {
 public:
  // The content's pieces in order, over the source it was composed from.
  std::vector<std::string_view> Pieces(std::string_view source) const;
  // The content as one string.
  std::string Flatten(std::string_view source) const;
  std::size_t Size() const { return size_; }

 private:
  friend class RewriteOutput;
  struct Run {
    bool own = false;  // bytes of own_, else of the source
    std::size_t offset = 0;
    std::size_t size = 0;
  };
  std::vector<Run> runs_;
  std::string own_;
  std::size_t size_ = 0;
};

// Where a rule puts the lines it inserts; a line that is not storable fails the rewrite. The
// output is composed over the bytes it rewrites (its source) and tells whether it is still them.
class RewriteOutput {
 public:
  explicit RewriteOutput(std::string_view source = {}) : source_(source) {}
  // Writes a line to insert before the current line (at the end of the file from AtEnd).
  void Insert(std::string_view line);
  // Writes a kept entry in the fixed layout.
  void Copy(const ScheduleEntry& entry);
  // Writes a kept line of the source that is in the fixed layout already, with its CR LF, as it
  // is, given the entry it holds (or only its date key, DateKey).
  void CopyWritten(std::string_view line, const ScheduleEntry& entry);
  void CopyWritten(std::string_view line, int key);
  // Writes a run of kept lines of the source that are in the fixed layout already, none of them
  // of the month digested, as they are.
  void CopyWrittenRun(std::string_view lines) { Hold(lines); }
  // Makes the rewrite fail (for rules that find their own input wrong).
  void Fail() { ok_ = false; }
  // Copies bytes of the source that are not an entry through as they are.
  void Keep(std::string_view bytes);
  // Digests the entries of the month written from now on, as DigestDays of the new bytes does.
  void DigestMonth(int year, int month) { digest_month_ = MonthKey(year, month); }
  const DayDigests& MonthDigests() const { return digests_; }
  bool Ok() const { return ok_; }
  // True when the bytes written are the source's.
  bool SameAsSource() {
    AppendPending();
    return same_ && content_.Size() == source_.size();
  }
  // The bytes written, as one string.
  std::string Bytes() {
    AppendPending();
    return content_.Flatten(source_);
  }
  // The content, moved out: the output is empty afterwards.
  ComposedContent TakeContent() {
    AppendPending();
    return std::move(content_);
  }

 private:
  // Ends a line kept without its line end before anything is written after it.
  void EndOpenLine();
  // Holds a line of the source back to append it with the lines that follow it there.
  void Hold(std::string_view line);
  // Appends the lines held back.
  void AppendPending();
  // Appends bytes of the source as a run of it, or bytes of the output's own.
  void AppendSource(std::string_view bytes);
  void AppendOwn(std::string_view bytes);
  // Notes that `bytes` are about to be appended: the output stays the source while they equal
  // the source's bytes at that place, which they do without a comparison when they are taken
  // from that very place.
  void NoteAppend(std::string_view bytes);
  // Adds a written entry to the month's digests when it is of that month.
  void Digest(const ScheduleEntry& entry) {
    if (MonthKey(entry.year, entry.month) == digest_month_) digests_.Add(entry);
  }

  std::string_view source_;
  ComposedContent content_;
  std::string line_;          // a line being formatted
  std::string_view pending_;  // lines of the source still to append, one after the other
  bool ok_ = true;
  bool open_line_ = false;  // the last bytes kept end in the middle of a line
  bool same_ = true;        // the bytes so far are the source's first bytes
  int digest_month_ = 0;    // MonthKey of the month digested (0: none)
  DayDigests digests_;
};

// A per-line rule of a rewrite.
class RewriteRule {
 public:
  enum class Action { kCopy, kDrop };
  // What OnKey decides: kCopy or kDrop as OnLine would, or that the rule needs the whole entry.
  enum class KeyAction { kCopy, kDrop, kNeedsEntry };
  virtual ~RewriteRule() = default;
  // Decides about one stored entry, after inserting any lines that go before it.
  virtual Action OnLine(const ScheduleEntry& entry, RewriteOutput& out) = 0;
  // The same decision for an entry of which only its date key (DateKey) is read, for a rule that
  // decides by the date alone; kNeedsEntry, with nothing inserted, when the rule must see the
  // whole entry: OnLine is then called for it.
  virtual KeyAction OnKey(int /*key*/, RewriteOutput& /*out*/) { return KeyAction::kNeedsEntry; }
  // Inserts the lines still pending at the end of the file.
  virtual void AtEnd(RewriteOutput& /*out*/) {}
  // Date keys `first` <= key < `last`.
  struct KeyRange {
    int first = 0;
    int last = 0;
  };
  // The keys of the lines OnKey would copy now, inserting nothing and changing nothing in the
  // rule, so that a run of such lines can be copied without a call for each; none by default.
  virtual KeyRange CopiedKeys() const { return {}; }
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
  std::string name;             // the schedule file as spelled in the directory
  FileBytes old_bytes;          // the file as it was read, for the backup
  ComposedContent new_content;  // composed over old_bytes
  bool changed = false;         // the new content differs from old_bytes
  DayDigests written_days;      // the loaded month's days as a load of the new content digests them
  std::optional<FileIdentity> identity;  // of the file as it was read
  bool Changes() const { return changed; }
  std::vector<std::string_view> NewPieces() const { return new_content.Pieces(old_bytes.View()); }
  std::string NewBytes() const { return new_content.Flatten(old_bytes.View()); }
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

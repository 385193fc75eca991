#include "data/schedule_store.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>

#include "data/schedule_file.h"
#include "data/schedule_line_parts.h"

namespace data {

namespace {

// True when every line is storable and dated on the given day.
bool LinesOfDate(const std::vector<std::string>& lines, int year, int month, int day) {
  return std::all_of(lines.begin(), lines.end(), [&](const std::string& line) {
    const auto entry = ParseScheduleEntry(line);
    return IsStorableLine(line) && entry->year == year && entry->month == month &&
           entry->day == day;
  });
}

// Bounds of every date key, for ranges of keys open at one end.
constexpr int kBeforeEveryKey = std::numeric_limits<int>::min();
constexpr int kAfterEveryKey = std::numeric_limits<int>::max();

// Writes a day's new lines once, at the first place the rule calls for them.
class PendingLines {
 public:
  explicit PendingLines(const std::vector<std::string>& lines) : lines_(lines) {}
  void WriteOnce(RewriteOutput& out) {
    if (written_) return;
    for (const auto& line : lines_) out.Insert(line);
    written_ = true;
  }
  bool Written() const { return written_; }

 private:
  const std::vector<std::string>& lines_;
  bool written_ = false;
};

// A rule that decides by the date alone: OnLine asks OnKey.
class DateRule : public RewriteRule {
 public:
  Action OnLine(const ScheduleEntry& entry, RewriteOutput& out) final {
    return OnKey(DateKey(entry), out) == KeyAction::kDrop ? Action::kDrop : Action::kCopy;
  }
};

// The day's old lines give way to its new lines, placed by date.
class ReplaceByPositionRule final : public DateRule {
 public:
  ReplaceByPositionRule(int key, const std::vector<std::string>& lines)
      : key_(key), pending_(lines) {}
  KeyAction OnKey(int key, RewriteOutput& out) override {
    if (key < key_) return KeyAction::kCopy;
    pending_.WriteOnce(out);
    return key == key_ ? KeyAction::kDrop : KeyAction::kCopy;
  }
  void AtEnd(RewriteOutput& out) override { pending_.WriteOnce(out); }
  // Before the day's lines are written, the days before it; after that, the days after it.
  KeyRange CopiedKeys() const override {
    return pending_.Written() ? KeyRange{key_ + 1, kAfterEveryKey}
                              : KeyRange{kBeforeEveryKey, key_};
  }

 private:
  int key_;
  PendingLines pending_;
};

// The day's new lines take the place of its first stored line; its other old lines go.
class ReplaceInPlaceRule final : public DateRule {
 public:
  ReplaceInPlaceRule(int key, const std::vector<std::string>& lines) : key_(key), pending_(lines) {}
  KeyAction OnKey(int key, RewriteOutput& out) override {
    if (key != key_) return KeyAction::kCopy;
    pending_.WriteOnce(out);
    return KeyAction::kDrop;
  }
  // Every other day: those of a file in date order, before the day and after it.
  KeyRange CopiedKeys() const override {
    return pending_.Written() ? KeyRange{key_ + 1, kAfterEveryKey}
                              : KeyRange{kBeforeEveryKey, key_};
  }

 private:
  int key_;
  PendingLines pending_;
};

// Each target day's lines go after its stored lines, up to the per-day limit.
class AppendRule final : public DateRule {
 public:
  explicit AppendRule(std::vector<DayAppend>& targets) {
    for (auto& t : targets) {
      t.appended = 0;
      targets_.push_back(&t);
    }
    std::stable_sort(targets_.begin(), targets_.end(), [](const DayAppend* a, const DayAppend* b) {
      return DateKey(a->year, a->month, a->day) < DateKey(b->year, b->month, b->day);
    });
  }
  KeyAction OnKey(int key, RewriteOutput& out) override {
    while (next_ < targets_.size() && KeyOf(next_) < key) Flush(out);
    if (next_ < targets_.size() && KeyOf(next_) == key) ++day_lines_;
    return KeyAction::kCopy;
  }
  void AtEnd(RewriteOutput& out) override {
    while (next_ < targets_.size()) Flush(out);
  }
  // The days before the next target.
  KeyRange CopiedKeys() const override {
    return {kBeforeEveryKey, next_ < targets_.size() ? KeyOf(next_) : kAfterEveryKey};
  }

 private:
  int KeyOf(std::size_t i) const {
    return DateKey(targets_[i]->year, targets_[i]->month, targets_[i]->day);
  }

  // Writes the next target's lines while its day has room; the count carries over to a
  // further target of the same day.
  void Flush(RewriteOutput& out) {
    DayAppend& t = *targets_[next_];
    for (const auto& line : t.lines) {
      if (day_lines_ >= kMaxLinesPerDay) break;
      out.Insert(line);
      ++day_lines_;
      ++t.appended;
    }
    ++next_;
    if (next_ >= targets_.size() || KeyOf(next_) != KeyOf(next_ - 1)) day_lines_ = 0;
  }

  std::vector<DayAppend*> targets_;
  std::size_t next_ = 0;
  int day_lines_ = 0;  // stored and appended lines of the next target's day
};

// The lines a rewrite replaces or drops, which must not have changed since the month was
// loaded: none (appending), some days of the loaded month, or the whole file.
class ConflictScope {
 public:
  enum class Kind { kNone, kDays, kWhole };
  explicit ConflictScope(const LoadedVersion& loaded, Kind kind = Kind::kNone)
      : loaded_(loaded), kind_(kind) {}
  // Adds a date: a day of the loaded month, or the whole file for any other date.
  void Add(int year, int month, int day) {
    const LoadedVersion& v = loaded_;
    if (year == v.year && month == v.month && day >= 1 && day < kDayIndexes) {
      days_[static_cast<std::size_t>(day)] = true;
      if (kind_ == Kind::kNone) kind_ = Kind::kDays;
    } else {
      kind_ = Kind::kWhole;
    }
  }
  Kind kind() const { return kind_; }
  bool Has(std::size_t day) const { return kind_ == Kind::kWhole || days_[day]; }

 private:
  const LoadedVersion& loaded_;
  Kind kind_;
  std::array<bool, kDayIndexes> days_{};
};

// A scope of the one day.
ConflictScope DayScope(const LoadedVersion& loaded, int year, int month, int day) {
  ConflictScope scope(loaded);
  scope.Add(year, month, day);
  return scope;
}

// Entries that meet the criterion are dropped; their days are what the drop depends on.
class DropRule final : public RewriteRule {
 public:
  DropRule(const std::function<bool(const ScheduleEntry&)>& criterion, ConflictScope& scope)
      : criterion_(criterion), scope_(scope) {}
  Action OnLine(const ScheduleEntry& entry, RewriteOutput& /*out*/) override {
    if (!criterion_(entry)) return Action::kCopy;
    scope_.Add(entry.year, entry.month, entry.day);
    return Action::kDrop;
  }

 private:
  const std::function<bool(const ScheduleEntry&)>& criterion_;
  ConflictScope& scope_;
};

// The new file's bytes for the day's lines alone.
std::string LinesAsFile(const std::vector<std::string>& lines) {
  std::string bytes;
  for (const auto& line : lines) {
    bytes += line;
    bytes += kScheduleLineEnd;
  }
  return bytes;
}

// True when the lines in the scope changed on disk since the month was loaded (another program
// wrote them); the month is then reloaded, so that the editor's next attempt starts from the
// file as it is.
bool RefusedAsChanged(ScheduleState& s, const DayDigests& now,
                      const std::optional<FileIdentity>& file, const ConflictScope& scope) {
  const LoadedVersion& v = s.version;
  if (scope.kind() == ConflictScope::Kind::kNone || !v.known ||
      v.directory != CurrentDirectoryIdentity())
    return false;
  bool changed = scope.kind() == ConflictScope::Kind::kWhole && file != v.file;
  for (std::size_t day = 0; day < v.days.size(); ++day) {
    if (scope.Has(day) && now.days[day] != v.days[day]) changed = true;
  }
  if (!changed) return false;
  LoadMonth(s, v.year, v.month, MarksToLoad::kAllMonths);
  return true;
}

// After this process replaced the file `read` (its identity when it was read) by one whose
// loaded month has the digests `d`: the days in the scope are now known as written, and the
// file's new identity is taken when nobody else had changed the file since the load (otherwise
// the old one stays, so that a change another program made to lines of other months still
// counts).
void RefreshVersion(LoadedVersion& v, const DayDigests& d, const ConflictScope& scope,
                    const std::optional<FileIdentity>& read, const std::string& name) {
  if (scope.kind() == ConflictScope::Kind::kNone || !v.known ||
      v.directory != CurrentDirectoryIdentity())
    return;
  for (std::size_t day = 0; day < v.days.size(); ++day) {
    if (scope.Has(day)) v.days[day] = d.days[day];
  }
  if (read == v.file) v.file = IdentityOfFile(name);
}

// Passes every entry of the file's bytes to the rule and copies every other line (and the end
// of the file from an end-of-file mark on) through byte for byte at its place; the entries of
// the loaded month go into `now`.
void ComposeRewrite(std::string_view bytes, RewriteRule& rule, const LoadedVersion& v,
                    DayDigests& now, RewriteOutput& out) {
  // The lines end at an end-of-file mark. It is looked for in the lines that are not written
  // ones alone: a written line holds no byte below 0x21 but its blanks and CR LF, so neither a
  // run nor a line told by its key ever holds the mark.
  std::string_view data = bytes;
  const int loaded_month = MonthKey(v.year, v.month);
  std::string_view rest = data;
  line_format::WrittenLineKeys written;
  line_format::WrittenRuns runs(data);
  ScheduleEntry e;
  while (!rest.empty()) {
    // Most lines are as the program writes them: those of other months than the loaded one
    // (whose entries the conflict check needs whole) go by their date key where the rule can
    // decide by it, and are never stored; a run of those the rule copies goes at once.
    if (const RewriteRule::KeyRange copied = rule.CopiedKeys(); copied.first < copied.last) {
      const std::size_t run =
          runs.RunAt(data.size() - rest.size(), copied.first, copied.last, loaded_month);
      if (run != 0) {
        out.CopyWrittenRun(rest.substr(0, run));
        rest.remove_prefix(run);
        continue;
      }
    }
    std::size_t used = 0;
    if (const int key = written.KeyOf(rest, used); key != 0 && key / 100 != loaded_month) {
      const RewriteRule::KeyAction action = rule.OnKey(key, out);
      if (action != RewriteRule::KeyAction::kNeedsEntry) {
        if (action == RewriteRule::KeyAction::kCopy) out.CopyWritten(rest.substr(0, used), key);
        rest.remove_prefix(used);
        continue;
      }
    }
    // A mark in this line ends the lines before it: what stands before it is the last line,
    // without a line end (a mark comes before the line's end, as it is none).
    std::size_t end = line_format::FindLineEnd(rest);
    std::size_t length = line_format::LengthWithLineEnd(rest, end);
    if (const std::size_t mark = rest.substr(0, length).find(kEndOfFileMark);
        mark != std::string_view::npos) {
      data = bytes.substr(0, bytes.size() - rest.size() + mark);
      rest = rest.substr(0, mark);
      if (rest.empty()) break;
      end = std::string_view::npos;
      length = rest.size();
    }
    // Other lines in the fixed layout are read in one pass.
    if (line_format::ReadFixedLine(rest, e, used)) {
      if (e.year == v.year && e.month == v.month) now.Add(e);
      if (rule.OnLine(e, out) == RewriteRule::Action::kCopy) {
        const std::string_view line = rest.substr(0, used);
        if (line_format::IsWrittenLine(line, e)) {
          out.CopyWritten(line, e);  // the same bytes as Copy gives
        } else {
          out.Copy(e);
        }
      }
      rest.remove_prefix(used);
      continue;
    }
    if (line_format::ParseInto(rest.substr(0, end), e)) {
      if (e.year == v.year && e.month == v.month) now.Add(e);
      if (rule.OnLine(e, out) == RewriteRule::Action::kCopy) out.Copy(e);
    } else {
      out.Keep(rest.substr(0, length));
    }
    rest.remove_prefix(length);
  }
  rule.AtEnd(out);
  out.Keep(bytes.substr(data.size()));
}

// The new content a rewrite would write, under the directory lock the access holds; `scope`
// may be filled in by the rule meanwhile. Nothing is written: kOk with the old and the new bytes,
// or what stands in the way (reported through the access).
PreparedRewrite PrepareWithin(ScheduleState& s, RewriteRule& rule, ConflictScope& scope,
                              const WriteAccess& access) {
  PreparedRewrite p;
  RecoverScheduleFile();
  const auto name = FindFileNoCase(kScheduleFileName);
  if (!name) {
    // A directory or a FIFO under the name is no schedule file, but the user must hear why
    // nothing could be changed.
    struct stat st {};
    const std::string other = DataFileName(kScheduleFileName);
    if (::stat(other.c_str(), &st) == 0)
      access.Report(S_ISDIR(st.st_mode) ? WriteFailure::Reason::kDirectory
                                        : WriteFailure::Reason::kNotRegular,
                    0, other);
    p.result = RewriteResult::kMissing;
    return p;
  }
  p.name = *name;
  auto bytes = ReadFileBytes(*name, &p.identity);
  if (!bytes) {
    access.Report(WriteFailure::Reason::kUnreadable, errno, *name);
    p.result = RewriteResult::kIoError;
    return p;
  }
  p.old_bytes = std::move(*bytes);
  DayDigests now;
  RewriteOutput out(p.old_bytes.View());
  out.DigestMonth(s.version.year, s.version.month);
  ComposeRewrite(p.old_bytes.View(), rule, s.version, now, out);
  if (!out.Ok()) {
    p.result = RewriteResult::kRejected;
    return p;
  }
  if (RefusedAsChanged(s, now, p.identity, scope)) {
    p.result = RewriteResult::kConflict;
    return p;
  }
  p.changed = !out.SameAsSource();
  p.written_days = out.MonthDigests();
  p.new_content = out.TakeContent();
  p.result = RewriteResult::kOk;
  return p;
}

// The rewrite with the lines it depends on, under the directory lock the access holds.
RewriteResult RewriteWithin(ScheduleState& s, RewriteRule& rule, ConflictScope& scope,
                            const WriteAccess& access) {
  const PreparedRewrite p = PrepareWithin(s, rule, scope, access);
  if (p.result != RewriteResult::kOk || !p.Changes()) return p.result;
  if (!WriteScheduleBackup(p, access)) return RewriteResult::kIoError;
  if (!WriteFileAtomically(p.name, p.NewPieces(), p.name, access)) return RewriteResult::kIoError;
  RefreshVersion(s.version, p.written_days, scope, p.identity, p.name);
  return RewriteResult::kOk;
}

// ReplaceDayByPosition of checked lines under the directory lock the access holds.
RewriteResult ReplaceByPositionWithin(ScheduleState& s, int year, int month, int day,
                                      const std::vector<std::string>& lines,
                                      const WriteAccess& access) {
  ReplaceByPositionRule rule(DateKey(year, month, day), lines);
  ConflictScope scope = DayScope(s.version, year, month, day);
  return RewriteWithin(s, rule, scope, access);
}

}  // namespace

std::vector<std::string_view> ComposedContent::Pieces(std::string_view source) const {
  std::vector<std::string_view> pieces;
  pieces.reserve(runs_.size());
  for (const Run& run : runs_)
    pieces.push_back((run.own ? std::string_view(own_) : source).substr(run.offset, run.size));
  return pieces;
}

std::string ComposedContent::Flatten(std::string_view source) const {
  std::string bytes;
  bytes.reserve(size_);
  for (const std::string_view piece : Pieces(source)) bytes += piece;
  return bytes;
}

void RewriteOutput::Insert(std::string_view line) {
  if (!IsStorableLine(line)) {
    ok_ = false;
    return;
  }
  AppendPending();
  EndOpenLine();
  line_.assign(line);
  line_ += kScheduleLineEnd;
  AppendOwn(line_);
  Digest(*ParseScheduleEntry(line));
}

void RewriteOutput::CopyWritten(std::string_view line, const ScheduleEntry& entry) {
  Hold(line);
  Digest(entry);
}

void RewriteOutput::CopyWritten(std::string_view line, int key) {
  Hold(line);
  // Only a line of the month digested is read whole.
  if (key / 100 == digest_month_) Digest(*ParseScheduleEntry(line));
}

void RewriteOutput::Hold(std::string_view line) {
  if (!pending_.empty() && pending_.data() + pending_.size() == line.data()) {
    pending_ = std::string_view(pending_.data(), pending_.size() + line.size());
    return;
  }
  AppendPending();
  EndOpenLine();
  pending_ = line;
}

void RewriteOutput::AppendPending() {
  if (pending_.empty()) return;
  AppendSource(pending_);
  pending_ = {};
}

void RewriteOutput::Copy(const ScheduleEntry& entry) {
  AppendPending();
  EndOpenLine();
  line_.clear();
  line_format::AppendFormatted(entry, line_);
  line_ += kScheduleLineEnd;
  AppendOwn(line_);
  Digest(entry);
}

void RewriteOutput::Keep(std::string_view bytes) {
  if (bytes.empty()) return;
  AppendPending();
  AppendSource(bytes);
  open_line_ = bytes.back() != '\n' && bytes.back() != '\r' && bytes.back() != kEndOfFileMark;
}

void RewriteOutput::EndOpenLine() {
  if (!open_line_) return;
  AppendOwn(kScheduleLineEnd);
  open_line_ = false;
}

void RewriteOutput::AppendSource(std::string_view bytes) {
  // Bytes from elsewhere than the source are the output's own.
  const auto at = reinterpret_cast<std::uintptr_t>(bytes.data());
  const auto begin = reinterpret_cast<std::uintptr_t>(source_.data());
  if (at < begin || at + bytes.size() > begin + source_.size()) {
    AppendOwn(bytes);
    return;
  }
  NoteAppend(bytes);
  const std::size_t offset = at - begin;
  auto& runs = content_.runs_;
  if (!runs.empty() && !runs.back().own && runs.back().offset + runs.back().size == offset) {
    runs.back().size += bytes.size();
  } else {
    runs.push_back({false, offset, bytes.size()});
  }
  content_.size_ += bytes.size();
}

void RewriteOutput::AppendOwn(std::string_view bytes) {
  NoteAppend(bytes);
  auto& runs = content_.runs_;
  if (!runs.empty() && runs.back().own) {
    runs.back().size += bytes.size();
  } else {
    runs.push_back({true, content_.own_.size(), bytes.size()});
  }
  content_.own_ += bytes;
  content_.size_ += bytes.size();
}

void RewriteOutput::NoteAppend(std::string_view bytes) {
  if (!same_) return;
  const std::size_t at = content_.size_;
  same_ = at + bytes.size() <= source_.size() &&
          (bytes.data() == source_.data() + at ||
           std::memcmp(bytes.data(), source_.data() + at, bytes.size()) == 0);
}

bool WriteScheduleBackup(const PreparedRewrite& rewrite, const WriteAccess& access) {
  const std::string backup = DataFileName(kBackupFileName);
  // The old file itself becomes the backup where it can: the new one is renamed over its name.
  if (const auto linked = LinkAsBackup(rewrite.name, rewrite.identity, backup, access))
    return *linked;
  return WriteFileAtomically(backup, rewrite.old_bytes.View(), rewrite.name, access);
}

PreparedRewrite PrepareAppendToDays(ScheduleState& s, std::vector<DayAppend>& targets,
                                    const WriteAccess& held) {
  for (auto& t : targets) {
    t.appended = 0;
    if (!LinesOfDate(t.lines, t.year, t.month, t.day)) {
      PreparedRewrite rejected;
      rejected.result = RewriteResult::kRejected;
      return rejected;
    }
  }
  AppendRule rule(targets);
  ConflictScope scope(s.version);
  PreparedRewrite p = PrepareWithin(s, rule, scope, held);
  if (p.result != RewriteResult::kOk) {
    for (auto& t : targets) t.appended = 0;
  }
  return p;
}

RewriteResult ScheduleRewrite(ScheduleState& s, RewriteRule& rule, const WriteAccess& access) {
  const WriteScope lock(access);
  if (lock.Abandoned()) return RewriteResult::kIoError;
  ConflictScope scope(s.version, ConflictScope::Kind::kWhole);
  return RewriteWithin(s, rule, scope, lock.Access());
}

RewriteResult ReplaceDayByPosition(ScheduleState& s, int year, int month, int day,
                                   const std::vector<std::string>& lines,
                                   const WriteAccess& access) {
  if (!LinesOfDate(lines, year, month, day)) return RewriteResult::kRejected;
  const WriteScope lock(access);
  if (lock.Abandoned()) return RewriteResult::kIoError;
  return ReplaceByPositionWithin(s, year, month, day, lines, lock.Access());
}

RewriteResult ReplaceDayInPlace(ScheduleState& s, int year, int month, int day,
                                const std::vector<std::string>& lines, const WriteAccess& access) {
  if (!LinesOfDate(lines, year, month, day)) return RewriteResult::kRejected;
  const WriteScope lock(access);
  if (lock.Abandoned()) return RewriteResult::kIoError;
  ReplaceInPlaceRule rule(DateKey(year, month, day), lines);
  ConflictScope scope = DayScope(s.version, year, month, day);
  return RewriteWithin(s, rule, scope, lock.Access());
}

RewriteResult AppendToDays(ScheduleState& s, std::vector<DayAppend>& targets,
                           const WriteAccess& access) {
  for (auto& t : targets) {
    t.appended = 0;
    if (!LinesOfDate(t.lines, t.year, t.month, t.day)) return RewriteResult::kRejected;
  }
  const WriteScope lock(access);
  if (lock.Abandoned()) return RewriteResult::kIoError;
  AppendRule rule(targets);
  ConflictScope scope(s.version);  // the lines go after whatever the day holds now
  const RewriteResult result = RewriteWithin(s, rule, scope, lock.Access());
  if (result != RewriteResult::kOk) {
    for (auto& t : targets) t.appended = 0;
  }
  return result;
}

RewriteResult DropLines(ScheduleState& s,
                        const std::function<bool(const ScheduleEntry&)>& criterion,
                        const WriteAccess& access) {
  const WriteScope lock(access);
  if (lock.Abandoned()) return RewriteResult::kIoError;
  ConflictScope scope(s.version);
  DropRule rule(criterion, scope);
  return RewriteWithin(s, rule, scope, lock.Access());
}

RewriteResult CreateScheduleFile(ScheduleState& s, int year, int month, int day,
                                 const std::vector<std::string>& lines, const WriteAccess& access) {
  if (!LinesOfDate(lines, year, month, day)) return RewriteResult::kRejected;
  const WriteScope lock(access);
  if (lock.Abandoned()) return RewriteResult::kIoError;
  RecoverScheduleFile();
  if (FindFileNoCase(kScheduleFileName))
    return ReplaceByPositionWithin(s, year, month, day, lines, lock.Access());
  const ConflictScope scope = DayScope(s.version, year, month, day);
  if (RefusedAsChanged(s, DayDigests(), std::nullopt, scope)) return RewriteResult::kConflict;
  const std::string bytes = LinesAsFile(lines);
  // A directory or a FIFO of that name (in any spelling) is refused, never replaced.
  const std::string name = DataFileName(kScheduleFileName);
  if (!WriteFileAtomically(name, bytes, lock.Access())) return RewriteResult::kIoError;
  RefreshVersion(s.version, DigestDays(bytes, s.version.year, s.version.month), scope, std::nullopt,
                 name);
  return RewriteResult::kOk;
}

}  // namespace data

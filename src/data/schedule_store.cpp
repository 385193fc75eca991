#include "data/schedule_store.h"

#include <algorithm>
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

// Writes a day's new lines once, at the first place the rule calls for them.
class PendingLines {
 public:
  explicit PendingLines(const std::vector<std::string>& lines) : lines_(lines) {}
  void WriteOnce(RewriteOutput& out) {
    if (written_) return;
    for (const auto& line : lines_) out.Insert(line);
    written_ = true;
  }

 private:
  const std::vector<std::string>& lines_;
  bool written_ = false;
};

// The day's old lines give way to its new lines, placed by date.
class ReplaceByPositionRule final : public RewriteRule {
 public:
  ReplaceByPositionRule(int key, const std::vector<std::string>& lines)
      : key_(key), pending_(lines) {}
  Action OnLine(const ScheduleEntry& entry, RewriteOutput& out) override {
    const int key = DateKey(entry);
    if (key < key_) return Action::kCopy;
    pending_.WriteOnce(out);
    return key == key_ ? Action::kDrop : Action::kCopy;
  }
  void AtEnd(RewriteOutput& out) override { pending_.WriteOnce(out); }

 private:
  int key_;
  PendingLines pending_;
};

// The day's new lines take the place of its first stored line; its other old lines go.
class ReplaceInPlaceRule final : public RewriteRule {
 public:
  ReplaceInPlaceRule(int key, const std::vector<std::string>& lines) : key_(key), pending_(lines) {}
  Action OnLine(const ScheduleEntry& entry, RewriteOutput& out) override {
    if (DateKey(entry) != key_) return Action::kCopy;
    pending_.WriteOnce(out);
    return Action::kDrop;
  }

 private:
  int key_;
  PendingLines pending_;
};

// Each target day's lines go after its stored lines, up to the per-day limit.
class AppendRule final : public RewriteRule {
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
  Action OnLine(const ScheduleEntry& entry, RewriteOutput& out) override {
    const int key = DateKey(entry);
    while (next_ < targets_.size() && KeyOf(next_) < key) Flush(out);
    if (next_ < targets_.size() && KeyOf(next_) == key) ++day_lines_;
    return Action::kCopy;
  }
  void AtEnd(RewriteOutput& out) override {
    while (next_ < targets_.size()) Flush(out);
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

// After this process replaced the file `read` (its identity when it was read) by `written`:
// the days in the scope are now known as written, and the file's new identity is taken when
// nobody else had changed the file since the load (otherwise the old one stays, so that a
// change another program made to lines of other months still counts).
void RefreshVersion(LoadedVersion& v, const std::string& written, const ConflictScope& scope,
                    const std::optional<FileIdentity>& read, const std::string& name) {
  if (scope.kind() == ConflictScope::Kind::kNone || !v.known ||
      v.directory != CurrentDirectoryIdentity())
    return;
  const DayDigests d = DigestDays(written, v.year, v.month);
  for (std::size_t day = 0; day < v.days.size(); ++day) {
    if (scope.Has(day)) v.days[day] = d.days[day];
  }
  if (read == v.file) v.file = IdentityOfFile(name);
}

// The rewrite with the lines it depends on, under the directory lock the access holds; `scope`
// may be filled in by the rule meanwhile.
RewriteResult RewriteWithin(ScheduleState& s, RewriteRule& rule, ConflictScope& scope,
                            const WriteAccess& access) {
  RecoverScheduleFile();
  const auto name = FindFileNoCase(kScheduleFileName);
  if (!name) return RewriteResult::kMissing;
  std::optional<FileIdentity> identity;
  const auto bytes = ReadWholeFile(*name, &identity);
  if (!bytes) return RewriteResult::kIoError;
  const LoadedVersion& v = s.version;
  DayDigests now;
  RewriteOutput out;
  out.Reserve(bytes->size());
  ScheduleReader reader(*bytes);
  ScheduleEntry e;
  while (reader.Next(e)) {
    if (e.year == v.year && e.month == v.month) now.Add(e);
    if (rule.OnLine(e, out) == RewriteRule::Action::kCopy) out.Copy(e);
  }
  rule.AtEnd(out);
  if (!out.Ok()) return RewriteResult::kRejected;
  if (RefusedAsChanged(s, now, identity, scope)) return RewriteResult::kConflict;
  if (out.Bytes() == *bytes) return RewriteResult::kOk;
  if (!WriteFileAtomically(DataFileName(kBackupFileName), *bytes, *name, access))
    return RewriteResult::kIoError;
  if (!WriteFileAtomically(*name, out.Bytes(), access)) return RewriteResult::kIoError;
  RefreshVersion(s.version, out.Bytes(), scope, identity, *name);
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

void RewriteOutput::Insert(std::string_view line) {
  if (!IsStorableLine(line)) {
    ok_ = false;
    return;
  }
  bytes_ += line;
  bytes_ += kScheduleLineEnd;
}

void RewriteOutput::Copy(const ScheduleEntry& entry) {
  line_format::AppendFormatted(entry, bytes_);
  bytes_ += kScheduleLineEnd;
}

RewriteResult ScheduleRewrite(ScheduleState& s, RewriteRule& rule, const WriteAccess& access) {
  const WriteScope lock(access);
  ConflictScope scope(s.version, ConflictScope::Kind::kWhole);
  return RewriteWithin(s, rule, scope, lock.Access());
}

RewriteResult ReplaceDayByPosition(ScheduleState& s, int year, int month, int day,
                                   const std::vector<std::string>& lines,
                                   const WriteAccess& access) {
  if (!LinesOfDate(lines, year, month, day)) return RewriteResult::kRejected;
  const WriteScope lock(access);
  return ReplaceByPositionWithin(s, year, month, day, lines, lock.Access());
}

RewriteResult ReplaceDayInPlace(ScheduleState& s, int year, int month, int day,
                                const std::vector<std::string>& lines, const WriteAccess& access) {
  if (!LinesOfDate(lines, year, month, day)) return RewriteResult::kRejected;
  const WriteScope lock(access);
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
  ConflictScope scope(s.version);
  DropRule rule(criterion, scope);
  return RewriteWithin(s, rule, scope, lock.Access());
}

RewriteResult CreateScheduleFile(ScheduleState& s, int year, int month, int day,
                                 const std::vector<std::string>& lines, const WriteAccess& access) {
  if (!LinesOfDate(lines, year, month, day)) return RewriteResult::kRejected;
  const WriteScope lock(access);
  RecoverScheduleFile();
  if (FindFileNoCase(kScheduleFileName))
    return ReplaceByPositionWithin(s, year, month, day, lines, lock.Access());
  const ConflictScope scope = DayScope(s.version, year, month, day);
  if (RefusedAsChanged(s, DayDigests(), std::nullopt, scope)) return RewriteResult::kConflict;
  const std::string bytes = LinesAsFile(lines);
  const std::string name(kScheduleFileName);
  if (!WriteFileAtomically(name, bytes, lock.Access())) return RewriteResult::kIoError;
  RefreshVersion(s.version, bytes, scope, std::nullopt, name);
  return RewriteResult::kOk;
}

}  // namespace data

#include "data/schedule.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include "calendar/dates.h"
#include "data/files.h"
#include "editing/popup.h"

namespace data {

namespace {

constexpr std::string_view kLineEnd = "\r\n";

// Blanks that separate the fields of a line (line ends have been cut off before).
constexpr bool IsFieldSeparator(char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f'; }

constexpr bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Reads a number of 1 to `width` digits at `pos` that is followed by a separator, and the
// separators after it; false when the field does not fit.
bool ReadNumber(std::string_view line, std::size_t& pos, std::size_t width, int& value) {
  const std::size_t start = pos;
  int v = 0;
  while (pos < line.size() && IsDigit(line[pos])) {
    if (pos - start == width) return false;
    v = v * 10 + (line[pos] - '0');
    ++pos;
  }
  if (pos == start || pos >= line.size() || !IsFieldSeparator(line[pos])) return false;
  while (pos < line.size() && IsFieldSeparator(line[pos])) ++pos;
  value = v;
  return true;
}

// Parses one physical line (line end already cut off) into `entry`, reusing its text buffer.
bool ParseInto(std::string_view line, ScheduleEntry& entry) {
  std::size_t pos = 0;
  while (pos < line.size() && IsFieldSeparator(line[pos])) ++pos;
  int year = 0, month = 0, day = 0, category = 0, secret = 0, notice = 0;
  if (!ReadNumber(line, pos, 4, year) || !ReadNumber(line, pos, 2, month) || !ReadNumber(line, pos, 2, day) ||
      !ReadNumber(line, pos, 1, category) || !ReadNumber(line, pos, 1, secret) ||
      !ReadNumber(line, pos, 1, notice)) {
    return false;
  }
  if (month < 1 || month > 12 || day < 1 || day >= kDayIndexes) return false;
  const std::size_t start = pos;
  while (pos < line.size() && !IsFieldSeparator(line[pos])) {
    if (line[pos] == '\0' || pos - start == kMaxTextBytes) return false;
    ++pos;
  }
  if (pos == start) return false;
  entry.year = year;
  entry.month = month;
  entry.day = day;
  entry.category = category;
  entry.secret = secret;
  entry.notice = notice;
  entry.text.assign(line.substr(start, pos - start));
  return true;
}

// The line without anything from its first line end on.
std::string_view CutAtLineEnd(std::string_view line) { return line.substr(0, line.find_first_of("\r\n")); }

// Appends the entry in the fixed layout.
void AppendFormatted(const ScheduleEntry& e, std::string& out) {
  char head[96];
  const int n =
      std::snprintf(head, sizeof head, "%4d %2d %2d %1d %1d %1d ", e.year, e.month, e.day, e.category, e.secret, e.notice);
  out.append(head, static_cast<std::size_t>(std::max(n, 0)));
  out += e.text;
}

// A key that orders months as the file does.
constexpr int MonthKey(int year, int month) { return year * 100 + month; }

// A key that orders dates as the file does. Unlike day serials it keeps an impossible date
// such as 31 June a day of its own instead of merging it with 1 July.
constexpr int DateKey(int year, int month, int day) { return MonthKey(year, month) * 100 + day; }
int DateKey(const ScheduleEntry& e) { return DateKey(e.year, e.month, e.day); }

// True when every line is storable and dated on the given day.
bool LinesOfDate(const std::vector<std::string>& lines, int year, int month, int day) {
  return std::all_of(lines.begin(), lines.end(), [&](const std::string& line) {
    const auto entry = ParseScheduleEntry(line);
    return IsStorableLine(line) && entry->year == year && entry->month == month && entry->day == day;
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
  ReplaceByPositionRule(int key, const std::vector<std::string>& lines) : key_(key), pending_(lines) {}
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
  int KeyOf(std::size_t i) const { return DateKey(targets_[i]->year, targets_[i]->month, targets_[i]->day); }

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

// Entries that meet the criterion are dropped.
class DropRule final : public RewriteRule {
 public:
  explicit DropRule(const std::function<bool(const ScheduleEntry&)>& criterion) : criterion_(criterion) {}
  Action OnLine(const ScheduleEntry& entry, RewriteOutput& /*out*/) override {
    return criterion_(entry) ? Action::kDrop : Action::kCopy;
  }

 private:
  const std::function<bool(const ScheduleEntry&)>& criterion_;
};

// The new file's bytes for the day's lines alone.
std::string LinesAsFile(const std::vector<std::string>& lines) {
  std::string bytes;
  for (const auto& line : lines) {
    bytes += line;
    bytes += kLineEnd;
  }
  return bytes;
}

}  // namespace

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
  return entry && FormatScheduleEntry(*entry) == line;
}

bool ScheduleReader::Next(ScheduleEntry& entry) {
  while (!rest_.empty()) {
    const std::size_t end = rest_.find_first_of("\r\n");
    const std::string_view line = rest_.substr(0, end);
    rest_ = end == std::string_view::npos ? std::string_view() : rest_.substr(end + 1);
    if (ParseInto(line, entry)) return true;
    if (!std::all_of(line.begin(), line.end(), IsFieldSeparator)) ++skipped_;
  }
  return false;
}

void RecoverScheduleFile() {
  if (FindFileNoCase(kScheduleFileName)) return;
  const auto old = FindFileNoCase(kOldTemporaryName);
  if (!old) return;
  const std::string target(kScheduleFileName);
  // Never replace anything: a file that appeared meanwhile keeps its name and the old one stays.
  if (::renameat2(AT_FDCWD, old->c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) return;
  if (errno != EINVAL && errno != ENOSYS) return;
  if (::link(old->c_str(), target.c_str()) == 0) {
    ::unlink(old->c_str());
  } else if (errno != EEXIST && !FindFileNoCase(kScheduleFileName)) {
    ::rename(old->c_str(), target.c_str());
  }
}

std::optional<std::string> ReadScheduleFile() {
  RecoverScheduleFile();
  const auto name = FindFileNoCase(kScheduleFileName);
  if (!name) return std::nullopt;
  return ReadWholeFile(*name);
}

ScheduleState& Schedule() {
  static ScheduleState state;
  return state;
}

int LoadMonth(int year, int month, int mode) {
  auto& s = Schedule();
  const bool all_marks = mode == kLoadAllMarks;
  s.current_marks.fill(0);
  if (all_marks) {
    s.previous_marks.fill(0);
    s.next_marks.fill(0);
  }
  s.lines_beyond_table.fill(false);
  s.loaded_year = year;
  s.loaded_month = month;

  const auto bytes = ReadScheduleFile();
  if (!bytes) {
    s.ScheduleFileMissing = 1;
    editing::Beep();
    s.MonthTableLast = -1;
    return -1;
  }
  const calendar::Date prev = calendar::PreviousMonth(year, month);
  const calendar::Date next = calendar::NextMonth(year, month);
  const int prev_key = MonthKey(prev.year, prev.month);
  const int this_key = MonthKey(year, month);
  const int next_key = MonthKey(next.year, next.month);

  int k = 0;
  ScheduleReader reader(*bytes);
  ScheduleEntry e;
  while (reader.Next(e)) {
    const int key = MonthKey(e.year, e.month);
    if (key > next_key) break;
    const auto day = static_cast<std::size_t>(e.day);
    const console::ColorCode colour = editing::CategoryColour(e.category);
    auto mark = [&](DayMarkArray& marks) {
      if (marks[day] == 0) marks[day] = colour;
    };
    if (all_marks && key == prev_key) mark(s.previous_marks);
    if (key == this_key) {
      mark(s.current_marks);
      if (k < kMonthTableKept) {
        auto& slot = s.MonthTable[static_cast<std::size_t>(k)];
        slot.clear();
        AppendFormatted(e, slot);
        ++k;
      } else {
        s.lines_beyond_table[day] = true;
      }
    }
    if (all_marks && key == next_key) mark(s.next_marks);
  }
  // Lines of the month that stand after a later month (a file edited by hand) are not loaded
  // either; flag their days so that an edit of such a day reads it from the file.
  while (reader.Next(e)) {
    if (MonthKey(e.year, e.month) == this_key) s.lines_beyond_table[static_cast<std::size_t>(e.day)] = true;
  }
  s.ScheduleFileMissing = 0;
  s.MonthTableLast = k - 1;
  return k - 1;
}

std::optional<std::vector<std::string>> LinesOfDay(int day) {
  if (day < 1 || day >= kDayIndexes) return std::vector<std::string>{};
  const auto& s = Schedule();
  std::vector<std::string> lines;
  if (!s.lines_beyond_table[static_cast<std::size_t>(day)]) {
    for (int i = 0; i <= s.MonthTableLast && i < kMonthTableSlots; ++i) {
      const auto& line = s.MonthTable[static_cast<std::size_t>(i)];
      const auto entry = ParseScheduleEntry(line);
      if (entry && entry->day == day) lines.push_back(line);
    }
    return lines;
  }
  const auto bytes = ReadScheduleFile();
  if (!bytes) return std::nullopt;
  ScheduleReader reader(*bytes);
  ScheduleEntry e;
  while (reader.Next(e)) {
    if (e.year == s.loaded_year && e.month == s.loaded_month && e.day == day) lines.push_back(FormatScheduleEntry(e));
  }
  return lines;
}

void RewriteOutput::Insert(std::string_view line) {
  if (!IsStorableLine(line)) {
    ok_ = false;
    return;
  }
  bytes_ += line;
  bytes_ += kLineEnd;
}

void RewriteOutput::Copy(const ScheduleEntry& entry) {
  AppendFormatted(entry, bytes_);
  bytes_ += kLineEnd;
}

bool ScheduleRewrite(RewriteRule& rule) {
  RecoverScheduleFile();
  const auto name = FindFileNoCase(kScheduleFileName);
  if (!name) return false;
  const auto bytes = ReadWholeFile(*name);
  if (!bytes) return false;
  RewriteOutput out;
  ScheduleReader reader(*bytes);
  ScheduleEntry e;
  while (reader.Next(e)) {
    if (rule.OnLine(e, out) == RewriteRule::Action::kCopy) out.Copy(e);
  }
  rule.AtEnd(out);
  if (!out.Ok()) return false;
  return WriteFileAtomically(*name, out.Bytes());
}

bool ReplaceDayByPosition(int year, int month, int day, const std::vector<std::string>& lines) {
  if (!LinesOfDate(lines, year, month, day)) return false;
  ReplaceByPositionRule rule(DateKey(year, month, day), lines);
  return ScheduleRewrite(rule);
}

bool ReplaceDayInPlace(int year, int month, int day, const std::vector<std::string>& lines) {
  if (!LinesOfDate(lines, year, month, day)) return false;
  ReplaceInPlaceRule rule(DateKey(year, month, day), lines);
  return ScheduleRewrite(rule);
}

bool AppendToDays(std::vector<DayAppend>& targets) {
  for (auto& t : targets) {
    t.appended = 0;
    if (!LinesOfDate(t.lines, t.year, t.month, t.day)) return false;
  }
  AppendRule rule(targets);
  if (ScheduleRewrite(rule)) return true;
  for (auto& t : targets) t.appended = 0;
  return false;
}

bool DropLines(const std::function<bool(const ScheduleEntry&)>& criterion) {
  DropRule rule(criterion);
  return ScheduleRewrite(rule);
}

bool CreateScheduleFile(int year, int month, int day, const std::vector<std::string>& lines) {
  if (!LinesOfDate(lines, year, month, day)) return false;
  RecoverScheduleFile();
  if (FindFileNoCase(kScheduleFileName)) return ReplaceDayByPosition(year, month, day, lines);
  return WriteFileAtomically(std::string(kScheduleFileName), LinesAsFile(lines));
}

}  // namespace data

#include "data/schedule.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "calendar/dates.h"
#include "data/files.h"
#include "data/line_scan.h"
#include "widgets/popup.h"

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

// The six numbers of a line: year, month, day, category, secret and notice.
using Numbers = std::array<int, 6>;

// Reads the six numbers in any layout the format allows, and the separators after them.
bool ReadNumbers(std::string_view line, std::size_t& pos, Numbers& n) {
  pos = 0;
  while (pos < line.size() && IsFieldSeparator(line[pos])) ++pos;
  return ReadNumber(line, pos, 4, n[0]) && ReadNumber(line, pos, 2, n[1]) && ReadNumber(line, pos, 2, n[2]) &&
         ReadNumber(line, pos, 1, n[3]) && ReadNumber(line, pos, 1, n[4]) && ReadNumber(line, pos, 1, n[5]);
}

// True when the month and the day are ones an entry can have.
bool InRange(const Numbers& n) { return n[1] >= 1 && n[1] <= 12 && n[2] >= 1 && n[2] < kDayIndexes; }

// Stores the numbers and the text in the entry, reusing its text buffer.
void Store(const Numbers& n, std::string_view text, ScheduleEntry& entry) {
  entry.year = n[0];
  entry.month = n[1];
  entry.day = n[2];
  entry.category = n[3];
  entry.secret = n[4];
  entry.notice = n[5];
  entry.text.assign(text);
}

// Parses one physical line (line end already cut off) into `entry`, reusing its text buffer.
bool ParseInto(std::string_view line, ScheduleEntry& entry) {
  std::size_t pos = 0;
  Numbers n{};
  if (!ReadNumbers(line, pos, n) || !InRange(n)) return false;
  // The text runs to the next separator; a NUL in it or more than kMaxTextBytes bytes make the
  // line unfit.
  const std::size_t start = pos;
  const std::size_t limit = std::min(line.size(), start + kMaxTextBytes + 1);
  while (pos < limit && !IsFieldSeparator(line[pos]) && line[pos] != '\0') ++pos;
  if (pos == start || pos - start > kMaxTextBytes || (pos < line.size() && line[pos] == '\0')) return false;
  Store(n, line.substr(start, pos - start), entry);
  return true;
}

// Reads a field of the fixed layout: blanks, then at least one digit, filling `width` bytes.
bool ReadFixedField(const char* field, int width, int& value) {
  int i = 0;
  while (i < width - 1 && field[i] == ' ') ++i;
  int v = 0;
  for (; i < width; ++i) {
    if (!IsDigit(field[i])) return false;
    v = v * 10 + (field[i] - '0');
  }
  value = v;
  return true;
}

// The length of the line end at `pos`: a CR LF is one line end, so is a lone CR or LF; 0 at the end.
std::size_t LineEndLength(std::string_view bytes, std::size_t pos) {
  if (pos >= bytes.size()) return 0;
  return bytes[pos] == '\r' && pos + 1 < bytes.size() && bytes[pos + 1] == '\n' ? 2 : 1;
}

// Reads the first line of the bytes in one pass when it is in exactly the layout the program
// writes ("%4d %2d %2d %1d %1d %1d " and a text of bytes above the blank up to the line end),
// giving what the general reading gives; `used` is the line with its line end. False for any
// other line, which the general reading then takes.
bool ReadFixedLine(std::string_view bytes, ScheduleEntry& entry, std::size_t& used) {
  constexpr std::size_t kHeadBytes = 17;
  if (bytes.size() <= kHeadBytes) return false;
  const char* p = bytes.data();
  Numbers n{};
  // Every head byte is a digit or a blank, so no line end can hide in it.
  if (p[4] != ' ' || p[7] != ' ' || p[10] != ' ' || p[12] != ' ' || p[14] != ' ' || p[16] != ' ' ||
      !ReadFixedField(p, 4, n[0]) || !ReadFixedField(p + 5, 2, n[1]) || !ReadFixedField(p + 8, 2, n[2]) ||
      !ReadFixedField(p + 11, 1, n[3]) || !ReadFixedField(p + 13, 1, n[4]) || !ReadFixedField(p + 15, 1, n[5]) ||
      !InRange(n)) {
    return false;
  }
  const std::size_t limit = std::min(bytes.size(), kHeadBytes + kMaxTextBytes + 1);
  std::size_t pos = kHeadBytes;
  while (pos < limit && static_cast<unsigned char>(bytes[pos]) > ' ') ++pos;
  if (pos == kHeadBytes || pos - kHeadBytes > kMaxTextBytes) return false;
  if (pos < bytes.size() && bytes[pos] != '\r' && bytes[pos] != '\n') return false;
  Store(n, bytes.substr(kHeadBytes, pos - kHeadBytes), entry);
  used = pos + LineEndLength(bytes, pos);
  return true;
}

// The position of the first line end (CR or LF) in the text, or npos. memchr looks for each
// kind within windows of a few lines, so text without one of them is still read in linear time.
std::size_t FindLineEnd(std::string_view text) {
  constexpr std::size_t kWindow = 256;
  for (std::size_t base = 0; base < text.size(); base += kWindow) {
    const char* p = text.data() + base;
    const std::size_t n = std::min(kWindow, text.size() - base);
    const auto* lf = static_cast<const char*>(std::memchr(p, '\n', n));
    const std::size_t limit = lf != nullptr ? static_cast<std::size_t>(lf - p) : n;
    if (const auto* cr = static_cast<const char*>(std::memchr(p, '\r', limit))) return base + static_cast<std::size_t>(cr - p);
    if (lf != nullptr) return base + limit;
  }
  return std::string_view::npos;
}

// The line without anything from its first line end on.
std::string_view CutAtLineEnd(std::string_view line) { return line.substr(0, FindLineEnd(line)); }

constexpr std::size_t kMonthHeadBytes = 8;  // "%4d %2d "

// The first kMonthHeadBytes of a line as a number that orders lines as their year and month do,
// when they are "%4d %2d " with a year of four digits and a month without a leading zero, the
// layout the program writes; a line that begins so and can be read at all is of that month.
// 0 for a line that begins any other way: only reading it whole tells its month. (The fields
// are right-aligned and digits follow the blank in byte order, so the bytes compare as the
// numbers do.)
std::uint64_t MonthHeadOrder(const char* p) {
  std::uint64_t head;
  std::memcpy(&head, p, sizeof head);
  if constexpr (std::endian::native == std::endian::little) head = __builtin_bswap64(head);
  // From the most significant byte: year digits (0-3), blank (4), month tens (5), month
  // units (6), blank (7). The digit test adds 0x76 to each digit's value: only values above 9
  // reach the top bit (a carry into the next byte can only make a digit fail, never pass).
  constexpr std::uint64_t kDigitBytes = 0xFFFFFFFF0000FF00ull;
  constexpr std::uint64_t kBlankBytes = 0x00000000FF0000FFull;
  const std::uint64_t values = (head ^ 0x3030303030303030ull) & kDigitBytes;
  const bool digits = (((values + 0x7676767676767676ull) | values) & 0x8080808080808080ull & kDigitBytes) == 0;
  const bool blanks = (head & kBlankBytes) == 0x0000000020000020ull;
  const auto first = static_cast<unsigned char>(head >> 56);
  const auto tens = static_cast<unsigned char>(head >> 16);
  const bool tens_fit = tens == ' ' || static_cast<unsigned>(tens - '1') < 9u;
  return digits && blanks && first != '0' && tens_fit ? head : 0;
}

// The first four bytes of a line (HeadOf) compared with a year's: a line whose first byte is a
// digit and whose head is below the year's is of an earlier year or cannot be read at all (its
// year field ends within the four bytes, making a smaller number, or has all four, which
// compare as the digits do); a line whose head is four digits above the year's is of a later
// year or cannot be read.

// True when the head is four digits.
bool FourDigits(std::uint32_t head) {
  const std::uint32_t values = head ^ 0x30303030u;
  return (((values + 0x76767676u) | values) & 0x80808080u) == 0;
}

// The head of a year of four digits; nullopt for any other year.
std::optional<std::uint32_t> HeadOfYear(int year) {
  if (year < 1000 || year > 9999) return std::nullopt;
  char head[8];
  std::snprintf(head, sizeof head, "%4d", year);
  return HeadOf(head);
}

// The head order of the month as the program writes it; 0 when it has none (a year that is
// not of four digits), which leaves every line to be read whole.
std::uint64_t MonthHeadOrder(int year, int month) {
  char head[32];
  const int n = std::snprintf(head, sizeof head, "%4d %2d ", year, month);
  return n == static_cast<int>(kMonthHeadBytes) ? MonthHeadOrder(head) : 0;
}

// Writes the number right-aligned in `width` columns as "%*d" does; it has at most `width` digits.
void PutDigits(char* field, int width, int value) {
  int i = width;
  do {
    field[--i] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value > 0);
  while (i > 0) field[--i] = ' ';
}

// Appends the entry in the fixed layout; fields that fit their widths are written digit by
// digit (the common case, many times per rewrite), anything else through snprintf.
void AppendFormatted(const ScheduleEntry& e, std::string& out) {
  const auto fits = [](int v, int limit) { return v >= 0 && v <= limit; };
  if (fits(e.year, 9999) && fits(e.month, 99) && fits(e.day, 99) && fits(e.category, 9) && fits(e.secret, 9) &&
      fits(e.notice, 9)) {
    char head[] = "YYYY MM DD C S N ";
    PutDigits(head, 4, e.year);
    PutDigits(head + 5, 2, e.month);
    PutDigits(head + 8, 2, e.day);
    head[11] = static_cast<char>('0' + e.category);
    head[13] = static_cast<char>('0' + e.secret);
    head[15] = static_cast<char>('0' + e.notice);
    out.append(head, sizeof head - 1);
  } else {
    char head[96];
    const int n = std::snprintf(head, sizeof head, "%4d %2d %2d %1d %1d %1d ", e.year, e.month, e.day, e.category,
                                e.secret, e.notice);
    out.append(head, static_cast<std::size_t>(std::max(n, 0)));
  }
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

constexpr std::uint64_t kDigestStart = 14695981039346656037ull;

// Adds bytes to a digest eight at a time (a multiply and a shift per word; the last word also
// carries the number of bytes it holds, so texts of different lengths never mix in alike).
void Mix(std::uint64_t& h, std::string_view bytes) {
  const auto step = [&h](std::uint64_t word) {
    h = (h ^ word) * 0x9E3779B97F4A7C15ull;
    h ^= h >> 29;
  };
  std::size_t i = 0;
  for (; i + 8 <= bytes.size(); i += 8) {
    std::uint64_t word;
    std::memcpy(&word, bytes.data() + i, sizeof word);
    step(word);
  }
  std::uint64_t tail = static_cast<std::uint64_t>(bytes.size() - i) << 56;
  for (unsigned shift = 0; i < bytes.size(); ++i, shift += 8)
    tail |= static_cast<std::uint64_t>(static_cast<unsigned char>(bytes[i])) << shift;
  step(tail);
}

// Digests of the entries of each day of one month, as LoadedVersion keeps them (a day without
// entries has the start value).
struct DayDigests {
  DayDigests() { days.fill(kDigestStart); }
  // Adds one entry of the month, field by field.
  void Add(const ScheduleEntry& e) {
    std::uint64_t& h = days[static_cast<std::size_t>(e.day)];
    const std::array<int, 6> fields = {e.year, e.month, e.day, e.category, e.secret, e.notice};
    Mix(h, std::string_view(reinterpret_cast<const char*>(fields.data()), sizeof fields));
    Mix(h, e.text);
    Mix(h, std::string_view("\0", 1));
  }
  std::array<std::uint64_t, kDayIndexes> days{};
};

// The digests of the days of the month in a file's bytes.
DayDigests DigestDays(std::string_view bytes, int year, int month) {
  DayDigests d;
  ScheduleReader reader(bytes);
  ScheduleEntry e;
  while (reader.Next(e)) {
    if (e.year == year && e.month == month) d.Add(e);
  }
  return d;
}

// The lines a rewrite replaces or drops, which must not have changed since the month was
// loaded: none (appending), some days of the loaded month, or the whole file.
class ConflictScope {
 public:
  enum class Kind { kNone, kDays, kWhole };
  explicit ConflictScope(Kind kind = Kind::kNone) : kind_(kind) {}
  // Adds a date: a day of the loaded month, or the whole file for any other date.
  void Add(int year, int month, int day) {
    const LoadedVersion& v = Schedule().version;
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
  Kind kind_;
  std::array<bool, kDayIndexes> days_{};
};

// A scope of the one day.
ConflictScope DayScope(int year, int month, int day) {
  ConflictScope scope;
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
    std::size_t used = 0;
    if (ReadFixedLine(rest_, entry, used)) {
      rest_.remove_prefix(used);
      return true;
    }
    const std::size_t end = FindLineEnd(rest_);
    const std::string_view line = rest_.substr(0, end);
    // A CR LF ends one line (the empty line between the two would be passed over anyway).
    rest_.remove_prefix(end == std::string_view::npos ? rest_.size() : end + LineEndLength(rest_, end));
    if (ParseInto(line, entry)) return true;
    if (!std::all_of(line.begin(), line.end(), IsFieldSeparator)) ++skipped_;
  }
  return false;
}

ScheduleFileReader::ScheduleFileReader() {
  RecoverScheduleFile();
  if (const auto name = FindFileNoCase(kScheduleFileName)) fd_ = ::open(name->c_str(), O_RDONLY | O_CLOEXEC);
  if (fd_ >= 0) identity_ = IdentityOf(fd_);
}

ScheduleFileReader::~ScheduleFileReader() {
  if (fd_ >= 0) ::close(fd_);
}

bool ScheduleFileReader::Next(ScheduleEntry& entry) {
  while (!lines_.Next(entry)) {
    std::string_view lines;
    if (!NextLines(lines)) return false;
    lines_ = ScheduleReader(lines);
  }
  return true;
}

bool ScheduleFileReader::Finish() {
  lines_ = ScheduleReader(std::string_view());
  char chunk[kChunkBytes];
  while (fd_ >= 0 && !at_end_) {
    const ssize_t n = ::read(fd_, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) failed_ = true;
    if (n <= 0) at_end_ = true;
  }
  return fd_ >= 0 && !failed_;
}

// Keeps the unfinished last line and reads on, straight into the buffer, until it holds at
// least one whole line (or the rest of the file).
bool ScheduleFileReader::NextLines(std::string_view& lines) {
  if (fd_ < 0 || at_end_) return false;
  if (complete_ > 0) {
    std::memmove(buffer_.get(), buffer_.get() + complete_, held_ - complete_);
    held_ -= complete_;
    complete_ = 0;
  }
  for (;;) {
    if (capacity_ - held_ < kMinReadBytes) {
      // A buffer below the size malloc takes from mmap, so that no load maps fresh pages;
      // only a line longer than the buffer makes it grow.
      const std::size_t capacity = std::max(2 * capacity_, kChunkBytes);
      std::unique_ptr<char[]> bigger(new char[capacity]);
      if (held_ > 0) std::memcpy(bigger.get(), buffer_.get(), held_);
      buffer_ = std::move(bigger);
      capacity_ = capacity;
    }
    const ssize_t n = ::read(fd_, buffer_.get() + held_, capacity_ - held_);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      failed_ = true;
      at_end_ = true;
      return false;
    }
    if (n == 0) {
      at_end_ = true;
      complete_ = held_;
      lines = std::string_view(buffer_.get(), held_);
      return held_ > 0;
    }
    const std::size_t old_size = held_;
    held_ += static_cast<std::size_t>(n);
    // Whole lines end at the last line end; only the bytes just read can hold a new one.
    for (std::size_t i = held_; i > old_size; --i) {
      const char c = buffer_[i - 1];
      if (c == '\r' || c == '\n') {
        complete_ = i;
        lines = std::string_view(buffer_.get(), complete_);
        return true;
      }
    }
  }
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

namespace {

// Remembers what the file holds now, for the month being loaded.
void RememberVersion(const DayDigests& d, const std::optional<FileIdentity>& file, int year, int month) {
  LoadedVersion& v = Schedule().version;
  v.directory = CurrentDirectoryIdentity();
  v.known = !v.directory.empty();
  v.year = year;
  v.month = month;
  v.days = d.days;
  v.file = file;
}

}  // namespace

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

  const calendar::Date prev = calendar::PreviousMonth(year, month);
  const calendar::Date next = calendar::NextMonth(year, month);
  const int prev_key = MonthKey(prev.year, prev.month);
  const int this_key = MonthKey(year, month);
  const int next_key = MonthKey(next.year, next.month);

  // Lines of months before the previous one, and after the next once a later month was seen,
  // count for nothing; those in the layout the program writes are passed over by their first
  // bytes, which is most of a large file: the year's four bytes tell most lines, the first
  // eight the lines of the same years.
  const std::uint64_t prev_head = MonthHeadOrder(prev.year, prev.month);
  const std::uint64_t next_head = MonthHeadOrder(next.year, next.month);
  const std::uint64_t after_next_head = next_head == 0 ? ~std::uint64_t{0} : next_head;
  const std::uint32_t prev_year_head = HeadOfYear(prev.year).value_or(0);
  const std::uint32_t next_year_head = HeadOfYear(next.year).value_or(~std::uint32_t{0});

  // The file is read through a small buffer, never held whole; its lines go into the table
  // only once all of it could be read, so an unreadable file leaves the table as it was.
  ScheduleFileReader reader;
  std::array<std::string, kMonthTableKept> lines;
  int k = 0;
  bool past_next = false;  // a line of a later month was read
  DayDigests digests;
  ScheduleEntry e;
  const auto take_line = [&](std::string_view text, std::size_t start) {
    const std::string_view rest = text.substr(start);
    if (rest.size() >= kMonthHeadBytes) {
      if (DigitHeadBelow(rest.data(), prev_year_head)) return;
      const std::uint32_t year = HeadOf(rest.data());
      if (past_next && year > next_year_head && FourDigits(year)) return;
      const std::uint64_t head = MonthHeadOrder(rest.data());
      if (head != 0 && (head < prev_head || (past_next && head > after_next_head))) return;
    }
    if (!ParseInto(rest.substr(0, FindLineEnd(rest)), e)) return;
    const int key = MonthKey(e.year, e.month);
    const auto day = static_cast<std::size_t>(e.day);
    if (key == this_key) digests.Add(e);
    // Lines of the month that stand after a later month (a file edited by hand) are not loaded
    // either; flag their days so that an edit of such a day reads it from the file.
    if (past_next || key > next_key) {
      past_next = true;
      if (key == this_key) s.lines_beyond_table[day] = true;
      return;
    }
    const console::ColorCode colour = data::CategoryColour(e.category);
    auto mark = [&](DayMarkArray& marks) {
      if (marks[day] == 0) marks[day] = colour;
    };
    if (all_marks && key == prev_key) mark(s.previous_marks);
    if (key == this_key) {
      mark(s.current_marks);
      if (k < kMonthTableKept) {
        AppendFormatted(e, lines[static_cast<std::size_t>(k)]);
        ++k;
      } else {
        s.lines_beyond_table[day] = true;
      }
    }
    if (all_marks && key == next_key) mark(s.next_marks);
  };
  std::string_view text;
  while (reader.NextLines(text)) {
    take_line(text, 0);
    ForEachLaterLineStart(text, [&](std::size_t start) { take_line(text, start); }, prev_year_head);
  }
  if (!reader.Open() || reader.Failed()) {
    s.current_marks.fill(0);
    if (all_marks) {
      s.previous_marks.fill(0);
      s.next_marks.fill(0);
    }
    s.lines_beyond_table.fill(false);
    RememberVersion(DayDigests(), std::nullopt, year, month);
    s.ScheduleFileMissing = 1;
    widgets::Beep();
    s.MonthTableLast = -1;
    return -1;
  }
  for (int i = 0; i < k; ++i) s.MonthTable[static_cast<std::size_t>(i)].swap(lines[static_cast<std::size_t>(i)]);
  RememberVersion(digests, reader.Identity(), year, month);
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

namespace {

// True when the lines in the scope changed on disk since the month was loaded (another program
// wrote them); the month is then reloaded, with a beep, so that the editor's next attempt
// starts from the file as it is.
bool RefusedAsChanged(const DayDigests& now, const std::optional<FileIdentity>& file, const ConflictScope& scope) {
  ScheduleState& s = Schedule();
  const LoadedVersion& v = s.version;
  if (scope.kind() == ConflictScope::Kind::kNone || !v.known || v.directory != CurrentDirectoryIdentity()) return false;
  bool changed = scope.kind() == ConflictScope::Kind::kWhole && file != v.file;
  for (std::size_t day = 0; day < v.days.size(); ++day) {
    if (scope.Has(day) && now.days[day] != v.days[day]) changed = true;
  }
  if (!changed) return false;
  widgets::Beep();
  LoadMonth(v.year, v.month, kLoadAllMarks);
  return true;
}

// After this process replaced the file `read` (its identity when it was read) by `written`:
// the days in the scope are now known as written, and the file's new identity is taken when
// nobody else had changed the file since the load (otherwise the old one stays, so that a
// change another program made to lines of other months still counts).
void RefreshVersion(const std::string& written, const ConflictScope& scope, const std::optional<FileIdentity>& read,
                    const std::string& name) {
  LoadedVersion& v = Schedule().version;
  if (scope.kind() == ConflictScope::Kind::kNone || !v.known || v.directory != CurrentDirectoryIdentity()) return;
  const DayDigests d = DigestDays(written, v.year, v.month);
  for (std::size_t day = 0; day < v.days.size(); ++day) {
    if (scope.Has(day)) v.days[day] = d.days[day];
  }
  if (read == v.file) v.file = IdentityOfFile(name);
}

// The rewrite with the lines it depends on; `scope` may be filled in by the rule meanwhile.
bool RewriteWithin(RewriteRule& rule, ConflictScope& scope) {
  const DirectoryLock lock;
  RecoverScheduleFile();
  const auto name = FindFileNoCase(kScheduleFileName);
  if (!name) return false;
  std::optional<FileIdentity> identity;
  const auto bytes = ReadWholeFile(*name, &identity);
  if (!bytes) return false;
  const LoadedVersion& v = Schedule().version;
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
  if (!out.Ok()) return false;
  if (RefusedAsChanged(now, identity, scope)) return false;
  if (out.Bytes() == *bytes) return true;
  if (!WriteFileAtomically(DataFileName(kBackupFileName), *bytes, *name)) return false;
  if (!WriteFileAtomically(*name, out.Bytes())) return false;
  RefreshVersion(out.Bytes(), scope, identity, *name);
  return true;
}

}  // namespace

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
  ConflictScope scope(ConflictScope::Kind::kWhole);
  return RewriteWithin(rule, scope);
}

bool ReplaceDayByPosition(int year, int month, int day, const std::vector<std::string>& lines) {
  if (!LinesOfDate(lines, year, month, day)) return false;
  ReplaceByPositionRule rule(DateKey(year, month, day), lines);
  ConflictScope scope = DayScope(year, month, day);
  return RewriteWithin(rule, scope);
}

bool ReplaceDayInPlace(int year, int month, int day, const std::vector<std::string>& lines) {
  if (!LinesOfDate(lines, year, month, day)) return false;
  ReplaceInPlaceRule rule(DateKey(year, month, day), lines);
  ConflictScope scope = DayScope(year, month, day);
  return RewriteWithin(rule, scope);
}

bool AppendToDays(std::vector<DayAppend>& targets) {
  for (auto& t : targets) {
    t.appended = 0;
    if (!LinesOfDate(t.lines, t.year, t.month, t.day)) return false;
  }
  AppendRule rule(targets);
  ConflictScope scope;  // the lines go after whatever the day holds now
  if (RewriteWithin(rule, scope)) return true;
  for (auto& t : targets) t.appended = 0;
  return false;
}

bool DropLines(const std::function<bool(const ScheduleEntry&)>& criterion) {
  ConflictScope scope;
  DropRule rule(criterion, scope);
  return RewriteWithin(rule, scope);
}

bool CreateScheduleFile(int year, int month, int day, const std::vector<std::string>& lines) {
  if (!LinesOfDate(lines, year, month, day)) return false;
  const DirectoryLock lock;
  RecoverScheduleFile();
  if (FindFileNoCase(kScheduleFileName)) return ReplaceDayByPosition(year, month, day, lines);
  const ConflictScope scope = DayScope(year, month, day);
  if (RefusedAsChanged(DayDigests(), std::nullopt, scope)) return false;
  const std::string bytes = LinesAsFile(lines);
  const std::string name(kScheduleFileName);
  if (!WriteFileAtomically(name, bytes)) return false;
  RefreshVersion(bytes, scope, std::nullopt, name);
  return true;
}

}  // namespace data

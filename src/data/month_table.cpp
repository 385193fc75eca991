#include "data/month_table.h"

#include <bit>
#include <cstdio>
#include <cstring>

#include "calendar/dates.h"
#include "data/category.h"
#include "data/line_scan.h"
#include "data/schedule_file.h"
#include "data/schedule_line_parts.h"

namespace data {

namespace {

using line_format::AppendFormatted;
using line_format::FindLineEnd;
using line_format::ParseInto;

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
  const bool digits =
      (((values + 0x7676767676767676ull) | values) & 0x8080808080808080ull & kDigitBytes) == 0;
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

// The months a load looks at: the loaded month and its neighbours, by MonthKey, and the heads by
// which lines of months before the previous one, and after the next once a later month was
// seen, are passed over without being read whole (see MonthHeadOrder and HeadOf).
struct MonthWindow {
  int prev_key = 0;
  int this_key = 0;
  int next_key = 0;
  std::uint64_t prev_head = 0;
  std::uint64_t after_next_head = 0;
  std::uint32_t prev_year_head = 0;
  std::uint32_t next_year_head = 0;
};

// The window of the month: the year's four bytes tell most lines of a large file, the first
// eight the lines of the same years.
MonthWindow WindowOf(int year, int month) {
  const calendar::Date prev = calendar::PreviousMonth(year, month);
  const calendar::Date next = calendar::NextMonth(year, month);
  MonthWindow w;
  w.prev_key = MonthKey(prev.year, prev.month);
  w.this_key = MonthKey(year, month);
  w.next_key = MonthKey(next.year, next.month);
  w.prev_head = MonthHeadOrder(prev.year, prev.month);
  const std::uint64_t next_head = MonthHeadOrder(next.year, next.month);
  w.after_next_head = next_head == 0 ? ~std::uint64_t{0} : next_head;
  w.prev_year_head = HeadOfYear(prev.year).value_or(0);
  w.next_year_head = HeadOfYear(next.year).value_or(~std::uint32_t{0});
  return w;
}

// Clears the marks the load rebuilds and the days flagged beyond the table.
void ClearMarks(ScheduleState& s, bool all_marks) {
  s.current_marks.fill(0);
  if (all_marks) {
    s.previous_marks.fill(0);
    s.next_marks.fill(0);
  }
  s.lines_beyond_table.fill(false);
}

// Remembers what the file holds now, for the month being loaded.
void RememberVersion(LoadedVersion& v, const DayDigests& d, const std::optional<FileIdentity>& file,
                     int year, int month) {
  v.directory = CurrentDirectoryIdentity();
  v.known = !v.directory.empty();
  v.year = year;
  v.month = month;
  v.days = d.days;
  v.file = file;
}

// What one pass over the file's lines collects: the loaded month's lines for the table, the
// marks of the three months (straight into the state), the flags of days beyond the table and
// the digests of the loaded month's days.
class MonthCollector {
 public:
  MonthCollector(ScheduleState& s, const MonthWindow& w, bool all_marks)
      : s_(s), w_(w), all_marks_(all_marks) {}

  // Takes the physical line that starts at `start` of the text (inlined into the line scan's
  // loop, which visits most lines of a large file).
  [[gnu::always_inline]] void Take(std::string_view text, std::size_t start) {
    const std::string_view rest = text.substr(start);
    if (PassedOverByHead(rest)) return;
    if (!ParseInto(rest.substr(0, FindLineEnd(rest)), e_)) return;
    const int key = MonthKey(e_.year, e_.month);
    const auto day = static_cast<std::size_t>(e_.day);
    if (key == w_.this_key) digests_.Add(e_);
    // Lines of the month that stand after a later month (a file edited by hand) are not loaded
    // either; flag their days so that an edit of such a day reads it from the file.
    if (past_next_ || key > w_.next_key) {
      past_next_ = true;
      if (key == w_.this_key && HasCalendarDay(e_)) s_.lines_beyond_table[day] = true;
      return;
    }
    // A day the month does not have (30 February) stays in the file but shows nowhere.
    if (!HasCalendarDay(e_)) return;
    const console::ColorCode colour = CategoryColour(e_.category);
    if (all_marks_ && key == w_.prev_key) Mark(s_.previous_marks, day, colour);
    if (key == w_.this_key) {
      Mark(s_.current_marks, day, colour);
      if (k_ < kMonthTableKept) {
        AppendFormatted(e_, lines_[static_cast<std::size_t>(k_)]);
        ++k_;
      } else {
        s_.lines_beyond_table[day] = true;
      }
    }
    if (all_marks_ && key == w_.next_key) Mark(s_.next_marks, day, colour);
  }

  // Moves the collected lines into the table; the number of lines.
  int MoveIntoTable() {
    for (int i = 0; i < k_; ++i)
      s_.MonthTable[static_cast<std::size_t>(i)].swap(lines_[static_cast<std::size_t>(i)]);
    return k_;
  }
  const DayDigests& Digests() const { return digests_; }
  // True once a line of a month after the window was taken.
  bool PastWindow() const { return past_next_; }

 private:
  // True when the line's first bytes tell that it is of a month the load does not need.
  bool PassedOverByHead(std::string_view rest) const {
    if (rest.size() < kMonthHeadBytes) return false;
    if (DigitHeadBelow(rest.data(), w_.prev_year_head)) return true;
    const std::uint32_t year = HeadOf(rest.data());
    if (past_next_ && year > w_.next_year_head && FourDigits(year)) return true;
    const std::uint64_t head = MonthHeadOrder(rest.data());
    return head != 0 && (head < w_.prev_head || (past_next_ && head > w_.after_next_head));
  }

  // The day's first line gives the day its mark.
  static void Mark(DayMarkArray& marks, std::size_t day, console::ColorCode colour) {
    if (marks[day] == 0) marks[day] = colour;
  }

  ScheduleState& s_;
  const MonthWindow& w_;
  const bool all_marks_;
  std::array<std::string, kMonthTableKept> lines_;
  int k_ = 0;
  bool past_next_ = false;  // a line of a later month was read
  DayDigests digests_;
  ScheduleEntry e_;
};

// Passes the physical lines of the file to the collector, all of them or (`to_window_end`) up
// to the first run of lines that holds a line of a month after the window; false when the file
// is missing or could not be read. `ended` tells whether the reading reached the end.
bool CollectLines(ScheduleFileReader& reader, MonthCollector& collector, std::uint32_t pass_below,
                  bool to_window_end, bool& ended) {
  std::string_view text;
  ended = false;
  for (;;) {
    if (to_window_end && collector.PastWindow()) break;
    if (!reader.NextLines(text)) {
      ended = true;
      break;
    }
    collector.Take(text, 0);
    ForEachLaterLineStart(
        text, [&](std::size_t start) { collector.Take(text, start); }, pass_below);
  }
  return reader.Open() && !reader.Failed();
}

// The bytes a probe of the search reads, and the span of the file below which the search stops
// and reads on.
constexpr std::size_t kProbeBytes = 512;
constexpr std::uint64_t kSearchSpanBytes = 8192;

// A line found by a probe: where it starts and the order of its month (MonthHeadOrder).
struct ProbedLine {
  std::uint64_t start = 0;
  std::uint64_t head = 0;
};

// The first line after the first line end at or after `offset` that begins as a line of a month
// (MonthHeadOrder), within kProbeBytes; nullopt when there is none, or the bytes hold an
// end-of-file mark (the lines after it are not the file's).
std::optional<ProbedLine> ProbeLine(const ScheduleFileReader& reader, std::uint64_t offset) {
  std::array<char, kProbeBytes> bytes;
  const std::string_view text(bytes.data(), reader.ReadAt(offset, bytes.data(), bytes.size()));
  if (text.find(kEndOfFileMark) != std::string_view::npos) return std::nullopt;
  for (std::size_t end = text.find('\n'); end != std::string_view::npos;
       end = text.find('\n', end + 1)) {
    const std::size_t start = end + 1;
    if (start + kMonthHeadBytes > text.size()) break;
    if (const std::uint64_t head = MonthHeadOrder(text.data() + start); head != 0)
      return ProbedLine{offset + start, head};
  }
  return std::nullopt;
}

// Where the reading of a file in date order can start for months from `first_head` on: a line
// start before which every line that tells its month is of an earlier one. Halves the span of
// the file between the last line found below the month and the last offset found at or above it.
std::uint64_t SearchReadingStart(const ScheduleFileReader& reader, std::uint64_t first_head) {
  const auto& identity = reader.Identity();
  if (first_head == 0 || !identity || identity->size <= 0) return 0;
  std::uint64_t below = 0;  // a line start of an earlier month (or the file's start)
  auto above = static_cast<std::uint64_t>(identity->size);
  while (above - below > kSearchSpanBytes) {
    const std::uint64_t middle = below + (above - below) / 2;
    const std::optional<ProbedLine> line = ProbeLine(reader, middle);
    if (!line || line->start >= above) break;  // nothing to go by: read on from `below`
    if (line->head < first_head) {
      below = line->start;
    } else {
      above = middle;
    }
  }
  return below;
}

// Loads the month's lines and marks from the whole file or, by a search, from the window's lines.
LoadResult Load(ScheduleState& s, int year, int month, MarksToLoad marks, bool by_search) {
  const bool all_marks = marks == MarksToLoad::kAllMonths;
  ClearMarks(s, all_marks);
  s.loaded_year = year;
  s.loaded_month = month;
  s.unconfirmed = false;

  // The file is read through a small buffer, never held whole; its lines go into the table
  // only once all of it could be read, so an unreadable file leaves the table as it was.
  const MonthWindow window = WindowOf(year, month);
  ScheduleFileReader reader;
  MonthCollector collector(s, window, all_marks);
  const std::uint64_t start = by_search ? SearchReadingStart(reader, window.prev_head) : 0;
  bool ended = false;
  if ((start > 0 && !reader.StartAt(start)) ||
      !CollectLines(reader, collector, window.prev_year_head, by_search, ended)) {
    ClearMarks(s, all_marks);
    RememberVersion(s.version, DayDigests(), std::nullopt, year, month);
    s.ScheduleFileMissing = 1;
    s.MonthTableLast = -1;
    return LoadResult::kUnreadable;
  }
  const int lines = collector.MoveIntoTable();
  RememberVersion(s.version, collector.Digests(), reader.Identity(), year, month);
  s.ScheduleFileMissing = 0;
  s.MonthTableLast = lines - 1;
  // A reading of the whole file from its start is LoadMonth's own.
  s.unconfirmed = start > 0 || !ended;
  return LoadResult::kLoaded;
}

// True when two loads of the same month found the same.
bool SameLoad(const ScheduleState& a, const ScheduleState& b) {
  if (a.MonthTableLast != b.MonthTableLast || a.ScheduleFileMissing != b.ScheduleFileMissing ||
      a.previous_marks != b.previous_marks || a.current_marks != b.current_marks ||
      a.next_marks != b.next_marks || a.lines_beyond_table != b.lines_beyond_table ||
      !(a.version == b.version))
    return false;
  for (int i = 0; i <= a.MonthTableLast; ++i) {
    if (a.MonthTable[static_cast<std::size_t>(i)] != b.MonthTable[static_cast<std::size_t>(i)])
      return false;
  }
  return true;
}

// Passes the entries of whole lines from a month on (or of that month alone) to a visitor,
// passing over the lines that begin as lines of another month (see MonthHeadOrder and HeadOf)
// without reading them whole, until the visitor wants no more.
class EntriesFromMonth {
 public:
  enum Months { kFromTheMonth, kTheMonthAlone };
  EntriesFromMonth(int year, int month, const std::function<bool(const ScheduleEntry&)>& visit,
                   Months months = kFromTheMonth)
      : year_head_(HeadOfYear(year).value_or(0)),
        month_head_(MonthHeadOrder(year, month)),
        alone_(months == kTheMonthAlone),
        visit_(visit) {}

  // Takes every physical line of the text.
  void Take(std::string_view text) {
    TakeLine(text, 0);
    ForEachLaterLineStart(
        text, [&](std::size_t start) { TakeLine(text, start); }, year_head_);
  }
  bool Wanted() const { return wanted_; }

 private:
  void TakeLine(std::string_view text, std::size_t start) {
    if (!wanted_) return;
    const std::string_view rest = text.substr(start);
    if (rest.size() >= kMonthHeadBytes) {
      if (DigitHeadBelow(rest.data(), year_head_)) return;
      const std::uint64_t head = MonthHeadOrder(rest.data());
      if (head != 0 && (head < month_head_ || (alone_ && month_head_ != 0 && head > month_head_)))
        return;
    }
    if (ParseInto(rest.substr(0, FindLineEnd(rest)), e_)) wanted_ = visit_(e_);
  }

  const std::uint32_t year_head_;
  const std::uint64_t month_head_;
  const bool alone_;
  const std::function<bool(const ScheduleEntry&)>& visit_;
  ScheduleEntry e_;
  bool wanted_ = true;
};

}  // namespace

DayDigests::DayDigests() { days.fill(kDigestStart); }

bool ForEachEntryFromMonth(int year, int month,
                           const std::function<bool(const ScheduleEntry&)>& visit) {
  EntriesFromMonth from(year, month, visit);
  ScheduleFileReader reader;
  std::string_view text;
  while (from.Wanted() && reader.NextLines(text)) from.Take(text);
  if (!reader.Open() || reader.Failed()) return false;
  return reader.Finish();
}

void DayDigests::Add(const ScheduleEntry& e) {
  std::uint64_t& h = days[static_cast<std::size_t>(e.day)];
  const std::array<int, 6> fields = {e.year, e.month, e.day, e.category, e.secret, e.notice};
  Mix(h, std::string_view(reinterpret_cast<const char*>(fields.data()), sizeof fields));
  Mix(h, e.text);
  Mix(h, std::string_view("\0", 1));
}

DayDigests DigestDays(std::string_view bytes, int year, int month) {
  DayDigests d;
  const std::function<bool(const ScheduleEntry&)> add = [&](const ScheduleEntry& e) {
    if (e.year == year && e.month == month) d.Add(e);
    return true;  // a line of the month may stand anywhere after it
  };
  EntriesFromMonth(year, month, add, EntriesFromMonth::kTheMonthAlone).Take(BeforeEndMark(bytes));
  return d;
}

LoadResult LoadMonth(ScheduleState& s, int year, int month, MarksToLoad marks) {
  return Load(s, year, month, marks, false);
}

LoadResult LoadMonthBySearch(ScheduleState& s, int year, int month, MarksToLoad marks) {
  return Load(s, year, month, marks, true);
}

std::optional<LoadResult> ConfirmLoad(ScheduleState& s, MarksToLoad marks) {
  if (!s.unconfirmed) return std::nullopt;
  ScheduleState whole = s;
  const LoadResult result = LoadMonth(whole, s.loaded_year, s.loaded_month, marks);
  s.unconfirmed = false;
  if (SameLoad(whole, s)) return std::nullopt;
  s = std::move(whole);
  return result;
}

std::optional<std::vector<std::string>> LinesOfDay(const ScheduleState& s, int year, int month,
                                                   int day) {
  if (s.ScheduleFileMissing == 1) return std::vector<std::string>{};
  const bool loaded = year == s.loaded_year && month == s.loaded_month;
  if (loaded && (day < 1 || day >= kDayIndexes)) return std::vector<std::string>{};
  std::vector<std::string> lines;
  if (loaded && !s.lines_beyond_table[static_cast<std::size_t>(day)]) {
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
    if (e.year == year && e.month == month && e.day == day && HasCalendarDay(e))
      lines.push_back(FormatScheduleEntry(e));
  }
  return lines;
}

}  // namespace data

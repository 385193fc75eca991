// The pieces of the schedule line format that the reader, the month table and the store run
// in their loops over every line, defined here so that each loop has them at hand to inline.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "data/line_scan.h"
#include "data/schedule_line.h"

namespace data::line_format {

// Blanks that separate the fields of a line (line ends have been cut off before).
constexpr bool IsFieldSeparator(char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f'; }

// True for the ASCII digits.
constexpr bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Reads a number of 1 to `width` digits at `pos` that is followed by a separator, and the
// separators after it; false when the field does not fit.
inline bool ReadNumber(std::string_view line, std::size_t& pos, std::size_t width, int& value) {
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
inline bool ReadNumbers(std::string_view line, std::size_t& pos, Numbers& n) {
  pos = 0;
  while (pos < line.size() && IsFieldSeparator(line[pos])) ++pos;
  return ReadNumber(line, pos, 4, n[0]) && ReadNumber(line, pos, 2, n[1]) &&
         ReadNumber(line, pos, 2, n[2]) && ReadNumber(line, pos, 1, n[3]) &&
         ReadNumber(line, pos, 1, n[4]) && ReadNumber(line, pos, 1, n[5]);
}

// True when the month and the day are ones an entry can have.
inline bool InRange(const Numbers& n) {
  return n[1] >= 1 && n[1] <= 12 && n[2] >= 1 && n[2] < kDayIndexes;
}

// Stores the numbers and the text in the entry, reusing its text buffer.
inline void Store(const Numbers& n, std::string_view text, ScheduleEntry& entry) {
  entry.year = n[0];
  entry.month = n[1];
  entry.day = n[2];
  entry.category = n[3];
  entry.secret = n[4];
  entry.notice = n[5];
  entry.text.assign(text);
}

// Parses one physical line (line end already cut off) into `entry`, reusing its text buffer.
inline bool ParseInto(std::string_view line, ScheduleEntry& entry) {
  std::size_t pos = 0;
  Numbers n{};
  if (!ReadNumbers(line, pos, n) || !InRange(n)) return false;
  // The text is the rest of the line without its trailing blanks, blanks inside it included; a
  // NUL in it or more than kMaxTextBytes bytes make the line unfit.
  std::size_t end = line.size();
  while (end > pos && IsFieldSeparator(line[end - 1])) --end;
  if (end == pos || end - pos > kMaxTextBytes) return false;
  const std::string_view text = line.substr(pos, end - pos);
  if (text.find('\0') != std::string_view::npos) return false;
  Store(n, text, entry);
  return true;
}

// Reads a field of the fixed layout: blanks, then at least one digit, filling `width` bytes.
inline bool ReadFixedField(const char* field, int width, int& value) {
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

// The length of the line end at `pos`: a CR LF is one line end, so is a lone CR or LF; 0 at the
// end.
inline std::size_t LineEndLength(std::string_view bytes, std::size_t pos) {
  if (pos >= bytes.size()) return 0;
  return bytes[pos] == '\r' && pos + 1 < bytes.size() && bytes[pos + 1] == '\n' ? 2 : 1;
}

// The bytes of "%4d %2d %2d %1d %1d %1d " in the fixed layout.
inline constexpr std::size_t kFixedHeadBytes = 17;

// Reads the first line of the bytes in one pass when it is in exactly the layout the program
// writes ("%4d %2d %2d %1d %1d %1d " and a text of bytes above the blank up to the line end),
// giving what the general reading gives; `used` is the line with its line end. False for any
// other line, which the general reading then takes.
inline bool ReadFixedLine(std::string_view bytes, ScheduleEntry& entry, std::size_t& used) {
  constexpr std::size_t kHeadBytes = kFixedHeadBytes;
  if (bytes.size() <= kHeadBytes) return false;
  const char* p = bytes.data();
  Numbers n{};
  // Every head byte is a digit or a blank, so no line end can hide in it.
  if (p[4] != ' ' || p[7] != ' ' || p[10] != ' ' || p[12] != ' ' || p[14] != ' ' || p[16] != ' ' ||
      !ReadFixedField(p, 4, n[0]) || !ReadFixedField(p + 5, 2, n[1]) ||
      !ReadFixedField(p + 8, 2, n[2]) || !ReadFixedField(p + 11, 1, n[3]) ||
      !ReadFixedField(p + 13, 1, n[4]) || !ReadFixedField(p + 15, 1, n[5]) || !InRange(n)) {
    return false;
  }
  const std::size_t limit = std::min(bytes.size(), kHeadBytes + kMaxTextBytes + 1);
  std::size_t pos = kHeadBytes;
  while (pos<limit&& static_cast<unsigned char>(bytes[pos])> ' ') ++pos;
  if (pos == kHeadBytes || pos - kHeadBytes > kMaxTextBytes) return false;
  if (pos < bytes.size() && bytes[pos] != '\r' && bytes[pos] != '\n') return false;
  Store(n, bytes.substr(kHeadBytes, pos - kHeadBytes), entry);
  used = pos + LineEndLength(bytes, pos);
  return true;
}

// The position of the first line end (CR or LF) in the text, or npos. memchr looks for each
// kind within windows of a few lines, so text without one of them is still read in linear time.
inline std::size_t FindLineEnd(std::string_view text) {
  constexpr std::size_t kWindow = 256;
  for (std::size_t base = 0; base < text.size(); base += kWindow) {
    const char* p = text.data() + base;
    const std::size_t n = std::min(kWindow, text.size() - base);
    const auto* lf = static_cast<const char*>(std::memchr(p, '\n', n));
    const std::size_t limit = lf != nullptr ? static_cast<std::size_t>(lf - p) : n;
    if (const auto* cr = static_cast<const char*>(std::memchr(p, '\r', limit)))
      return base + static_cast<std::size_t>(cr - p);
    if (lf != nullptr) return base + limit;
  }
  return std::string_view::npos;
}

// The length of the first line of the bytes with its line end, given where it ends (FindLineEnd);
// all of the bytes when it has no line end.
inline std::size_t LengthWithLineEnd(std::string_view bytes, std::size_t end) {
  return end == std::string_view::npos ? bytes.size() : end + LineEndLength(bytes, end);
}

// The line without anything from its first line end on.
inline std::string_view CutAtLineEnd(std::string_view line) {
  return line.substr(0, FindLineEnd(line));
}

// Writes the number right-aligned in `width` columns as "%*d" does; it has at most `width` digits.
inline void PutDigits(char* field, int width, int value) {
  int i = width;
  do {
    field[--i] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value > 0);
  while (i > 0) field[--i] = ' ';
}

// The head the fixed layout gives an entry whose numbers fit their fields (a year of four
// digits at most, one digit for each flag).
using FixedHead = std::array<char, kFixedHeadBytes>;
inline FixedHead FixedHeadOf(const ScheduleEntry& e) {
  FixedHead head;
  std::memcpy(head.data(), "YYYY MM DD C S N ", kFixedHeadBytes);
  PutDigits(head.data(), 4, e.year);
  PutDigits(head.data() + 5, 2, e.month);
  PutDigits(head.data() + 8, 2, e.day);
  head[11] = static_cast<char>('0' + e.category);
  head[13] = static_cast<char>('0' + e.secret);
  head[15] = static_cast<char>('0' + e.notice);
  return head;
}

// True when the line (with its line end) is the bytes the fixed layout gives for its entry, as
// ReadFixedLine read it: the head without leading zeros and a CR LF at the end.
inline bool IsWrittenLine(std::string_view line, const ScheduleEntry& e) {
  constexpr std::size_t kHeadBytes = kFixedHeadBytes;
  if (line.size() < kHeadBytes + 2 || line[line.size() - 2] != '\r' || line.back() != '\n')
    return false;
  if (e.year < 0 || e.year > 9999 || e.category > 9 || e.secret > 9 || e.notice > 9) return false;
  const FixedHead head = FixedHeadOf(e);
  return std::memcmp(line.data(), head.data(), kHeadBytes) == 0;
}

// A field of a written head: the number right-aligned in `width` bytes as "%*d" writes it
// (blanks, then digits without a leading zero) and a blank after it; -1 for any other bytes.
inline int WrittenNumber(const char* field, int width) {
  int i = 0;
  while (i < width - 1 && field[i] == ' ') ++i;
  if (field[width] != ' ' || (field[i] == '0' && i < width - 1)) return -1;
  int v = 0;
  for (; i < width; ++i) {
    if (!IsDigit(field[i])) return -1;
    v = v * 10 + (field[i] - '0');
  }
  return v;
}

// The length of a written text at the start of `bytes`: 1 to kMaxTextBytes bytes above the
// blank followed by CR LF; 0 for anything else.
inline std::size_t WrittenTextLength(std::string_view bytes) {
  const std::size_t reach = std::min(bytes.size(), kMaxTextBytes + 1);  // where the end must be
  std::size_t n = 0;
  if constexpr (std::endian::native == std::endian::little) {
    // Eight bytes at a time: (w - 0x21 in every byte) & ~w & 0x80 in every byte flags the bytes
    // below 0x21, and the lowest flag is always a true one (a borrow only reaches the bytes above
    // a flagged byte, and bytes of 0x80 and above are never flagged).
    constexpr std::uint64_t kOnes = 0x0101010101010101ull;
    for (; n + sizeof(std::uint64_t) <= bytes.size() && n < reach; n += sizeof(std::uint64_t)) {
      std::uint64_t word;
      std::memcpy(&word, bytes.data() + n, sizeof word);
      const std::uint64_t low = (word - kOnes * 0x21) & ~word & (kOnes * 0x80);
      if (low != 0) {
        n += static_cast<std::size_t>(std::countr_zero(low)) / 8;
        break;
      }
    }
  }
  while (n<reach&& static_cast<unsigned char>(bytes[n])> ' ') ++n;
  if (n == 0 || n > kMaxTextBytes || bytes.size() - n < 2 || bytes[n] != '\r' ||
      bytes[n + 1] != '\n')
    return 0;
  return n;
}

// Tells the lines that are exactly as the program writes them (what ReadFixedLine reads and
// IsWrittenLine accepts) by their date key alone, without storing their text. Lines of one
// month share their first 8 bytes and lines of one day their first 11, so a line that begins as
// the last one recognised has only the rest of its head checked.
class WrittenLineKeys {
 public:
  // The date key (DateKey) of the first line of the bytes when it is a written line, with its
  // length and CR LF in `used`; 0 for any other line.
  int KeyOf(std::string_view bytes, std::size_t& used) {
    constexpr std::size_t kDayBytes = 11;  // "%4d %2d %2d "
    if (bytes.size() < kFixedHeadBytes + 3) return 0;
    const char* p = bytes.data();
    const std::uint64_t month_head = Word(p);
    const std::uint64_t day_head = Word(p + kDayBytes - sizeof(std::uint64_t));
    if (month_key_ == 0 || month_head != month_head_) {
      const int year = WrittenNumber(p, 4);
      const int month = WrittenNumber(p + 5, 2);
      if (year < 0 || month < 1 || month > 12) return 0;
      month_key_ = year * 100 + month;
      month_head_ = month_head;
      key_ = 0;
    }
    if (key_ == 0 || day_head != day_head_) {
      const int day = WrittenNumber(p + 8, 2);
      if (day < 1 || day >= kDayIndexes) return 0;
      key_ = month_key_ * 100 + day;
      day_head_ = day_head;
    }
    if (WrittenNumber(p + 11, 1) < 0 || WrittenNumber(p + 13, 1) < 0 ||
        WrittenNumber(p + 15, 1) < 0)
      return 0;
    const std::size_t text = WrittenTextLength(bytes.substr(kFixedHeadBytes));
    if (text == 0) return 0;
    used = kFixedHeadBytes + text + 2;
    return key_;
  }

 private:
  static std::uint64_t Word(const char* p) {
    std::uint64_t word;
    std::memcpy(&word, p, sizeof word);
    return word;
  }

  // The last month and day recognised: their first bytes (as words) and keys, 0 for none.
  std::uint64_t month_head_ = 0;
  std::uint64_t day_head_ = 0;
  int month_key_ = 0;
  int key_ = 0;
};

// The day of a written head's "%2d" field, 1 to 31 without a leading zero; 0 for any other
// bytes. Without a branch, as it is read for every line of a run.
inline int WrittenDay(const char* field) {
  const unsigned tens = static_cast<unsigned char>(field[0]);
  const unsigned ones = static_cast<unsigned char>(field[1]) - '0';
  // A blank and the digits '0' to '9' have 0 to 9 in their low four bits.
  const unsigned day = (tens & 0x0F) * 10 + ones;
  const bool fits = ((tens == ' ') | (tens - '1' < 9)) & (ones < 10) & (day - 1 < 31);
  return fits ? static_cast<int>(day) : 0;
}

// True when the eight bytes from the day's last digit on are " C S N " after that digit: a
// blank after the day and three flags of one digit, each with a blank after it.
inline bool WrittenFlags(const char* from_day_digit) {
  std::uint64_t w;
  std::memcpy(&w, from_day_digit, sizeof w);
  if constexpr (std::endian::native != std::endian::little) w = __builtin_bswap64(w);
  // Bytes 1, 3, 5 and 7 are blanks; bytes 2, 4 and 6 are 0x30 to 0x39.
  constexpr std::uint64_t kBlankBytes = 0xFF00FF00FF00FF00ull;
  constexpr std::uint64_t kDigitHigh = 0x00F000F000F00000ull;
  constexpr std::uint64_t kDigitLow = 0x000F000F000F0000ull;
  return (w & kBlankBytes) == 0x2000200020002000ull && (w & kDigitHigh) == 0x0030003000300000ull &&
         (((w & kDigitLow) + 0x0006000600060000ull) & 0x0010001000100000ull) == 0;
}

// Finds runs of written lines (those WrittenLineKeys tells) whose date keys lie in a range, a
// window of blocks at a time: a block scan gives the window's line feeds and the bytes up to
// the blank, so that a line is checked with a few bit operations and no loop over its bytes,
// and the lines of a window are checked one independent of the other.
class WrittenRuns {
 public:
  explicit WrittenRuns(std::string_view text, BlockScan scan = BestBlockScan())
      : text_(text), scan_(scan) {}

  // The bytes of the written lines from `at` (the start of a line) on, up to the first line
  // that is not written or whose date key k is not first <= k < last or of the month
  // `other_than` (a MonthKey).
  std::size_t RunAt(std::size_t at, int first, int last, int other_than) {
    first_ = first;
    last_ = last;
    other_than_ = other_than;
    if (month_key_ != 0) TakeDays();
    std::size_t pos = at;
    while (pos < text_.size()) {
      if (!loaded_ || pos < base_ || pos - base_ >= kWindowBytes) Load(pos - pos % kWindowBytes);
      // The line at s ends at the first line feed after it.
      std::size_t s = pos - base_;
      std::size_t next = static_cast<std::size_t>(
          std::lower_bound(ends_.begin(), ends_.begin() + listed_, s) - ends_.begin());
      for (; next < listed_ && s < kWindowBytes; ++next) {
        const std::size_t f = ends_[next];
        if (!IsRunLine(s, f)) return base_ + s - at;
        s = f + 1;
      }
      pos = base_ + s;
      // A line of the window without a line feed in reach is no written line.
      if (s < kWindowBytes) break;
    }
    return std::min(pos, text_.size()) - at;
  }

 private:
  static constexpr std::size_t kWindowBlocks = 64;
  static constexpr std::size_t kWindowBytes = kWindowBlocks * kScanBlockBytes;
  // A written line that starts in the window ends within this many blocks after it.
  static constexpr std::size_t kReachBlocks =
      (kFixedHeadBytes + kMaxTextBytes + 2 + kScanBlockBytes - 1) / kScanBlockBytes;
  static constexpr std::size_t kBlocks = kWindowBlocks + kReachBlocks;

  // Scans the window at `base` and the blocks in reach after it, and lists its line feeds.
  void Load(std::size_t base) {
    base_ = base;
    loaded_ = true;
    const std::size_t bytes = std::min(kBlocks * kScanBlockBytes, text_.size() - base);
    const std::size_t whole = bytes / kScanBlockBytes;
    ScanTextBlocks(scan_, text_.data() + base, whole, lf_.data(), low_.data());
    std::size_t blocks = whole;
    if (const std::size_t tail = bytes % kScanBlockBytes; tail != 0) {
      // The last bytes of the text, in a block of NULs, which are neither line feeds nor text.
      std::array<char, kScanBlockBytes> last{};
      std::memcpy(last.data(), text_.data() + base + whole * kScanBlockBytes, tail);
      ScanTextBlocks(scan_, last.data(), 1, &lf_[whole], &low_[whole]);
      ++blocks;
    }
    std::fill(low_.begin() + static_cast<std::ptrdiff_t>(blocks), low_.end(), 0);
    std::size_t listed = 0;
    for (std::size_t b = 0; b < blocks; ++b)
      ListBits(lf_[b], static_cast<std::uint16_t>(b * kScanBlockBytes), ends_.data(), listed);
    listed_ = listed;
  }

  // The offset from `pos` in the window of the first byte up to the blank at or after it, as
  // far as two blocks reach (128 when there is none).
  std::size_t NextLow(std::size_t pos) const {
    const std::size_t w = pos / kScanBlockBytes;
    const unsigned shift = pos % kScanBlockBytes;
    // The 64 bits from `shift` on of two masks side by side (the second shifted in two steps,
    // since a shift by 64 is undefined).
    const auto bits = [shift](std::uint64_t low, std::uint64_t high) {
      return (low >> shift) | ((high << 1) << (kScanBlockBytes - 1 - shift));
    };
    const std::uint64_t near = bits(low_[w], low_[w + 1]);
    const std::uint64_t far = bits(low_[w + 1], low_[w + 2]);
    constexpr std::uint64_t kTopBit = std::uint64_t{1} << (kScanBlockBytes - 1);
    return near != 0 ? static_cast<std::size_t>(std::countr_zero(near))
                     : kScanBlockBytes + static_cast<std::size_t>(std::countr_zero(far | kTopBit));
  }

  // The days of the month of key month_key_ whose keys are asked for.
  void TakeDays() {
    const long long month_first = static_cast<long long>(month_key_) * 100;
    const long long from = std::max<long long>(first_ - month_first, 1);
    const long long to = std::min<long long>(last_ - month_first, kDayIndexes);
    first_day_ = static_cast<unsigned>(std::min<long long>(from, kDayIndexes));
    days_ = month_key_ != other_than_ && to > from ? static_cast<unsigned>(to - from) : 0;
  }

  // True when the window's bytes from s to the line feed at f are a written line of a key asked
  // for.
  bool IsRunLine(std::size_t s, std::size_t f) {
    const std::size_t length = f + 1 - s;
    if (length < kFixedHeadBytes + 3 || length > kFixedHeadBytes + kMaxTextBytes + 2) return false;
    const char* head = text_.data() + base_ + s;
    std::uint64_t month_head;
    std::memcpy(&month_head, head, sizeof month_head);
    if (month_head != month_head_) {
      // Lines of one month share their first eight bytes.
      const int year = WrittenNumber(head, 4);
      const int month = WrittenNumber(head + 5, 2);
      if (year < 0 || month < 1 || month > 12) return false;
      month_head_ = month_head;
      month_key_ = MonthKey(year, month);
      TakeDays();
    }
    const auto day = static_cast<unsigned>(WrittenDay(head + 8));
    // The text is the bytes above the blank before a CR LF: the first byte up to the blank after
    // the head is the CR before the line feed.
    return (day - first_day_ < days_) & WrittenFlags(head + 9) & (head[length - 2] == '\r') &
           (NextLow(s + kFixedHeadBytes) == length - kFixedHeadBytes - 2);
  }

  std::string_view text_;
  BlockScan scan_;
  bool loaded_ = false;
  std::size_t base_ = 0;  // where the window starts in the text
  std::array<std::uint64_t, kBlocks> lf_{};
  std::array<std::uint64_t, kBlocks + 1> low_{};  // one more block of none, for NextLow
  std::array<std::uint16_t, kBlocks * kScanBlockBytes + kListedAtOnce> ends_{};
  std::size_t listed_ = 0;
  // The keys asked for.
  int first_ = 0;
  int last_ = 0;
  int other_than_ = 0;
  // The month of the last line checked: its first eight bytes and its key (0: none, and no day
  // of it is asked for), and its days asked for: days_ from first_day_ on.
  std::uint64_t month_head_ = 0;
  int month_key_ = 0;
  unsigned first_day_ = 0;
  unsigned days_ = 0;
};

// Appends the entry in the fixed layout; fields that fit their widths are written digit by
// digit (the common case, many times per rewrite), anything else through snprintf.
inline void AppendFormatted(const ScheduleEntry& e, std::string& out) {
  const auto fits = [](int v, int limit) { return v >= 0 && v <= limit; };
  if (fits(e.year, 9999) && fits(e.month, 99) && fits(e.day, 99) && fits(e.category, 9) &&
      fits(e.secret, 9) && fits(e.notice, 9)) {
    const FixedHead head = FixedHeadOf(e);
    out.append(head.data(), head.size());
  } else {
    char head[96];
    const int n = std::snprintf(head, sizeof head, "%4d %2d %2d %1d %1d %1d ", e.year, e.month,
                                e.day, e.category, e.secret, e.notice);
    out.append(head, static_cast<std::size_t>(std::max(n, 0)));
  }
  out += e.text;
}

}  // namespace data::line_format

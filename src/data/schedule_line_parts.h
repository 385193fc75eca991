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

// The recurring-event loader and the day rule.
//
// The file is read as MS-DOS text mode read it, so that what is kept is the same bytes:
// - a CR directly before an LF is part of the line end: CR LF reaches the line reader as one
//   LF byte, exactly like a plain LF. A line end therefore always occupies one byte, it counts
//   once towards the 98 bytes of a read, and "drop the last byte" of a kept line that ends in
//   its line end removes the whole line end, CR LF included. A CR anywhere else is a byte of
//   the line;
// - a Ctrl+Z (0x1A) byte ends the file, so the end-of-file mark of DOS editors is no line;
// - each read takes at most 98 bytes up to and including the LF; the rest of a longer line is
//   read by the next reads, and every piece is handled as a line of its own;
// - a line is a C string: a NUL byte ends what is seen of it (the read itself still runs to
//   its LF or its 98 bytes).
#include "data/recurring_events.h"

#include <algorithm>
#include <cstdio>
#include <optional>

#include "data/files.h"
#include "data/recurring_format.h"

namespace data {
namespace {

constexpr char kEndOfFileMark = '\x1A';
constexpr int kAnyMonth = 0;  // monthly and weekly lines have blanks in the month field

// True for the bytes the standard decimal conversion skips before a number.
bool IsConversionSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Reads a file byte by byte as text mode does (CR LF as LF, Ctrl+Z as the end) in pieces as a
// line buffer of kRecurringReadBufferBytes bytes takes them.
class TextModeLineReader {
 public:
  explicit TextModeLineReader(std::FILE* file) : file_(file) {}

  // The next piece as a C string sees it; false when the file has no more bytes.
  bool Next(std::string& piece) {
    piece.clear();
    bool any = false;
    bool seen_nul = false;
    for (int n = 0; n < kRecurringReadBufferBytes - 1; ++n) {
      const int c = NextByte();
      if (c == EOF) break;
      any = true;
      if (c == '\0') seen_nul = true;
      if (!seen_nul) piece.push_back(static_cast<char>(c));
      if (c == '\n') break;
    }
    return any;
  }

 private:
  // One byte after the text-mode translation, or EOF.
  int NextByte() {
    if (ended_) return EOF;
    int c = std::getc(file_);
    if (c == EOF || c == static_cast<unsigned char>(kEndOfFileMark)) {
      ended_ = true;
      return EOF;
    }
    if (c == '\r') {
      const int next = std::getc(file_);
      if (next == '\n') return '\n';
      if (next != EOF) std::ungetc(next, file_);
    }
    return c;
  }

  std::FILE* file_;
  bool ended_ = false;
};

// The bytes from the 1-based column to the end of the line.
std::string_view FromColumn(std::string_view line, int column) {
  const auto start = static_cast<std::size_t>(column - 1);
  return start < line.size() ? line.substr(start) : std::string_view{};
}

// The text without its last byte (the line end, or the last byte of a line cut at 58 bytes).
std::string WithoutLastByte(std::string_view text) {
  return std::string(text.substr(0, text.empty() ? 0 : text.size() - 1));
}

// The month field a line is kept by.
int MonthField(std::string_view line) {
  return !line.empty() && line[0] == kBirthdayWithAgeType ? RecurringField(line, 6, 2)
                                                          : RecurringField(line, 2, 2);
}

// Copies the first kept bytes of the line into the next slot.
void Keep(RecurringTable& table, std::string_view line) {
  auto& slot = table.slots[static_cast<std::size_t>(table.count)];
  slot.fill('\0');
  line.copy(slot.data(), std::min<std::size_t>(line.size(), kRecurringKeptBytes));
  ++table.count;
}

}  // namespace

std::string_view RecurringTable::Line(int index) const {
  if (index < 0 || index >= count) return {};
  const auto& slot = slots[static_cast<std::size_t>(index)];
  std::string_view bytes(slot.data(), slot.size());
  return bytes.substr(0, bytes.find('\0'));
}

void LoadRecurringEvents(RecurringTable& table, int month) {
  table.count = 0;
  const std::optional<std::string> name = FindFileNoCase(kRecurringFileName);
  if (!name) return;
  std::FILE* file = OpenRegularStream(*name);
  if (file == nullptr) return;
  TextModeLineReader reader(file);
  std::string line;
  while (table.count < kRecurringSlotCount && reader.Next(line)) {
    const int field = MonthField(line);
    if (field == kAnyMonth || field == month) Keep(table, line);
  }
  std::fclose(file);
}

int RecurringField(std::string_view line, int column, int width) {
  const std::string_view field =
      FromColumn(line, column).substr(0, static_cast<std::size_t>(width));
  std::size_t i = 0;
  while (i < field.size() && IsConversionSpace(field[i])) ++i;
  bool negative = false;
  if (i < field.size() && (field[i] == '+' || field[i] == '-')) negative = field[i++] == '-';
  int value = 0;
  for (; i < field.size() && field[i] >= '0' && field[i] <= '9'; ++i)
    value = value * 10 + (field[i] - '0');
  return negative ? -value : value;
}

RecurringMatch MatchRecurringEvent(std::string_view line, int month, int day, int weekday) {
  RecurringMatch match;
  if (line.empty()) return match;
  const char type = line[0];
  bool ordinary = false;
  switch (type) {
    case kYearlyType:
      ordinary = RecurringField(line, 2, 2) == month && RecurringField(line, 4, 2) == day;
      break;
    case kMonthlyType:
      ordinary = RecurringField(line, 4, 2) == day;
      break;
    case kWeeklyType:
      ordinary = RecurringField(line, 6, 1) == weekday;
      break;
    case kBirthdayWithAgeType:
      if (RecurringField(line, 6, 2) == month && RecurringField(line, 8, 2) == day) {
        match.kind = RecurringKind::kBirthday;
        match.birth_year = RecurringField(line, 2, 4);
        match.text = WithoutLastByte(FromColumn(line, kBirthdayTextColumn));
        match.colour = RecurringColour(type);
      }
      return match;
    default:
      return match;
  }
  if (!ordinary) return match;
  match.colour = RecurringColour(type);
  match.text = WithoutLastByte(FromColumn(line, kEventTextColumn));
  const bool reservation = line.size() >= static_cast<std::size_t>(kEventTextColumn) &&
                           line[static_cast<std::size_t>(kEventTextColumn - 1)] == kReservationMark;
  match.kind = reservation ? RecurringKind::kReservation : RecurringKind::kOrdinary;
  if (reservation) match.command = WithoutLastByte(FromColumn(line, kReservationCommandColumn));
  return match;
}

console::ColorCode RecurringColour(char type) {
  switch (type) {
    case kYearlyType:
      return console::kGreen;
    case kMonthlyType:
      return console::kYellow;
    case kWeeklyType:
      return console::kCyan;
    default:
      return 0;
  }
}

}  // namespace data

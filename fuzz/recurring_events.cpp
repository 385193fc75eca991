// The recurring-event file YOTEIKA.CAL: the month loader, the day rule and the work box that
// lists a day's events. The input is one byte for the month and the weekday of the 1st, then
// the file's bytes. Checked: the table keeps exactly the pieces a DOS text-mode read of 98 bytes
// gives (CR LF as one line end, Ctrl+Z as the end, NUL ending what is seen), their first 58
// bytes and zeros after them, at most 100; every match fits its line's type; listing a day
// writes nothing outside the work box and clears the first-start flag as documented.
#include "data/recurring_events.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "console/clock.h"
#include "console/keyboard.h"
#include "console/screen.h"
#include "console/ui.h"
#include "data/model.h"
#include "data/start_counter.h"
#include "mainscreen/recurring_pane.h"
#include "support/fuzz_support.h"

namespace {

using data::RecurringKind;
using fuzzing::Printable;

constexpr int kPieceBytes = data::kRecurringReadBufferBytes - 1;

// The lines as the loader should see them, before the month filter.
std::vector<std::string> ExpectedPieces(std::string_view file) {
  file = file.substr(0, file.find('\x1A'));
  std::string text;
  for (std::size_t i = 0; i < file.size(); ++i) {
    if (file[i] == '\r' && i + 1 < file.size() && file[i + 1] == '\n') continue;
    text.push_back(file[i]);
  }
  std::vector<std::string> pieces;
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t n = 0;
    while (pos + n < text.size() && n < static_cast<std::size_t>(kPieceBytes)) {
      ++n;
      if (text[pos + n - 1] == '\n') break;
    }
    const std::string_view piece = std::string_view(text).substr(pos, n);
    pieces.emplace_back(piece.substr(0, piece.find('\0')));
    pos += n;
  }
  return pieces;
}

// The month field a line is kept by.
int MonthField(std::string_view line) {
  return !line.empty() && line[0] == '4' ? data::RecurringField(line, 6, 2)
                                         : data::RecurringField(line, 2, 2);
}

// Checks the matches of one line on every day of the month.
void CheckMatches(std::string_view line, int month, int first_weekday) {
  for (int day = 1; day <= 31; ++day) {
    const int weekday = (first_weekday + day - 1) % 7;
    const data::RecurringMatch m = data::MatchRecurringEvent(line, month, day, weekday);
    const char type = line.empty() ? '\0' : line[0];
    auto where = [&] {
      return Printable(line) + " on day " + std::to_string(day);
    };  // only for a failure
    switch (m.kind) {
      case RecurringKind::kNoMatch:
        FUZZ_CHECK(m.text.empty() && m.command.empty() && m.colour == 0, where());
        break;
      case RecurringKind::kBirthday:
        FUZZ_CHECK(type == '4' && m.command.empty(), where());
        FUZZ_CHECK(line.size() > 10 ? m.text.size() == line.size() - 11 : m.text.empty(), where());
        break;
      case RecurringKind::kOrdinary:
      case RecurringKind::kReservation: {
        FUZZ_CHECK(type == '1' || type == '2' || type == '3', where());
        FUZZ_CHECK(m.colour == data::RecurringColour(type) && m.colour != 0, where());
        const bool marked = line.size() >= 7 && line[6] == data::kReservationMark;
        FUZZ_CHECK((m.kind == RecurringKind::kReservation) == marked, where());
        FUZZ_CHECK(line.size() > 6 ? m.text.size() == line.size() - 7 : m.text.empty(), where());
        FUZZ_CHECK(std::string_view(line)
                       .substr(std::min<std::size_t>(6, line.size()))
                       .starts_with(m.text),
                   where());
        FUZZ_CHECK(marked && line.size() > 7 ? m.command == m.text.substr(1) : m.command.empty(),
                   where());
        break;
      }
    }
  }
}

// Lists the day in the work box of a fresh Ui and checks what changed on the screen.
void CheckWorkBox(data::Model& model, int month, int day, int weekday, bool first_start) {
  // The reservation prompt shows the clock; a fixed one keeps every run alike.
  const console::FixedClock clock(console::LocalTime{1993, 6, 9, 10, 0, 0, 0});
  // Every reservation prompt is answered "n", so no command runs.
  fuzzing::PlaybackKeySource keys({}, console::TermEvent::Char("n"), data::kRecurringSlotCount);
  console::Ui ui(&keys, &clock);
  const console::Planes before = ui.screen.planes;
  model.session.FirstStartToday = first_start ? data::kFirstStartToday : 0;
  mainscreen::ShowRecurringEvents(ui, model, 1993, month, day, weekday);

  const auto& after = ui.screen.planes;
  constexpr std::size_t kFirst =
      static_cast<std::size_t>(mainscreen::kRecurringFirstRow - 1) * console::kRowBytes;
  constexpr std::size_t kEnd =
      static_cast<std::size_t>(mainscreen::kRecurringFirstRow + mainscreen::kRecurringShownLines) *
      console::kRowBytes;
  for (std::size_t i = 0; i < console::kPlaneBytes; ++i) {
    if (i >= kFirst && i < kEnd) continue;
    FUZZ_CHECK(after.chars[i] == before.chars[i] && after.attrs[i] == before.attrs[i],
               "the listing wrote outside the work box at offset " + std::to_string(i));
  }

  const data::RecurringTable& table = model.recurring;
  int matches = 0;
  for (int i = 0; i < table.count; ++i) {
    if (data::MatchRecurringEvent(table.Line(i), month, day, weekday).kind !=
        RecurringKind::kNoMatch)
      ++matches;
  }
  const int expected_flag =
      first_start && matches >= mainscreen::kRecurringShownLines ? data::kFirstStartToday : 0;
  FUZZ_CHECK(model.session.FirstStartToday == expected_flag,
             "first-start flag " + std::to_string(model.session.FirstStartToday) + " after " +
                 std::to_string(matches) + " matches");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzing::EnterScratchDirectory();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const int month = data[0] % 12 + 1;
  const int first_weekday = (data[0] >> 4) % 7;
  const std::string_view file(reinterpret_cast<const char*>(data) + 1, size - 1);

  fuzzing::ClearScratchDirectory();
  fuzzing::WriteScratchFile("YOTEIKA.CAL", file);
  data::Model model;
  data::LoadRecurringEvents(model.recurring, month);
  const data::RecurringTable& table = model.recurring;

  std::vector<std::string> expected;
  for (const std::string& piece : ExpectedPieces(file)) {
    if (expected.size() == static_cast<std::size_t>(data::kRecurringSlotCount)) break;
    const int field = MonthField(piece);
    if (field == 0 || field == month)
      expected.push_back(piece.substr(0, data::kRecurringKeptBytes));
  }
  FUZZ_CHECK(table.count == static_cast<int>(expected.size()),
             "table holds " + std::to_string(table.count) + " lines, expected " +
                 std::to_string(expected.size()));
  for (int i = 0; i < table.count; ++i) {
    const std::string_view line = table.Line(i);
    FUZZ_CHECK(line == expected[static_cast<std::size_t>(i)],
               "line " + std::to_string(i) + ": " + Printable(line));
    const auto& slot = table.slots[static_cast<std::size_t>(i)];
    FUZZ_CHECK(std::all_of(slot.begin() + static_cast<std::ptrdiff_t>(line.size()), slot.end(),
                           [](char c) { return c == '\0'; }),
               "bytes after the kept line in slot " + std::to_string(i));
  }
  FUZZ_CHECK(table.Line(table.count).empty() && table.Line(-1).empty(), "a line outside the table");

  // The day rule on the kept lines and on every piece as the file holds it (longer lines too).
  for (int i = 0; i < table.count; ++i) CheckMatches(table.Line(i), month, first_weekday);
  for (const std::string& piece : ExpectedPieces(file)) CheckMatches(piece, month, first_weekday);

  const int day = data[0] % 31 + 1;
  CheckWorkBox(model, month, day, (first_weekday + day - 1) % 7, (data[0] & 0x40) != 0);
  return 0;
}

// EVTADD's answers. The input is one byte choosing the mode (/1, /2, /3, /C), the console
// encoding and what YOTEIKA.CAL holds before the run (nothing, a line, a line without its line
// end, a line and the DOS end mark), then the answers as typed. Checked: the run ends normally;
// the old lines stay and new lines start on a line of their own after them; every new line has
// the layout of its mode, a date in range and a text of whole Shift-JIS characters without
// control codes, at most 255 bytes; YOTEIKA reads each new line back on its own date with its
// text; and the console output holds no control code but the line end.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "console/encoding.h"
#include "data/recurring_events.h"
#include "data/recurring_format.h"
#include "evtadd/evtadd.h"
#include "support/fuzz_support.h"

namespace {

using data::RecurringKind;
using fuzzing::Printable;

constexpr std::array<std::string_view, 4> kModes = {"/1", "/2", "/3", "/C"};
constexpr std::array<std::string_view, 4> kBefore = {"", "2  10 old\r\n", "2  10 old",
                                                     "2  10 old\r\n\x1A"};

// What the file holds before the new lines: the old content without its end mark, on a line end.
std::string KeptPart(std::string_view before) {
  std::string kept(before);
  if (!kept.empty() && kept.back() == '\x1A') kept.pop_back();
  if (!kept.empty() && kept.back() != '\n') kept += "\r\n";
  return kept;
}

// Checks one new line (without its CR LF) against its mode and reads it back as YOTEIKA does.
void CheckLine(const std::string& line, int mode) {
  auto where = [&] { return Printable(line); };  // built only for a failure
  FUZZ_CHECK(line.size() > 6, where());
  const char type = mode == 1   ? data::kMonthlyType
                    : mode == 2 ? data::kWeeklyType
                                : data::kYearlyType;
  FUZZ_CHECK(line[0] == type, where());
  int month = 1, day = 1, weekday = 0;
  if (mode == 1) {
    FUZZ_CHECK(line.starts_with("2  ") && line[5] == ' ', where());
    day = data::RecurringField(line, 4, 2);
  } else if (mode == 2) {
    FUZZ_CHECK(line.starts_with("3    ") && line[5] >= '0' && line[5] <= '6', where());
    weekday = line[5] - '0';
  } else {
    FUZZ_CHECK(line[5] == ' ', where());
    month = data::RecurringField(line, 2, 2);
    day = data::RecurringField(line, 4, 2);
    FUZZ_CHECK(month >= 1 && month <= 12, where());
  }
  FUZZ_CHECK(day >= 1 && day <= 31, where());

  const std::string_view text = std::string_view(line).substr(6);
  std::string_view answer = text;
  if (mode == 3) {
    FUZZ_CHECK(text.ends_with(data::BirthdayTextSuffix()) &&
                   text.size() > data::BirthdayTextSuffix().size(),
               where());
    answer.remove_suffix(data::BirthdayTextSuffix().size());
  }
  FUZZ_CHECK(!answer.empty() && answer.size() <= evtadd::kTextBytes && fuzzing::IsWholeSjis(answer),
             where());
  FUZZ_CHECK(std::none_of(answer.begin(), answer.end(),
                          [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; }),
             where());

  // As the loader keeps it, the line ends in LF, which the rule drops with the last byte.
  const data::RecurringMatch m = data::MatchRecurringEvent(line + "\n", month, day, weekday);
  // A "*" at the start of the text marks a reservation, a birthday's name included.
  const bool reservation = text.starts_with('*');
  FUZZ_CHECK(m.kind == (reservation ? RecurringKind::kReservation : RecurringKind::kOrdinary),
             where());
  FUZZ_CHECK(m.text == text, where() + " reads back as " + Printable(m.text));
  if (reservation) FUZZ_CHECK(m.command == text.substr(1), where());
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzing::EnterScratchDirectory();  // no "fepsw.com" here, so no program runs
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const int mode = data[0] & 3;
  const auto encoding =
      (data[0] & 4) != 0 ? evtadd::ConsoleEncoding::kShiftJis : evtadd::ConsoleEncoding::kUtf8;
  const std::string_view before = kBefore[(data[0] >> 3) & 3];

  fuzzing::ClearScratchDirectory();
  if (!before.empty()) fuzzing::WriteScratchFile("YOTEIKA.CAL", before);
  std::istringstream in(std::string(reinterpret_cast<const char*>(data) + 1, size - 1));
  std::ostringstream out;
  const std::array<std::string_view, 1> args = {kModes[static_cast<std::size_t>(mode)]};
  const int status = evtadd::Run(args, in, out, encoding);
  FUZZ_CHECK(status == evtadd::kExitNormal, "exit status " + std::to_string(status));

  const std::string said = out.str();
  for (char c : said)
    FUZZ_CHECK(static_cast<unsigned char>(c) >= 0x20 || c == '\n',
               "console output " + Printable(said));
  if (encoding == evtadd::ConsoleEncoding::kUtf8)
    FUZZ_CHECK(console::Utf8ToSjis(said).has_value(), Printable(said));

  const std::string name = before.empty() ? std::string(data::kRecurringFileName) : "YOTEIKA.CAL";
  const auto file = fuzzing::ReadScratchFile(name);
  FUZZ_CHECK(file.has_value(), "no recurring-event file");
  if (*file == before) return 0;  // nothing was added
  const std::string kept = KeptPart(before);
  FUZZ_CHECK(file->starts_with(kept), "the old lines changed: " + Printable(*file));
  std::string_view added = std::string_view(*file).substr(kept.size());
  std::vector<std::string> lines;
  while (!added.empty()) {
    const std::size_t end = added.find("\r\n");
    FUZZ_CHECK(end != std::string_view::npos,
               "a new line without its line end: " + Printable(added));
    lines.emplace_back(added.substr(0, end));
    added.remove_prefix(end + 2);
  }
  for (const std::string& line : lines) CheckLine(line, mode);

  // The loader keeps a short new line as it stands, on its own month, while the table has room:
  // it reads a long line in pieces of 98 bytes, each taking a slot of its own.
  std::size_t pieces = 0;
  for (const std::string& line : lines) pieces += (line.size() + 2 + 97) / 98;
  if (before.empty() && pieces <= static_cast<std::size_t>(data::kRecurringSlotCount)) {
    for (const std::string& line : lines) {
      if (line.size() + 1 > static_cast<std::size_t>(data::kRecurringKeptBytes)) continue;
      const int month = line[0] == data::kYearlyType ? data::RecurringField(line, 2, 2) : 1;
      data::RecurringTable table;
      data::LoadRecurringEvents(table, month);
      bool found = false;
      for (int i = 0; i < table.count && !found; ++i) found = table.Line(i) == line + "\n";
      FUZZ_CHECK(found, "the loader does not keep " + Printable(line));
    }
  }
  return 0;
}

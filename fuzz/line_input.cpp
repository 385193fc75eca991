// The one-line input box fed from a UTF-8 terminal: the bytes go through the key decoder and
// the keyboard layer (with the function-key table in force) into InputLine. The input is one
// byte choosing that table (the start-up table or the command table), then the terminal bytes;
// RETURN follows them. Checked: the line is at most 18 bytes of whole Shift-JIS characters
// without control codes, exactly what the documented editing rules make of the keys; an empty
// line leaves the destination alone; Ctrl+C ends the input; nothing is drawn outside the box,
// and the box shows the line.
#include "widgets/line_input.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "console/console_text.h"
#include "console/encoding.h"
#include "console/key_decoder.h"
#include "console/keyboard.h"
#include "console/screen.h"
#include "console/ui.h"
#include "support/fuzz_support.h"

namespace {

using console::KeyCode;
using console::TermEvent;
using fuzzing::Printable;

constexpr int kTextRow = 11;
constexpr int kTextColumn = 29;  // after the "?" prompt
constexpr int kTextCells = 23;   // up to the right border of the box

// The xterm key strings (infocmp xterm-256color).
console::TerminfoKeys XtermKeys() {
  console::TerminfoKeys k;
  k.kf = {"\x1bOP",   "\x1bOQ",   "\x1bOR",   "\x1bOS",   "\x1b[15~",
          "\x1b[17~", "\x1b[18~", "\x1b[19~", "\x1b[20~", "\x1b[21~"};
  k.kf11 = "\x1b[23~";
  k.kpp = "\x1b[5~";
  k.knp = "\x1b[6~";
  k.kich1 = "\x1b[2~";
  k.kdch1 = "\x1b[3~";
  k.khome = "\x1bOH";
  k.kend = "\x1bOF";
  k.kcuu1 = "\x1bOA";
  k.kcud1 = "\x1bOB";
  k.kcub1 = "\x1bOD";
  k.kcuf1 = "\x1bOC";
  return k;
}

// The terminal's bytes as events, all taken (a lone ESC included) as a second later.
std::vector<TermEvent> Decode(std::string_view bytes) {
  static const auto table = console::BuildKeyTable(XtermKeys());
  console::KeyDecoder decoder(table, console::TextEncoding::Utf8);
  const console::KeyDecoder::Clock::time_point t{};
  std::vector<TermEvent> events;
  decoder.Feed(bytes, t);
  while (auto e = decoder.Next(t)) events.push_back(std::move(*e));
  while (auto e = decoder.Next(t + std::chrono::seconds(1))) events.push_back(std::move(*e));
  return events;
}

// What the line editor's rules make of the events: the line, and whether Ctrl+C came first.
struct Expected {
  std::string line;
  bool interrupted = false;
};

Expected Model(const std::vector<TermEvent>& events, const console::FunctionKeyTable& installed) {
  Expected out;
  std::vector<std::size_t> widths;
  auto append = [&](std::string_view character) {
    if (out.line.size() + character.size() > widgets::kInputLineBytes) return;
    out.line += character;
    widths.push_back(character.size());
  };
  auto erase_last = [&] {
    if (widths.empty()) return;
    out.line.resize(out.line.size() - widths.back());
    widths.pop_back();
  };
  // One key code or character; true when it ends the line.
  auto press = [&](KeyCode code, std::string_view character) {
    if (character.size() == 2) {
      append(character);
    } else if (code == console::kKeyReturn) {
      return true;
    } else if (code == 0x08) {
      erase_last();
    } else if (code == console::kKeyEsc) {
      out.line.clear();
      widths.clear();
    } else if ((code >= 0x20 && code <= 0x7E) || (code >= 0xA1 && code <= 0xDF)) {
      append(character);
    }
    return false;
  };
  for (const TermEvent& e : events) {
    if (e.kind == TermEvent::Kind::Interrupt) {
      out.interrupted = true;
      return out;
    }
    if (e.kind == TermEvent::Kind::Text) {
      if (press(static_cast<unsigned char>(e.text[0]), e.text)) return out;
      continue;
    }
    for (char ch : installed.Sends(static_cast<int>(e.key))) {
      if (press(static_cast<unsigned char>(ch), std::string_view(&ch, 1))) return out;
    }
  }
  return out;
}

// The screen after an empty line was entered: the box alone, drawn on a fresh Ui.
console::Planes EmptyBoxScreen() {
  fuzzing::PlaybackKeySource keys({}, TermEvent::Char("\r"), 1);
  console::Ui ui(&keys, nullptr);
  std::string ignored;
  widgets::InputLine(ui, widgets::kInputDirect, ignored);
  return ui.screen.planes;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzing::EnterScratchDirectory();  // no "fepsw.com" here, so no program runs
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const console::Planes empty_box = EmptyBoxScreen();
  const std::vector<TermEvent> events =
      Decode(std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1));

  const console::FunctionKeyTable installed =
      (data[0] & 1) != 0 ? console::MakeCommandKeyTable(console::PlatformKeyTable())
                         : console::PlatformKeyTable();
  fuzzing::PlaybackKeySource keys(events, TermEvent::Char("\r"), 1);
  console::Ui ui(&keys, nullptr);
  console::SetFunctionKeys(ui, installed);
  const std::string kUntouched = "untouched";
  std::string destination = kUntouched;
  int result = -1;
  bool interrupted = false;
  try {
    result = widgets::InputLine(ui, widgets::kInputDirect, destination);
  } catch (const console::QuitRequest&) {
    interrupted = true;
  }

  const Expected expected = Model(events, installed);
  FUZZ_CHECK(interrupted == expected.interrupted, "Ctrl+C handling");
  if (interrupted) {
    FUZZ_CHECK(destination == kUntouched, "an interrupted input changed the destination");
  } else {
    FUZZ_CHECK(result == (expected.line.empty() ? 0 : 1), "result " + std::to_string(result));
    FUZZ_CHECK(destination == (expected.line.empty() ? kUntouched : expected.line),
               "line " + Printable(destination) + ", expected " + Printable(expected.line));
  }
  if (result == 1) {
    FUZZ_CHECK(destination.size() <= widgets::kInputLineBytes && fuzzing::IsWholeSjis(destination),
               Printable(destination));
    for (std::size_t i = 0; i < destination.size(); ++i) {
      const auto b = static_cast<unsigned char>(destination[i]);
      if (console::IsSjisLead(b)) {
        ++i;
        continue;
      }
      FUZZ_CHECK((b >= 0x20 && b <= 0x7E) || (b >= 0xA1 && b <= 0xDF),
                 "control byte in " + Printable(destination));
    }
  }

  // The box shows the typed line (when the input ended on RETURN) and nothing else changed.
  const auto& planes = ui.screen.planes;
  constexpr std::size_t kTextStart = kTextRow * console::kRowBytes + kTextColumn * 2;
  constexpr std::size_t kTextEnd = kTextStart + kTextCells * 2;
  for (std::size_t i = 0; i < console::kPlaneBytes; ++i) {
    if (i >= kTextStart && i < kTextEnd) continue;
    FUZZ_CHECK(planes.chars[i] == empty_box.chars[i] && planes.attrs[i] == empty_box.attrs[i],
               "drawn outside the line at offset " + std::to_string(i));
  }
  if (!interrupted) {
    const std::string shown = console::RowSjis(ui, kTextRow, kTextColumn, kTextCells);
    const std::string line = expected.line + std::string(kTextCells - expected.line.size(), ' ');
    FUZZ_CHECK(shown == line,
               "the box shows " + Printable(shown) + " for " + Printable(expected.line));
  }
  FUZZ_CHECK(!ui.console.cursor_shown, "the cursor is left on");
  return 0;
}

#include "console/console_text.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>

#include "console/encoding.h"
#include "console/screen.h"
#include "console/ui.h"

namespace console {

int ConsoleBottomRow(Ui& ui) { return ui.console.function_key_line_shown ? kRows - 2 : kRows - 1; }

namespace {

// Scrolls the rows 0..bottom up by one line, blanking the bottom row.
void ScrollUp(Ui& ui) {
  auto& p = ui.screen.planes;
  const int bottom = ConsoleBottomRow(ui);
  std::memmove(p.chars.data(), p.chars.data() + kRowBytes,
               static_cast<std::size_t>(bottom) * kRowBytes);
  std::memmove(p.attrs.data(), p.attrs.data() + kRowBytes,
               static_cast<std::size_t>(bottom) * kRowBytes);
  for (int c = 0; c < kColumns; ++c) {
    const std::size_t off = static_cast<std::size_t>(bottom) * kRowBytes + c * 2;
    p.chars[off] = ' ';
    p.chars[off + 1] = 0;
    p.attrs[off] = kAttrWhite;
  }
}

// Moves the cursor to the start of the next line, scrolling at the bottom.
void NewLine(Ui& ui) {
  auto& con = ui.console;
  con.column = 0;
  if (con.row >= ConsoleBottomRow(ui)) {
    con.row = ConsoleBottomRow(ui);
    ScrollUp(ui);
  } else {
    ++con.row;
  }
}

// Blanks cells [from, to) of one row with the console attribute.
void BlankCells(Ui& ui, int row, int from, int to) {
  auto& p = ui.screen.planes;
  for (int c = std::max(from, 0); c < std::min(to, kColumns); ++c) {
    const std::size_t off = static_cast<std::size_t>(row) * kRowBytes + c * 2;
    p.chars[off] = ' ';
    p.chars[off + 1] = 0;
    p.attrs[off] = ui.console.attribute;
  }
}

// Clears with the plain attribute, not the console's: a rendition left by a blinking banner
// would otherwise fill the whole next screen.
void ClearAll(Ui& ui) {
  const std::uint8_t rendition = ui.console.attribute;
  ui.console.attribute = kAttrWhite;
  for (int r = 0; r < kRows; ++r) BlankCells(ui, r, 0, kColumns);
  ui.console.attribute = rendition;
  ui.console.column = 0;
  ui.console.row = 0;
}

// The PC-98 attribute of an ANSI colour number 0-7 (bit 0 red, bit 1 green, bit 2 blue).
std::uint8_t ColourBits(int ansi) {
  std::uint8_t bits = 0;
  if (ansi & 1) bits |= kAttrRed;
  if (ansi & 2) bits |= kAttrGreen;
  if (ansi & 4) bits |= kAttrBlue;
  return bits;
}

void SelectGraphicRendition(Ui& ui, const std::vector<int>& params) {
  auto& attr = ui.console.attribute;
  if (params.empty()) {
    attr = kAttrWhite;
    return;
  }
  for (int p : params) {
    if (p == 0) {
      attr = kAttrWhite;
    } else if (p == 4) {
      attr |= kAttrUnderline;
    } else if (p == 5) {
      attr |= kAttrBlink;
    } else if (p == 7) {
      attr |= kAttrReverse;
    } else if (p == 8) {
      attr &= static_cast<std::uint8_t>(~kAttrShown);
    } else if (p >= 30 && p <= 37) {
      attr = static_cast<std::uint8_t>((attr & 0x1F) | ColourBits(p - 30));
    } else if (p >= 40 && p <= 47) {
      // The PC-98 console shows a background colour as the reverse form of that colour.
      attr = static_cast<std::uint8_t>((attr & 0x1F) | ColourBits(p - 40) | kAttrReverse);
    }
  }
}

// Carries out one complete escape sequence (ESC already stripped).
void RunSequence(Ui& ui, std::string_view seq) {
  auto& con = ui.console;
  if (seq.empty() || seq[0] != '[') return;
  seq.remove_prefix(1);
  bool private_gt = false;
  if (!seq.empty() && seq[0] == '>') {
    private_gt = true;
    seq.remove_prefix(1);
  }
  const char final = seq.back();
  std::vector<int> params;
  std::string_view body = seq.substr(0, seq.size() - 1);
  if (!body.empty()) {
    int value = 0;
    bool any = false;
    for (char ch : body) {
      if (ch == ';') {
        params.push_back(any ? value : 0);
        value = 0;
        any = false;
      } else if (ch >= '0' && ch <= '9') {
        value = value * 10 + (ch - '0');
        any = true;
      }
    }
    params.push_back(any ? value : 0);
  }
  auto param = [&](std::size_t i, int fallback) {
    return i < params.size() && params[i] != 0 ? params[i] : fallback;
  };
  if (private_gt) {
    const int what = param(0, 0);
    if (what == 5) con.cursor_shown = (final == 'l');
    if (what == 1) con.function_key_line_shown = (final == 'l');
    return;
  }
  switch (final) {
    case 'H':
    case 'f':
      con.row = std::clamp(param(0, 1) - 1, 0, kRows - 1);
      con.column = std::clamp(param(1, 1) - 1, 0, kColumns - 1);
      break;
    case 'J':
      if (param(0, 0) == 2) ClearAll(ui);
      break;
    case 'K':
      BlankCells(ui, con.row, con.column, kColumns);
      break;
    case 'm':
      SelectGraphicRendition(ui, params);
      break;
    case 'A':
      con.row = std::max(0, con.row - param(0, 1));
      break;
    case 'B':
      con.row = std::min(kRows - 1, con.row + param(0, 1));
      break;
    case 'C':
      con.column = std::min(kColumns - 1, con.column + param(0, 1));
      break;
    case 'D':
      con.column = std::max(0, con.column - param(0, 1));
      break;
    default:
      break;
  }
}

// Puts one character (one or two bytes) at the cursor and advances it.
void PutConsoleChar(Ui& ui, std::uint8_t b0, std::uint8_t b1, bool double_byte) {
  auto& con = ui.console;
  auto& p = ui.screen.planes;
  if (double_byte && con.column >= kColumns - 1) NewLine(ui);
  const std::size_t off = static_cast<std::size_t>(con.row) * kRowBytes + con.column * 2;
  if (double_byte) {
    const std::uint16_t jis = SjisToJis(b0, b1);
    const auto h = static_cast<std::uint8_t>((jis >> 8) - 0x20);
    const auto l = static_cast<std::uint8_t>(jis & 0xFF);
    p.chars[off] = h;
    p.chars[off + 1] = l;
    p.attrs[off] = con.attribute;
    p.chars[off + 2] = static_cast<std::uint8_t>(h + 0x80);
    p.chars[off + 3] = l;
    p.attrs[off + 2] = con.attribute;
    con.column += 2;
  } else {
    p.chars[off] = b0;
    p.chars[off + 1] = 0;
    p.attrs[off] = con.attribute;
    con.column += 1;
  }
  if (con.column >= kColumns) NewLine(ui);
}

}  // namespace

void ConsoleWrite(Ui& ui, std::string_view bytes) {
  auto& con = ui.console;
  for (char ch : bytes) {
    const auto b = static_cast<std::uint8_t>(ch);
    if (!con.pending_sequence.empty()) {
      con.pending_sequence.push_back(ch);
      const std::size_t n = con.pending_sequence.size();
      // ESC [ ... final byte (0x40-0x7E) ends a sequence; anything else after ESC is dropped.
      if (n == 2 && ch != '[') {
        con.pending_sequence.clear();
      } else if (n > 2 && b >= 0x40 && b <= 0x7E) {
        RunSequence(ui, std::string_view(con.pending_sequence).substr(1));
        con.pending_sequence.clear();
      } else if (n > 32) {
        con.pending_sequence.clear();
      }
      continue;
    }
    if (con.pending_lead != 0) {
      const std::uint8_t lead = con.pending_lead;
      con.pending_lead = 0;
      if (IsSjisTrail(b)) {
        PutConsoleChar(ui, lead, b, true);
        continue;
      }
      PutConsoleChar(ui, lead, 0, false);
    }
    switch (b) {
      case 0x1B:
        con.pending_sequence.assign(1, ch);
        break;
      case 0x07:
        ++con.pending_bells;
        break;
      case '\n':
        NewLine(ui);
        break;
      case '\r':
        con.column = 0;
        break;
      case 0x08:
        if (con.column > 0) --con.column;
        break;
      default:
        if (IsSjisLead(b)) {
          con.pending_lead = b;
        } else if (b >= 0x20) {
          PutConsoleChar(ui, b, 0, false);
        }
        break;
    }
  }
  // A lead byte at the very end of a write stays pending for the next write.
}

void ConsolePrint(Ui& ui, const char* format, ...) {
  char buffer[1024];
  va_list args;
  va_start(args, format);
  const int n = std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  if (n > 0)
    ConsoleWrite(ui, std::string_view(buffer, std::min<std::size_t>(static_cast<std::size_t>(n),
                                                                    sizeof buffer - 1)));
}

}  // namespace console

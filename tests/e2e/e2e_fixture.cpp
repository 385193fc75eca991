/*
 * Runs the yoteika binary in a tmux pane over a throwaway data directory and turns what the pane
 * shows into test assertions. SetUp creates the directory, Command builds the shell line that
 * starts the program, and the waiting helpers report a timeout together with the current screen.
 * For comparisons, a capture with escapes is reduced by VisibleAttributes to a canonical text, so
 * that different escape sequences with the same look compare equal. MatchesGolden then blanks the
 * clocks and either compares the result with a stored file or, in generating mode, writes that
 * file.
 */
#include "e2e/e2e_fixture.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <regex>
#include <set>
#include <sstream>
#include <utility>
#include <vector>

#include "console/encoding.h"
#include "console/keyboard.h"

namespace e2e {

namespace {

// The name goes into the shell line unquoted, so it must be a plain command word.
bool CommandExists(const std::string& name) {
  int status = 0;
  RunCommand("command -v " + name + " >/dev/null 2>&1", &status);
  return status == 0;
}

// A file that cannot be opened reads as an empty string, so callers that must tell the two apart
// check for existence first.
std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// The line feeds are dropped, so "a\nb" and "a\nb\n" both give two rows. Carriage returns stay in
// the rows.
std::vector<std::string> Rows(const std::string& screen) {
  std::vector<std::string> rows;
  std::istringstream in(screen);
  for (std::string line; std::getline(in, line);) rows.push_back(line);
  return rows;
}

// A row for a failure message, its escape characters visible.
std::string Printable(const std::string& row) {
  std::string out;
  for (char c : row) {
    if (c == '\x1b') {
      out += "\\e";
    } else {
      out += c;
    }
  }
  return out;
}

// The attributes of a cell as SGR parameters: flags such as 1 (bold) or 7 (reverse), and the
// colours as they were given ("35", "38;5;208"), empty for the default.
struct Attributes {
  // An ordered set makes the written parameters independent of the order in which the flags were
  // switched on.
  std::set<int> flags;
  std::string fg, bg;
  // Colours compare as text, so two spellings of one colour count as different.
  bool operator==(const Attributes&) const = default;
  bool Default() const { return flags.empty() && fg.empty() && bg.empty(); }
  // Flags come first in ascending order, then foreground, then background: flag 7 with foreground
  // 31 gives "7;31".
  std::string Parameters() const {
    std::string out;
    for (int f : flags) out += (out.empty() ? "" : ";") + std::to_string(f);
    for (const std::string* colour : {&fg, &bg}) {
      if (!colour->empty()) out += (out.empty() ? "" : ";") + *colour;
    }
    return out;
  }
};

// Applies the parameters from left to right to the attributes already in force. An empty list or
// an empty item counts as 0 and resets everything.
void ApplySgr(const std::string& parameters, Attributes& a) {
  std::vector<std::string> p;
  std::stringstream in(parameters);
  for (std::string item; std::getline(in, item, ';');) p.push_back(item);
  if (p.empty()) p.push_back("0");
  // An extended colour: "5;N" or "2;R;G;B" after 38 or 48.
  const auto extended = [&](std::size_t& i) {
    std::string colour = p[i];
    // For "38;5;208" two more items are taken, for "38;2;R;G;B" four. The index is left on the
    // last item used, so the caller's loop does not read the 5 or 208 as codes of their own; a
    // sequence cut short ends at the last item there is.
    const std::size_t more = i + 1 < p.size() ? (p[i + 1] == "5" ? 2 : p[i + 1] == "2" ? 4 : 0) : 0;
    for (std::size_t k = 1; k <= more && i + 1 < p.size(); ++k) colour += ";" + p[++i];
    return colour;
  };
  for (std::size_t i = 0; i < p.size(); ++i) {
    const int n = std::atoi(p[i].c_str());  // "4:3" (an underline style) counts as 4
    if (n == 0) {
      a = {};
    } else if (n == 38) {
      a.fg = extended(i);
    } else if (n == 48) {
      a.bg = extended(i);
    } else if ((n >= 30 && n <= 37) || (n >= 90 && n <= 97)) {
      a.fg = p[i];
    } else if ((n >= 40 && n <= 47) || (n >= 100 && n <= 107)) {
      a.bg = p[i];
    } else if (n == 39) {
      a.fg.clear();
    } else if (n == 49) {
      a.bg.clear();
    } else if (n == 22) {
      // 22 is the common off switch for bold (1) and faint (2).
      a.flags.erase(1);
      a.flags.erase(2);
    } else if (n >= 23 && n <= 29) {
      // The off codes lie 20 above the flags they end: 24 clears 4 (underline), 27 clears 7
      // (reverse).
      a.flags.erase(n - 20);
    } else if (n == 55) {
      a.flags.erase(53);
    } else {
      a.flags.insert(n);
    }
  }
}

bool Blank(const std::string& glyph) { return glyph == " " || glyph == "\u3000"; }

// What of the attributes shows on a blank: only what paints the cell itself.
Attributes ShownOnBlank(Attributes a) {
  if (a.flags.count(7) != 0) return a;  // reverse video paints the foreground colour
  a.fg.clear();
  // Underline (4) and strike-through (9) are not in this list because they draw a line even
  // through a blank.
  for (int invisible : {1, 2, 3, 5, 8}) a.flags.erase(invisible);
  return a;
}

// Unset, empty and "0" mean off; any other value, even "no", means on.
bool Generating() {
  const char* value = std::getenv("GENERATE");
  return value != nullptr && *value != '\0' && std::string(value) != "0";
}

}  // namespace

bool TmuxAvailable() { return TmuxSession::Available(); }

bool FaketimeAvailable() { return CommandExists("faketime"); }

std::filesystem::path MakeDataDirectory() {
  // mkdtemp replaces the X characters in place, so it needs a writable string, which afterwards
  // holds the real path.
  std::string templ = (std::filesystem::temp_directory_path() / "yoteika-e2e-XXXXXX").string();
  if (::mkdtemp(templ.data()) == nullptr) return {};
  std::ofstream(std::filesystem::path(templ) / "YOTEIKA.TBL", std::ios::binary)
      << console::SjisFromSource(kMinimalTable);
  return templ;
}

std::string Binary() { return std::string(YOTEIKA_BINARY_DIR) + "/yoteika"; }

// The result has the form: env -u COMSPEC, launch.env, TZ=UTC, the optional clock wrapper, the
// binary, its arguments. launch.env follows an option and precedes an assignment, which is why its
// own unsets must come before its variables. The pinned time contains a space and therefore needs
// its quotes.
std::string Command(const Launch& launch) {
  std::string command = "env -u COMSPEC " + launch.env + " TZ=UTC ";
  if (launch.pinned_clock) {
    command += YOTEIKA_SOURCE_DIR "/tests/support/pinned_clock '" + std::string(kPinnedTime) + "' ";
  }
  command += Binary();
  if (!launch.args.empty()) command += " " + launch.args;
  return command;
}

std::string WithoutClock(const std::string& screen) {
  // Each number may be padded with a blank, as in "10: 0: 1". The replacement is as wide as the
  // clock, so the columns after it stay where they were.
  static const std::regex kClock("([AP]M) [ 0-9]{2}:[ 0-9]{2}:[ 0-9]{2}");
  return std::regex_replace(screen, kClock, "$1 --:--:--");
}

// Each row passes through three stages: it is split into cells with their attributes, blanks are
// matched to their neighbours and trimmed at the end, and the cells are written with as few
// sequences as possible.
std::string VisibleAttributes(const std::string& capture) {
  struct Cell {
    std::string glyph;
    Attributes attributes;
  };
  std::string out;
  Attributes current;  // as the capture sets it; it carries over from row to row
  for (const std::string& row : Rows(capture)) {
    std::vector<Cell> cells;
    for (std::size_t i = 0; i < row.size();) {
      if (row[i] == '\x1b' && i + 1 < row.size() && row[i + 1] == '[') {
        std::size_t end = i + 2;
        while (end < row.size() && !(row[end] >= 0x40 && row[end] <= 0x7e)) ++end;
        // Only sequences ending in 'm' change attributes. Any other one, or one cut off by the
        // row's end, becomes a cell of its own so that it still counts as a difference.
        if (end < row.size() && row[end] == 'm') {
          ApplySgr(row.substr(i + 2, end - i - 2), current);
        } else {
          cells.push_back({row.substr(i, end + 1 - i), current});  // kept as it came
        }
        i = end + 1;
        continue;
      }
      // One UTF-8 character.
      std::size_t length = 1;
      // Plain char may be signed, which would make lead bytes negative and fail the comparisons
      // below.
      const auto lead = static_cast<unsigned char>(row[i]);
      if (lead >= 0xf0) {
        length = 4;
      } else if (lead >= 0xe0) {
        length = 3;
      } else if (lead >= 0xc0) {
        length = 2;
      }
      std::string glyph = row.substr(i, length);
      const bool blank = Blank(glyph);
      cells.push_back({std::move(glyph), blank ? ShownOnBlank(current) : current});
      i += length;
    }
    // Blanks between two glyphs of the same attributes take them when that shows no different,
    // so that "平成  ５年" stays one run.
    for (std::size_t i = 0; i < cells.size();) {
      if (!Blank(cells[i].glyph)) {
        ++i;
        continue;
      }
      std::size_t end = i;
      while (end < cells.size() && Blank(cells[end].glyph)) ++end;
      // A run at the start or end of a row has no glyph on one side and is left as it is. In "A",
      // two blanks, "B" with both letters in colour 36, the blanks were stored with default
      // attributes; 36 on a blank shows as default too, so they take 36 and no sequence is needed
      // between the letters.
      if (i > 0 && end < cells.size() && cells[i - 1].attributes == cells[end].attributes) {
        const Attributes& around = cells[end].attributes;
        bool same_look = true;
        for (std::size_t k = i; k < end; ++k) {
          same_look = same_look && ShownOnBlank(around) == cells[k].attributes;
        }
        if (same_look) {
          for (std::size_t k = i; k < end; ++k) cells[k].attributes = around;
        }
      }
      i = end;
    }
    // Blanks with a background, underline or reverse video are visible and stay, and so do
    // ideographic blanks.
    while (!cells.empty() && cells.back().glyph == " " && cells.back().attributes.Default()) {
      cells.pop_back();
    }
    Attributes written;
    for (const Cell& cell : cells) {
      if (!(cell.attributes == written)) {
        if (cell.attributes.Default()) {
          out += "\x1b[0m";
        } else {
          // Parameters() lists only what is on, so going from one non-default set to another needs
          // a leading 0 to switch off the rest: from 31 to reversed 31 gives "0;7;31".
          out += "\x1b[" + std::string(written.Default() ? "" : "0;") +
                 cell.attributes.Parameters() + "m";
        }
        written = cell.attributes;
      }
      out += cell.glyph;
    }
    if (!written.Default()) out += "\x1b[0m";
    out += "\n";
  }
  return out;
}

void EndToEndTest::SetUp() {
  // The checks come before the directory is made, so a skipped test leaves dir_ empty and TearDown
  // has nothing to remove.
  if (!TmuxAvailable()) GTEST_SKIP() << kNoTmux;
  if (needs_pinned_clock_ && !FaketimeAvailable()) GTEST_SKIP() << kNoFaketime;
  dir_ = MakeDataDirectory();
  ASSERT_FALSE(dir_.empty()) << "no temporary directory";
}

void EndToEndTest::TearDown() {
  // With an error code, a failed removal does not throw out of the tear-down.
  std::error_code ec;
  if (!dir_.empty()) std::filesystem::remove_all(dir_, ec);
}

void EndToEndTest::Write(const std::string& name, const std::string& bytes) const {
  std::ofstream(dir_ / name, std::ios::binary) << bytes;
}

std::string EndToEndTest::Read(const std::string& name) const { return ReadFile(dir_ / name); }

::testing::AssertionResult EndToEndTest::Shows(const TmuxSession& tmux, const std::string& text,
                                               std::chrono::milliseconds limit) {
  if (tmux.WaitFor(text, limit)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "\"" << text << "\" never showed\n" << tmux.Capture();
}

::testing::AssertionResult EndToEndTest::ShowsBox(const TmuxSession& tmux,
                                                  const std::string& text) {
  // The still time starts at a capture that already showed the box, so it starts no earlier
  // than the box's frame.
  constexpr auto kStill = console::kBoxUnseenTime + std::chrono::milliseconds(100);
  if (tmux.WaitFor(text, std::chrono::seconds(10), kStill)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "\"" << text << "\" never showed\n" << tmux.Capture();
}

::testing::AssertionResult EndToEndTest::NoLongerShows(const TmuxSession& tmux,
                                                       const std::string& text) {
  if (tmux.WaitForGone(text)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "\"" << text << "\" stayed\n" << tmux.Capture();
}

::testing::AssertionResult EndToEndTest::ExitsWith(const TmuxSession& tmux, int status) {
  const auto ended = tmux.WaitExit();
  if (!ended.has_value()) {
    return ::testing::AssertionFailure() << "the program did not end\n" << tmux.Capture();
  }
  if (*ended != status) {
    return ::testing::AssertionFailure() << "exit status " << *ended << ", not " << status << "\n"
                                         << tmux.Capture();
  }
  return ::testing::AssertionSuccess();
}

// Waits for at most 100 settlings and asks again after the last one. The condition is evaluated
// once more even after it held, so it must be repeatable.
bool EndToEndTest::SettleUntil(const TmuxSession& tmux, const std::function<bool()>& done) {
  for (int i = 0; i < 100 && !done(); ++i) tmux.WaitSettled();
  return done();
}

void EndToEndTest::Signal(const TmuxSession& tmux, const std::string& name) {
  // tmux runs each pane in a session of its own, led by the pane's process, so its pid serves as
  // the session id. The exact name then picks yoteika and passes over a shell or wrapper in the
  // same session.
  RunCommand("pkill -" + name + " -x yoteika -s " + std::to_string(tmux.PanePid()));
}

std::string EndToEndTest::MainScreen(const TmuxSession& tmux) {
  std::istringstream in(tmux.Capture(true));
  std::string out, line;
  for (int row = 0; std::getline(in, line); ++row) {
    if (row == 1) {
      // Finds the last 'M' and the 'A' or 'P' at or before it, which is where "AM" or "PM" begins.
      // Colour sequences do not get in the way, as they end in a small 'm'.
      const auto clock = line.find_last_of("AP", line.rfind('M'));
      if (clock != std::string::npos) line.resize(clock);
    }
    out += line + "\n";
  }
  // What shows: the colour of a blank is not part of it.
  return VisibleAttributes(out);
}

::testing::AssertionResult EndToEndTest::MatchesGolden(const TmuxSession& tmux,
                                                       const std::string& name, bool with_escapes) {
  const std::filesystem::path dir = YOTEIKA_SOURCE_DIR "/tests/e2e/golden";
  const std::filesystem::path path = dir / (name + ".txt");
  // The attributes are normalised before the clock is blanked: a leftover sequence on a padding
  // blank could otherwise split the clock's text and keep the pattern from matching.
  const std::string screen =
      WithoutClock(with_escapes ? VisibleAttributes(tmux.Capture(true)) : tmux.Capture());
  if (Generating()) {
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    std::ofstream out(path, std::ios::binary);
    out << screen;
    // Closing flushes the buffer, so the check after it also catches a write that fails only at
    // that point.
    out.close();
    if (!out) return ::testing::AssertionFailure() << "could not write " << path;
    std::cout << "wrote " << path.string() << std::endl;
    return ::testing::AssertionSuccess();
  }
  if (!std::filesystem::exists(path)) {
    return ::testing::AssertionFailure()
           << "no golden screen " << path << " (GENERATE=1 writes it)\n"
           << Printable(screen);
  }
  const std::string golden = ReadFile(path);
  if (screen == golden) return ::testing::AssertionSuccess();
  // The rows that differ, each as the golden file has it and as the pane shows it.
  const std::vector<std::string> want = Rows(golden), got = Rows(screen);
  auto failure = ::testing::AssertionFailure();
  failure << "the screen differs from " << path << " (GENERATE=1 rewrites it)\n";
  for (std::size_t row = 0; row < std::max(want.size(), got.size()); ++row) {
    const std::string w = row < want.size() ? want[row] : "(no row)";
    const std::string g = row < got.size() ? got[row] : "(no row)";
    if (w != g) {
      failure << "row " << row << "\n  golden: " << Printable(w) << "\n  screen: " << Printable(g)
              << "\n";
    }
  }
  // Rows() hides a missing final line feed, so without this note such a failure would list no
  // difference at all.
  if (want == got) failure << "(the rows agree; the line endings differ)\n";
  return failure << "the whole screen:\n" << Printable(screen);
}

}  // namespace e2e

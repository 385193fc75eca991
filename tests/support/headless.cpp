/*
 * Plays a scripted keyboard to a program under test and turns its screen planes back into text and
 * colours. The push methods append events and waits to one script, and Read and Flush move a
 * shared position through it, so entries are used strictly in the order pushed. Waits advance the
 * fixed clock instead of sleeping. SetUp and TearDown enclose each test in its own temporary
 * working directory, while Row is the decoder on which Dump builds.
 */
#include "support/headless.h"

#include <unistd.h>

#include <array>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>

#include "console/encoding.h"
#include "data/schedule.h"
#include "data/settings.h"

namespace testing_support {

void ScriptedKeySource::PushText(std::string_view sjis) {
  for (std::size_t i = 0; i < sjis.size();) {
    const auto b = static_cast<unsigned char>(sjis[i]);
    // A lead byte takes the next byte with it only if there is one; at the end of the text it goes
    // alone. The bytes 82 A0 41 give two events, 82 A0 and 41.
    const std::size_t n = console::IsSjisLead(b) && i + 1 < sjis.size() ? 2 : 1;
    Push(console::TermEvent::Char(std::string(sjis.substr(i, n))));
    i += n;
  }
}

// The returned index is stored in the read's events, so they all share one arrived flag.
int ScriptedKeySource::NewRead(bool arrived) {
  arrived_.push_back(arrived);
  return static_cast<int>(arrived_.size()) - 1;
}

void ScriptedKeySource::PushTogether(const std::vector<console::TermEvent>& events) {
  const int read = NewRead(false);
  for (const auto& e : events) script_.push_back({false, {}, e, read});
}

void ScriptedKeySource::PushTextTogether(std::string_view sjis) {
  const std::size_t first = script_.size();
  PushText(sjis);
  const int read = NewRead(false);
  // PushText queued these as lone events; tagging from the old script size onward joins just the
  // new ones into one read.
  for (std::size_t i = first; i < script_.size(); ++i) script_[i].read = read;
}

void ScriptedKeySource::PushTypedAhead(const std::vector<console::TermEvent>& events) {
  const int read = NewRead(true);
  for (const auto& e : events) script_.push_back({false, {}, e, read});
}

// Stops at the first wait, lone event or event of a read not yet arrived, so nothing behind such
// an entry is discarded, even if its own read has arrived.
void ScriptedKeySource::Flush() {
  while (position_ < script_.size()) {
    const Item& item = script_[position_];
    if (item.is_wait || item.read == kAlone || !arrived_[static_cast<std::size_t>(item.read)])
      return;
    ++position_;
    ++discarded_;
  }
}

std::optional<console::TermEvent> ScriptedKeySource::Read(
    std::optional<std::chrono::milliseconds> timeout) {
  while (position_ < script_.size()) {
    Item& item = script_[position_];
    if (!item.is_wait) {
      ++position_;
      // Taking one event marks its whole read as arrived, which lets a later Flush discard the
      // rest.
      if (item.read != kAlone) arrived_[static_cast<std::size_t>(item.read)] = true;
      return item.event;
    }
    // A wait: without a timeout the whole wait passes; with one, at most the timeout.
    const auto step = timeout ? std::min(*timeout, item.wait) : item.wait;
    if (clock_ != nullptr) clock_->Advance(step);
    // The wait shrinks in place, so repeated timed reads use it up piecemeal: a 500 ms wait read
    // with a 200 ms timeout passes 200, 200 and 100 ms, returning nullopt each time. A zero
    // timeout leaves it unchanged.
    item.wait -= step;
    if (item.wait.count() <= 0) ++position_;
    if (timeout) return std::nullopt;
  }
  throw ScriptEnded{};
}

std::optional<console::TermEvent> PlanesAtEachKey::Read(
    std::optional<std::chrono::milliseconds> timeout) {
  // Copied before the read, so that the stored planes are those from before the key; a timeout
  // stores nothing.
  const console::Planes shown = ui_.screen.planes;
  std::optional<console::TermEvent> event = script_.Read(timeout);
  if (event) seen_.push_back(shown);
  return event;
}

console::TermEvent Key(console::PcKey k) { return console::TermEvent::Named(k); }

console::TermEvent Char(std::string_view sjis) {
  return console::TermEvent::Char(std::string(sjis));
}

void HeadlessTest::SetUp() {
  // A fresh start: a test that calls SetUp again begins with a new screen, keyboard and model.
  ui = console::Ui{&keys_, &clock_};
  model = data::Model{};
  old_dir_ = std::filesystem::current_path();
  std::string templ = (std::filesystem::temp_directory_path() / "yoteika-test-XXXXXX").string();
  // mkdtemp replaces the X's in the string itself, so templ then holds the real path. On failure
  // the assertion returns before the working directory changes.
  ASSERT_NE(::mkdtemp(templ.data()), nullptr);
  dir_ = templ;
  std::filesystem::current_path(dir_);
}

void HeadlessTest::TearDown() {
  // Leave the directory before deleting it. The error code keeps a failed removal from throwing.
  std::filesystem::current_path(old_dir_);
  std::error_code ec;
  std::filesystem::remove_all(dir_, ec);
}

void HeadlessTest::SetNow(int year, int month, int day, int hour, int minute, int second) {
  clock_.Set({year, month, day, hour, minute, second, 0});
}

void HeadlessTest::WriteFile(const std::string& name, std::string_view bytes) {
  std::ofstream out(dir_ / name, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string HeadlessTest::ReadFile(const std::string& name) const {
  std::ifstream in(dir_ / name, std::ios::binary);
  std::stringstream ss;
  // A file that can't be opened gives an empty string, the same as an empty file.
  ss << in.rdbuf();
  return ss.str();
}

namespace {

// The glyphs of the PC-98 codes that code page 932 lacks, for readable dumps.
std::string LineGlyph(unsigned code) {
  static const std::map<unsigned, const char*> kGlyphs = {
      {0x8F, "┼"},   {0x90, "┴"},   {0x91, "┬"},  {0x92, "┤"},   {0x93, "├"},   {0x95, "─"},
      {0x96, "│"},   {0x98, "┌"},   {0x99, "┐"},  {0x9A, "└"},   {0x9B, "┘"},   {0x9C, "╭"},
      {0x9D, "╮"},   {0x9E, "╰"},   {0x9F, "╯"},  {0x86A2, "─"}, {0x86A4, "│"}, {0x86AE, "┌"},
      {0x86B2, "┐"}, {0x86B6, "└"}, {0x86BA, "┘"}};
  auto it = kGlyphs.find(code);
  return it == kGlyphs.end() ? "?" : it->second;
}

}  // namespace

std::string HeadlessTest::Row(int row, int column, int width) {
  const auto& p = ui.screen.planes;
  std::string out;
  for (int c = column; c < column + width && c < console::kColumns; ++c) {
    // Each cell takes two bytes, here as in the attribute plane.
    const std::size_t off =
        static_cast<std::size_t>(row) * console::kRowBytes + static_cast<std::size_t>(c) * 2;
    const unsigned c0 = p.chars[off], c1 = p.chars[off + 1];
    if (c1 == 0) {
      if (c0 >= 0x20 && c0 < 0x7F) {
        out.push_back(static_cast<char>(c0));
      } else if (c0 >= 0xA1 && c0 <= 0xDF) {
        out += console::SjisToUtf8(std::string(1, static_cast<char>(c0))).value_or("?");
      } else {
        out += LineGlyph(c0);
      }
    } else if (c0 < 0x80) {
      // The first byte is stored 0x20 below its JIS value: 04 22 becomes JIS 0x2422, which is あ.
      const auto sj = console::JisToSjis(static_cast<std::uint16_t>(((c0 + 0x20) << 8) | c1));
      const unsigned code = sj[0] << 8 | sj[1];
      if (sj[0] == 0x86) {
        out += LineGlyph(code);
      } else {
        out += console::SjisToUtf8(std::string{static_cast<char>(sj[0]), static_cast<char>(sj[1])})
                   .value_or("?");
      }
      if (c == column + width - 1) break;  // only the left half fits the requested width
      ++c;                                 // the right half belongs to this character
    } else if (c == column) {
      // The blank stands in for the cut character, so the text after it keeps its column.
      out.push_back(' ');  // a right half at the start of the range
    }
  }
  return out;
}

// Takes the column first, whereas Row takes the row first.
std::uint8_t HeadlessTest::Attr(int column, int row) {
  return ui.screen.planes.attrs[static_cast<std::size_t>(row) * console::kRowBytes +
                                static_cast<std::size_t>(column) * 2];
}

int HeadlessTest::ColourAt(int column, int row) {
  const std::uint8_t a = Attr(column, row);
  // Codes are tried from 1 upward, so if several share an attribute byte the lowest is returned;
  // -1 means that none matched.
  for (int c = 1; c < 16; ++c) {
    if (console::AttributeByte(c) == a) return c;
  }
  return -1;
}

std::string HeadlessTest::Dump(int first, int last) {
  std::string out;
  for (int r = first; r <= last; ++r) {
    // Only ASCII blanks are trimmed below; a full-width space at the end stays, and a blank row
    // still gives an empty line.
    std::string line = Row(r);
    while (!line.empty() && line.back() == ' ') line.pop_back();
    out += line;
    out += '\n';
  }
  return out;
}

}  // namespace testing_support

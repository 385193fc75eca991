// The headless terminal for screen tests: keys from a script, a fixed clock, a temporary
// working directory, and helpers that read text and colour back from the screen planes.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "console/clock.h"
#include "console/key_source.h"
#include "console/screen.h"
#include "console/ui.h"
#include "data/model.h"

namespace testing_support {

// Thrown when a screen waits for a key after the script ran out.
struct ScriptEnded {};

// A key source that plays back a list of events; a timed wait with no script entry left
// moves the fixed clock on to the deadline (so clock-driven waits make progress).
class ScriptedKeySource final : public console::KeySource {
 public:
  explicit ScriptedKeySource(console::FixedClock* clock = nullptr) : clock_(clock) {}
  void Push(console::TermEvent e) { script_.push_back({false, {}, std::move(e)}); }
  void Push(std::initializer_list<console::TermEvent> events) {
    for (const auto& e : events) Push(e);
  }
  // Each character of a Shift-JIS text as one event.
  void PushText(std::string_view sjis);
  // Lets the given time pass before the next event.
  void PushWait(std::chrono::milliseconds d) { script_.push_back({true, d, {}}); }
  std::optional<console::TermEvent> Read(std::optional<std::chrono::milliseconds> timeout) override;
  void Flush() override {}
  std::size_t Remaining() const { return script_.size() - position_; }

 private:
  struct Item {
    bool is_wait = false;
    std::chrono::milliseconds wait{0};
    console::TermEvent event;
  };
  std::vector<Item> script_;
  std::size_t position_ = 0;
  console::FixedClock* clock_;
};

// A key source over a script that keeps the screen planes as they were each time a screen took
// a key (what the user saw when pressing it).
class PlanesAtEachKey final : public console::KeySource {
 public:
  PlanesAtEachKey(ScriptedKeySource& script, const console::Ui& ui) : script_(script), ui_(ui) {}
  std::optional<console::TermEvent> Read(std::optional<std::chrono::milliseconds> timeout) override;
  void Flush() override { script_.Flush(); }
  // The planes at each key taken, in order.
  const std::vector<console::Planes>& Seen() const { return seen_; }
  void ClearSeen() { seen_.clear(); }

 private:
  ScriptedKeySource& script_;
  const console::Ui& ui_;
  std::vector<console::Planes> seen_;
};

// Names for the PC keys in scripts.
console::TermEvent Key(console::PcKey k);
console::TermEvent Char(std::string_view sjis);
inline console::TermEvent Esc() { return Char("\x1b"); }
inline console::TermEvent Enter() { return Char("\x0d"); }
inline console::TermEvent Tab() { return Char("\x09"); }

// Base fixture: a fresh Ui over the key script and a fixed clock, a fresh Model, and a
// temporary directory as the working directory.
class HeadlessTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  void SetNow(int year, int month, int day, int hour = 10, int minute = 0, int second = 0);
  void WriteFile(const std::string& name, std::string_view bytes);
  std::string ReadFile(const std::string& name) const;

  // Text of a row (or part of it) converted to UTF-8, for readable assertions.
  std::string Row(int row, int column = 0, int width = console::kColumns);
  // The attribute byte of a cell.
  std::uint8_t Attr(int column, int row);
  // The colour code whose attribute the cell carries (first match in 0-15).
  int ColourAt(int column, int row);
  // A text dump of rows [first, last], one UTF-8 line each, trailing blanks trimmed.
  std::string Dump(int first = 0, int last = console::kRows - 1);

  std::filesystem::path dir_;
  std::filesystem::path old_dir_;
  console::FixedClock clock_{console::LocalTime{1993, 6, 9, 10, 0, 0, 0}};
  ScriptedKeySource keys_{&clock_};
  console::Ui ui{&keys_, &clock_};
  data::Model model;
};

}  // namespace testing_support

// The headless terminal for screen tests: keys from a script, a fixed clock, a temporary
// working directory, and helpers that read text and colour back from the screen planes.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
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
// An event pushed alone is typed once the program waits for it, so a flush never discards it;
// the user looks first, so at a box that ignores keys for a while after it shows
// (FlushUntilSeen) the clock moves on to the end of that time before the key is typed.
// Events pushed together reach the program in one read, as a paste or a fast connection
// delivers them: the read arrives when the program first reads from it, once the first of
// them is read the others are typed ahead, and a flush discards those not read yet. A read that
// arrives within a box's unseen time is dropped whole. Events pushed as typed ahead are waiting
// before the first read. Time passes only in waits (PushWait) and before an event pushed alone.
class ScriptedKeySource final : public console::KeySource {
 public:
  explicit ScriptedKeySource(console::FixedClock* clock = nullptr) : clock_(clock) {}
  void Push(console::TermEvent e) { script_.push_back({false, {}, std::move(e), kAlone}); }
  void Push(std::initializer_list<console::TermEvent> events) {
    for (const auto& e : events) Push(e);
  }
  // Each character of a Shift-JIS text as one event.
  void PushText(std::string_view sjis);
  // The events in one read.
  void PushTogether(const std::vector<console::TermEvent>& events);
  // Each character of a Shift-JIS text, all in one read.
  void PushTextTogether(std::string_view sjis);
  // The events in one read that is waiting before the program reads anything.
  void PushTypedAhead(const std::vector<console::TermEvent>& events);
  // Lets the given time pass before the next event.
  void PushWait(std::chrono::milliseconds d) { script_.push_back({true, d, {}, kAlone}); }
  std::optional<console::TermEvent> Read(std::optional<std::chrono::milliseconds> timeout) override;
  // The program shows its screen before a key wait; `on_show` sees the planes then.
  void ShowScreen() override {
    if (on_show) on_show();
  }
  std::function<void()> on_show;
  // Discards the events of a read that has arrived and are not read yet.
  void Flush() override;
  // Flushes; the next Read shows the screen, and reads that arrive within `window` of it are
  // dropped.
  void FlushUntilSeen(std::chrono::milliseconds window) override;
  // A new program starts on the rest of the script: no box of the last one ignores keys.
  void NewProgram() {
    unseen_window_.reset();
    unseen_until_ = kBeforeAll;
  }
  std::size_t Remaining() const { return script_.size() - position_; }
  // How many events flushes and unseen times have discarded.
  std::size_t Discarded() const { return discarded_; }

 private:
  using Instant = std::chrono::milliseconds;  // script time: the waits passed so far
  static constexpr int kAlone = -1;
  static constexpr Instant kBeforeAll = Instant::min();
  struct Item {
    bool is_wait = false;
    std::chrono::milliseconds wait{0};
    console::TermEvent event;
    int read = kAlone;  // the read the event arrives in, an index into arrived_at_
  };
  int NewRead(std::optional<Instant> arrived_at);
  // Lets time pass on the script and the fixed clock.
  void Pass(std::chrono::milliseconds d);
  std::vector<Item> script_;
  std::vector<std::optional<Instant>> arrived_at_;  // when each read arrived, once it has
  std::size_t position_ = 0;
  std::size_t discarded_ = 0;
  Instant now_{0};
  std::optional<std::chrono::milliseconds> unseen_window_;  // asked for, starts at the next Read
  Instant unseen_until_ = kBeforeAll;  // reads that arrive before it are dropped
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

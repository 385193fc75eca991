// The shared set-up of the end-to-end tests: the real yoteika binary in a tmux window, in a
// fresh data directory of its own, normally with the clock pinned to Wednesday 1993-06-09
// 10:00 UTC. Also the comparison of screens with the golden dumps in tests/e2e/golden/.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>

#include "support/tmux.h"

namespace e2e {

using testing_support::RunCommand;
using testing_support::TmuxSession;

inline constexpr const char* kPinnedTime = "1993-06-09 10:00:00";
inline constexpr const char* kUtf8 = "LANG=C.UTF-8 LC_ALL=C.UTF-8";
inline constexpr const char* kXterm = "TERM=xterm-256color";
// The settings table every data directory starts with.
inline constexpr const char* kMinimalTable = "WORK 会議\r\n";

inline constexpr const char* kNoTmux = "tmux is not installed (make test installs it)";
inline constexpr const char* kNoFaketime = "faketime is not installed (make test installs it)";

bool TmuxAvailable();
bool FaketimeAvailable();

// A fresh temporary directory holding kMinimalTable as YOTEIKA.TBL; empty on failure.
std::filesystem::path MakeDataDirectory();

// The yoteika binary of this build.
std::string Binary();

// How yoteika is started.
struct Launch {
  std::string args = "1";  // "1" leaves out the start-up display
  // env(1) operands, unsets first: the locale and the terminal type.
  std::string env = std::string(kUtf8) + " " + kXterm;
  bool pinned_clock = true;  // false: the real clock, with no wrapper around the program
  int width = 80;
  int height = 25;
};

// The shell command that starts yoteika in UTC, without COMSPEC (so /bin/sh runs its commands).
std::string Command(const Launch& launch = {});

// The screen with its running clocks ("AM 10: 0: 1") blanked to "AM --:--:--".
std::string WithoutClock(const std::string& screen);

// A capture with escapes (capture-pane -e) in a canonical form that keeps only what shows: a
// blank cell keeps its background, reverse video, underline and strike-through, but not a
// foreground colour or bold, which the program may leave on blanks it skips redrawing. Each row
// starts and ends in the default attributes, trailing plain blanks are dropped, and a single
// SGR sequence stands wherever the attributes change.
std::string VisibleAttributes(const std::string& capture);

class EndToEndTest : public ::testing::Test {
 protected:
  // With `needs_pinned_clock` false only tmux is required; tests that pin the clock then check
  // FaketimeAvailable() themselves.
  explicit EndToEndTest(bool needs_pinned_clock = true) : needs_pinned_clock_(needs_pinned_clock) {}

  void SetUp() override;
  void TearDown() override;

  // The data directory, the program's working directory.
  const std::filesystem::path& dir() const { return dir_; }
  void Write(const std::string& name, const std::string& bytes) const;
  std::string Read(const std::string& name) const;

  // Starts yoteika in a new tmux window in the data directory.
  TmuxSession Start(const Launch& launch = {}) const {
    return TmuxSession(Command(launch), dir_.string(), launch.width, launch.height);
  }

  // Waits until the pane shows the text (and has settled); the failure shows the pane.
  static ::testing::AssertionResult Shows(
      const TmuxSession& tmux, const std::string& text,
      std::chrono::milliseconds limit = std::chrono::seconds(10));
  // Waits until the pane shows the text of a box that ignores the keys of its first moments (a
  // write or delete confirmation, the reservation question, the start-up display) and has stood
  // still for longer than that, so the next key sent answers the box.
  static ::testing::AssertionResult ShowsBox(const TmuxSession& tmux, const std::string& text);
  // Waits until the text has left the pane (and the pane has settled).
  static ::testing::AssertionResult NoLongerShows(const TmuxSession& tmux, const std::string& text);
  // Waits for the program to end with the status.
  static ::testing::AssertionResult ExitsWith(const TmuxSession& tmux, int status);
  // Lets the pane settle until `done` holds, for effects that do not show on the screen (a file
  // written by a child command); false when it never did.
  static bool SettleUntil(const TmuxSession& tmux, const std::function<bool()>& done);

  // Sends a process signal to the program in the pane, not to a wrapper around it.
  static void Signal(const TmuxSession& tmux, const std::string& name);

  // The screen with what shows of its colours (VisibleAttributes: not the colour of a blank), the
  // running clock on row 1 cut off (it is the only thing that changes by itself).
  static std::string MainScreen(const TmuxSession& tmux);
  // The pane's text, the running clocks blanked out.
  static std::string ScreenWithoutClock(const TmuxSession& tmux) {
    return WithoutClock(tmux.Capture());
  }

  // Compares the pane, clocks blanked, with tests/e2e/golden/<name>.txt: the plain capture, or
  // with `with_escapes` the one with colours and attributes (as VisibleAttributes gives it).
  // With GENERATE=1 in the environment it writes the file instead, says so, and passes.
  static ::testing::AssertionResult MatchesGolden(const TmuxSession& tmux, const std::string& name,
                                                  bool with_escapes = false);

 private:
  bool needs_pinned_clock_;
  std::filesystem::path dir_;
};

}  // namespace e2e

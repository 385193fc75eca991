// Drives a real binary on a pseudo-terminal of the test's own, for end-to-end tests that need a
// terminal unlike tmux: one that answers no queries, or reports no window size.
#pragma once

#include <sys/types.h>
#include <termios.h>

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace testing_support {

class PtySession {
 public:
  // Starts `command` (run by /bin/sh in `directory`) on a new pseudo-terminal of the given size;
  // 0 x 0 leaves the size unset, as a serial line does. Nothing ever answers what it writes.
  PtySession(const std::string& command, const std::string& directory, int width = 80,
             int height = 25);
  ~PtySession();
  PtySession(const PtySession&) = delete;
  PtySession& operator=(const PtySession&) = delete;

  // False when the pseudo-terminal or the process could not be created.
  bool Started() const { return pid_ > 0; }
  // Everything the program has written so far.
  const std::string& Output() const { return output_; }
  // Waits until the output from byte `from` on holds the text; false on time-out.
  bool WaitForOutput(std::string_view text,
                     std::chrono::milliseconds limit = std::chrono::seconds(10),
                     std::size_t from = 0);
  // Waits until the program has written nothing for `quiet` (at most ten seconds).
  void WaitQuiet(std::chrono::milliseconds quiet = std::chrono::milliseconds(200));
  // Types bytes at the terminal.
  void Send(std::string_view bytes);
  // The exit status once the program has ended (128 + the signal number when a signal ended it).
  std::optional<int> WaitExit(std::chrono::milliseconds limit = std::chrono::seconds(10));
  // The terminal modes as the pseudo-terminal was created, and as they are now.
  const struct termios& InitialModes() const { return initial_modes_; }
  struct termios Modes() const;

 private:
  // Reads what the program wrote, waiting at most `wait` for the first bytes.
  void Pump(std::chrono::milliseconds wait);

  int master_ = -1;
  int slave_ = -1;  // kept open so the modes can still be read after the program ended
  pid_t pid_ = -1;
  std::optional<int> status_;
  struct termios initial_modes_ {};
  std::string output_;
};

// True when two sets of terminal modes are the same (flags and control characters).
bool SameModes(const struct termios& a, const struct termios& b);

}  // namespace testing_support

// Drives a real binary in a detached tmux session of 80 x 25 for end-to-end tests.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace testing_support {

class TmuxSession {
 public:
  // Starts `command` (run by /bin/sh in `directory`) in a new session on a private server.
  TmuxSession(const std::string& command, const std::string& directory, int width = 80,
              int height = 25);
  ~TmuxSession();
  TmuxSession(const TmuxSession&) = delete;
  TmuxSession& operator=(const TmuxSession&) = delete;

  static bool Available();

  // Sends tmux key names (e.g. "F3", "Left", "q") one by one.
  void SendKeys(const std::string& keys);
  // Sends literal text.
  void SendText(const std::string& text);
  // Sends bytes to the program in one write, as a paste, a fast connection or key repeat
  // delivers them.
  void SendBytes(std::string_view bytes);
  // The pane as plain text (trailing blanks trimmed per line), or with escape sequences.
  std::string Capture(bool with_escapes = false) const;
  // Waits until the pane contains the text and has stopped changing; false on time-out.
  bool WaitFor(const std::string& text,
               std::chrono::milliseconds limit = std::chrono::seconds(10)) const;
  // Waits until the text has left the pane and the pane has stopped changing; false on time-out.
  bool WaitForGone(const std::string& text,
                   std::chrono::milliseconds limit = std::chrono::seconds(10)) const;
  // Waits until the screen has not changed for a while.
  void WaitSettled() const;
  // The exit status once the program has ended.
  std::optional<int> WaitExit(std::chrono::milliseconds limit = std::chrono::seconds(10)) const;
  // Resizes the window (the program gets SIGWINCH).
  void Resize(int width, int height);
  // The process id of the program in the pane.
  int PanePid() const;
  // A line of the capture (0-based), plain or with escape sequences.
  std::string Line(int row, bool with_escapes = false) const;
  // A tmux format expanded for the pane, e.g. "#{alternate_on}" or "#{pane_tty}".
  std::string Format(const std::string& format) const;

 private:
  std::string Tmux(const std::string& args) const;
  std::string socket_;
};

// Runs a shell command and returns its standard output.
std::string RunCommand(const std::string& command, int* status = nullptr);

}  // namespace testing_support

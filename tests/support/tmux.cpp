/*
 * Runs a program inside a tmux server of its own and works it from outside: keys go in as tmux
 * commands, and the screen comes back as captured text. The session's commands pass through Tmux,
 * which adds the socket name and hands the line to RunCommand. The waiting methods poll captures
 * until the screen shows what they look for. The constructor wraps the program so that its exit
 * status is printed on the screen, where WaitExit finds it.
 */
#include "support/tmux.h"

#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <thread>

namespace testing_support {

std::string RunCommand(const std::string& command, int* status) {
  std::string out;
  FILE* p = ::popen(command.c_str(), "r");
  if (p == nullptr) return out;
  std::array<char, 4096> buf{};
  std::size_t n;
  while ((n = std::fread(buf.data(), 1, buf.size(), p)) > 0) out.append(buf.data(), n);
  const int rc = ::pclose(p);
  // A command that did not exit normally, for example one ended by a signal, gives -1.
  if (status != nullptr) *status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
  return out;
}

namespace {

std::string Quote(const std::string& s) {
  std::string out = "'";
  for (char c : s) {
    if (c == '\'') {
      // A quote cannot be escaped inside single quotes, so the string is closed, an escaped quote
      // added and the string reopened: it's becomes 'it'\''s'.
      out += "'\\''";
    } else {
      out += c;
    }
  }
  return out + "'";
}

}  // namespace

bool TmuxSession::Available() {
  int status = 0;
  RunCommand("command -v tmux >/dev/null 2>&1", &status);
  return status == 0;
}

TmuxSession::TmuxSession(const std::string& command, const std::string& directory, int width,
                         int height) {
  static int counter = 0;
  // The process id keeps test programs running side by side apart, and the counter the sessions
  // within one program.
  socket_ = "yoteika-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
  // The shell prints the exit status and keeps the pane open, so the screen the program
  // left behind can still be read.
  const std::string wrapped = command + "; echo \"[exit $?]\"; sleep 600";
  // The empty configuration keeps the user's tmux settings out. Quoting the wrapped command leaves
  // $? to the shell in the pane; otherwise the shell that starts tmux would expand it.
  Tmux("-f /dev/null new-session -d -s main -x " + std::to_string(width) + " -y " +
       std::to_string(height) + " -c " + Quote(directory) + " " + Quote(wrapped));
}

// Ends the sleeping shell as well, and touches only the server on this socket.
TmuxSession::~TmuxSession() { Tmux("kill-server"); }

std::string TmuxSession::Tmux(const std::string& args) const {
  return RunCommand("tmux -L " + socket_ + " " + args + " 2>/dev/null");
}

void TmuxSession::SendKeys(const std::string& keys) {
  // Splits at white space and sends each name as a command of its own, such as "C-c Enter". Text
  // with spaces or shell characters belongs in SendText.
  std::istringstream in(keys);
  std::string key;
  while (in >> key) Tmux("send-keys -t main " + key);
}

// With -l the text is literal: "Enter" types five letters instead of pressing the key.
void TmuxSession::SendText(const std::string& text) { Tmux("send-keys -t main -l " + Quote(text)); }

void TmuxSession::SendBytes(std::string_view bytes) {
  // One send-keys command: tmux writes all its keys to the pane together.
  std::string args = "send-keys -t main -H";
  // Room for a space, two hex digits and the closing null; byte 0x1B becomes " 1b".
  char hex[4];
  for (char c : bytes) {
    std::snprintf(hex, sizeof hex, " %02x", static_cast<unsigned char>(c));
    args += hex;
  }
  Tmux(args);
}

std::string TmuxSession::Capture(bool with_escapes) const {
  return Tmux(std::string("capture-pane -p -t main") + (with_escapes ? " -e" : ""));
}

std::string TmuxSession::Line(int row, bool with_escapes) const {
  std::istringstream in(Capture(with_escapes));
  std::string line;
  // Rows count from 0; one past the end of the capture gives an empty string.
  for (int i = 0; std::getline(in, line); ++i) {
    if (i == row) return line;
  }
  return {};
}

void TmuxSession::WaitSettled() const {
  std::string last = Capture(true);
  // Settled means two equal captures 120 ms apart, colours included. After 50 rounds, about six
  // seconds of sleeping, it returns even if the screen still changes.
  for (int i = 0; i < 50; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(120));
    std::string now = Capture(true);
    if (now == last) return;
    last = std::move(now);
  }
}

bool TmuxSession::WaitFor(const std::string& text, std::chrono::milliseconds limit) const {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < end) {
    if (Capture().find(text) != std::string::npos) {
      // The text may appear while the rest of the screen is still being drawn, so the caller gets
      // control only after it settles.
      WaitSettled();
      return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

bool TmuxSession::WaitForGone(const std::string& text, std::chrono::milliseconds limit) const {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < end) {
    if (Capture().find(text) == std::string::npos) {
      WaitSettled();
      return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

std::optional<int> TmuxSession::WaitExit(std::chrono::milliseconds limit) const {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < end) {
    const std::string screen = Capture();
    const auto at = screen.find("[exit ");
    // Skips the six characters of the marker; atoi stops at the bracket, so "[exit 3]" gives 3.
    if (at != std::string::npos) return std::atoi(screen.c_str() + at + 6);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return std::nullopt;
}

void TmuxSession::Resize(int width, int height) {
  Tmux("resize-window -t main -x " + std::to_string(width) + " -y " + std::to_string(height));
}

std::string TmuxSession::Format(const std::string& format) const {
  // Quoted because an unquoted # at the start of a word begins a shell comment.
  std::string value = Tmux("display-message -p -t main " + Quote(format));
  while (!value.empty() && (value.back() == '\n' || value.back() == '\r')) value.pop_back();
  return value;
}

int TmuxSession::PanePid() const {
  const std::string pid = Tmux("display-message -p -t main '#{pane_pid}'");
  // No output from tmux gives -1, since stoi would throw on an empty string.
  return pid.empty() ? -1 : std::stoi(pid);
}

}  // namespace testing_support

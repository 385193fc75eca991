#include "program_run.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <fstream>
#include <optional>
#include <sstream>

#include "calendar/dates.h"

namespace bench {
namespace {

using Steady = std::chrono::steady_clock;

constexpr int kColumns = 80;
constexpr int kRows = 25;
// The clock "AM hh:mm:ss" at row 1, columns 65-75 (0-based), redrawn every second.
constexpr int kClockRow = 1;
constexpr int kClockFirstColumn = 65;
constexpr int kClockLastColumn = 75;

constexpr auto kQuiet = std::chrono::milliseconds(250);  // no screen change for this long: settled
constexpr auto kGiveUp = std::chrono::seconds(10);  // a screen that takes longer counts as lost
constexpr std::string_view kNarrowProbeReply =
    "\x1b[2;2R";  // ─ at column 1 left the cursor at column 2

// Keys as xterm sends them in keypad-transmit mode (the program turns it on).
constexpr std::string_view kKeyRight = "\x1bOC";
constexpr std::string_view kKeyLeft = "\x1bOD";
constexpr std::string_view kKeyNextMonth = "N";
constexpr std::string_view kKeyPreviousMonth = "B";
constexpr std::string_view kKeyQuit = "Q";
constexpr std::string_view kKeyCalendarSwitch = "O";  // the recurring-event pane on and off

double Seconds(Steady::duration d) { return std::chrono::duration<double>(d).count(); }

// Just enough of a terminal to tell where output lands: cursor moves, clears and printed
// glyphs (their widths from the UTF-8 locale), and the probe the program sends at start.
class TerminalModel {
 public:
  TerminalModel() { grid_.fill(U' '); }

  // What a piece of output did to the screen.
  enum class Effect { kNone, kClockOnly, kScreen };

  // Feeds output: kScreen when it drew anything outside the clock or cleared the screen,
  // kClockOnly when it drew only the clock, kNone for cursor moves and modes alone.
  Effect Feed(std::string_view bytes, std::string& reply) {
    bool outside_clock = false;
    printed_ = false;
    for (const char ch : bytes) {
      const auto b = static_cast<unsigned char>(ch);
      switch (state_) {
        case State::kText:
          if (utf8_left_ > 0 && (b & 0xC0) == 0x80) {
            code_ = (code_ << 6) | (b & 0x3F);
            if (--utf8_left_ == 0) outside_clock |= Print(code_);
          } else if (b == 0x1B) {
            utf8_left_ = 0;
            state_ = State::kEscape;
          } else if (b == '\r') {
            column_ = 0;
          } else if (b == '\n') {
            row_ = std::min(row_ + 1, kRows - 1);
          } else if (b == '\b') {
            column_ = std::max(column_ - 1, 0);
          } else if (b >= 0xF0) {
            code_ = b & 0x07, utf8_left_ = 3;
          } else if (b >= 0xE0) {
            code_ = b & 0x0F, utf8_left_ = 2;
          } else if (b >= 0xC0) {
            code_ = b & 0x1F, utf8_left_ = 1;
          } else if (b >= 0x20 && b < 0x7F) {
            outside_clock |= Print(b);
          }
          break;
        case State::kEscape:
          if (b == '[') {
            state_ = State::kCsi;
            params_.clear();
          } else {
            state_ = State::kText;  // ESC = , ESC > and the like: nothing that moves or draws
          }
          break;
        case State::kCsi:
          if (b >= 0x40 && b <= 0x7E) {
            outside_clock |= Control(static_cast<char>(b), reply);
            state_ = State::kText;
          } else {
            params_ += static_cast<char>(b);
          }
          break;
      }
    }
    if (outside_clock) return Effect::kScreen;
    return printed_ ? Effect::kClockOnly : Effect::kNone;
  }

  // True when the row holds the text.
  bool RowHas(int row, std::u32string_view text) const {
    const std::u32string line(grid_.begin() + row * kColumns, grid_.begin() + (row + 1) * kColumns);
    return line.find(text) != std::u32string::npos;
  }

 private:
  enum class State { kText, kEscape, kCsi };

  // The numeric parameter of the CSI sequence at `index`, or `fallback` when it is missing or 0.
  int Param(std::size_t index, int fallback) const {
    std::size_t start = 0;
    for (std::size_t i = 0; i < index; ++i) {
      start = params_.find(';', start);
      if (start == std::string::npos) return fallback;
      ++start;
    }
    const int value = std::atoi(params_.c_str() + start);
    return value > 0 ? value : fallback;
  }

  // Carries out a CSI sequence; true when it changed cells (a clear).
  bool Control(char final, std::string& reply) {
    if (!params_.empty() && params_[0] == '?')
      return false;  // private modes: cursor, alternate screen
    switch (final) {
      case 'H':
      case 'f':
        row_ = std::clamp(Param(0, 1) - 1, 0, kRows - 1);
        column_ = std::clamp(Param(1, 1) - 1, 0, kColumns - 1);
        return false;
      case 'G':
        column_ = std::clamp(Param(0, 1) - 1, 0, kColumns - 1);
        return false;
      case 'J':
        if (Param(0, 0) == 2) grid_.fill(U' ');
        return true;
      case 'n':
        if (params_ == "6") reply += kNarrowProbeReply;
        return false;
      default:
        return false;  // SGR and the rest change no cell
    }
  }

  // Puts a glyph at the cursor and moves on by its width; true when it lands outside the clock.
  bool Print(char32_t code) {
    printed_ = true;
    const int width = std::max(::wcwidth(static_cast<wchar_t>(code)), 1);
    const bool in_clock = row_ == kClockRow && column_ >= kClockFirstColumn &&
                          column_ + width - 1 <= kClockLastColumn;
    if (column_ < kColumns) grid_[static_cast<std::size_t>(row_ * kColumns + column_)] = code;
    if (width == 2 && column_ + 1 < kColumns)
      grid_[static_cast<std::size_t>(row_ * kColumns + column_ + 1)] = U' ';
    column_ = std::min(column_ + width, kColumns - 1);
    return !in_clock;
  }

  std::array<char32_t, kColumns * kRows> grid_;
  State state_ = State::kText;
  std::string params_;
  char32_t code_ = 0;
  int utf8_left_ = 0;
  bool printed_ = false;
  int row_ = 0;
  int column_ = 0;
};

// One running program on a pseudo-terminal.
class Session {
 public:
  ~Session() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    if (master_ >= 0) ::close(master_);
  }

  // Starts the binary in the directory; false when the terminal or the process cannot be made.
  bool Start(const std::string& binary, const std::string& dir) {
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0) return false;
    char slave[128];
    if (::ptsname_r(master_, slave, sizeof slave) != 0) return false;
    struct winsize ws {};
    ws.ws_row = kRows;
    ws.ws_col = kColumns;
    ::ioctl(master_, TIOCSWINSZ, &ws);
    const std::string home = std::getenv("HOME") != nullptr ? std::getenv("HOME") : dir;
    std::vector<std::string> env = {"TERM=xterm-256color", "LANG=C.UTF-8", "LC_ALL=C.UTF-8",
                                    "PATH=/usr/local/bin:/usr/bin:/bin", "HOME=" + home};
    if (const char* tz = std::getenv("TZ")) env.push_back(std::string("TZ=") + tz);
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string arg0 = binary, arg1 = "1";
    char* argv[] = {arg0.data(), arg1.data(), nullptr};

    start_ = Steady::now();
    pid_ = ::fork();
    if (pid_ < 0) return false;
    if (pid_ == 0) {
      ::setsid();
      const int fd = ::open(slave, O_RDWR);
      if (fd < 0) ::_exit(127);
      ::ioctl(fd, TIOCSCTTY, 0);
      ::dup2(fd, 0);
      ::dup2(fd, 1);
      ::dup2(fd, 2);
      if (fd > 2) ::close(fd);
      if (::chdir(dir.c_str()) != 0) ::_exit(127);
      ::execve(binary.c_str(), argv, envp.data());
      ::_exit(127);
    }
    ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
    return true;
  }

  Steady::time_point Started() const { return start_; }
  const TerminalModel& Screen() const { return model_; }

  // What one burst of output did: the time of its last screen change and the bytes it wrote.
  struct Burst {
    std::optional<Steady::time_point> last_change;
    std::size_t bytes = 0;
  };

  // Reads output until no screen change (outside the clock) came for kQuiet after `since`.
  Burst Settle(Steady::time_point since) {
    Burst burst;
    const auto limit = since + kGiveUp;
    for (;;) {
      const auto quiet_from = burst.last_change.value_or(since);
      const auto until = std::min(quiet_from + kQuiet, limit);
      if (Steady::now() >= until) return burst;
      ReadUntil(until, &burst);
      if (ended_) return burst;
    }
  }

  // Reads and answers output for a while, counting nothing.
  void Idle(Steady::duration d) {
    const auto until = Steady::now() + d;
    while (!ended_ && Steady::now() < until) ReadUntil(until, nullptr);
  }

  // Waits until the wall clock is early in a second, so the clock line does not tick while a
  // key's screen is measured.
  void AlignToSecond() {
    const auto now = std::chrono::system_clock::now();
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() %
        1000;
    if (ms >= 50 && ms <= 550) return;
    Idle(std::chrono::milliseconds(ms < 50 ? 50 - ms : 1050 - ms));
  }

  // Types the keys and measures the screen change they cause.
  Burst Type(std::string_view keys, bool align = true) {
    if (align) AlignToSecond();
    const auto sent = Steady::now();
    Write(keys);
    Burst burst = Settle(sent);
    if (burst.last_change) last_latency_ = Seconds(*burst.last_change - sent);
    return burst;
  }
  double LastLatency() const { return last_latency_; }

  // The process's CPU time so far in seconds (scheduler statistics, nanoseconds).
  std::optional<double> CpuSeconds() const {
    std::ifstream in("/proc/" + std::to_string(pid_) + "/schedstat");
    unsigned long long ns = 0;
    if (!(in >> ns)) return std::nullopt;
    return static_cast<double>(ns) * 1e-9;
  }

  // The high-water mark of the process's resident memory in bytes.
  std::optional<double> PeakRss() const {
    std::ifstream in("/proc/" + std::to_string(pid_) + "/status");
    std::string line;
    while (std::getline(in, line)) {
      if (line.rfind("VmHWM:", 0) == 0) return std::atof(line.c_str() + 6) * 1024.0;
    }
    return std::nullopt;
  }

  // Types Q and waits for the end of the process; its exit status, or nullopt.
  std::optional<int> Quit() {
    Write(kKeyQuit);
    const auto limit = Steady::now() + kGiveUp;
    while (!ended_ && Steady::now() < limit) ReadUntil(limit, nullptr);
    int status = 0;
    const pid_t done = ::waitpid(pid_, &status, 0);
    pid_ = -1;
    if (done < 0 || !WIFEXITED(status)) return std::nullopt;
    return WEXITSTATUS(status);
  }

 private:
  // Types bytes into the terminal.
  void Write(std::string_view bytes) {
    while (!bytes.empty()) {
      const ssize_t n = ::write(master_, bytes.data(), bytes.size());
      if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
      if (n <= 0) return;
      bytes.remove_prefix(static_cast<std::size_t>(n));
    }
  }

  // Reads what arrives until the time point (or the end of the program).
  void ReadUntil(Steady::time_point until, Burst* burst) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(until - Steady::now()).count();
    struct pollfd pfd = {master_, POLLIN, 0};
    const int ready = ::poll(&pfd, 1, static_cast<int>(std::max<long long>(left, 0)));
    if (ready <= 0) return;
    char buffer[65536];
    for (;;) {
      const ssize_t n = ::read(master_, buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && errno == EAGAIN) return;
      if (n <= 0) {
        ended_ = true;  // EIO: the program closed the terminal
        return;
      }
      const auto now = Steady::now();
      std::string reply;
      const auto effect = model_.Feed(std::string_view(buffer, static_cast<std::size_t>(n)), reply);
      if (!reply.empty()) Write(reply);
      // A clock tick alone is not part of what a key caused.
      if (burst != nullptr && effect != TerminalModel::Effect::kClockOnly) {
        if (effect == TerminalModel::Effect::kScreen) burst->last_change = now;
        burst->bytes += static_cast<std::size_t>(n);
      }
    }
  }

  int master_ = -1;
  pid_t pid_ = -1;
  bool ended_ = false;
  Steady::time_point start_;
  TerminalModel model_;
  double last_latency_ = 0;
};

// The cursor day after a month step: the program keeps the day, cut to the month's length.
calendar::Date StepMonth(calendar::Date cursor, bool forward) {
  const calendar::Date m = forward ? calendar::NextMonth(cursor.year, cursor.month)
                                   : calendar::PreviousMonth(cursor.year, cursor.month);
  return {m.year, m.month, std::min(cursor.day, calendar::DaysInMonth(m.year, m.month))};
}

// One run: first screen, N twice (B between), → three times (← between), → once more with the
// recurring-event pane off, idle, Q.
bool RunOnce(const std::string& binary, const DataSetInfo& set, double idle_seconds,
             ProgramFigures& figures) {
  Session session;
  if (!session.Start(binary, set.dir.string())) {
    figures.error = "cannot start " + binary + " in a pseudo-terminal";
    return false;
  }
  const Session::Burst first = session.Settle(session.Started());
  if (!first.last_change || !session.Screen().RowHas(1, U"YOTEIKA")) {
    figures.error = "no main screen from " + binary;
    return false;
  }
  figures.first_screen.push_back(Seconds(*first.last_change - session.Started()));

  // The cursor starts on today.
  const auto now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  std::tm tm{};
  ::localtime_r(&now, &tm);
  calendar::Date cursor{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday};

  for (int i = 0; i < 2; ++i) {
    if (i > 0) {
      session.Type(kKeyPreviousMonth);
      cursor = StepMonth(cursor, false);
    }
    const Session::Burst burst = session.Type(kKeyNextMonth);
    cursor = StepMonth(cursor, true);
    if (!burst.last_change) {
      figures.error = "no screen change for N";
      return false;
    }
    figures.next_month.push_back(session.LastLatency());
    figures.next_month_bytes.push_back(static_cast<double>(burst.bytes));
  }
  // → is measured over a week of days inside the month, as it mostly runs: seven different
  // steps, each with the recurring events of its own day.
  constexpr int kWeek = 7;
  while (cursor.day + kWeek > calendar::DaysInMonth(cursor.year, cursor.month)) {
    session.Type(kKeyLeft);
    --cursor.day;
  }
  for (int i = 0; i < kWeek; ++i) {
    const Session::Burst burst = session.Type(kKeyRight);
    ++cursor.day;
    if (!burst.last_change) {
      figures.error = "no screen change for the right arrow";
      return false;
    }
    figures.next_day.push_back(session.LastLatency());
    figures.next_day_bytes.push_back(static_cast<double>(burst.bytes));
  }
  // The same step with the recurring-event pane off: what the cursor and the date alone cost.
  session.Type(kKeyCalendarSwitch);
  session.Type(kKeyLeft);
  const Session::Burst quiet = session.Type(kKeyRight);
  if (quiet.last_change) {
    figures.next_day_quiet.push_back(session.LastLatency());
    figures.next_day_quiet_bytes.push_back(static_cast<double>(quiet.bytes));
  }

  const auto cpu_before = session.CpuSeconds();
  session.Idle(
      std::chrono::duration_cast<Steady::duration>(std::chrono::duration<double>(idle_seconds)));
  const auto cpu_after = session.CpuSeconds();
  if (cpu_before && cpu_after) figures.idle_cpu.push_back(*cpu_after - *cpu_before);
  if (const auto rss = session.PeakRss()) figures.peak_rss.push_back(*rss);

  const auto status = session.Quit();
  if (!status) {
    figures.error = "the program did not exit after Q";
    return false;
  }
  figures.exit_status.push_back(*status);
  return true;
}

}  // namespace

bool RunProgram(const std::string& binary, const DataSetInfo& set, int runs, double idle_seconds,
                ProgramFigures& figures) {
  // Glyph widths as a UTF-8 terminal has them.
  std::setlocale(LC_CTYPE, "C.UTF-8");
  for (int i = 0; i < runs; ++i) {
    if (!RunOnce(binary, set, idle_seconds, figures)) return false;
  }
  return true;
}

}  // namespace bench

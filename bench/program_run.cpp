#include "program_run.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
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
#include <thread>

#include "calendar/dates.h"
#include "screen_floor.h"
#include "support/terminal_model.h"

namespace bench {
namespace {

using Steady = std::chrono::steady_clock;

constexpr const char* kTerm = "xterm-256color";
constexpr int kColumns = 80;
constexpr int kRows = 25;
// The clock "AM hh:mm:ss" at row 1, columns 65-75 (0-based), redrawn every second.
constexpr int kClockRow = 1;
constexpr int kClockFirstColumn = 65;
constexpr int kClockLastColumn = 75;

constexpr auto kQuiet = std::chrono::milliseconds(120);  // no screen change for this long: settled
constexpr auto kGiveUp = std::chrono::seconds(10);  // a screen that takes longer counts as lost
constexpr auto kQuietBeforeStart = std::chrono::milliseconds(100);

// Keys as xterm sends them in keypad-transmit mode (the program turns it on).
constexpr std::string_view kKeyRight = "\x1bOC";
constexpr std::string_view kKeyLeft = "\x1bOD";
constexpr std::string_view kKeyNextMonth = "N";
constexpr std::string_view kKeyPreviousMonth = "B";
constexpr std::string_view kKeyQuit = "Q";
constexpr std::string_view kKeyReturn = "\r";
constexpr std::string_view kKeyCloseBox = "x";        // any key but P closes the day box
constexpr std::string_view kKeyCalendarSwitch = "O";  // the recurring-event pane on and off

double Seconds(Steady::duration d) { return std::chrono::duration<double>(d).count(); }

// The terminal: the test model of a real one, plus what the bench needs of it: whether output
// changed cells outside the clock, and the screen before and after a key.
class TerminalModel {
 public:
  TerminalModel() : model_(support::TerminalModelOptions{kColumns, kRows}) {}

  // What a piece of output did to the screen.
  enum class Effect { kNone, kClockOnly, kScreen };

  // Feeds output: kScreen when it wrote a cell outside the clock, kClockOnly when it wrote only
  // the clock, kNone for cursor moves and modes alone. A cursor-position probe is answered
  // in `reply`.
  Effect Feed(std::string_view bytes, std::string& reply) {
    const std::size_t reports = model_.position_reports().size();
    model_.ClearTouched();
    model_.Feed(bytes);
    // Where the cursor stands after all of it; the probe asks once per glyph it tests.
    for (std::size_t i = reports; i < model_.position_reports().size(); ++i) {
      const auto [column, row] = model_.position_reports()[i];
      reply += "\x1b[" + std::to_string(row + 1) + ";" + std::to_string(column + 1) + "R";
    }
    Effect effect = Effect::kNone;
    for (const int i : model_.touched()) {
      const int row = i / kColumns;
      const int column = i % kColumns;
      const bool in_clock =
          row == kClockRow && column >= kClockFirstColumn && column <= kClockLastColumn;
      if (!in_clock) return Effect::kScreen;
      effect = Effect::kClockOnly;
    }
    return effect;
  }

  // True when the row holds the text (UTF-8).
  bool RowHas(int row, std::string_view text) const {
    return model_.Dump(row).find(text) != std::string::npos;
  }

  // The screen as the floor sees it.
  FloorScreen Screen() const {
    FloorScreen s;
    s.cells = model_.Visible();
    s.columns = kColumns;
    s.rows = kRows;
    s.cursor_column = model_.cursor_column();
    s.cursor_row = model_.cursor_row();
    s.wrap_pending = model_.wrap_pending();
    s.cursor_visible = model_.cursor_visible();
    s.pen = model_.pen();
    return s;
  }
  int bells() const { return model_.bells(); }

 private:
  support::TerminalModel model_;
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
    std::vector<std::string> env = {std::string("TERM=") + kTerm, "LANG=C.UTF-8", "LC_ALL=C.UTF-8",
                                    "PATH=/usr/local/bin:/usr/bin:/bin", "HOME=" + home};
    if (const char* tz = std::getenv("TZ")) env.push_back(std::string("TZ=") + tz);
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string arg0 = binary, arg1 = "1";
    char* argv[] = {arg0.data(), arg1.data(), nullptr};

    // The child starts as from a shell: in a session of its own with the terminal as its
    // controlling terminal (opened after setsid) on 0, 1 and 2, in the data directory. It is
    // spawned without a copy of this process's memory (as vfork does): a fork would copy the page
    // tables of everything the benchmarks before hold, and the exec would tear them down, a
    // millisecond and more of every start that no shell's start of a program has.
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    if (::posix_spawn_file_actions_init(&actions) != 0) return false;
    if (::posix_spawnattr_init(&attributes) != 0) {
      ::posix_spawn_file_actions_destroy(&actions);
      return false;
    }
    const bool prepared = ::posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID) == 0 &&
                          ::posix_spawn_file_actions_addopen(&actions, 0, slave, O_RDWR, 0) == 0 &&
                          ::posix_spawn_file_actions_adddup2(&actions, 0, 1) == 0 &&
                          ::posix_spawn_file_actions_adddup2(&actions, 0, 2) == 0 &&
                          ::posix_spawn_file_actions_addchdir_np(&actions, dir.c_str()) == 0;
    pid_t pid = -1;
    // Every start, of the floor and of the program, follows the same quiet moment, as a start
    // from an idle shell does: a CPU that the last run kept busy starts a process faster than
    // one woken from idle, and the two would not be measured alike.
    std::this_thread::sleep_for(kQuietBeforeStart);
    start_ = Steady::now();
    const int spawned =
        prepared ? ::posix_spawn(&pid, binary.c_str(), &actions, &attributes, argv, envp.data())
                 : -1;
    ::posix_spawn_file_actions_destroy(&actions);
    ::posix_spawnattr_destroy(&attributes);
    if (spawned != 0) return false;
    pid_ = pid;
    ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
    return true;
  }

  Steady::time_point Started() const { return start_; }
  std::optional<Steady::time_point> FirstOutput() const { return first_output_; }
  const TerminalModel& Screen() const { return model_; }

  // What one burst of output did: the time of its last screen change and the bytes it wrote.
  struct Burst {
    std::optional<Steady::time_point> last_change;
    std::size_t bytes = 0;
  };

  // Reads output until no screen change (outside the clock) came for kQuiet after `since`.
  // Before the first change it waits up to `first_wait`.
  Burst Settle(Steady::time_point since, Steady::duration first_wait = kQuiet) {
    Burst burst;
    const auto limit = since + kGiveUp;
    for (;;) {
      const auto until =
          std::min(burst.last_change ? *burst.last_change + kQuiet : since + first_wait, limit);
      if (Steady::now() >= until) return burst;
      ReadUntil(until, &burst);
      if (ended_) return burst;
    }
  }

  // Reads until the first byte of output arrives; the time it did, or nullopt after kGiveUp.
  std::optional<Steady::time_point> FirstByte() {
    const auto limit = start_ + kGiveUp;
    while (!ended_ && Steady::now() < limit) {
      Burst burst;
      ReadUntil(limit, &burst, true);
      if (burst.bytes > 0) return first_byte_;
    }
    return std::nullopt;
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

  // Types the keys and measures the screen change they cause, with its floor.
  Burst Type(std::string_view keys, bool align = true) {
    if (align) AlignToSecond();
    const FloorScreen before = model_.Screen();
    const int bells = model_.bells();
    const auto sent = Steady::now();
    Write(keys);
    Burst burst = Settle(sent);
    if (burst.last_change) last_latency_ = Seconds(*burst.last_change - sent);
    last_floor_ = static_cast<double>(
        ScreenFloorBytes(before, model_.Screen(), model_.bells() - bells, Capabilities()));
    return burst;
  }
  double LastFloor() const { return last_floor_; }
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
  void ReadUntil(Steady::time_point until, Burst* burst, bool first_only = false) {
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
      if (!first_output_) first_output_ = now;
      if (first_only) {
        first_byte_ = now;
        burst->bytes += static_cast<std::size_t>(n);
        return;
      }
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
  Steady::time_point first_byte_;
  std::optional<Steady::time_point> first_output_;  // when the first byte arrived
  TerminalModel model_;
  double last_latency_ = 0;
  double last_floor_ = 0;

  // What the terminal description of TERM offers, read once.
  static const FloorCapabilities& Capabilities() {
    static const FloorCapabilities caps = CapabilitiesOf(kTerm);
    return caps;
  }
};

// The cursor day after a month step: the program keeps the day, cut to the month's length.
calendar::Date StepMonth(calendar::Date cursor, bool forward) {
  const calendar::Date m = forward ? calendar::NextMonth(cursor.year, cursor.month)
                                   : calendar::PreviousMonth(cursor.year, cursor.month);
  return {m.year, m.month, std::min(cursor.day, calendar::DaysInMonth(m.year, m.month))};
}

// The days of a month that have lines in the data set's schedule file.
std::vector<int> DaysWithLines(const DataSetInfo& set, int year, int month) {
  std::ifstream in(set.dir / "YOTEIKA.DAT", std::ios::binary);
  std::vector<int> days;
  std::string line;
  while (std::getline(in, line)) {
    int y = 0, m = 0, d = 0;
    if (std::sscanf(line.c_str(), "%4d %2d %2d", &y, &m, &d) != 3) continue;
    if (y == year && m == month && (days.empty() || days.back() != d)) days.push_back(d);
    if (y > year || (y == year && m > month)) break;
  }
  return days;
}

// Types a key and keeps its figures under the step's name; false when the screen did not change.
bool Measure(Session& session, std::string_view keys, const char* step, ProgramFigures& figures) {
  const Session::Burst burst = session.Type(keys);
  if (!burst.last_change) {
    figures.error = std::string("no screen change for ") + step;
    return false;
  }
  StepFigures& f = figures.steps[step];
  f.seconds.push_back(session.LastLatency());
  f.bytes.push_back(static_cast<double>(burst.bytes));
  f.floor.push_back(session.LastFloor());
  return true;
}

// One run: first screen, N twice (B between), → over a week of days, ← three times, the day box
// opened and closed twice, → once more with the recurring-event pane off, idle (when asked), Q.
bool RunOnce(const std::string& binary, const DataSetInfo& set, double idle_seconds,
             ProgramFigures& figures) {
  Session session;
  if (!session.Start(binary, set.dir.string())) {
    figures.error = "cannot start " + binary + " in a pseudo-terminal";
    return false;
  }
  const Session::Burst first = session.Settle(session.Started(), kGiveUp);
  if (!first.last_change || !session.Screen().RowHas(1, "YOTEIKA")) {
    figures.error = "no main screen from " + binary;
    return false;
  }
  figures.first_screen.push_back(Seconds(*first.last_change - session.Started()));
  if (const auto output = session.FirstOutput())
    figures.first_output.push_back(Seconds(*output - session.Started()));

  // The cursor starts on today.
  const auto now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  std::tm tm{};
  ::localtime_r(&now, &tm);
  calendar::Date cursor{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday};

  for (int i = 0; i < 2; ++i) {
    if (i > 0) {
      if (!Measure(session, kKeyPreviousMonth, kStepPreviousMonth, figures)) return false;
      cursor = StepMonth(cursor, false);
    }
    if (!Measure(session, kKeyNextMonth, kStepNextMonth, figures)) return false;
    cursor = StepMonth(cursor, true);
  }
  // → is measured over a week of days inside the month, as it mostly runs: seven different
  // steps, each with the recurring events of its own day; ← over three of them.
  constexpr int kWeek = 7;
  while (cursor.day + kWeek > calendar::DaysInMonth(cursor.year, cursor.month)) {
    session.Type(kKeyLeft);
    --cursor.day;
  }
  for (int i = 0; i < kWeek; ++i) {
    if (!Measure(session, kKeyRight, kStepNextDay, figures)) return false;
    ++cursor.day;
  }
  for (int i = 0; i < 3; ++i) {
    if (!Measure(session, kKeyLeft, kStepPreviousDay, figures)) return false;
    --cursor.day;
  }
  // The day box of the first two days from the cursor on that have lines (a day without lines
  // shows none).
  const std::vector<int> busy = DaysWithLines(set, cursor.year, cursor.month);
  int opened = 0;
  for (const int day : busy) {
    if (day < cursor.day || opened == 2) continue;
    for (; cursor.day < day; ++cursor.day) session.Type(kKeyRight);
    if (!Measure(session, kKeyReturn, kStepOpenDay, figures)) return false;
    if (!Measure(session, kKeyCloseBox, kStepCloseDay, figures)) return false;
    ++opened;
  }
  // The same step with the recurring-event pane off: what the cursor and the date alone cost.
  session.Type(kKeyCalendarSwitch);
  session.Type(kKeyLeft);
  if (!Measure(session, kKeyRight, kStepQuietDay, figures)) return false;

  if (idle_seconds > 0) {
    const auto cpu_before = session.CpuSeconds();
    session.Idle(
        std::chrono::duration_cast<Steady::duration>(std::chrono::duration<double>(idle_seconds)));
    const auto cpu_after = session.CpuSeconds();
    if (cpu_before && cpu_after) figures.idle_cpu.push_back(*cpu_after - *cpu_before);
  }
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

bool RunProgramOnce(const std::string& binary, const DataSetInfo& set, double idle_seconds,
                    ProgramFigures& figures) {
  // Glyph widths as a UTF-8 terminal has them.
  std::setlocale(LC_CTYPE, "C.UTF-8");
  return RunOnce(binary, set, idle_seconds, figures);
}

std::optional<double> RunStartFloorOnce(const std::string& binary, const DataSetInfo& set) {
  Session session;
  if (!session.Start(binary, set.dir.string())) return std::nullopt;
  const auto first = session.FirstByte();
  if (!first) return std::nullopt;
  return Seconds(*first - session.Started());
}

}  // namespace bench

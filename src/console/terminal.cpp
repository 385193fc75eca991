#include "console/terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <vector>

#include "console/charset.h"
#include "console/console_text.h"
#include "console/encoding.h"
#include "console/key_decoder.h"
#include "console/presenter.h"
#include "console/screen.h"
#include "console/terminfo_keys.h"
#include "console/ui.h"

// term.h defines macros with common names; it stays last and local to this file.
#include <curses.h>
#include <term.h>
#undef lines
#undef columns

namespace console {
namespace {

// Set by signal handlers, acted on by the key wait.
volatile sig_atomic_t g_quit_signal = 0;
volatile sig_atomic_t g_resized = 0;
int g_wake_pipe[2] = {-1, -1};

// What a fatal signal needs to put the terminal back (async-signal-safe data only).
struct termios g_saved_termios;
volatile sig_atomic_t g_raw_active = 0;
char g_restore_bytes[128];
std::size_t g_restore_length = 0;

// What a continue after a stop needs to take the terminal back (async-signal-safe data only).
struct termios g_raw_termios;
volatile sig_atomic_t g_screen_entered = 0;  // the alternate screen and keypad modes are on
char g_enter_bytes[128];
std::size_t g_enter_length = 0;

void Wake() {
  if (g_wake_pipe[1] >= 0) {
    const char b = 1;
    [[maybe_unused]] auto n = ::write(g_wake_pipe[1], &b, 1);
  }
}

void OnQuitSignal(int) {
  g_quit_signal = 1;
  Wake();
}

void OnResize(int) {
  g_resized = 1;
  Wake();
}

// Sets raw mode and the screen modes again when the program had them, and has the next key wait
// repaint everything.
void TakeTerminalBack() {
  if (g_raw_active) {
    ::tcsetattr(STDIN_FILENO, TCSADRAIN, &g_raw_termios);
    if (g_screen_entered) {
      [[maybe_unused]] auto n = ::write(STDOUT_FILENO, g_enter_bytes, g_enter_length);
    }
  }
  g_resized = 1;
  Wake();
}

// A stop (kill -TSTP, a job-control shell) gives the terminal back as the program found it, then
// stops; the raw mode stays recorded as active. Where the stop is not carried out (a process
// group without a job-control shell discards it) the terminal is taken back at once.
void OnStop(int) {
  const int saved_errno = errno;
  if (g_raw_active) {
    [[maybe_unused]] auto n = ::write(STDOUT_FILENO, g_restore_bytes, g_restore_length);
    ::tcsetattr(STDIN_FILENO, TCSADRAIN, &g_saved_termios);
  }
  ::signal(SIGTSTP, SIG_DFL);
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGTSTP);
  ::sigprocmask(SIG_UNBLOCK, &stop, nullptr);
  ::raise(SIGTSTP);
  // Continued, or not stopped at all: the next stop is handled again.
  struct sigaction sa {};
  sigemptyset(&sa.sa_mask);
  sa.sa_handler = OnStop;
  ::sigaction(SIGTSTP, &sa, nullptr);
  TakeTerminalBack();
  errno = saved_errno;
}

// After any stop (SIGTSTP or SIGSTOP) the shell may have changed the terminal's modes: raw mode
// and the screen modes are set again, and the next key wait repaints everything.
void OnContinue(int) {
  const int saved_errno = errno;
  TakeTerminalBack();
  errno = saved_errno;
}

// Restores the terminal on a crash, then lets the signal do what it would have done.
void OnFatalSignal(int sig) {
  if (g_raw_active) {
    [[maybe_unused]] auto n = ::write(STDOUT_FILENO, g_restore_bytes, g_restore_length);
    ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &g_saved_termios);
  }
  ::signal(sig, SIG_DFL);
  ::raise(sig);
}

void WriteAll(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(STDOUT_FILENO, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

// Raw mode on and the screen modes entered, with `then` in the same write.
void EnterRawMode(const struct termios& raw, std::string_view enter_modes,
                  std::string_view then = {}) {
  ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &raw);
  WriteAll(std::string(enter_modes) + std::string(then));
  g_raw_active = 1;
  g_screen_entered = 1;
}

// Screen modes a child program may have left behind that would misplace every glyph we draw:
// scroll margins, origin mode and insert mode go back to the terminal's defaults.
constexpr std::string_view kResetScreenModes = "\x1b[?6l\x1b[r\x1b[4l";

// A terminfo string capability, or the fallback when the terminal lacks it.
std::string Capability(const char* name, const char* fallback) {
  char* s = tigetstr(const_cast<char*>(name));
  if (s == nullptr || s == reinterpret_cast<char*>(-1)) return fallback;
  return s;
}

// What a terminal description offers the presenter.
struct Abilities {
  bool erase_characters = true;    // ECH
  bool erase_line = false;         // EL
  bool repeat_glyph = false;       // REP
  bool vertical_position = false;  // VPA
};

}  // namespace

struct Terminal::Impl {
  struct termios original {};
  struct termios raw {};
  bool active = false;
  Charset charset;      // what the terminal speaks
  Abilities abilities;  // what its description offers
  bool too_small = false;
  int columns = 80;
  int rows = 25;
  std::string enter_modes;  // alternate screen, keypad mode, cursor off
  std::string leave_modes;
  Presenter presenter;
  KeyDecoder decoder;
  Ui& ui;  // the planes, the console cursor and the bells that are presented
  // Until when the answers to the start-up probe are awaited; empty when none is awaited.
  std::optional<std::chrono::steady_clock::time_point> probe_deadline;
  // Asked for by FlushUntilSeen: how long after the next frame arriving keys are dropped.
  std::optional<std::chrono::milliseconds> unseen_window;
  // While set, keys that arrive were typed before the user could see the frame.
  std::optional<std::chrono::steady_clock::time_point> unseen_until;

  Impl(Ui& shown, Charset terminal_charset, Abilities offered, unsigned char erase)
      : charset(std::move(terminal_charset)),
        abilities(offered),
        presenter(OptionsOf(charset, false, WithoutRepeat(abilities))),
        decoder(BuildKeyTable(ReadTerminfoKeys()), charset, erase),
        ui(shown) {}

  // A Shift-JIS terminal and one of another charset draw every glyph of two bytes or more two
  // columns wide; a UTF-8 terminal is probed (ProbeAmbiguousWide) once raw mode is on and told
  // whether it draws them wide. Raw mode keeps ONLCR, so LF returns to the first column.
  static constexpr auto kProbeWait = std::chrono::milliseconds(200);

  // REP is taken only where the probe saw it carried out.
  static Abilities WithoutRepeat(Abilities offered) {
    offered.repeat_glyph = false;
    return offered;
  }

  static PresenterOptions OptionsOf(const Charset& charset, bool ambiguous_wide,
                                    const Abilities& abilities) {
    PresenterOptions options;
    switch (charset.kind()) {
      case CharsetKind::kShiftJis:
        options.sjis_terminal = true;
        options.ambiguous_wide = true;
        break;
      case CharsetKind::kOther:
        options.ambiguous_wide = true;
        options.converted_to = charset;
        break;
      case CharsetKind::kUtf8:
        options.ambiguous_wide = ambiguous_wide;
        break;
    }
    options.erase_characters = abilities.erase_characters;
    options.erase_line = abilities.erase_line;
    options.repeat_glyph = abilities.repeat_glyph;
    options.vertical_position = abilities.vertical_position;
    options.newline_returns = true;
    return options;
  }

  void ReadSize() {
    struct winsize ws {};
    if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0 && ws.ws_row > 0) {
      columns = ws.ws_col;
      rows = ws.ws_row;
    }
  }

  // Raw mode on and the screen modes entered; the next frame repaints everything.
  void EnterRaw() {
    EnterRawMode(raw, enter_modes);
    active = true;
    presenter.Invalidate();
  }

  void LeaveRaw() {
    if (!active) return;
    WriteAll("\x1b[0m\x1b[?25h");
    WriteAll(leave_modes);
    ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &original);
    g_raw_active = 0;
    g_screen_entered = 0;
    active = false;
  }

  // Asks the terminal, once at start, two things the presenter needs: whether it draws
  // ambiguous-width glyphs such as ─ two cells wide (where the cursor stands after one), and
  // whether it repeats such a glyph with REP (where it stands after one and a repeat; a terminal
  // that lists REP may pass for one it is not, or repeat ASCII alone). The answers are read
  // before the first frame, so the start-up work goes on while they travel.
  static constexpr std::string_view kProbe =
      "\x1b[2;1H\xe2\x94\x80\x1b[6n\x1b[3;1H\xe2\x94\x80\x1b[b\x1b[6n";
  // The probe goes out with the screen modes; its answers are awaited from then on.
  void AwaitProbeFrom(std::chrono::steady_clock::time_point sent) {
    probe_deadline = sent + kProbeWait;
  }

  // What the probe's answers tell.
  struct ProbeAnswer {
    bool wide = false;    // ambiguous-width glyphs take two columns
    bool repeat = false;  // REP repeats a line piece
    bool operator==(const ProbeAnswer&) const = default;
  };

  // Reads the two cursor position reports (at most until kProbeWait after the probe); a missing
  // one counts as narrow and without REP. Anything typed meanwhile goes to the decoder.
  ProbeAnswer ReadProbeAnswer() {
    const auto deadline = *probe_deadline;
    probe_deadline.reset();
    std::string input;
    std::vector<int> columns_reported;
    while (columns_reported.size() < 2) {
      const auto left =
          std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) break;
      struct pollfd pfd = {STDIN_FILENO, POLLIN, 0};
      if (::poll(&pfd, 1, static_cast<int>(left.count())) <= 0) break;
      char buf[64];
      const ssize_t n = ::read(STDIN_FILENO, buf, sizeof buf);
      if (n <= 0) break;
      input.append(buf, static_cast<std::size_t>(n));
      for (;;) {
        const auto start = input.find("\x1b[");
        const auto end = start == std::string::npos ? start : input.find('R', start);
        if (end == std::string::npos) break;
        const std::string report = input.substr(start + 2, end - start - 2);
        const auto semi = report.find(';');
        columns_reported.push_back(
            semi == std::string::npos ? 0 : std::atoi(report.c_str() + semi + 1));
        input.erase(start, end - start + 1);
      }
    }
    if (!input.empty()) decoder.Feed(input, std::chrono::steady_clock::now());
    ProbeAnswer answer;
    answer.wide = !columns_reported.empty() && columns_reported[0] >= 3;
    answer.repeat = abilities.repeat_glyph && columns_reported.size() == 2 &&
                    columns_reported[0] > 1 &&
                    columns_reported[1] - 1 == 2 * (columns_reported[0] - 1);
    return answer;
  }

  // The presenter as the answer asks; the next frame repaints everything.
  void TakeProbeAnswer(const ProbeAnswer& answer) {
    Abilities offered = abilities;
    offered.repeat_glyph = answer.repeat;
    presenter.SetOptions(OptionsOf(charset, answer.wide, offered));
  }

  void AwaitProbe() {
    if (probe_deadline) TakeProbeAnswer(ReadProbeAnswer());
  }

  // The first frame, planned while the probe's answers travel for the answer most terminals
  // give (ambiguous-width glyphs narrow, REP carried out where the description lists it), so
  // that only the write is left once it comes; another answer plans it again, as nothing was
  // written. Nullopt when no probe is awaited, or the screen must be measured again.
  std::optional<std::string> FrameBeforeProbeAnswer() {
    if (!probe_deadline || g_resized || columns < kColumns || rows < kFewestRows) return std::nullopt;
    const ProbeAnswer likely{false, abilities.repeat_glyph};
    TakeProbeAnswer(likely);
    std::string out = PlanFrame();
    const ProbeAnswer answer = ReadProbeAnswer();
    if (answer == likely && !g_resized) return out;
    TakeProbeAnswer(answer);
    return std::nullopt;
  }

  void Present() {
    if (std::optional<std::string> early = FrameBeforeProbeAnswer()) {
      WriteFrame(std::move(*early));
      return;
    }
    AwaitProbe();
    if (g_resized) {
      g_resized = 0;
      ReadSize();
      presenter.Invalidate();
      too_small = false;
    }
    std::string out;
    if (columns < kColumns || rows < kFewestRows) {
      if (!too_small) out = presenter.TooSmallNotice(columns, rows);
      too_small = true;
    } else {
      out = PlanFrame();
    }
    WriteFrame(std::move(out));
  }

  // The bytes of the planes' frame on the rows the terminal has.
  std::string PlanFrame() {
    presenter.SetShownRows(rows);
    const auto& con = ui.console;
    return presenter.Frame(ui.screen.planes, ConsoleCursor{con.column, con.row, con.cursor_shown});
  }

  // Writes a frame with the bells rung meanwhile.
  void WriteFrame(std::string out) {
    auto& con = ui.console;
    out.append(static_cast<std::size_t>(con.pending_bells), '\a');
    con.pending_bells = 0;
    WriteAll(out);
  }

  // Starts the window asked for, now that a frame is written.
  void StartUnseenWindow() {
    if (!unseen_window) return;
    unseen_until = std::chrono::steady_clock::now() + *unseen_window;
    unseen_window.reset();
  }

  // Ends the window once its time is over; what the decoder still holds (the start of a key, a
  // bare ESC waiting for its time-out) arrived within it and goes too. Called before new bytes
  // are fed.
  void EndUnseenWindow(std::chrono::steady_clock::time_point now) {
    if (!unseen_until || now < *unseen_until) return;
    decoder.Clear();
    unseen_until.reset();
  }

  // The next decoded event; keys are dropped while the window is open, an interrupt is not.
  std::optional<TermEvent> NextEvent(std::chrono::steady_clock::time_point now) {
    for (;;) {
      auto event = decoder.Next(now);
      if (!event || !unseen_until || event->kind == TermEvent::Kind::Interrupt) return event;
    }
  }

  // Waits for one key on the normal screen (raw mode is on); Ctrl+C, a hang-up or a lost
  // terminal end the program at the next key wait, as they do everywhere else.
  void WaitOneKey() {
    for (;;) {
      if (g_quit_signal) return;
      struct pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {g_wake_pipe[0], POLLIN, 0}};
      const int ready = ::poll(fds, g_wake_pipe[0] >= 0 ? 2 : 1, -1);
      if (ready < 0) {
        if (errno == EINTR) continue;
        g_quit_signal = 1;
        return;
      }
      if (fds[1].revents & POLLIN) DrainWakePipe();
      if (!(fds[0].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      char buf[256];
      const ssize_t n = ::read(STDIN_FILENO, buf, sizeof buf);
      if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
      if (n <= 0) {
        g_quit_signal = 1;
        return;
      }
      const auto now = std::chrono::steady_clock::now();
      decoder.Feed(std::string_view(buf, static_cast<std::size_t>(n)), now);
      const auto event = decoder.Next(now);
      if (event && event->kind == TermEvent::Kind::Interrupt) g_quit_signal = 1;
      return;
    }
  }

  void DrainWakePipe() {
    char buf[64];
    while (::read(g_wake_pipe[0], buf, sizeof buf) > 0) {
    }
  }
};

std::unique_ptr<Terminal> Terminal::Start(Ui& ui) {
  if (!::isatty(STDIN_FILENO) || !::isatty(STDOUT_FILENO)) {
    std::fprintf(stderr, "yoteika: standard input and output must be a terminal\n");
    return nullptr;
  }
  struct termios original {};
  if (::tcgetattr(STDIN_FILENO, &original) != 0) {
    std::fprintf(stderr, "yoteika: cannot read the terminal settings\n");
    return nullptr;
  }
  int err = 0;
  const bool have_terminfo = setupterm(nullptr, STDOUT_FILENO, &err) == OK;
  const Charset charset = Charset::OfLocale();
  const unsigned char erase =
      original.c_cc[VERASE] != _POSIX_VDISABLE ? original.c_cc[VERASE] : 0x7F;

  // ECH is taken where terminfo lists it, or where there is no terminfo to ask (an ECMA-48
  // terminal); EL, REP and VPA only where terminfo lists them.
  const auto offers = [have_terminfo](const char* name) {
    return have_terminfo && !Capability(name, "").empty();
  };
  const Abilities abilities{!have_terminfo || offers("ech"), offers("el"), offers("rep"),
                            offers("vpa")};
  struct termios raw = original;
  raw.c_iflag &= static_cast<tcflag_t>(~(ICRNL | INLCR | IGNCR | IXON | ISTRIP | BRKINT));
  raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO | ISIG | IEXTEN));
  // The presenter moves to the next row's first column with a bare LF.
  raw.c_oflag |= static_cast<tcflag_t>(OPOST | ONLCR);
  raw.c_oflag &= static_cast<tcflag_t>(~(OCRNL | ONLRET | ONOCR));
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  std::string enter_modes = (have_terminfo ? Capability("smcup", "\x1b[?1049h") : "\x1b[?1049h") +
                            std::string(kResetScreenModes) +
                            (have_terminfo ? Capability("smkx", "") : "") + "\x1b[?25l";
  std::string leave_modes = (have_terminfo ? Capability("rmkx", "") : "") +
                            (have_terminfo ? Capability("rmcup", "\x1b[?1049l") : "\x1b[?1049l");
  const std::string restore = "\x1b[0m\x1b[?25h" + leave_modes;
  g_restore_length = std::min(restore.size(), sizeof g_restore_bytes);
  std::memcpy(g_restore_bytes, restore.data(), g_restore_length);
  g_saved_termios = original;
  g_raw_termios = raw;
  g_enter_length = std::min(enter_modes.size(), sizeof g_enter_bytes);
  std::memcpy(g_enter_bytes, enter_modes.data(), g_enter_length);

  if (g_wake_pipe[0] < 0 && ::pipe2(g_wake_pipe, O_NONBLOCK | O_CLOEXEC) != 0)
    g_wake_pipe[0] = g_wake_pipe[1] = -1;
  struct sigaction sa {};
  sigemptyset(&sa.sa_mask);
  sa.sa_handler = OnQuitSignal;
  // A SIGINT sent with kill ends the program as Ctrl+C does (the key itself arrives as input).
  for (int sig : {SIGTERM, SIGHUP, SIGINT}) ::sigaction(sig, &sa, nullptr);
  sa.sa_handler = OnResize;
  ::sigaction(SIGWINCH, &sa, nullptr);
  sa.sa_handler = OnStop;
  ::sigaction(SIGTSTP, &sa, nullptr);
  sa.sa_handler = OnContinue;
  ::sigaction(SIGCONT, &sa, nullptr);
  for (int sig : {SIGSEGV, SIGBUS, SIGABRT, SIGFPE, SIGILL, SIGQUIT}) ::signal(sig, OnFatalSignal);

  // Raw mode and the screen modes go first, with the probe, so that its answers travel while the
  // presenter and the key table are built. The first frame clears what the probe printed. A
  // terminal of another charset is not probed: it draws the glyphs of two bytes or more wide and
  // gets no REP.
  const bool probe = charset.kind() == CharsetKind::kUtf8;
  EnterRawMode(raw, enter_modes, probe ? Impl::kProbe : std::string_view());
  const auto probe_sent = std::chrono::steady_clock::now();

  auto impl = std::make_unique<Impl>(ui, charset, abilities, erase);
  impl->original = original;
  impl->raw = raw;
  impl->enter_modes = std::move(enter_modes);
  impl->leave_modes = std::move(leave_modes);
  impl->active = true;  // a new presenter repaints everything in its first frame
  impl->ReadSize();
  if (probe) impl->AwaitProbeFrom(probe_sent);
  return std::unique_ptr<Terminal>(new Terminal(std::move(impl)));
}

Terminal::Terminal(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

Terminal::~Terminal() { impl_->LeaveRaw(); }

std::optional<TermEvent> Terminal::Read(std::optional<std::chrono::milliseconds> timeout) {
  using Steady = std::chrono::steady_clock;
  const auto until =
      timeout ? std::optional<Steady::time_point>(Steady::now() + *timeout) : std::nullopt;
  bool presented = false;
  for (;;) {
    if (g_quit_signal) return TermEvent::Quit();
    impl_->EndUnseenWindow(Steady::now());
    if (auto event = impl_->NextEvent(Steady::now())) return event;
    if (!presented || g_resized) {
      impl_->Present();
      impl_->StartUnseenWindow();
      presented = true;
    }
    // Sleep until input, a signal, the decoder's escape deadline, the end of the unseen window or
    // the caller's timeout.
    auto wake = until;
    for (const auto& at : {impl_->decoder.Deadline(), impl_->unseen_until}) {
      if (at) wake = wake ? std::min(*wake, *at) : *at;
    }
    int wait_ms = -1;
    if (wake) {
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(*wake - Steady::now()).count();
      wait_ms = static_cast<int>(std::max<long long>(0, left));
    }
    struct pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {g_wake_pipe[0], POLLIN, 0}};
    const int ready = ::poll(fds, g_wake_pipe[0] >= 0 ? 2 : 1, wait_ms);
    if (ready < 0 && errno != EINTR) return TermEvent::Quit();
    if (ready > 0 && (fds[1].revents & POLLIN)) impl_->DrainWakePipe();
    impl_->EndUnseenWindow(Steady::now());
    if (ready > 0 && (fds[0].revents & (POLLIN | POLLHUP | POLLERR))) {
      char buf[4096];
      const ssize_t n = ::read(STDIN_FILENO, buf, sizeof buf);
      if (n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN))
        return TermEvent::Quit();  // terminal gone
      if (n > 0)
        impl_->decoder.Feed(std::string_view(buf, static_cast<std::size_t>(n)), Steady::now());
      continue;
    }
    if (auto event = impl_->NextEvent(Steady::now())) return event;
    if (until && Steady::now() >= *until) return std::nullopt;
  }
}

void Terminal::ShowScreen() {
  impl_->Present();
  impl_->StartUnseenWindow();
  // The work that follows keeps this CPU busy, and the kernel hands a pseudo-terminal's output on
  // in a worker that may wait for this CPU: a moment's pause, which a key ends, lets the frame
  // reach the terminal first (at 100,000 lines a millisecond and more sooner).
  constexpr int kShowPauseMs = 1;
  struct pollfd pfd = {STDIN_FILENO, POLLIN, 0};
  ::poll(&pfd, 1, kShowPauseMs);
}

void Terminal::Flush() {
  impl_->AwaitProbe();  // its answers are not typed keys
  ::tcflush(STDIN_FILENO, TCIFLUSH);
  impl_->decoder.Clear();
}

void Terminal::FlushUntilSeen(std::chrono::milliseconds window) {
  Flush();
  impl_->unseen_until.reset();
  impl_->unseen_window = window;
}

void Terminal::Suspend() {
  impl_->Present();
  impl_->LeaveRaw();
}

void Terminal::Resume() {
  impl_->ReadSize();
  impl_->EnterRaw();
  Flush();
}

void Terminal::PromptAndResume(std::string_view prompt) {
  std::string text;
  switch (impl_->charset.kind()) {
    case CharsetKind::kShiftJis:
      text = prompt;
      break;
    case CharsetKind::kOther:
      text = impl_->charset.FromSjis(prompt);
      break;
    case CharsetKind::kUtf8:
      text = SjisToUtf8(prompt).value_or(std::string(prompt));
      break;
  }
  // Raw input without the alternate screen, so the child's output stays in view.
  ::tcsetattr(STDIN_FILENO, TCSANOW, &impl_->raw);
  g_raw_active = 1;
  WriteAll("\x1b[33m" + text + "\x1b[0m\x1b[?25l");
  impl_->WaitOneKey();
  WriteAll("\r\n");
  Resume();
}

void Terminal::Finish() {
  impl_->Present();
  impl_->LeaveRaw();
  const auto& con = impl_->ui.console;
  const int keep = std::min(kRows, con.row + (con.column > 0 ? 1 : 0));
  if (keep > 0) WriteAll(impl_->presenter.FinalText(impl_->ui.screen.planes, keep));
}

}  // namespace console

#include "console/terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <string_view>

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

// Screen modes a child program may have left behind that would misplace every glyph we draw:
// scroll margins, origin mode and insert mode go back to the terminal's defaults.
constexpr std::string_view kResetScreenModes = "\x1b[?6l\x1b[r\x1b[4l";

// A terminfo string capability, or the fallback when the terminal lacks it.
std::string Capability(const char* name, const char* fallback) {
  char* s = tigetstr(const_cast<char*>(name));
  if (s == nullptr || s == reinterpret_cast<char*>(-1)) return fallback;
  return s;
}

}  // namespace

struct Terminal::Impl {
  struct termios original {};
  struct termios raw {};
  bool active = false;
  Charset charset;               // what the terminal speaks
  bool erase_characters = true;  // the terminal has ECH
  bool too_small = false;
  int columns = 80;
  int rows = 25;
  std::string enter_modes;  // alternate screen, keypad mode, cursor off
  std::string leave_modes;
  Presenter presenter;
  KeyDecoder decoder;
  Ui& ui;  // the planes, the console cursor and the bells that are presented

  Impl(Ui& shown, Charset terminal_charset, bool erase_characters, unsigned char erase)
      : charset(std::move(terminal_charset)),
        erase_characters(erase_characters),
        presenter(OptionsOf(charset, erase_characters)),
        decoder(BuildKeyTable(ReadTerminfoKeys()), charset, erase),
        ui(shown) {}

  // A Shift-JIS terminal and one of another charset draw every glyph of two bytes or more two
  // columns wide; a UTF-8 terminal is probed (ProbeAmbiguousWide) once raw mode is on.
  static PresenterOptions OptionsOf(const Charset& charset, bool erase_characters) {
    switch (charset.kind()) {
      case CharsetKind::kShiftJis:
        return {true, true, erase_characters, Charset::Utf8()};
      case CharsetKind::kOther:
        return {false, true, erase_characters, charset};
      case CharsetKind::kUtf8:
        break;
    }
    return {false, false, erase_characters, Charset::Utf8()};
  }

  void ReadSize() {
    struct winsize ws {};
    if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0 && ws.ws_row > 0) {
      columns = ws.ws_col;
      rows = ws.ws_row;
    }
  }

  void EnterRaw() {
    ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &raw);
    WriteAll(enter_modes);
    g_raw_active = 1;
    g_screen_entered = 1;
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

  // Finds out once whether the terminal draws ambiguous-width glyphs such as ─ two cells wide.
  bool ProbeAmbiguousWide() {
    WriteAll("\x1b[2;1H\xe2\x94\x80\x1b[6n");
    std::string reply;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(200);
    std::string other;  // anything typed meanwhile goes to the decoder afterwards
    for (;;) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) break;
      struct pollfd pfd = {STDIN_FILENO, POLLIN, 0};
      if (::poll(&pfd, 1, static_cast<int>(left.count())) <= 0) break;
      char buf[64];
      const ssize_t n = ::read(STDIN_FILENO, buf, sizeof buf);
      if (n <= 0) break;
      reply.append(buf, static_cast<std::size_t>(n));
      const auto start = reply.find("\x1b[");
      const auto end = reply.find('R', start == std::string::npos ? 0 : start);
      if (start != std::string::npos && end != std::string::npos) {
        other = reply.substr(0, start) + reply.substr(end + 1);
        const std::string report = reply.substr(start + 2, end - start - 2);
        const auto semi = report.find(';');
        const int col = semi == std::string::npos ? 0 : std::atoi(report.c_str() + semi + 1);
        if (!other.empty()) decoder.Feed(other, std::chrono::steady_clock::now());
        return col >= 3;
      }
    }
    if (!reply.empty()) decoder.Feed(reply, std::chrono::steady_clock::now());
    return false;
  }

  void Present() {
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
      presenter.SetShownRows(rows);
      auto& con = ui.console;
      out = presenter.Frame(ui.screen.planes, ConsoleCursor{con.column, con.row, con.cursor_shown});
    }
    auto& con = ui.console;
    out.append(static_cast<std::size_t>(con.pending_bells), '\a');
    con.pending_bells = 0;
    WriteAll(out);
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
  std::setlocale(LC_ALL, "");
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
  // terminal).
  const bool erase_characters = !have_terminfo || !Capability("ech", "").empty();
  auto impl = std::make_unique<Impl>(ui, charset, erase_characters, erase);
  impl->original = original;
  impl->raw = original;
  impl->raw.c_iflag &= static_cast<tcflag_t>(~(ICRNL | INLCR | IGNCR | IXON | ISTRIP | BRKINT));
  impl->raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO | ISIG | IEXTEN));
  impl->raw.c_cc[VMIN] = 1;
  impl->raw.c_cc[VTIME] = 0;
  impl->enter_modes = (have_terminfo ? Capability("smcup", "\x1b[?1049h") : "\x1b[?1049h") +
                      std::string(kResetScreenModes) +
                      (have_terminfo ? Capability("smkx", "") : "") + "\x1b[?25l";
  impl->leave_modes = (have_terminfo ? Capability("rmkx", "") : "") +
                      (have_terminfo ? Capability("rmcup", "\x1b[?1049l") : "\x1b[?1049l");
  const std::string restore = "\x1b[0m\x1b[?25h" + impl->leave_modes;
  g_restore_length = std::min(restore.size(), sizeof g_restore_bytes);
  std::memcpy(g_restore_bytes, restore.data(), g_restore_length);
  g_saved_termios = original;
  g_raw_termios = impl->raw;
  g_enter_length = std::min(impl->enter_modes.size(), sizeof g_enter_bytes);
  std::memcpy(g_enter_bytes, impl->enter_modes.data(), g_enter_length);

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

  impl->ReadSize();
  impl->EnterRaw();
  if (charset.kind() == CharsetKind::kUtf8) {
    const bool wide = impl->ProbeAmbiguousWide();
    impl->presenter.SetOptions(
        PresenterOptions{false, wide, impl->erase_characters, Charset::Utf8()});
  }
  WriteAll("\x1b[0m\x1b[H\x1b[2J");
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
    if (auto event = impl_->decoder.Next(Steady::now())) return event;
    if (!presented || g_resized) {
      impl_->Present();
      presented = true;
    }
    // Sleep until input, a signal, the decoder's escape deadline or the caller's timeout.
    auto wake = until;
    if (auto d = impl_->decoder.Deadline()) wake = wake ? std::min(*wake, *d) : *d;
    int wait_ms = -1;
    if (wake) {
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(*wake - Steady::now()).count();
      wait_ms = static_cast<int>(std::max<long long>(0, left));
    }
    struct pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {g_wake_pipe[0], POLLIN, 0}};
    const int ready = ::poll(fds, g_wake_pipe[0] >= 0 ? 2 : 1, wait_ms);
    if (ready < 0 && errno != EINTR) return TermEvent::Quit();
    if (ready > 0 && (fds[1].revents & POLLIN)) impl_->DrainWakePipe();
    if (ready > 0 && (fds[0].revents & (POLLIN | POLLHUP | POLLERR))) {
      char buf[4096];
      const ssize_t n = ::read(STDIN_FILENO, buf, sizeof buf);
      if (n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN))
        return TermEvent::Quit();  // terminal gone
      if (n > 0)
        impl_->decoder.Feed(std::string_view(buf, static_cast<std::size_t>(n)), Steady::now());
      continue;
    }
    if (auto event = impl_->decoder.Next(Steady::now())) return event;
    if (until && Steady::now() >= *until) return std::nullopt;
  }
}

void Terminal::Flush() {
  ::tcflush(STDIN_FILENO, TCIFLUSH);
  impl_->decoder.Clear();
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

#include "console/outside.h"

#include <fcntl.h>
#include <langinfo.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "console/charset.h"
#include "console/console_text.h"
#include "console/encoding.h"
#include "console/keyboard.h"
#include "console/screen.h"
#include "console/ui.h"

namespace console {
namespace {

// Ignores SIGINT and SIGQUIT while the object lives (the child gets them from the terminal
// and ends; the program must not), as system() does.
class IgnoreInterrupts {
 public:
  IgnoreInterrupts() {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGINT, &ignore, &old_int_);
    ::sigaction(SIGQUIT, &ignore, &old_quit_);
  }
  ~IgnoreInterrupts() {
    ::sigaction(SIGINT, &old_int_, nullptr);
    ::sigaction(SIGQUIT, &old_quit_, nullptr);
  }
  IgnoreInterrupts(const IgnoreInterrupts&) = delete;
  IgnoreInterrupts& operator=(const IgnoreInterrupts&) = delete;

 private:
  struct sigaction old_int_ {};
  struct sigaction old_quit_ {};
};

// In the child between fork and exec: default signal dispositions and an empty signal mask,
// so the command reacts to Ctrl+C and pipes as it would started from a shell.
void ResetChildSignals() {
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  sigemptyset(&dfl.sa_mask);
  for (int sig : {SIGINT, SIGQUIT, SIGPIPE}) ::sigaction(sig, &dfl, nullptr);
  sigset_t none;
  sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
}

// Starts the line through the command interpreter and waits for it, leaving the terminal as
// it is; the status as RunCommandLine returns it.
int RunChild(std::string_view line) {
  std::string command = SjisToLocale(line);
  const char* comspec = std::getenv("COMSPEC");
  std::string interpreter = comspec != nullptr ? comspec : "";
  std::string shell = "/bin/sh";
  std::string comspec_switch = "/c";
  std::string shell_switch = "-c";
  // Everything the child needs is built before fork: it only execs (or reports why it could not).
  std::vector<char*> comspec_argv = {interpreter.data(), comspec_switch.data(), command.data(),
                                     nullptr};
  std::vector<char*> shell_argv = {shell.data(), shell_switch.data(), command.data(), nullptr};

  IgnoreInterrupts ignore;
  int report[2] = {-1, -1};
  if (::pipe2(report, O_CLOEXEC) != 0) return -1;
  std::fflush(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ResetChildSignals();
    if (!interpreter.empty()) ::execvp(comspec_argv[0], comspec_argv.data());
    ::execv(shell_argv[0], shell_argv.data());
    const int err = errno;
    [[maybe_unused]] auto n = ::write(report[1], &err, sizeof err);
    ::_exit(127);
  }
  ::close(report[1]);
  int result = -1;
  if (pid > 0) {
    // The report pipe closes on a successful exec; a number on it means nothing could start.
    int err = 0;
    ssize_t got;
    do {
      got = ::read(report[0], &err, sizeof err);
    } while (got < 0 && errno == EINTR);
    int status = 0;
    pid_t waited;
    do {
      waited = ::waitpid(pid, &status, 0);
    } while (waited < 0 && errno == EINTR);
    if (got != static_cast<ssize_t>(sizeof err) && waited == pid) {
      if (WIFEXITED(status)) result = WEXITSTATUS(status);
      if (WIFSIGNALED(status)) result = 128 + WTERMSIG(status);
    }
  }
  ::close(report[0]);
  return result;
}

}  // namespace

int RunCommandLine(Ui& ui, std::string_view line) {
  ChildTerminal* terminal = ui.child;
  if (terminal != nullptr) terminal->Suspend();
  const int status = RunChild(line);
  if (terminal != nullptr) terminal->Resume();
  FlushKeyboard(ui);
  return status;
}

int RunCommandLineAndWaitKey(Ui& ui, std::string_view line, std::string_view prompt) {
  ChildTerminal* terminal = ui.child;
  if (terminal != nullptr) terminal->Suspend();
  const int status = RunChild(line);
  // The planes get the prompt as the console would show it; on a real terminal the command's
  // output is on the normal screen, so the prompt goes there too before the screen comes back.
  SetConsoleColor(ui, kYellow);
  ConsoleWrite(ui, prompt);
  if (terminal != nullptr) {
    terminal->PromptAndResume(prompt);
    FlushKeyboard(ui);
    return status;
  }
  FlushKeyboard(ui);
  while (!ReadKeyPress(ui, std::nullopt)) {
  }
  return status;
}

bool IsShiftJisCodeset(std::string_view codeset) {
  static constexpr std::string_view kNames[] = {"SHIFT_JIS",   "SHIFT-JIS", "SJIS",   "CP932",
                                                "WINDOWS-31J", "MS932",     "IBM-943"};
  for (std::string_view name : kNames) {
    if (name.size() != codeset.size()) continue;
    bool same = true;
    for (std::size_t i = 0; i < name.size() && same; ++i)
      same = std::toupper(static_cast<unsigned char>(codeset[i])) == name[i];
    if (same) return true;
  }
  return false;
}

bool LocaleIsShiftJis() { return IsShiftJisCodeset(::nl_langinfo(CODESET)); }

std::string SjisToLocale(std::string_view sjis) {
  const Charset locale = Charset::OfLocale();
  if (locale.kind() == CharsetKind::kShiftJis) return std::string(sjis);
  std::string out;
  for (std::size_t i = 0; i < sjis.size();) {
    const auto b = static_cast<unsigned char>(sjis[i]);
    if (b < 0x80) {
      out.push_back(sjis[i++]);
      continue;
    }
    const std::size_t n =
        IsSjisLead(b) && i + 1 < sjis.size() && IsSjisTrail(static_cast<unsigned char>(sjis[i + 1]))
            ? 2
            : 1;
    const std::string_view piece = sjis.substr(i, n);
    if (auto utf8 = SjisToUtf8(piece)) {
      out += locale.FromUtf8(*utf8).value_or(std::string(piece));
    } else {
      out += piece;
    }
    i += n;
  }
  return out;
}

bool MayRunProgramFile(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  if (st.st_uid != ::geteuid() && st.st_uid != 0) return false;
  return (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

}  // namespace console

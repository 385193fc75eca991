/*
 * Runs a shell command on a pseudo-terminal and gathers what it writes, so that a test can type at
 * it, wait for text and read its exit status. The constructor opens both ends and forks; the
 * parent keeps both for the life of the object. Output is read in Pump alone, which the waiting
 * methods call over and over, so output_ grows only while one of them runs. Once the child is
 * reaped its status stays in status_, which also tells the destructor that nothing is left to
 * kill.
 */
#include "support/pty.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace testing_support {

PtySession::PtySession(const std::string& command, const std::string& directory, int width,
                       int height) {
  struct winsize size {};
  size.ws_col = static_cast<unsigned short>(width);
  size.ws_row = static_cast<unsigned short>(height);
  // Both dimensions must be positive for a size to be passed: 80 x 0 leaves it unset just as 0 x 0
  // does.
  if (::openpty(&master_, &slave_, nullptr, nullptr, width > 0 && height > 0 ? &size : nullptr) !=
      0) {
    master_ = slave_ = -1;
    return;
  }
  ::fcntl(master_, F_SETFD, FD_CLOEXEC);
  ::fcntl(slave_, F_SETFD, FD_CLOEXEC);
  ::tcgetattr(slave_, &initial_modes_);
  const pid_t pid = ::fork();
  if (pid == 0) {
    // A session of its own with the pseudo-terminal as its controlling terminal and stdio.
    ::setsid();
    ::ioctl(slave_, TIOCSCTTY, 0);
    // The copies made by dup2 do not inherit close-on-exec, so the shell keeps 0 to 2 while the
    // original descriptors close at the exec.
    for (int fd = 0; fd <= 2; ++fd) ::dup2(slave_, fd);
    // _exit skips the exit handlers and stdio buffers that the child copied from the test process.
    if (::chdir(directory.c_str()) != 0) ::_exit(126);
    ::execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  // A failed fork stores -1 here, which makes Started() false.
  pid_ = pid;
}

PtySession::~PtySession() {
  // A stored status means the child was already reaped; its number may since belong to another
  // process, so it must not be signalled.
  if (pid_ > 0 && !status_) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  if (master_ >= 0) ::close(master_);
  if (slave_ >= 0) ::close(slave_);
}

void PtySession::Pump(std::chrono::milliseconds wait) {
  if (master_ < 0) return;
  int timeout = static_cast<int>(wait.count());
  for (;;) {
    struct pollfd pfd = {master_, POLLIN, 0};
    const int ready = ::poll(&pfd, 1, timeout);
    if (ready < 0 && errno == EINTR) continue;
    // Since slave_ stays open here, the end of the program brings no hang-up, only silence until
    // the time-out.
    if (ready <= 0 || !(pfd.revents & POLLIN)) return;
    char buf[4096];
    const ssize_t n = ::read(master_, buf, sizeof buf);
    if (n <= 0) return;
    output_.append(buf, static_cast<std::size_t>(n));
    timeout = 0;  // drain what is there, then return
  }
}

bool PtySession::WaitForOutput(std::string_view text, std::chrono::milliseconds limit,
                               std::size_t from) {
  const auto end = std::chrono::steady_clock::now() + limit;
  for (;;) {
    // Searches the gathered output, not just the last read, so text split over two reads is still
    // found.
    if (output_.size() >= from && output_.find(text, from) != std::string::npos) return true;
    if (std::chrono::steady_clock::now() >= end) return false;
    Pump(std::chrono::milliseconds(50));
  }
}

void PtySession::WaitQuiet(std::chrono::milliseconds quiet) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  std::size_t seen = output_.size();
  auto last_change = std::chrono::steady_clock::now();
  while (std::chrono::steady_clock::now() < end) {
    Pump(std::chrono::milliseconds(20));
    const auto now = std::chrono::steady_clock::now();
    if (output_.size() != seen) {
      seen = output_.size();
      // Each growth restarts the count: with 200 ms of quiet asked and output at 0 and 150 ms, the
      // wait ends no sooner than 350 ms.
      last_change = now;
    } else if (now - last_change >= quiet) {
      return;
    }
  }
}

void PtySession::Send(std::string_view bytes) {
  while (master_ >= 0 && !bytes.empty()) {
    const ssize_t n = ::write(master_, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    // A write may take only part of the bytes; the rest goes in the next round.
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

std::optional<int> PtySession::WaitExit(std::chrono::milliseconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (pid_ > 0 && !status_) {
    int raw = 0;
    const pid_t done = ::waitpid(pid_, &raw, WNOHANG);
    if (done == pid_) {
      // A program ended by SIGKILL (9) gives 137.
      status_ = WIFSIGNALED(raw) ? 128 + WTERMSIG(raw) : WEXITSTATUS(raw);
      break;
    }
    if (std::chrono::steady_clock::now() >= end) break;
    // Keep reading, so a program that is still writing never blocks on a full terminal.
    Pump(std::chrono::milliseconds(20));
  }
  // Picks up what the program wrote between the last read and its end.
  Pump(std::chrono::milliseconds(0));
  return status_;
}

struct termios PtySession::Modes() const {
  struct termios modes {};
  if (slave_ >= 0) ::tcgetattr(slave_, &modes);
  return modes;
}

bool SameModes(const struct termios& a, const struct termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag &&
         std::equal(std::begin(a.c_cc), std::end(a.c_cc), std::begin(b.c_cc));
}

}  // namespace testing_support

/*
 * Runs a helper program as a child process on a data directory and turns what it prints and how it
 * ends into a HelperRun. StartHelper forks, prepares the child and hands its pid and the read end
 * of a pipe to a RunningHelper, whose Wait drains the pipe, reaps the child and parses the last
 * result line. Wait closes the descriptor, so it may be called only once per helper. The directory
 * functions turn files into a name-to-bytes map and back, so that tests can compare whole states.
 */
#include "crash/crash_support.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <sstream>

#include "data/files.h"

namespace crash_testing {

TempDirectory::TempDirectory() {
  std::string templ = (fs::temp_directory_path() / "yoteika-crash-XXXXXX").string();
  // mkdtemp overwrites the X's in place, so afterwards templ holds the name of the created
  // directory.
  if (::mkdtemp(templ.data()) == nullptr) ADD_FAILURE() << "mkdtemp failed";
  path_ = templ;
}

TempDirectory::~TempDirectory() {
  std::error_code ec;
  // The error_code overload reports failure without a filesystem_error, which must not leave a
  // destructor.
  fs::remove_all(path_, ec);
}

DataSet ReadDataSet(const fs::path& dir) {
  DataSet files;
  for (const auto& entry : fs::directory_iterator(dir)) {
    const std::string name = entry.path().filename().string();
    if (!entry.is_regular_file() || data::IsOwnTemporaryFile(name)) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    files[name] = bytes.str();
  }
  return files;
}

int OwnTemporaryFiles(const fs::path& dir) {
  int count = 0;
  for (const auto& entry : fs::directory_iterator(dir)) {
    if (data::IsOwnTemporaryFile(entry.path().filename().string())) ++count;
  }
  return count;
}

void WriteDataSet(const fs::path& dir, const DataSet& files) {
  for (const auto& [name, bytes] : files) {
    std::ofstream out(dir / name, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
}

namespace {

// The value of "key=" in the helper's result line.
std::string Field(const std::string& output, const std::string& key) {
  // Searching from the last "result=" skips earlier output. In "result=ok calls=12 fault=write",
  // "calls" is found at 10, its value starts at 16 and ends before the space at 18, giving "12".
  const std::size_t line = output.rfind("result=");
  if (line == std::string::npos) return {};
  const std::size_t at = output.find(key + "=", line);
  if (at == std::string::npos) return {};
  const std::size_t start = at + key.size() + 1;
  const std::size_t end = output.find_first_of(" \n", start);
  return output.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

}  // namespace

HelperRun RunningHelper::Wait() {
  HelperRun run;
  char buf[4096];
  for (;;) {
    // Reading to the end comes before waitpid, because a child blocked on a full pipe would never
    // exit.
    const ssize_t n = ::read(output_, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    run.output.append(buf, static_cast<std::size_t>(n));
  }
  ::close(output_);
  int status = 0;
  while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
  }
  // Death by another signal leaves killed false and exit_code at -1.
  run.killed = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
  if (WIFEXITED(status)) run.exit_code = WEXITSTATUS(status);
  run.result = Field(run.output, "result");
  const std::string calls = Field(run.output, "calls");
  if (!calls.empty()) run.calls = std::stol(calls);
  run.fault_kind = Field(run.output, "fault");
  return run;
}

RunningHelper StartHelper(const fs::path& dir, const std::vector<std::string>& args,
                          const FaultPlan& plan, const std::function<bool()>& in_child) {
  int pipe_fds[2];
  // Close-on-exec drops both pipe ends in the helper; its stdout stays open because dup2 clears
  // the flag on the copy.
  if (::pipe2(pipe_fds, O_CLOEXEC) != 0) ADD_FAILURE() << "pipe failed";
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(pipe_fds[1], STDOUT_FILENO);
    if (::chdir(dir.c_str()) != 0) ::_exit(kChildSetupFailed);
    // Runs after chdir, so relative paths resolve in dir; resource limits and ignored signals set
    // here survive the exec.
    if (in_child && !in_child()) ::_exit(kChildSetupFailed);
    ::setenv("LD_PRELOAD", YOTEIKA_WRITE_FAULT_SHIM, 1);
    // A sanitized helper takes a preloaded library before its runtime.
    std::string asan = "verify_asan_link_order=0";
    // Our option goes last because a later ASAN_OPTIONS entry overrides an earlier one.
    if (const char* old = ::getenv("ASAN_OPTIONS")) asan = std::string(old) + ":" + asan;
    ::setenv("ASAN_OPTIONS", asan.c_str(), 1);
    ::unsetenv("YOTEIKA_FAULT_AT");
    if (plan.mode != FaultPlan::Mode::kCount) {
      ::setenv("YOTEIKA_FAULT_AT", std::to_string(plan.at).c_str(), 1);
      ::setenv("YOTEIKA_FAULT_MODE", plan.mode == FaultPlan::Mode::kKill ? "kill" : "errno", 1);
      ::setenv("YOTEIKA_FAULT_ERRNO", std::to_string(plan.error).c_str(), 1);
    }
    std::vector<std::string> words = {YOTEIKA_CRASH_HELPER};
    words.insert(words.end(), args.begin(), args.end());
    // These pointers refer into words, which must not change before execv.
    std::vector<char*> argv;
    for (auto& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  ::close(pipe_fds[1]);
  if (pid < 0) ADD_FAILURE() << "fork failed";
  return RunningHelper(pid, pipe_fds[0]);
}

HelperRun RunHelper(const fs::path& dir, const std::vector<std::string>& args,
                    const FaultPlan& plan, const std::function<bool()>& in_child) {
  return StartHelper(dir, args, plan, in_child).Wait();
}

std::string ReaderView(const fs::path& dir) { return RunHelper(dir, {"dump"}).output; }

bool IsWaitingForLock(pid_t pid) {
  // Waiters stand under the lock they wait for as "N: -> FLOCK  ADVISORY  WRITE PID ...".
  std::ifstream locks("/proc/locks");
  std::string line;
  while (std::getline(locks, line)) {
    std::istringstream words(line);
    std::string number, arrow, kind, advisory, access;
    pid_t owner = 0;
    // A holder's line has no arrow, so its words shift by one and "FLOCK" lands in arrow, which
    // rejects it.
    if (words >> number >> arrow >> kind >> advisory >> access >> owner && arrow == "->" &&
        kind == "FLOCK" && owner == pid)
      return true;
  }
  return false;
}

}  // namespace crash_testing

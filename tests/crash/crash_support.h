// Support for the crash, I/O-error and two-instance tests: the data files of a directory as a
// value, and the crash helper (tools/crash) run as a separate process on a directory, under the
// write-fault shim that kills it or fails one call at its Nth write-side system call.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace crash_testing {

namespace fs = std::filesystem;

// The regular files of a directory by name, without our own temporary files.
using DataSet = std::map<std::string, std::string>;

inline constexpr const char* kSchedule = "YOTEIKA.DAT";
inline constexpr const char* kBackup = "YOTEIKA.BAK";
inline constexpr const char* kOldTemporary = "yoteika.tmp";
inline constexpr const char* kFuzzy = "YOTEIKA.fzy";
inline constexpr const char* kCounter = "yoteika.cnt";
inline constexpr const char* kRecurring = "yoteika.cal";

// A fresh directory under the temporary directory, removed with everything in it.
class TempDirectory {
 public:
  TempDirectory();
  ~TempDirectory();
  TempDirectory(const TempDirectory&) = delete;
  TempDirectory& operator=(const TempDirectory&) = delete;
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

DataSet ReadDataSet(const fs::path& dir);
// The number of our own temporary files left in the directory.
int OwnTemporaryFiles(const fs::path& dir);
// Writes each file of the set (the directory keeps its other files).
void WriteDataSet(const fs::path& dir, const DataSet& files);

// What the shim does at call `at` (1-based).
struct FaultPlan {
  enum class Mode { kCount, kKill, kErrno };
  Mode mode = Mode::kCount;
  long at = 0;
  int error = 0;
};

// How a helper run ended and what it printed.
struct HelperRun {
  bool killed = false;     // by SIGKILL
  int exit_code = -1;      // when it exited
  std::string output;      // everything it printed
  std::string result;      // "ok", "failed" or the start counter's result
  long calls = -1;         // write-side calls of the operation
  std::string fault_kind;  // the call the shim made fail
};

// A helper process started and not yet waited for.
class RunningHelper {
 public:
  RunningHelper(pid_t pid, int output) : pid_(pid), output_(output) {}
  pid_t pid() const { return pid_; }
  // Reads the helper's output to its end and waits for it.
  HelperRun Wait();

 private:
  pid_t pid_;
  int output_;
};

// Starts the helper in `dir` with the arguments; `in_child` runs in the child before the
// helper is executed (a false answer makes the child exit with kChildSetupFailed).
inline constexpr int kChildSetupFailed = 77;
RunningHelper StartHelper(const fs::path& dir, const std::vector<std::string>& args,
                          const FaultPlan& plan = {}, const std::function<bool()>& in_child = {});
HelperRun RunHelper(const fs::path& dir, const std::vector<std::string>& args,
                    const FaultPlan& plan = {}, const std::function<bool()>& in_child = {});

// What the readers of a fresh process see in the directory (the helper's "dump").
std::string ReaderView(const fs::path& dir);

// True when /proc/locks shows the process waiting for a flock.
bool IsWaitingForLock(pid_t pid);

}  // namespace crash_testing

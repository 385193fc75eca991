// I/O errors for every writer: ENOSPC and EIO injected at each write-side system call in turn
// (opens, writes, fsync, rename, ...), and real faults of the filesystem: a read-only
// directory, a full small filesystem and a file-size limit that cuts a write short. The old
// files stay byte-identical and the caller gets its failure result, or, for a fault after the
// new file is in place, the new files and success.
#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <functional>
#include <iostream>
#include <set>
#include <string>
#include <vector>

#include "crash/crash_support.h"
#include "crash/writer_scenarios.h"

namespace crash_testing {
namespace {

// What is wrong with the outcome of a run that met a fault ("" when nothing is): the old data
// set byte for byte with the caller's failure result, or the new one with success, and no
// temporary file of ours left behind. `must_fail` demands the first.
std::string OutcomeProblem(const WriterScenario& scenario, const CleanRuns& clean,
                           const HelperRun& run, const DataSet& state, int leftovers,
                           bool must_fail) {
  if (leftovers != 0) return "a temporary file was left behind";
  const DataSet data = Normalised(state);
  const std::string failure = scenario.has_failure_result ? "failed" : clean.result;
  if (data == Normalised(clean.old_files)) {
    if (run.result != failure) return "old files kept, but the result was '" + run.result + "'";
    if (!IsBackupOfOld(state, clean.old_files))
      return "old files kept, but the backup is neither old one";
    return {};
  }
  if (data == Normalised(clean.new_files)) {
    if (must_fail) return "the write went through";
    if (run.result != clean.result) return "new files, but the result was '" + run.result + "'";
    return {};
  }
  return "neither the old nor the new files";
}

class IoFaultTest : public ::testing::TestWithParam<WriterScenario> {};

TEST_P(IoFaultTest, ErrorAtEachCallKeepsTheOldFilesAndFails) {
  const WriterScenario& scenario = GetParam();
  const CleanRuns clean = RunClean(scenario);
  ASSERT_GT(clean.points, 0);
  std::set<std::string> kinds_failed;  // calls whose failure kept the old files
  int faults = 0;
  for (const int error : {ENOSPC, EIO}) {
    for (long at = 1; at <= clean.points; ++at) {
      SCOPED_TRACE("errno " + std::to_string(error) + " at write-side call " + std::to_string(at));
      TempDirectory dir;
      WriteDataSet(dir.path(), scenario.initial);
      const HelperRun run =
          RunHelper(dir.path(), scenario.operation, {FaultPlan::Mode::kErrno, at, error});
      ASSERT_EQ(run.exit_code, 0) << run.output;
      ASSERT_FALSE(run.fault_kind.empty()) << "no call was made to fail";
      ++faults;
      const DataSet state = ReadDataSet(dir.path());
      // A change of two files is made by its first rename of a data file; a rename failing
      // after that leaves the change made (the recovery rule finishes it).
      const bool data_call = run.fault_kind == "write" || run.fault_kind == "fsync" ||
                             (run.fault_kind == "rename" && !scenario.restarts);
      EXPECT_EQ(
          OutcomeProblem(scenario, clean, run, state, OwnTemporaryFiles(dir.path()), data_call), "")
          << "failed " << run.fault_kind;
      if (Normalised(state) == Normalised(clean.old_files)) kinds_failed.insert(run.fault_kind);
    }
  }
  // Every kind of data call of the writer met its fault.
  const bool evtadd = scenario.operation.front() == "evtadd";
  for (const char* kind : {"write", "fsync", "rename"}) {
    if (evtadd && std::string(kind) != "write") continue;
    EXPECT_EQ(kinds_failed.count(kind), 1u) << kind << " never failed";
  }
  std::string kinds;
  for (const auto& k : kinds_failed) kinds += " " + k;
  RecordProperty("faults_injected", faults);
  std::cout << "[ io fault ] " << scenario.name << ": " << faults
            << " faults (ENOSPC and EIO at each of " << clean.points
            << " calls); failing calls that kept the old files:" << kinds << "\n";
}

INSTANTIATE_TEST_SUITE_P(IoFault, IoFaultTest, ::testing::ValuesIn(WriterScenarios()),
                         [](const ::testing::TestParamInfo<WriterScenario>& info) {
                           return std::string(info.param.name);
                         });

// Runs `body` in a child process with a mount namespace of its own, so that its mounts vanish
// with it; the failures it collects are reported here. False when mounting is not allowed.
bool InOwnMountNamespace(const std::function<void(std::vector<std::string>&)>& body) {
  constexpr int kNotAllowed = 77;
  int fds[2];
  if (::pipe(fds) != 0) return false;
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(fds[0]);
    if (::unshare(CLONE_NEWNS) != 0 ||
        ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
      ::_exit(kNotAllowed);
    std::vector<std::string> failures;
    body(failures);
    for (const auto& f : failures) {
      const std::string message = f + '\0';
      if (::write(fds[1], message.data(), message.size()) < 0) break;
    }
    ::_exit(0);
  }
  ::close(fds[1]);
  std::string messages;
  char buf[4096];
  for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) > 0;)
    messages.append(buf, static_cast<std::size_t>(n));
  ::close(fds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (WIFEXITED(status) && WEXITSTATUS(status) == kNotAllowed) return false;
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the child did not finish";
  for (std::size_t start = 0; start < messages.size();) {
    const std::size_t end = messages.find('\0', start);
    ADD_FAILURE() << messages.substr(start, end - start);
    start = end + 1;
  }
  return true;
}

// Fills the filesystem of the directory until a write fails.
void FillUp(const fs::path& dir) {
  std::ofstream filler(dir / "filler", std::ios::binary);
  const std::string page(4096, 'f');
  while (filler.write(page.data(), static_cast<std::streamsize>(page.size())) && filler.flush()) {
  }
}

// True when the scenario appends to a file that exists: on a full filesystem the few bytes may
// still fit into the file's last block.
bool AppendsToAnExistingFile(const WriterScenario& scenario) {
  return scenario.operation.front() == "evtadd" && scenario.initial.count(kRecurring) != 0;
}

// True when the rewrite's backup replaces an older one: the old schedule file becomes the backup
// by a second name, which frees the older backup's space, so the new file may fit.
bool ReplacesAnOlderBackup(const WriterScenario& scenario) {
  return scenario.initial.count(kBackup) != 0;
}

TEST(IoFaultFilesystemTest, ReadOnlyDirectoryKeepsEveryFileAndFails) {
  const bool allowed = InOwnMountNamespace([](std::vector<std::string>& failures) {
    for (const WriterScenario& scenario : WriterScenarios()) {
      const CleanRuns clean = RunClean(scenario);
      TempDirectory dir;
      WriteDataSet(dir.path(), scenario.initial);
      const std::string path = dir.path().string();
      if (::mount(path.c_str(), path.c_str(), nullptr, MS_BIND, nullptr) != 0 ||
          ::mount(nullptr, path.c_str(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) != 0) {
        failures.push_back("cannot mount the directory read-only");
        return;
      }
      const HelperRun run = RunHelper(dir.path(), scenario.operation);
      const DataSet state = ReadDataSet(dir.path());
      if (state != scenario.initial)
        failures.push_back(std::string(scenario.name) + ": a file changed");
      const std::string problem =
          OutcomeProblem(scenario, clean, run, state, OwnTemporaryFiles(dir.path()), true);
      if (!problem.empty()) failures.push_back(std::string(scenario.name) + ": " + problem);
      ::umount2(path.c_str(), MNT_DETACH);
    }
  });
  if (!allowed) GTEST_SKIP() << "mount namespaces are not allowed here";
}

TEST(IoFaultFilesystemTest, FullSmallFilesystemKeepsTheOldFilesAndFails) {
  const bool allowed = InOwnMountNamespace([](std::vector<std::string>& failures) {
    for (const WriterScenario& scenario : WriterScenarios()) {
      const CleanRuns clean = RunClean(scenario);
      TempDirectory dir;
      const std::string path = dir.path().string();
      if (::mount("tmpfs", path.c_str(), "tmpfs", 0, "size=128k") != 0) {
        failures.push_back("cannot mount a small tmpfs");
        return;
      }
      WriteDataSet(dir.path(), scenario.initial);
      FillUp(dir.path());
      const HelperRun run = RunHelper(dir.path(), scenario.operation);
      DataSet state = ReadDataSet(dir.path());
      if (state.erase("filler") != 1) failures.push_back("the filesystem was not filled");
      const std::string problem =
          OutcomeProblem(scenario, clean, run, state, OwnTemporaryFiles(dir.path()),
                         !AppendsToAnExistingFile(scenario) && !ReplacesAnOlderBackup(scenario));
      if (!problem.empty()) failures.push_back(std::string(scenario.name) + ": " + problem);
      // A change that went through keeps the old schedule file as the backup.
      if (Normalised(state) == Normalised(clean.new_files) &&
          state.count(kBackup) != clean.new_files.count(kBackup))
        failures.push_back(std::string(scenario.name) + ": the backup is missing");
      if (Normalised(state) == Normalised(clean.new_files) && state.count(kBackup) != 0 &&
          state.at(kBackup) != clean.new_files.at(kBackup))
        failures.push_back(std::string(scenario.name) + ": the backup is not the old file");
      ::umount2(path.c_str(), MNT_DETACH);
    }
  });
  if (!allowed) GTEST_SKIP() << "mount namespaces are not allowed here";
}

// The data set with every file made larger than the file-size limit of the next test.
DataSet Enlarged(DataSet files) {
  auto pad = [&](const char* name, const std::string& line) {
    if (files.count(name) == 0) return;
    if (!files[name].empty() && files[name].back() != '\n' && files[name].back() != '\x1A')
      files[name] += "\r\n";
    for (int i = 0; i < 200; ++i) files[name] += line;
  };
  pad(kSchedule, "1993  8 20 0 0 0 padding-line-of-august\r\n");
  pad(kOldTemporary, "1993  8 20 0 0 0 padding-line-of-august\r\n");
  pad(kFuzzy, "0 0 0 padding-plan-after-the-seventh\r\n");
  return files;
}

TEST(IoFaultFilesystemTest, WriteCutShortByTheFileSizeLimitKeepsTheOldFiles) {
  constexpr rlim_t kLimit = 4096;
  for (WriterScenario scenario : WriterScenarios()) {
    if (scenario.operation.front() == "evtadd") {
      if (scenario.initial.count(kRecurring) == 0) continue;  // a new file stays below the limit
      std::string& cal = scenario.initial[kRecurring];
      const bool mark = !cal.empty() && cal.back() == '\x1A';
      if (mark) cal.pop_back();
      if (!cal.empty() && cal.back() != '\n') cal += "\r\n";
      for (int i = 0; i < 200; ++i) cal += "3 2 weekly-padding-line\r\n";
      if (mark) cal += '\x1A';
    } else {
      scenario.initial = Enlarged(scenario.initial);
    }
    SCOPED_TRACE(scenario.name);
    const CleanRuns clean = RunClean(scenario);
    TempDirectory dir;
    WriteDataSet(dir.path(), scenario.initial);
    const HelperRun run = RunHelper(dir.path(), scenario.operation, {}, [] {
      const struct rlimit limit = {kLimit, kLimit};
      return ::signal(SIGXFSZ, SIG_IGN) != SIG_ERR && ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
    });
    ASSERT_EQ(run.exit_code, 0) << run.output;
    // The write must fail where a file it writes (or appends to) is larger than the limit.
    bool must_fail = false;
    for (const DataSet* files : {&clean.old_files, &clean.new_files}) {
      for (const auto& [name, bytes] : *files) {
        const DataSet& other = files == &clean.old_files ? clean.new_files : clean.old_files;
        const bool changed = other.count(name) == 0 || other.at(name) != bytes;
        if (changed && bytes.size() > kLimit) must_fail = true;
      }
    }
    EXPECT_EQ(OutcomeProblem(scenario, clean, run, ReadDataSet(dir.path()),
                             OwnTemporaryFiles(dir.path()), must_fail),
              "");
  }
}

}  // namespace
}  // namespace crash_testing

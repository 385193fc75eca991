// Rewrites of the schedule file that fail at each step must leave the file byte-identical.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "data/files.h"
#include "data/schedule.h"
#include "support/temp_dir.h"

namespace data {
namespace {

// Runs a fixed table of schedule changes against a small file while writing is made to fail, by an
// injected fault, a file size limit, a full tmpfs or missing permissions. Helpers build entries
// and whole files, and the fixture holds the state and the fault handed to a change. The tests
// then compare the file's bytes and, in several cases, the directory listing with what stood there
// before. File names are relative, so the working directory must be the test's own.
std::string L(int day, std::string_view text) {
  char buf[160];
  std::snprintf(buf, sizeof buf, "%4d %2d %2d %1d %1d %1d %s", 1993, 6, day, 0, 0, 0,
                std::string(text).c_str());
  return buf;
}

std::vector<std::string> DirectoryNames() {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(".")) {
    // The backup of the last rewrite has tests of its own (tests/crash/backup_test.cpp).
    if (e.path().filename() != "YOTEIKA.BAK") names.push_back(e.path().filename().string());
  }
  // Directory iteration has no fixed order, so the names are sorted before tests compare them with
  // a literal list. Uppercase sorts before lowercase, which puts YOTEIKA.DAT ahead of filler and
  // yoteika.tmp.
  std::sort(names.begin(), names.end());
  return names;
}

// A file of `lines` entries of about 40 bytes each.
std::string BigFile(int lines) {
  std::string out;
  for (int i = 0; i < lines; ++i)
    out += L(1 + i % 28, "entry-number-" + std::to_string(i)) + "\r\n";
  return out;
}

// Every kind of change, each as its caller makes it.
struct Change {
  const char* what;
  std::function<RewriteResult(ScheduleState&, const WriteAccess&)> apply;
};
// Built once, on the first call. The lambdas capture nothing, so the same table serves every test
// with whatever state and access it passes.
const std::vector<Change>& Changes() {
  static const std::vector<Change> changes = {
      {"replace by position",
       [](ScheduleState& s, const WriteAccess& a) {
         return ReplaceDayByPosition(s, 1993, 6, 5, {L(5, "new")}, a);
       }},
      {"replace in place",
       [](ScheduleState& s, const WriteAccess& a) {
         // Day 2 must be in the file beforehand, as it is in original_; the drop below relies on
         // it too.
         return ReplaceDayInPlace(s, 1993, 6, 2, {L(2, "swapped")}, a);
       }},
      {"append",
       [](ScheduleState& s, const WriteAccess& a) {
         std::vector<DayAppend> t = {{1993, 6, 3, {L(3, "more")}}};
         return AppendToDays(s, t, a);
       }},
      {"drop",
       [](ScheduleState& s, const WriteAccess& a) {
         return DropLines(
             s, [](const ScheduleEntry& e) { return e.day == 2; }, a);
       }},
      {"create over an existing file",
       [](ScheduleState& s, const WriteAccess& a) {
         return CreateScheduleFile(s, 1993, 6, 7, {L(7, "c")}, a);
       }},
  };
  return changes;
}

class ScheduleFaultTest : public testing_support::TempDirTest {
 protected:
  // The mode is restored here and not in the test body, so it also happens after a failed
  // assertion. Entries of a directory without write permission cannot be deleted.
  void TearDown() override {
    ::chmod(dir_.c_str(), 0700);
    TempDirTest::TearDown();
  }
  // True when the change went through, with the faults of fault_.
  bool Apply(const Change& change) {
    // The fault goes in by address, so a test can assign a new one to fault_ between calls. An
    // empty fault_ lets every step proceed.
    return change.apply(schedule_, {nullptr, &fault_}) == RewriteResult::kOk;
  }
  // The last line ends in LF alone, the others in CR LF, so a rewrite that only evened out the
  // line ends would already show in a byte comparison.
  const std::string original_ =
      L(1, "a") + "\r\n" + L(2, "b") + "\r\n" + "1993  6  9 0 0 0 hand-written\n";
  ScheduleState schedule_;
  WriteFault fault_;
};

TEST_F(ScheduleFaultTest, FailureAtEachStepLeavesTheFileAsItWas) {
  const AtomicWriteStep steps[] = {AtomicWriteStep::kCreate, AtomicWriteStep::kWrite,
                                   AtomicWriteStep::kSync, AtomicWriteStep::kRename};
  for (const AtomicWriteStep step : steps) {
    for (const auto& change : Changes()) {
      WriteFile("YOTEIKA.DAT", original_);
      int asked = 0;
      // The count rises only when the step matches, because && stops at the first false operand;
      // ++asked > 0 is then true and makes the step fail. A count of 1 proves that the change
      // reached this step and did not try it again.
      fault_ = ([&](AtomicWriteStep s) { return s == step && ++asked > 0; });
      EXPECT_FALSE(Apply(change)) << change.what << " step " << static_cast<int>(step);
      EXPECT_EQ(asked, 1) << change.what;
      EXPECT_EQ(ReadFile("YOTEIKA.DAT"), original_)
          << change.what << " step " << static_cast<int>(step);
      EXPECT_EQ(DirectoryNames(), std::vector<std::string>{"YOTEIKA.DAT"}) << change.what;
      // Nothing is left behind that could block the next change.
      fault_ = {};
      EXPECT_TRUE(Apply(change)) << change.what;
      // A change that left the bytes alone even when it succeeded would make the comparison after
      // the failure worthless.
      EXPECT_NE(ReadFile("YOTEIKA.DAT"), original_) << change.what;
    }
  }
}

TEST_F(ScheduleFaultTest, FailedCreationCreatesNothing) {
  for (const AtomicWriteStep step :
       {AtomicWriteStep::kCreate, AtomicWriteStep::kWrite, AtomicWriteStep::kRename}) {
    fault_ = ([step](AtomicWriteStep s) { return s == step; });
    EXPECT_FALSE(CreateScheduleFile(schedule_, 1993, 6, 9, {L(9, "x")}, {nullptr, &fault_}) ==
                 RewriteResult::kOk);
    // This also gives the next round its empty directory, since nothing is deleted between rounds.
    EXPECT_TRUE(DirectoryNames().empty());
  }
}

TEST_F(ScheduleFaultTest, ShortWriteAtTheFileSizeLimit) {
  // A real short write: the process may not write files past 4 KB.
  const std::string big = BigFile(400);
  ASSERT_GT(big.size(), 8192u);
  WriteFile("YOTEIKA.DAT", big);
  struct rlimit old {};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
  // SIGXFSZ would by default end the process; while it is ignored, a write beyond the limit
  // returns an error instead.
  auto* old_handler = ::signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = old;
  // Only the soft limit goes down, as an unprivileged process may raise it again up to the hard
  // limit. The big file had to be written before this.
  small.rlim_cur = 4096;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  // The result is kept, not checked at once, so that the limit and the handler are back in place
  // before any expectation runs.
  const bool ok = ReplaceDayByPosition(schedule_, 1993, 6, 5, {L(5, "new")}) == RewriteResult::kOk;
  ::setrlimit(RLIMIT_FSIZE, &old);
  ::signal(SIGXFSZ, old_handler);
  EXPECT_FALSE(ok);
  EXPECT_EQ(ReadFile("YOTEIKA.DAT"), big);
  EXPECT_EQ(DirectoryNames(), std::vector<std::string>{"YOTEIKA.DAT"});
}

TEST_F(ScheduleFaultTest, FullFilesystem) {
  // A small tmpfs, mounted in a child process with a mount namespace of its own so that
  // nothing outlives the test; skipped where mounting is not allowed.
  constexpr int kSkip = 77;
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    // The order matters: the mounts are made private after unshare and before the tmpfs is
    // mounted, or the new mount could spread to the parent's namespace. The chdir is needed
    // because the working directory still refers to the directory underneath the mount.
    if (::unshare(CLONE_NEWNS) != 0 ||
        ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount("tmpfs", dir_.c_str(), "tmpfs", 0, "size=128k") != 0 ||
        ::chdir(dir_.c_str()) != 0) {
      ::_exit(kSkip);
    }
    const std::string big = BigFile(1000);  // about 40 KB
    WriteFile("YOTEIKA.DAT", big);
    // With 4 KB pages the schedule takes 36 KB and the filler 60 KB of the 128 KB. The 32 KB left
    // cannot hold a second copy of 34890 bytes.
    WriteFile("filler", std::string(60 * 1024, 'f'));
    if (ReadFile("YOTEIKA.DAT") != big) ::_exit(10);
    // The child reports through exit codes 10 to 15, one for each check, as its own gtest failures
    // would not reach the parent. _exit skips the exit handlers and stdio buffers inherited from
    // the parent.
    if (ReplaceDayByPosition(schedule_, 1993, 6, 5, {L(5, "new")}) == RewriteResult::kOk)
      ::_exit(11);
    if (ReadFile("YOTEIKA.DAT") != big) ::_exit(12);
    if (DirectoryNames() != std::vector<std::string>{"YOTEIKA.DAT", "filler"}) ::_exit(13);
    ::unlink("filler");
    // With the filler gone the same change must succeed, which shows that lack of space was what
    // stopped it.
    if (ReplaceDayByPosition(schedule_, 1993, 6, 5, {L(5, "new")}) != RewriteResult::kOk)
      ::_exit(14);
    if (ReadFile("YOTEIKA.DAT") == big) ::_exit(15);
    ::_exit(0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  // A child killed by a signal has no exit code, so this comes before the code is read.
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == kSkip) GTEST_SKIP() << "cannot mount a tmpfs here";
  EXPECT_EQ(WEXITSTATUS(status), 0) << "step that went wrong";
}

TEST_F(ScheduleFaultTest, DirectoryWithoutWritePermission) {
  if (::geteuid() == 0) GTEST_SKIP() << "root writes anywhere";
  WriteFile("YOTEIKA.DAT", original_);
  // Mode 0500 still allows reading and entering the directory but not adding, renaming or removing
  // names. The file itself stays writable, so a change that fell back to writing straight into it
  // would be noticed.
  ASSERT_EQ(::chmod(dir_.c_str(), 0500), 0);
  for (const auto& change : Changes()) {
    EXPECT_FALSE(Apply(change)) << change.what;
    EXPECT_EQ(ReadFile("YOTEIKA.DAT"), original_) << change.what;
  }
}

TEST_F(ScheduleFaultTest, UnreadableFileIsNeitherLoadedNorOverwritten) {
  if (::geteuid() == 0) GTEST_SKIP() << "root reads anything";
  WriteFile("YOTEIKA.DAT", original_);
  // Mode 0200 refuses reading yet allows writing, so a change that took the unreadable file for an
  // empty one could still overwrite it.
  ASSERT_EQ(::chmod((dir_ / "YOTEIKA.DAT").c_str(), 0200), 0);
  EXPECT_EQ(LoadMonth(schedule_, 1993, 6, MarksToLoad::kAllMonths), LoadResult::kUnreadable);
  // MonthTableLast is the index of the last loaded line, so -1 means an empty table.
  EXPECT_EQ(schedule_.MonthTableLast, -1);
  EXPECT_EQ(schedule_.ScheduleFileMissing, 1);
  for (const auto& change : Changes()) EXPECT_FALSE(Apply(change)) << change.what;
  ::chmod((dir_ / "YOTEIKA.DAT").c_str(), 0600);
  EXPECT_EQ(ReadFile("YOTEIKA.DAT"), original_);
}

TEST_F(ScheduleFaultTest, LeftoverTemporaryFilesNeverBlockAChange) {
  // The old program's temporary name and one of our own from a crash.
  const std::string old_copy = L(4, "only-copy") + "\r\n";
  WriteFile("yoteika.tmp", old_copy);
  for (const auto& change : Changes()) {
    // Planted anew in each round, because the change before it removed the last one.
    WriteFile(".yoteika-new-Ab12Cd", "partial junk");
    WriteFile("YOTEIKA.DAT", original_);
    EXPECT_TRUE(Apply(change)) << change.what;
    EXPECT_NE(ReadFile("YOTEIKA.DAT"), original_) << change.what;
    // The file under the old name must survive with its bytes intact, since it may hold entries
    // found nowhere else.
    EXPECT_EQ(ReadFile("yoteika.tmp"), old_copy) << change.what;
    // The writer removed the leftover, which no writer holding the lock can own.
    EXPECT_EQ(DirectoryNames(), (std::vector<std::string>{"YOTEIKA.DAT", "yoteika.tmp"}));
  }
  WriteFile(".yoteika-new-Ab12Cd", "partial junk");
  // Our own leftover is never taken for the schedule file.
  std::filesystem::remove("YOTEIKA.DAT");
  // With this file gone as well, a successful load could not be put down to its entry.
  std::filesystem::remove("yoteika.tmp");
  EXPECT_EQ(LoadMonth(schedule_, 1993, 6, MarksToLoad::kAllMonths), LoadResult::kUnreadable);
  EXPECT_EQ(schedule_.MonthTableLast, -1);
  EXPECT_EQ(schedule_.ScheduleFileMissing, 1);
}

}  // namespace
}  // namespace data

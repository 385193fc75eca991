// Crash injection for every writer: the operation runs in a process of its own that is killed
// with SIGKILL at its first, second, ... write-side system call in turn, until it completes.
// After each kill the data set must be the complete old one or the complete new one (our own
// temporary files may be left, but are never taken for data), a fresh reader must see that
// same data set, and the next edit must succeed on it.
#include <gtest/gtest.h>

#include <iostream>
#include <string>

#include "crash/crash_support.h"
#include "crash/writer_scenarios.h"

namespace crash_testing {
namespace {

class CrashPointTest : public ::testing::TestWithParam<WriterScenario> {};

TEST_P(CrashPointTest, EveryCrashPointLeavesTheOldOrTheNewDataSet) {
  const WriterScenario& scenario = GetParam();
  const CleanRuns clean = RunClean(scenario);
  ASSERT_GT(clean.points, 0);
  const DataSet old_data = Normalised(clean.old_files);
  const DataSet new_data = Normalised(clean.new_files);

  int found_old = 0;
  int found_new = 0;
  int with_leftovers = 0;
  long tried = 0;
  for (long at = 1;; ++at) {
    SCOPED_TRACE("killed at write-side call " + std::to_string(at));
    TempDirectory dir;
    WriteDataSet(dir.path(), scenario.initial);
    const HelperRun run =
        RunHelper(dir.path(), scenario.operation, {FaultPlan::Mode::kKill, at, 0});
    if (!run.killed) {
      // Past the last call the operation completes exactly as the clean run did.
      EXPECT_EQ(at, clean.points + 1);
      EXPECT_EQ(run.calls, clean.points);
      EXPECT_EQ(run.result, clean.result);
      break;
    }
    ASSERT_LE(at, clean.points) << "killed at a call the clean run never made";
    ++tried;

    if (scenario.restarts) {
      // Before the restart the readers already see the old or the new data set; then the
      // restart applies the recovery rule.
      const std::string view = ReaderView(dir.path());
      EXPECT_TRUE(view == clean.old_view || view == clean.new_view) << "what a reader sees";
      ASSERT_EQ(RunHelper(dir.path(), {"restart"}).result, "ok");
    }
    const DataSet state = ReadDataSet(dir.path());
    const DataSet data = Normalised(state);
    const bool is_old = data == old_data;
    const bool is_new = data == new_data;
    ASSERT_TRUE(is_old || is_new) << "neither the old nor the new data set";
    if (is_old) {
      ++found_old;
      EXPECT_TRUE(IsBackupOfOld(state, clean.old_files)) << "backup beside the old data set";
    } else {
      ++found_new;
      EXPECT_EQ(state.count(kBackup), clean.new_files.count(kBackup));
      if (state.count(kBackup) != 0) {
        EXPECT_EQ(state.at(kBackup), clean.new_files.at(kBackup));
      }
    }
    if (OwnTemporaryFiles(dir.path()) > 0) ++with_leftovers;
    EXPECT_EQ(ReaderView(dir.path()), is_old ? clean.old_view : clean.new_view)
        << "what a restarted reader sees";

    // The next edit works on whatever the crash left, leftovers and all.
    const HelperRun next = RunHelper(dir.path(), scenario.operation);
    EXPECT_EQ(next.result, is_old ? clean.result : clean.next_result) << next.output;
    EXPECT_EQ(Normalised(ReadDataSet(dir.path())),
              Normalised(is_old ? clean.new_files : clean.next_files));
  }
  EXPECT_EQ(tried, clean.points);
  EXPECT_GT(found_old, 0);
  EXPECT_GT(found_new, 0);
  RecordProperty("crash_points", static_cast<int>(tried));
  std::cout << "[ crash    ] " << scenario.name << ": " << tried
            << " crash points, old data set after " << found_old << ", new after " << found_new
            << ", own temporary files left after " << with_leftovers << "\n";
}

INSTANTIATE_TEST_SUITE_P(Crash, CrashPointTest, ::testing::ValuesIn(WriterScenarios()),
                         [](const ::testing::TestParamInfo<WriterScenario>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace crash_testing

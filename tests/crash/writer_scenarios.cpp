/*
 * Builds a table of write operations, each paired with the files it starts from, and runs them
 * through the crash helper to learn what an uninterrupted run leaves behind. RunClean runs an
 * operation on the initial files and again on the result, recording files, reader views and the
 * number of write-side calls. Both runs go through RunOn, which uses its own temporary directory,
 * so data passes from one to the next only as DataSet values. Normalised and IsBackupOfOld judge
 * such sets: the first drops the backup, the second looks at nothing else.
 */
#include "crash/writer_scenarios.h"

#include <gtest/gtest.h>

namespace crash_testing {

namespace {

// The schedule file: three months, a day of two lines, and a line that is not an entry (a
// rewrite drops it; the backup keeps it).
const std::string kScheduleBytes =
    "1993  5 28 0 0 0 may-entry\r\n"
    "1993  6  2 0 0 0 two-a\r\n"
    "1993  6  2 1 1 0 two-b\r\n"
    "1993  6  3 2 0 0 three\r\n"
    "not an entry\r\n"
    "1993  6  5 0 0 1 five\r\n"
    "1993  7  1 1 0 0 july-entry\r\n";
// Eight plans: the eighth is kept verbatim after the seventh.
const std::string kFuzzyBytes =
    "0 0 0 plan-1\r\n1 0 0 plan-2\r\n2 0 0 plan-3\r\n0 1 0 plan-4\r\n"
    "1 0 1 plan-5\r\n2 0 0 plan-6\r\n0 0 0 plan-7\r\n1 1 1 plan-8 kept as it is\r\n";
const std::string kRecurringBytes = "1 6 9 anniversary\r\n2  15 payday\r\n";
const std::string kCounterBytes = "1993 6 9 1\r\n";

// Every data file.
DataSet AllFiles() {
  return {{kSchedule, kScheduleBytes},
          {kFuzzy, kFuzzyBytes},
          {kRecurring, kRecurringBytes},
          {kCounter, kCounterBytes}};
}

DataSet Without(DataSet files, const std::string& name) {
  // The parameter is a copy, so the caller's set stays whole and calls can be nested, as the
  // recovery scenario does.
  files.erase(name);
  return files;
}

DataSet With(DataSet files, const std::string& name, const std::string& bytes) {
  files[name] = bytes;
  return files;
}

// Runs the operation on a directory holding `files`; the files afterwards.
DataSet RunOn(const DataSet& files, const WriterScenario& scenario, HelperRun& run) {
  // The directory object must live until the return statement has read the files back.
  TempDirectory dir;
  WriteDataSet(dir.path(), files);
  run = RunHelper(dir.path(), scenario.operation);
  EXPECT_EQ(OwnTemporaryFiles(dir.path()), 0) << scenario.name;
  return ReadDataSet(dir.path());
}

std::string ViewOf(const DataSet& files) {
  TempDirectory dir;
  WriteDataSet(dir.path(), files);
  return ReaderView(dir.path());
}

}  // namespace

const std::vector<WriterScenario>& WriterScenarios() {
  // The trailing flags are positional: to set restarts, has_failure_result must be written out as
  // well, even at its default of true.
  static const std::vector<WriterScenario> scenarios = {
      {"ScheduleDayEditor", {"replace-by-position"}, AllFiles()},
      {"ScheduleLineOperation", {"replace-in-place"}, AllFiles()},
      {"ScheduleFuzzyRegistration", {"append"}, AllFiles()},
      {"ScheduleWholeMonthDelete", {"drop-month"}, AllFiles()},
      {"ScheduleCreation", {"create"}, Without(AllFiles(), kSchedule)},
      {"ScheduleRewriteAfterRecovery",
       {"replace-by-position", "--no-load"},
       With(Without(AllFiles(), kSchedule), kOldTemporary, kScheduleBytes)},
      {"ScheduleRewriteOverAnOlderBackup",
       {"replace-by-position"},
       With(AllFiles(), kBackup, "1993  6  1 0 0 0 older\r\n")},
      {"FuzzyRegistrationOfBothFiles", {"fuzzy-register"}, AllFiles(), true, true},
      {"FuzzyEditor", {"fuzzy-write"}, AllFiles()},
      {"FuzzyCreation", {"fuzzy-write"}, Without(AllFiles(), kFuzzy)},
      {"CounterFurtherStart", {"counter"}, AllFiles(), false},
      {"CounterCreation", {"counter"}, Without(AllFiles(), kCounter), false},
      {"EvtaddAppend", {"evtadd"}, AllFiles()},
      {"EvtaddAfterEndOfFileMark",
       {"evtadd"},
       With(AllFiles(), kRecurring, kRecurringBytes + "\x1A")},
      {"EvtaddAfterLastLineWithoutEnd",
       {"evtadd"},
       With(AllFiles(), kRecurring, "1 6 9 anniversary")},
      {"EvtaddCreation", {"evtadd"}, Without(AllFiles(), kRecurring)},
  };
  return scenarios;
}

CleanRuns RunClean(const WriterScenario& scenario) {
  CleanRuns runs;
  runs.old_files = scenario.initial;
  HelperRun run;
  runs.new_files = RunOn(scenario.initial, scenario, run);
  runs.result = run.result;
  runs.points = run.calls;
  EXPECT_EQ(run.exit_code, 0) << scenario.name << run.output;
  if (scenario.has_failure_result) {
    EXPECT_EQ(run.result, "ok") << scenario.name;
  }
  // The next check demands changed files, which takes at least one write, so a count of zero means
  // the counting itself did not work.
  EXPECT_GT(run.calls, 0) << scenario.name << ": the shim counted nothing";
  // Compared in normalised form, a new backup or a mere rename of the temporary file does not pass
  // for a change.
  EXPECT_NE(Normalised(runs.new_files), Normalised(runs.old_files)) << scenario.name;
  HelperRun next;
  // The second run gets the first one's files as they are, backup included, not the normalised
  // set.
  runs.next_files = RunOn(runs.new_files, scenario, next);
  runs.next_result = next.result;
  runs.old_view = ViewOf(runs.old_files);
  runs.new_view = ViewOf(runs.new_files);
  EXPECT_NE(runs.old_view, runs.new_view) << scenario.name;
  return runs;
}

DataSet Normalised(DataSet files) {
  files.erase(kBackup);
  // The temporary file stands in only when the schedule is missing. If both are present it stays
  // in the set, and a comparison with a set lacking it fails.
  if (files.count(kSchedule) == 0 && files.count(kOldTemporary) != 0) {
    files[kSchedule] = files[kOldTemporary];
    files.erase(kOldTemporary);
  }
  // EVTADD makes the file as it starts, before the first answer: an empty one is none.
  if (files.count(kRecurring) != 0 && files[kRecurring].empty()) files.erase(kRecurring);
  return files;
}

bool IsBackupOfOld(const DataSet& state, const DataSet& old_files) {
  const auto backup = state.find(kBackup);
  const auto old_backup = old_files.find(kBackup);
  // No backup is right only if there was none before; losing an older one is an error.
  if (backup == state.end()) return old_backup == old_files.end();
  if (old_backup != old_files.end() && backup->second == old_backup->second) return true;
  // Normalising first lets a schedule that exists only under the temporary name count as the old
  // schedule, as in ScheduleRewriteAfterRecovery.
  const DataSet old_data = Normalised(old_files);
  const auto old_schedule = old_data.find(kSchedule);
  // Without an old schedule there was nothing to copy, so a new backup is rejected.
  return old_schedule != old_data.end() && backup->second == old_schedule->second;
}

}  // namespace crash_testing

// One write operation of every writer, each on a small directory of data files, with the
// outcome of a clean run: the complete old and the complete new data set.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "crash/crash_support.h"

namespace crash_testing {

// A write operation of the crash helper on a directory that holds `initial`.
struct WriterScenario {
  const char* name;  // a test name
  std::vector<std::string> operation;
  DataSet initial;
  bool has_failure_result = true;  // false for the start counter, which never stops a start
  // The files count as a restart leaves them: a change of two files cut short is finished or
  // undone by the recovery rule every start applies first.
  bool restarts = false;
};

const std::vector<WriterScenario>& WriterScenarios();

// Test output names a scenario by its name.
inline void PrintTo(const WriterScenario& scenario, std::ostream* os) { *os << scenario.name; }

// The clean runs of a scenario: from the old files, and again from the new ones (the next edit).
struct CleanRuns {
  DataSet old_files;
  DataSet new_files;
  DataSet next_files;    // the operation once more on the new files
  std::string old_view;  // what a fresh reader sees of the old files
  std::string new_view;
  std::string result;       // of the clean run on the old files
  std::string next_result;  // of the run on the new files
  long points = 0;          // write-side calls of the clean run
};
CleanRuns RunClean(const WriterScenario& scenario);

// The data set as the readers take it: yoteika.tmp stands for a missing schedule file (it is
// given the schedule file's name before the first load) and an empty recurring-event file for
// none. The backup is left out (it is checked on its own).
DataSet Normalised(DataSet files);

// The backups that may stand beside the old data set: the old backup (or none), or a copy of
// the old schedule file, made just before its rewrite.
bool IsBackupOfOld(const DataSet& state, const DataSet& old_files);

}  // namespace crash_testing

// The fuzzy registration as one change of two files: the chosen plans go into a day of the
// schedule file and leave the fuzzy file, under one hold of the directory lock.
//
// Both new files are written first. The new fuzzy file waits under a pending name of its own
// (".yoteika-fzy-" and the suffix of the schedule file's temporary file) in the data directory;
// then the schedule file's temporary file is renamed over the schedule file, which is the
// moment the change is made; then the pending file takes the fuzzy file's place. The recovery
// rule: a pending file whose schedule temporary file is still there belongs to a change that was
// never made and is removed with it; one whose schedule temporary file is gone belongs to a
// change that was made, and is put in the fuzzy file's place. Every holder of the directory lock
// applies it as it takes the lock (a restart does so before anything is shown), and the
// readers of the fuzzy file take such a pending file for the fuzzy file until then. So a crash
// at any point leaves each plan in exactly one of the two files, and nothing is ever rolled
// back over another program's change.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "data/files.h"
#include "data/fuzzy.h"
#include "data/month_table.h"
#include "data/schedule_store.h"

namespace data {

// What a registration did: the result of the schedule rewrite (kConflict also when the fuzzy
// file changed on disk since it was read), and how many plans went into the day.
struct FuzzyRegistration {
  RewriteResult result = RewriteResult::kOk;
  int registered = 0;
};

// Registers `chosen` (0: every plan in order, k: plan k) of the plans read into `seen` into the
// day, as many as the day has room for (kMaxLinesPerDay), and takes the registered ones out of
// the fuzzy file. Anything but kOk leaves both files as they were.
FuzzyRegistration RegisterFuzzyPlans(ScheduleState& s, FuzzySeen& seen,
                                     const std::vector<std::string>& plans, int chosen, int year,
                                     int month, int day, const WriteAccess& access = {});

// True for the pending name of a registration's new fuzzy file.
bool IsPendingRegistrationFile(std::string_view name);

// Applies the recovery rule to every pending file of the data directory; the caller holds the
// directory lock.
void FinishInterruptedChanges(const DirectoryLock& held);

// The content of a pending fuzzy file whose registration was made (the readers' fuzzy file);
// nullopt when there is none.
std::optional<std::string> CommittedFuzzyContent();

}  // namespace data

// The data side of the program as one object that the screens are handed: the loaded month of
// the schedule file, the settings, the recurring events of the shown month, what was last seen
// of the fuzzy file, the state of this run, and the almanac the 暦注 are read from.
#pragma once

#include "calendar/koyomi.h"
#include "data/files.h"
#include "data/fuzzy.h"
#include "data/recurring_events.h"
#include "data/schedule.h"
#include "data/session.h"
#include "data/settings.h"

namespace data {

struct Model {
  ScheduleState schedule;
  Settings settings;
  RecurringTable recurring;
  FuzzySeen fuzzy;
  Session session;
  // The 暦注 of the days shown while KOYOMI is on; each year is computed when first asked for.
  calendar::Almanac almanac;
  // Test seam for the writes the screens make: empty in the program (see WriteFault).
  WriteFault write_fault;
  // Why the last write of the screens failed, for the words they show.
  WriteFailure write_failure;
  // How the screens wait for a directory lock another program holds (empty: without end).
  LockWait lock_wait;

  // How the screens' writes reach the disk: each takes the directory lock itself, with the
  // faults of the test seam, waiting for the lock as lock_wait says; the failure of the write
  // about to be made goes to write_failure, which this clears.
  WriteAccess Writes() {
    write_failure = {};
    return {nullptr, &write_fault, &write_failure, lock_wait ? &lock_wait : nullptr};
  }
};

}  // namespace data

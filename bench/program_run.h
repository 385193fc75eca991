// The whole-program benchmark: runs the real binary in a pseudo-terminal of 80 x 25 (TERM
// xterm-256color, a UTF-8 locale) with the argument "1", answers its cursor-position probe as a
// narrow terminal does, types keys and times the screens it writes back.
#pragma once

#include <string>
#include <vector>

#include "data_set.h"

namespace bench {

// The samples of one or more runs on one data set.
struct ProgramFigures {
  std::vector<double> first_screen;    // seconds from the fork to the last byte of the first screen
  std::vector<double> next_day;        // seconds from → to the last byte of its screen change
  std::vector<double> next_day_bytes;  // bytes written for →
  std::vector<double> next_day_quiet;  // → with the recurring-event pane switched off (O)
  std::vector<double> next_day_quiet_bytes;
  std::vector<double> next_month;  // the same for N
  std::vector<double> next_month_bytes;
  std::vector<double> idle_cpu;  // CPU seconds used while waiting for a key
  std::vector<double> peak_rss;  // bytes (the high-water mark of the process's memory)
  std::vector<int> exit_status;  // after Q
  std::string error;             // empty when every run went through
};

// Runs the binary `runs` times on the data set, each run idle for `idle_seconds` before Q;
// false (with figures.error set) when a run could not be completed.
bool RunProgram(const std::string& binary, const DataSetInfo& set, int runs, double idle_seconds,
                ProgramFigures& figures);

}  // namespace bench

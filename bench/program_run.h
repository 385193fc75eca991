// The whole-program benchmark: runs the real binary in a pseudo-terminal of 80 x 25 (TERM
// xterm-256color, a UTF-8 locale) with the argument "1", answers its cursor-position probe as a
// narrow terminal does, types keys and times the screens it writes back. What the terminal
// shows before and after each key gives the key's screen floor.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "data_set.h"

namespace bench {

// The samples of one kind of screen step over all runs.
struct StepFigures {
  std::vector<double> seconds;  // from the key to the last byte of its screen change
  std::vector<double> bytes;    // bytes written for it
  std::vector<double> floor;    // its screen floor in bytes
};

// The screen steps measured, in the order the table shows them.
inline constexpr const char* kStepNextDay = "-> (next day)";
inline constexpr const char* kStepPreviousDay = "<- (previous day)";
inline constexpr const char* kStepNextMonth = "N (next month)";
inline constexpr const char* kStepPreviousMonth = "B (previous month)";
inline constexpr const char* kStepOpenDay = "RETURN (open the day box)";
inline constexpr const char* kStepCloseDay = "key (close the day box)";
inline constexpr const char* kStepQuietDay = "-> with the event pane off (O)";
inline constexpr const char* kSteps[] = {kStepNextDay,       kStepPreviousDay, kStepNextMonth,
                                         kStepPreviousMonth, kStepOpenDay,     kStepCloseDay,
                                         kStepQuietDay};

// The samples of all runs on one data set.
struct ProgramFigures {
  std::vector<double> first_screen;  // seconds from the fork to the last byte of the first screen
  std::vector<double> first_output;  // seconds from the fork to the program's first byte
  std::map<std::string, StepFigures> steps;
  std::vector<double> idle_cpu;  // CPU seconds used while waiting for a key
  std::vector<double> peak_rss;  // bytes (the high-water mark of the process's memory)
  std::vector<int> exit_status;  // after Q
  std::string error;             // empty when every run went through
};

// Runs the binary once on the data set, waiting `idle_seconds` before Q, and adds its figures.
// False (with figures.error set) when the run could not be completed.
bool RunProgramOnce(const std::string& binary, const DataSetInfo& set, double idle_seconds,
                    ProgramFigures& figures);

// Runs the start floor program once in the same terminal: the seconds from the fork to its one
// byte; nullopt when it cannot be run.
std::optional<double> RunStartFloorOnce(const std::string& binary, const DataSetInfo& set);

}  // namespace bench

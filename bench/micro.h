// The in-process benchmarks (Google Benchmark): the schedule file's month load and rewrite, the
// two views that read the file themselves, the presenter's frame diff, and their floors.
#pragma once

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "console/presenter.h"
#include "console/screen.h"
#include "data_set.h"

namespace bench {

// Two screens of the real main screen: as first shown, and after the cursor moved one day.
struct MainScreenFrames {
  console::Planes first;
  console::ConsoleCursor first_cursor;
  console::Planes next_day;
  console::ConsoleCursor next_day_cursor;
  bool captured = false;
};

// Runs the main screen on the data set (headless) and keeps its first two frames.
MainScreenFrames CaptureMainScreen(const DataSetInfo& set);

// Benchmark names: "<figure>/<lines>" for the file figures, "<figure>" for the presenter.
inline constexpr const char* kFloorRead = "floor_read";
inline constexpr const char* kFloorParse = "floor_fscanf";
inline constexpr const char* kFloorRewrite = "floor_rewrite";
inline constexpr const char* kFloorWrite = "floor_write";
inline constexpr const char* kLoadMonth = "LoadMonth";
inline constexpr const char* kRewrite = "ScheduleRewrite";
inline constexpr const char* kRewriteCompose = "ScheduleRewriteCompose";
inline constexpr const char* kNotices = "AdvanceNotices";
inline constexpr const char* kWeekly = "WeeklyRead";
inline constexpr const char* kScanVector = "ScanVector";
inline constexpr const char* kScanMemchr = "ScanMemchr";
inline constexpr const char* kFloorPlanes = "floor_planes";
inline constexpr const char* kFrameFull = "Frame_full";
inline constexpr const char* kFrameNextDay = "Frame_next_day";
inline constexpr const char* kFrameClock = "Frame_clock";

std::string FigureName(const char* figure, int lines);

// Repeats a benchmark and reports it by its median, in wall-clock microseconds.
void Tune(benchmark::internal::Benchmark* b, int repetitions, double min_time);

// Registers every benchmark; each is repeated and reported by its median.
void RegisterMicroBenchmarks(const std::vector<DataSetInfo>& sets, const MainScreenFrames& frames,
                             int repetitions, double min_time);

}  // namespace bench

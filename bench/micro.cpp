#include "micro.h"

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

#include "calendar/dates.h"
#include "console/clock.h"
#include "console/console_text.h"
#include "console/keyboard.h"
#include "console/ui.h"
#include "data/line_scan.h"
#include "data/model.h"
#include "data/schedule.h"
#include "floors.h"
#include "mainscreen/main_loop.h"
#include "views/advance_notices.h"
#include "views/weekly_schedule.h"

namespace bench {
namespace {

// The views are read for a day near the end of the file, where a reader from the start works most.
constexpr DataDate kLateDay = {2030, 12, 20};

// A key source that answers every wait at once with the same key.
class InstantKeys final : public console::KeySource {
 public:
  explicit InstantKeys(console::TermEvent key) : key_(std::move(key)) {}
  std::optional<console::TermEvent> Read(std::optional<std::chrono::milliseconds>) override {
    return key_;
  }
  void Flush() override {}

 private:
  console::TermEvent key_;
};

// A key source that keeps the screen at its first two waits: one day on, then the end.
class FrameCapture final : public console::KeySource {
 public:
  FrameCapture(const console::Ui& ui, MainScreenFrames& frames, console::PcKey step)
      : ui_(ui), frames_(frames), step_(step) {}
  std::optional<console::TermEvent> Read(std::optional<std::chrono::milliseconds>) override {
    const auto& con = ui_.console;
    const console::ConsoleCursor cursor{con.column, con.row, con.cursor_shown};
    if (waits_++ == 0) {
      frames_.first = ui_.screen.planes;
      frames_.first_cursor = cursor;
      return console::TermEvent::Named(step_);
    }
    frames_.next_day = ui_.screen.planes;
    frames_.next_day_cursor = cursor;
    frames_.captured = true;
    return console::TermEvent::Quit();
  }
  void Flush() override {}

 private:
  const console::Ui& ui_;
  MainScreenFrames& frames_;
  console::PcKey step_;
  int waits_ = 0;
};

// Makes the data set's directory the working directory, where the program finds its files.
void EnterDataSet(const DataSetInfo& set, benchmark::State& state) {
  if (::chdir(set.dir.c_str()) != 0) state.SkipWithError("cannot enter the data set directory");
}

// LoadMonth of the file's last month, the longest read.
void LoadMonthBenchmark(benchmark::State& state, const DataSetInfo& set) {
  EnterDataSet(set, state);
  data::ScheduleState schedule;
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        data::LoadMonth(schedule, kLateDay.year, kLateDay.month, data::MarksToLoad::kAllMonths));
  }
}

// The day's lines with the category of the first one changed: an edit that keeps the file's size.
std::vector<std::string> EditedDay(std::vector<std::string> lines) {
  constexpr std::size_t kCategoryColumn = 11;  // "%4d %2d %2d %1d ..."
  if (!lines.empty() && lines[0].size() > kCategoryColumn) {
    char& c = lines[0][kCategoryColumn];
    c = c == '2' ? '0' : static_cast<char>(c + 1);
  }
  return lines;
}

// A day of the middle of the file saved by the day editor's rewrite (backup and fsync included).
void RewriteBenchmark(benchmark::State& state, const DataSetInfo& set) {
  EnterDataSet(set, state);
  const DataDate& d = set.middle_day;
  const std::vector<std::string> edited = EditedDay(set.middle_day_lines);
  // The editor has the day's month loaded, as it has when it saves a day.
  data::ScheduleState schedule;
  data::LoadMonth(schedule, d.year, d.month, data::MarksToLoad::kAllMonths);
  bool original = false;
  for (auto _ : state) {
    // The day changes every time (so every rewrite writes) and is back as generated after two.
    const auto& lines = original ? set.middle_day_lines : edited;
    if (data::ReplaceDayByPosition(schedule, d.year, d.month, d.day, lines) !=
        data::RewriteResult::kOk) {
      state.SkipWithError("the rewrite failed");
      break;
    }
    original = !original;
  }
  if (original) data::ReplaceDayByPosition(schedule, d.year, d.month, d.day, set.middle_day_lines);
}

// What the rewrite of a middle day does before it writes: the read of the file under the lock,
// the composition of the new content and the conflict check (an append of no lines to the day,
// which passes over the same lines).
void RewriteComposeBenchmark(benchmark::State& state, const DataSetInfo& set) {
  EnterDataSet(set, state);
  const DataDate& d = set.middle_day;
  data::ScheduleState schedule;
  data::LoadMonth(schedule, d.year, d.month, data::MarksToLoad::kAllMonths);
  const data::DirectoryLock lock;
  const data::WriteAccess held{&lock};
  for (auto _ : state) {
    std::vector<data::DayAppend> targets = {{d.year, d.month, d.day, {}}};
    const data::PreparedRewrite p = data::PrepareAppendToDays(schedule, targets, held);
    if (p.result != data::RewriteResult::kOk) {
      state.SkipWithError("the composition failed");
      break;
    }
    benchmark::DoNotOptimize(p.new_content.Size());
  }
}

// The advance notices of a day near the end of the file, closed at once.
void NoticesBenchmark(benchmark::State& state, const DataSetInfo& set) {
  EnterDataSet(set, state);
  InstantKeys keys(console::TermEvent::Char("x"));
  console::Ui ui(&keys, nullptr);
  data::Model model;
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        views::ShowAdvanceNotices(ui, model, {kLateDay.year, kLateDay.month, kLateDay.day},
                                  views::kNoticesShowEmpty, views::kEscapeIsEsc));
    ui.console.pending_bells = 0;
  }
}

// The weekly view of a week near the end of the file, left at once.
void WeeklyBenchmark(benchmark::State& state, const DataSetInfo& set) {
  EnterDataSet(set, state);
  InstantKeys keys(console::TermEvent::Char("q"));
  console::Ui ui(&keys, nullptr);
  data::Model model;
  calendar::Date shown;
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        views::ShowWeeklySchedule(ui, model, {kLateDay.year, kLateDay.month, kLateDay.day}, shown));
    ui.console.pending_bells = 0;
  }
}

// The floors: reading, naive parsing and naive rewriting of the same file.
void FloorReadBenchmark(benchmark::State& state, const DataSetInfo& set) {
  EnterDataSet(set, state);
  for (auto _ : state) benchmark::DoNotOptimize(ReadFileFloor("YOTEIKA.DAT"));
}

void FloorParseBenchmark(benchmark::State& state, const DataSetInfo& set) {
  EnterDataSet(set, state);
  for (auto _ : state) benchmark::DoNotOptimize(NaiveParse("YOTEIKA.DAT"));
}

// Writes the file's bytes anew beside it: what any safe rewrite of the file costs at least.
void FloorWriteBenchmark(benchmark::State& state, const DataSetInfo& set) {
  EnterDataSet(set, state);
  std::ifstream in("YOTEIKA.DAT", std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  for (auto _ : state) {
    if (!WriteFloor(bytes, "FLOOR.DAT")) {
      state.SkipWithError("the floor write failed");
      break;
    }
  }
  std::remove("FLOOR.DAT");
}

// The file's bytes, read once outside the timing.
std::string FileBytes(const DataSetInfo& set) {
  std::ifstream in(set.dir / "YOTEIKA.DAT", std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The line starts a load of the last month visits: the vector scanners pass over the lines of
// years before 2030 by their first four bytes. Both scans count the same lines.
std::size_t VectorLineStarts(std::string_view text, std::uint32_t pass_below) {
  std::size_t visited = 0;
  // The scan may still visit some of the lines it could pass over; those are not counted.
  data::ForEachLaterLineStart(
      text,
      [&](std::size_t start) {
        if (text.size() - start >= 4 && data::DigitHeadBelow(text.data() + start, pass_below))
          return;
        ++visited;
      },
      pass_below);
  return visited;
}

// The same with the standard library: memchr finds each LF, and a second memchr the lone CRs
// within the line; a line whose first four bytes are below `pass_below` is not visited.
std::size_t MemchrLineStarts(std::string_view text, std::uint32_t pass_below) {
  std::size_t visited = 0;
  const char* p = text.data();
  const char* const end = p + text.size();
  const auto visit = [&](const char* start) {
    if (start >= end) return;
    if (end - start >= 4 && data::DigitHeadBelow(start, pass_below)) return;
    ++visited;
  };
  while (p < end) {
    const char* lf =
        static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)));
    const char* line_end = lf != nullptr ? lf : end;
    for (const char* cr = p;;) {
      cr = static_cast<const char*>(std::memchr(cr, '\r', static_cast<std::size_t>(line_end - cr)));
      if (cr == nullptr || cr + 1 >= line_end) break;
      visit(++cr);  // a lone CR ends a line
    }
    if (lf == nullptr) break;
    visit(lf + 1);
    p = lf + 1;
  }
  return visited;
}

constexpr std::uint32_t kHeadOf2030 = ('2' << 24) | ('0' << 16) | ('3' << 8) | '0';

void ScanVectorBenchmark(benchmark::State& state, const DataSetInfo& set) {
  const std::string bytes = FileBytes(set);
  if (VectorLineStarts(bytes, kHeadOf2030) != MemchrLineStarts(bytes, kHeadOf2030))
    state.SkipWithError("the two scans visit different line starts");
  for (auto _ : state) benchmark::DoNotOptimize(VectorLineStarts(bytes, kHeadOf2030));
}

void ScanMemchrBenchmark(benchmark::State& state, const DataSetInfo& set) {
  const std::string bytes = FileBytes(set);
  for (auto _ : state) benchmark::DoNotOptimize(MemchrLineStarts(bytes, kHeadOf2030));
}

void FloorRewriteBenchmark(benchmark::State& state, const DataSetInfo& set) {
  EnterDataSet(set, state);
  for (auto _ : state) {
    if (!NaiveRewrite("YOTEIKA.DAT")) {
      state.SkipWithError("the naive rewrite failed");
      break;
    }
  }
}

// Every wait alternates between two screens, so each frame carries the change between them.
void AlternatingFrames(benchmark::State& state, const console::Planes& a, console::ConsoleCursor ca,
                       const console::Planes& b, console::ConsoleCursor cb) {
  console::Presenter presenter;
  presenter.Frame(a, ca);
  bool at_a = true;
  std::size_t bytes = 0;
  for (auto _ : state) {
    const std::string out = at_a ? presenter.Frame(b, cb) : presenter.Frame(a, ca);
    bytes += out.size();
    at_a = !at_a;
  }
  state.counters["bytes"] =
      benchmark::Counter(static_cast<double>(bytes), benchmark::Counter::kAvgIterations);
}

// The main screen with the clock one second on (the change of every idle second).
console::Planes WithNextSecond(const console::Planes& planes) {
  console::Planes moved = planes;
  const std::size_t units = 1 * console::kRowBytes + (65 + 10) * 2;  // last digit of "AM hh:mm:ss"
  moved.chars[units] =
      moved.chars[units] == '9' ? '0' : static_cast<std::uint8_t>(moved.chars[units] + 1);
  return moved;
}

}  // namespace

std::string FigureName(const char* figure, int lines) {
  return std::string(figure) + "/" + std::to_string(lines);
}

MainScreenFrames CaptureMainScreen(const DataSetInfo& set) {
  MainScreenFrames frames;
  if (::chdir(set.dir.c_str()) != 0) return frames;
  console::Ui ui;
  int year = 0, month = 0, day = 0;
  console::GetToday(ui, year, month, day);
  // The step stays inside the month, as a next-day step mostly does.
  const auto step =
      day < calendar::DaysInMonth(year, month) ? console::PcKey::Right : console::PcKey::Left;
  FrameCapture capture(ui, frames, step);
  ui.keyboard.source = &capture;
  data::Model model;
  mainscreen::RunYoteika(ui, model, {"1"});
  return frames;
}

void Tune(benchmark::internal::Benchmark* b, int repetitions, double min_time) {
  b->Repetitions(repetitions)
      ->ReportAggregatesOnly(true)
      ->MinTime(min_time)
      ->UseRealTime()
      ->Unit(benchmark::kMicrosecond);
}

void RegisterMicroBenchmarks(const std::vector<DataSetInfo>& sets, const MainScreenFrames& frames,
                             int repetitions, double min_time) {
  const auto tune = [&](benchmark::internal::Benchmark* b) { Tune(b, repetitions, min_time); };
  using Body = void (*)(benchmark::State&, const DataSetInfo&);
  const std::pair<const char*, Body> kFileFigures[] = {
      {kFloorRead, FloorReadBenchmark},
      {kFloorParse, FloorParseBenchmark},
      {kFloorRewrite, FloorRewriteBenchmark},
      {kFloorWrite, FloorWriteBenchmark},
      {kLoadMonth, LoadMonthBenchmark},
      {kRewrite, RewriteBenchmark},
      {kRewriteCompose, RewriteComposeBenchmark},
      {kNotices, NoticesBenchmark},
      {kWeekly, WeeklyBenchmark},
      {kScanVector, ScanVectorBenchmark},
      {kScanMemchr, ScanMemchrBenchmark},
  };
  for (const auto& set : sets) {
    for (const auto& [name, body] : kFileFigures) {
      tune(benchmark::RegisterBenchmark(
          FigureName(name, set.lines).c_str(),
          [body = body, &set](benchmark::State& state) { body(state, set); }));
    }
  }
  if (!frames.captured) return;
  tune(benchmark::RegisterBenchmark(kFloorPlanes, [&frames](benchmark::State& state) {
    for (auto _ : state) {
      benchmark::DoNotOptimize(std::memcmp(frames.first.chars.data(), frames.next_day.chars.data(),
                                           console::kPlaneBytes));
      benchmark::DoNotOptimize(std::memcmp(frames.first.attrs.data(), frames.next_day.attrs.data(),
                                           console::kPlaneBytes));
    }
  }));
  tune(benchmark::RegisterBenchmark(kFrameFull, [&frames](benchmark::State& state) {
    console::Presenter presenter;
    std::size_t bytes = 0;
    for (auto _ : state) {
      presenter.Invalidate();
      bytes += presenter.Frame(frames.first, frames.first_cursor).size();
    }
    state.counters["bytes"] =
        benchmark::Counter(static_cast<double>(bytes), benchmark::Counter::kAvgIterations);
  }));
  tune(benchmark::RegisterBenchmark(kFrameNextDay, [&frames](benchmark::State& state) {
    AlternatingFrames(state, frames.first, frames.first_cursor, frames.next_day,
                      frames.next_day_cursor);
  }));
  tune(benchmark::RegisterBenchmark(kFrameClock, [&frames](benchmark::State& state) {
    const console::Planes ticked = WithNextSecond(frames.first);
    AlternatingFrames(state, frames.first, frames.first_cursor, ticked, frames.first_cursor);
  }));
}

}  // namespace bench

#include "koyomi.h"

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "calendar/koyomi.h"
#include "console/clock.h"
#include "console/key_source.h"
#include "console/keyboard.h"
#include "console/ui.h"
#include "data/model.h"
#include "mainscreen/main_loop.h"
#include "micro.h"

namespace bench {
namespace {

// A key source that steps the cursor right and left, one key per benchmark iteration, and ends
// the program when the benchmark has run long enough.
class SteppingKeys final : public console::KeySource {
 public:
  explicit SteppingKeys(benchmark::State& state) : state_(state) {}
  std::optional<console::TermEvent> Read(std::optional<std::chrono::milliseconds>) override {
    if (!state_.KeepRunning()) return console::TermEvent::Quit();
    right_ = !right_;
    return console::TermEvent::Named(right_ ? console::PcKey::Right : console::PcKey::Left);
  }
  void Flush() override {}

 private:
  benchmark::State& state_;
  bool right_ = false;
};

// A directory of its own with a settings table (with or without KOYOMI ON) and no other file;
// a step within the month reads no file.
std::string TableDirectory(bool koyomi) {
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() /
      ("yoteika_bench_koyomi_" + std::to_string(::getpid()) + (koyomi ? "_on" : "_off"));
  std::filesystem::create_directories(dir);
  if (std::FILE* f = std::fopen((dir / "YOTEIKA.TBL").c_str(), "wb")) {
    std::fputs(
        koyomi ? "WORK x\r\nCALENDAR MODERN\r\nKOYOMI ON\r\n" : "WORK x\r\nCALENDAR MODERN\r\n", f);
    std::fclose(f);
  }
  return dir.string();
}

// The main screen on 2025-01-15 stepping its cursor between the 15th and the 16th.
void CursorStep(benchmark::State& state, bool koyomi) {
  const std::string dir = TableDirectory(koyomi);
  if (::chdir(dir.c_str()) != 0) {
    state.SkipWithError("cannot enter the table directory");
    return;
  }
  SteppingKeys keys(state);
  console::FixedClock clock{console::LocalTime{2025, 1, 15, 10, 0, 0, 0}};
  console::Ui ui(&keys, &clock);
  data::Model model;
  mainscreen::RunYoteika(ui, model, {"1"});
  std::filesystem::remove_all(dir);
}

// A fresh almanac asked for one day: the new moons and sun longitudes of its year.
void AlmanacYear(benchmark::State& state) {
  for (auto _ : state) {
    calendar::Almanac almanac;
    benchmark::DoNotOptimize(almanac.DayOf(2025, 1, 15));
  }
}

}  // namespace

void RegisterKoyomiBenchmarks(int repetitions, double min_time) {
  const auto tune = [&](benchmark::internal::Benchmark* b) { Tune(b, repetitions, min_time); };
  tune(benchmark::RegisterBenchmark(kCursorStepOff,
                                    [](benchmark::State& state) { CursorStep(state, false); }));
  tune(benchmark::RegisterBenchmark(kCursorStepOn,
                                    [](benchmark::State& state) { CursorStep(state, true); }));
  tune(benchmark::RegisterBenchmark(kAlmanacYear, AlmanacYear));
}

}  // namespace bench

// yoteika_bench: writes the data sets, runs the in-process benchmarks and the whole program in a
// pseudo-terminal, and prints one table of medians with each figure's ratio to its floor.
//
//   yoteika_bench [--lines=1000,10000,100000] [--runs=10] [--idle=10] [--repetitions=5]
//                 [--min-time=0.1] [--yoteika=PATH] [--start-floor=PATH] [--keep] [--quick]
//                 [--benchmark_...]
//   yoteika_bench --generate DIR LINES     writes one data set and exits
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "data_set.h"
#include "koyomi.h"
#include "micro.h"
#include "program_run.h"

namespace bench {
namespace {

constexpr int kBudgetLines = 100000;  // the size the time budgets are set for
constexpr double kMiB = 1024.0 * 1024.0;

// What the command line asks for.
struct Options {
  std::vector<int> lines = {1000, 10000, 100000};
  int runs = 10;
  double idle_seconds = 10;
  int repetitions = 5;
  double min_time = 0.1;
  std::string yoteika;
  std::string start_floor;
  bool keep = false;
};

// The smallest and the largest of the figures, when there are any.
std::optional<double> Least(const std::vector<double>& v) {
  if (v.empty()) return std::nullopt;
  return *std::min_element(v.begin(), v.end());
}
std::optional<double> Most(const std::vector<double>& v) {
  if (v.empty()) return std::nullopt;
  return *std::max_element(v.begin(), v.end());
}

// The median of the samples; nullopt when there are none.
std::optional<double> Median(std::vector<double> v) {
  if (v.empty()) return std::nullopt;
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  return n % 2 == 1 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// The median reports of the in-process benchmarks, by name.
class MedianCollector final : public benchmark::BenchmarkReporter {
 public:
  struct Result {
    double seconds = 0;
    std::optional<double> bytes;
  };
  bool ReportContext(const Context&) override { return true; }
  // Keeps the median of each benchmark (or its only run) and shows progress on stderr.
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.error_occurred) {
        std::fprintf(stderr, "  %s: %s\n", run.run_name.function_name.c_str(),
                     run.error_message.c_str());
        continue;
      }
      // A single repetition has no aggregates; its own run is then the median.
      if (run.run_type == Run::RT_Aggregate && run.aggregate_name != "median") continue;
      if (run.run_type == Run::RT_Iteration && run.repetitions > 1) continue;
      Result r;
      r.seconds = run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
      if (auto it = run.counters.find("bytes"); it != run.counters.end())
        r.bytes = it->second.value;
      results_[run.run_name.function_name] = r;
      std::fprintf(stderr, "  %-28s %12.1f us\n", run.run_name.function_name.c_str(),
                   r.seconds * 1e6);
    }
  }
  // The result of a benchmark by name; nullopt when it did not run.
  std::optional<Result> Find(const std::string& name) const {
    const auto it = results_.find(name);
    if (it == results_.end()) return std::nullopt;
    return it->second;
  }

 private:
  std::map<std::string, Result> results_;
};

// A time with three significant digits in a fitting unit.
std::string FormatTime(double seconds) {
  char text[32];
  const double us = seconds * 1e6;
  if (us < 1000) {
    std::snprintf(text, sizeof text, us < 10 ? "%.2f us" : us < 100 ? "%.1f us" : "%.0f us", us);
  } else if (us < 1e6) {
    const double ms = us / 1000;
    std::snprintf(text, sizeof text, ms < 10 ? "%.2f ms" : ms < 100 ? "%.1f ms" : "%.0f ms", ms);
  } else {
    std::snprintf(text, sizeof text, "%.2f s", seconds);
  }
  return text;
}

// A byte count, in MiB from one MiB on.
std::string FormatBytes(double bytes) {
  char text[32];
  if (bytes >= kMiB) {
    std::snprintf(text, sizeof text, "%.2f MiB", bytes / kMiB);
  } else {
    std::snprintf(text, sizeof text, "%.0f B", bytes);
  }
  return text;
}

// A ratio with two or three significant digits.
std::string FormatRatio(double ratio) {
  char text[32];
  std::snprintf(text, sizeof text, ratio < 0.1 ? "%.3fx" : ratio < 10 ? "%.2fx" : "%.0fx", ratio);
  return text;
}

// The text without the blanks at its end.
std::string TrimRight(std::string text) {
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

// How a figure is shown.
enum class Unit { kTime, kBytes, kCpuSeconds };

// A figure in its unit.
std::string FormatValue(double value, Unit unit) {
  char text[32];
  switch (unit) {
    case Unit::kTime:
      return FormatTime(value);
    case Unit::kBytes:
      return FormatBytes(value);
    case Unit::kCpuSeconds:
      std::snprintf(text, sizeof text, "%.3f s", value);
      return text;
  }
  return "";
}

// A limit for the figure (or for its ratio to the floor), at kBudgetLines or at every size.
struct Budget {
  std::string text;
  double limit = 0;
  bool on_ratio = false;
  bool at_every_size = false;
};
// The floor a figure is set against, by its name; a floor of bytes or of time.
struct Floor {
  std::string name;
  std::optional<double> value;
  Unit unit = Unit::kTime;
};

// The table: one row per figure and size (a figure with two floors has a row for each).
class Table {
 public:
  // Starts a group of rows under a title.
  void Section(const std::string& title) { rows_.push_back("\n" + title); }

  // Adds a figure's row: its median with the fewest and most of its samples, the floor and the
  // ratio to it, the budget and the verdict. The ratio is that of the medians unless given.
  void Row(const std::string& figure, int lines, std::optional<double> value, Unit unit,
           const Floor& floor = Floor{}, const std::optional<Budget>& budget = std::nullopt,
           std::optional<double> fewest = std::nullopt, std::optional<double> most = std::nullopt,
           std::optional<double> given_ratio = std::nullopt) {
    const std::string shown = value ? FormatValue(*value, unit) : "n/a";
    std::string floor_text = "-";
    std::string ratio_text = "-";
    std::optional<double> ratio = given_ratio;
    if (floor.value && *floor.value > 0) {
      floor_text = floor.name + " " + FormatValue(*floor.value, floor.unit);
      if (!ratio && value) ratio = *value / *floor.value;
    } else if (!floor.name.empty()) {
      floor_text = floor.name;
    }
    if (ratio) ratio_text = FormatRatio(*ratio);
    std::string budget_text;
    std::string verdict;
    if (budget && (budget->at_every_size || lines == kBudgetLines || lines == 0)) {
      budget_text = budget->text;
      const std::optional<double> checked = budget->on_ratio ? ratio : value;
      verdict = !checked ? "n/a" : *checked <= budget->limit ? "ok" : "OVER";
      if (verdict != "ok") ++over_;
    }
    const std::string range =
        fewest && most ? FormatValue(*fewest, unit) + " .. " + FormatValue(*most, unit) : "";
    char line[320];
    std::snprintf(line, sizeof line, "%-34s %7s %10s  %-22s %-20s %8s  %-10s %s", figure.c_str(),
                  lines > 0 ? std::to_string(lines).c_str() : "", shown.c_str(), range.c_str(),
                  floor_text.c_str(), ratio_text.c_str(), budget_text.c_str(), verdict.c_str());
    rows_.push_back(TrimRight(line));
  }

  // Adds a row of text as it is.
  void Line(const std::string& text) { rows_.push_back(TrimRight(text)); }

  // Prints the heading, the rows and how many budgets were missed.
  void Print(const std::string& heading) const {
    std::printf("%s\n\n", heading.c_str());
    std::printf("%-34s %7s %10s  %-22s %-20s %8s  %s\n", "figure", "lines", "median",
                "fewest .. most", "floor", "x floor", "budget");
    std::printf("%s\n", std::string(124, '-').c_str());
    for (const auto& r : rows_) std::printf("%s\n", r.c_str());
    std::printf("\n%s\n", over_ == 0 ? "Every budget shown holds."
                                     : (std::to_string(over_) + " budget(s) missed.").c_str());
  }

 private:
  std::vector<std::string> rows_;
  int over_ = 0;
};

// A program in the directory of this executable, where the build puts yoteika as well.
std::string DefaultBinary(const char* name) {
  std::error_code ec;
  const auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::string(name) : (self.parent_path() / name).string();
}

// The sizes of a comma-separated list.
std::vector<int> ParseLines(const std::string& list) {
  std::vector<int> lines;
  std::size_t start = 0;
  while (start <= list.size()) {
    const std::size_t comma = list.find(',', start);
    const std::string item =
        list.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    if (!item.empty()) lines.push_back(std::atoi(item.c_str()));
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return lines;
}

// Takes our options out of argv; the rest is for Google Benchmark.
Options ParseOptions(int& argc, char** argv) {
  Options o;
  o.yoteika = DefaultBinary("yoteika");
  o.start_floor = DefaultBinary("yoteika_start_floor");
  int kept = 1;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    const auto value = [&a](const char* prefix) -> std::optional<std::string> {
      const std::string p = prefix;
      if (a.rfind(p, 0) == 0) return a.substr(p.size());
      return std::nullopt;
    };
    if (auto v = value("--lines=")) {
      o.lines = ParseLines(*v);
    } else if (auto v = value("--runs=")) {
      o.runs = std::max(1, std::atoi(v->c_str()));
    } else if (auto v = value("--idle=")) {
      o.idle_seconds = std::atof(v->c_str());
    } else if (auto v = value("--repetitions=")) {
      o.repetitions = std::max(1, std::atoi(v->c_str()));
    } else if (auto v = value("--min-time=")) {
      o.min_time = std::atof(v->c_str());
    } else if (auto v = value("--yoteika=")) {
      o.yoteika = *v;
    } else if (auto v = value("--start-floor=")) {
      o.start_floor = *v;
    } else if (a == "--keep") {
      o.keep = true;
    } else if (a == "--quick") {
      o.runs = 2;
      o.idle_seconds = 2;
      o.repetitions = 1;
      o.min_time = 0.05;
    } else {
      argv[kept++] = argv[i];
    }
  }
  argc = kept;
  return o;
}

// The first line of the table: when, where and how the figures were taken.
std::string Heading(const Options& o, const std::string& load_before,
                    const std::string& load_after) {
  const std::time_t now = std::time(nullptr);
  char date[32];
  std::strftime(date, sizeof date, "%Y-%m-%d %H:%M", std::localtime(&now));
  char text[512];
  std::snprintf(text, sizeof text,
                "YOTEIKA benchmarks, %s, %ld CPUs online. Medians: in-process %d repetition(s), "
                "program %d run(s). Budgets at %d lines.\nLoad average (1, 5, 15 min) before the "
                "program runs %s, after them %s: a busy machine delays every process and the "
                "terminal's own kernel work, most of all the first screen.",
                date, ::sysconf(_SC_NPROCESSORS_ONLN), o.repetitions, o.runs, kBudgetLines,
                load_before.c_str(), load_after.c_str());
  return text;
}

// The first three fields of /proc/loadavg.
std::string LoadAverage() {
  std::ifstream in("/proc/loadavg");
  std::string one, five, fifteen;
  if (!(in >> one >> five >> fifteen)) return "n/a";
  return one + " " + five + " " + fifteen;
}

// --generate DIR LINES: writes one data set.
int Generate(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: %s --generate DIR LINES\n", argv[0]);
    return 2;
  }
  DataSetInfo info;
  if (!WriteDataSet(argv[2], std::atoi(argv[3]), info)) {
    std::fprintf(stderr, "cannot write the data set into %s\n", argv[2]);
    return 1;
  }
  std::printf("%s: %d lines, %zu bytes in YOTEIKA.DAT\n", argv[2], info.lines, info.file_bytes);
  return 0;
}

// Writes the data sets, runs every benchmark and prints the table.
int Main(int argc, char** argv) {
  if (argc > 1 && std::string(argv[1]) == "--generate") return Generate(argc, argv);
  const Options options = ParseOptions(argc, argv);
  // The repetitions of all benchmarks run in random order, so that a figure and its floor are
  // measured over the same stretch of time on a machine whose speed drifts (unless asked
  // otherwise).
  std::vector<char*> args(argv, argv + argc);
  std::string interleave = "--benchmark_enable_random_interleaving=true";
  if (std::none_of(args.begin(), args.end(), [](const char* a) {
        return std::string_view(a).starts_with("--benchmark_enable_random_interleaving");
      })) {
    args.insert(args.begin() + 1, interleave.data());
  }
  int count = static_cast<int>(args.size());
  args.push_back(nullptr);
  benchmark::Initialize(&count, args.data());

  char pattern[] = "/tmp/yoteika-bench-XXXXXX";
  const char* root = ::mkdtemp(pattern);
  if (root == nullptr) {
    std::perror("mkdtemp");
    return 1;
  }
  const std::filesystem::path work = root;
  std::vector<DataSetInfo> sets(options.lines.size());
  for (std::size_t i = 0; i < options.lines.size(); ++i) {
    std::fprintf(stderr, "writing the data set of %d lines\n", options.lines[i]);
    if (!WriteDataSet(work / std::to_string(options.lines[i]), options.lines[i], sets[i])) {
      std::fprintf(stderr, "cannot write the data set of %d lines\n", options.lines[i]);
      return 1;
    }
  }

  const MainScreenFrames frames = CaptureMainScreen(sets.front());
  std::fprintf(stderr, "in-process benchmarks\n");
  RegisterMicroBenchmarks(sets, frames, options.repetitions, options.min_time);
  RegisterKoyomiBenchmarks(options.repetitions, options.min_time);
  MedianCollector micro;
  benchmark::RunSpecifiedBenchmarks(&micro);

  // The write benchmarks leave the disk flushing and discarding what they wrote; the programs are
  // timed once that is done, not while the kernel still works for the benchmarks before them.
  ::sync();
  std::this_thread::sleep_for(std::chrono::seconds(2));
  const std::string load_before = LoadAverage();
  // The runs go round: the start floor, then the program on each data set, and again, so that
  // a stretch of time in which the shared machine is slower falls on all of them alike.
  std::fprintf(stderr, "start floor and whole program, %d rounds\n", options.runs);
  std::vector<double> start_floor;
  bool floor_runs = true;
  std::vector<ProgramFigures> program(sets.size());
  std::vector<bool> running(sets.size(), true);
  // Every binary starts once on every data set before the rounds, unmeasured: while the
  // in-process benchmarks ran, the memory reclaim of a virtual machine may have dropped the pages
  // of the programs and of the files they read (this one drops what was not used for a minute),
  // and a start that reads them from the disk again took 10 ms and more.
  std::fprintf(stderr, "  one start of each, unmeasured, to read the programs and files in\n");
  RunStartFloorOnce(options.start_floor, sets.front());
  for (const auto& set : sets) {
    ProgramFigures unmeasured;
    RunProgramOnce(options.yoteika, set, 0, unmeasured);
  }
  for (int round = 0; round < options.runs; ++round) {
    for (std::size_t i = 0; i < sets.size(); ++i) {
      // The floor goes before each program run, so that every run of the program follows one of
      // the floor: a start right after another run of the program was slower, by tenths of a
      // millisecond and now and then more, whatever its data set.
      if (floor_runs) {
        if (const auto seconds = RunStartFloorOnce(options.start_floor, sets.front())) {
          start_floor.push_back(*seconds);
        } else {
          std::fprintf(stderr, "  cannot run %s\n", options.start_floor.c_str());
          start_floor.clear();
          floor_runs = false;
        }
      }
      if (!running[i]) continue;
      if (!RunProgramOnce(options.yoteika, sets[i], round == 0 ? options.idle_seconds : 0,
                          program[i])) {
        std::fprintf(stderr, "  %d lines: %s\n", sets[i].lines, program[i].error.c_str());
        running[i] = false;
        continue;
      }
      std::fprintf(stderr, "  round %d, %d lines: first screen %.2f ms\n", round + 1,
                   sets[i].lines, program[i].first_screen.back() * 1e3);
    }
  }

  const std::string load_after = LoadAverage();
  const auto time_of = [&micro](const char* figure, int lines) -> std::optional<double> {
    const auto r = micro.Find(FigureName(figure, lines));
    return r ? std::optional<double>(r->seconds) : std::nullopt;
  };
  const auto read_floor = [&](int lines) { return Floor{"read", time_of(kFloorRead, lines)}; };
  const auto write_floor = [&](int lines) { return Floor{"write", time_of(kFloorWrite, lines)}; };
  const std::optional<double> start = Median(start_floor);
  Table table;
  table.Section("Floors");
  for (const auto& s : sets)
    table.Row("read file (open/read/close)", s.lines, time_of(kFloorRead, s.lines), Unit::kTime);
  for (const auto& s : sets) {
    table.Row("write file (write/fsync/rename)", s.lines, time_of(kFloorWrite, s.lines),
              Unit::kTime);
  }
  for (const auto& s : sets)
    table.Row("naive fscanf parse", s.lines, time_of(kFloorParse, s.lines), Unit::kTime);
  for (const auto& s : sets) {
    table.Row("naive fscanf/fprintf rewrite+fsync", s.lines, time_of(kFloorRewrite, s.lines),
              Unit::kTime);
  }
  table.Row("start (trivial program, one byte)", 0, start, Unit::kTime, {}, std::nullopt,
            Least(start_floor), Most(start_floor));
  const auto planes = micro.Find(kFloorPlanes);
  const std::optional<double> planes_time =
      planes ? std::optional<double>(planes->seconds) : std::nullopt;
  table.Row("compare two frames (memcmp)", 0, planes_time, Unit::kTime);

  table.Section("In process (Google Benchmark)");
  for (const auto& s : sets) {
    const auto t = time_of(kLoadMonth, s.lines);
    table.Row("LoadMonth, last month (2030-12)", s.lines, t, Unit::kTime, read_floor(s.lines),
              Budget{"<= 4x", 4, true});
    table.Row("", s.lines, t, Unit::kTime, {"fscanf", time_of(kFloorParse, s.lines)});
  }
  for (const auto& s : sets) {
    const auto t = time_of(kRewrite, s.lines);
    table.Row("ScheduleRewrite, middle day", s.lines, t, Unit::kTime, write_floor(s.lines),
              Budget{"<= 1.5x", 1.5, true});
    table.Row("", s.lines, t, Unit::kTime, {"rewrite", time_of(kFloorRewrite, s.lines)});
    table.Row("  of it: read and compose", s.lines, time_of(kRewriteCompose, s.lines), Unit::kTime,
              read_floor(s.lines));
  }
  for (const auto& s : sets) {
    table.Row("advance notices of 2030-12-20", s.lines, time_of(kNotices, s.lines), Unit::kTime,
              read_floor(s.lines), Budget{"<= 5x", 5, true});
  }
  for (const auto& s : sets) {
    table.Row("weekly view of 2030-12-20", s.lines, time_of(kWeekly, s.lines), Unit::kTime,
              read_floor(s.lines), Budget{"<= 5x", 5, true});
  }
  // The line scans behind the loads: the vector scanners stay only while a load scanning with the
  // standard library's memchr would miss its budget (4x the read).
  for (const auto& s : sets) {
    table.Row("line starts, vector scanners", s.lines, time_of(kScanVector, s.lines), Unit::kTime,
              read_floor(s.lines));
    table.Row("line starts, memchr", s.lines, time_of(kScanMemchr, s.lines), Unit::kTime,
              read_floor(s.lines));
  }
  {
    const auto memchr_time = time_of(kScanMemchr, kBudgetLines);
    const auto read = time_of(kFloorRead, kBudgetLines);
    if (memchr_time && read && *read > 0) {
      // A load reads the file and scans it: with memchr that is at least the two together.
      const double ratio = (*memchr_time + *read) / *read;
      table.Line("  a load on memchr would take " + FormatRatio(ratio) + " the read at " +
                 std::to_string(kBudgetLines) + " lines (read and scan), " +
                 (ratio > 4 ? "over LoadMonth's 4x: the vector scanners stay"
                            : "within LoadMonth's 4x: memchr would do"));
    }
  }
  const std::pair<const char*, const char*> kFrames[] = {{kFrameFull, "frame diff, full repaint"},
                                                         {kFrameNextDay, "frame diff, next day"},
                                                         {kFrameClock, "frame diff, clock tick"}};
  for (const auto& [name, title] : kFrames) {
    const auto r = micro.Find(name);
    table.Row(title, 0, r ? std::optional<double>(r->seconds) : std::nullopt, Unit::kTime,
              {"memcmp", planes_time});
    if (r && r->bytes) table.Row("  bytes written", 0, r->bytes, Unit::kBytes);
  }
  // The 暦注: a cursor step with KOYOMI on against the same step without it.
  const auto seconds_of = [&micro](const char* name) {
    const auto r = micro.Find(name);
    return r ? std::optional<double>(r->seconds) : std::nullopt;
  };
  table.Row("cursor step, KOYOMI off", 0, seconds_of(kCursorStepOff), Unit::kTime);
  table.Row("cursor step, KOYOMI on", 0, seconds_of(kCursorStepOn), Unit::kTime,
            Floor{"KOYOMI off", seconds_of(kCursorStepOff)});
  table.Row("almanac, first look-up of a year", 0, seconds_of(kAlmanacYear), Unit::kTime);

  char section[160];
  std::snprintf(section, sizeof section,
                "Whole program (pty 80x25, xterm-256color, C.UTF-8, argument 1; %d runs, the "
                "first idle %g s; floors of the steps in bytes)",
                options.runs, options.idle_seconds);
  table.Section(section);
  const std::optional<double> small_first =
      program.empty() ? std::nullopt : Median(program.front().first_screen);
  for (std::size_t i = 0; i < sets.size(); ++i) {
    const auto& s = sets[i];
    const auto& f = program[i];
    const auto first = Median(f.first_screen);
    table.Row("first screen", s.lines, first, Unit::kTime, {"start", start},
              Budget{"<= 3x", 3, true}, Least(f.first_screen), Most(f.first_screen));
    table.Row("", s.lines, first, Unit::kTime, {}, Budget{"<= 5 ms", 0.005});
    if (i > 0) {
      table.Row("", s.lines, first, Unit::kTime,
                {"first at " + std::to_string(sets.front().lines), small_first},
                Budget{"<= 1.5x", 1.5, true});
    }
    table.Row("  of it: up to the first byte", s.lines, Median(f.first_output), Unit::kTime,
              {"start", start}, std::nullopt, Least(f.first_output), Most(f.first_output));
    const auto most = Most(f.first_screen);
    table.Row("  slowest run / median", s.lines, most, Unit::kTime, {"median", first},
              Budget{"<= 3x", 3, true, true});
    for (const char* step : kSteps) {
      const auto it = f.steps.find(step);
      if (it == f.steps.end()) continue;
      const StepFigures& st = it->second;
      std::vector<double> ratios;
      for (std::size_t k = 0; k < st.bytes.size() && k < st.floor.size(); ++k)
        if (st.floor[k] > 0) ratios.push_back(st.bytes[k] / st.floor[k]);
      table.Row(step, s.lines, Median(st.seconds), Unit::kTime, {}, std::nullopt, Least(st.seconds),
                Most(st.seconds));
      table.Row("  bytes written (worst ratio)", s.lines, Median(st.bytes), Unit::kBytes,
                {"screen", Median(st.floor), Unit::kBytes}, Budget{"<= 1.2x", 1.2, true, true},
                Least(st.bytes), Most(st.bytes), Most(ratios));
    }
    char idle_title[64];
    std::snprintf(idle_title, sizeof idle_title, "idle CPU over %g s", options.idle_seconds);
    table.Row(idle_title, s.lines, Median(f.idle_cpu), Unit::kCpuSeconds, {},
              Budget{"0.00 s", 0.005});
    table.Row("peak RSS", s.lines, Median(f.peak_rss), Unit::kBytes, {},
              Budget{"<= 8 MiB", 8 * kMiB, false, true}, Least(f.peak_rss), Most(f.peak_rss));
    std::string statuses;
    std::map<int, int> counts;
    for (int st : f.exit_status) ++counts[st];
    for (const auto& [st, n] : counts)
      statuses +=
          (statuses.empty() ? "" : ",") + std::to_string(st) + " (" + std::to_string(n) + "x)";
    char status_row[200];
    std::snprintf(status_row, sizeof status_row, "%-34s %7d %10s  %s", "exit status after Q",
                  s.lines, statuses.empty() ? "n/a" : statuses.c_str(), f.error.c_str());
    table.Line(status_row);
  }
  table.Print(Heading(options, load_before, load_after));

  if (!options.keep) {
    std::error_code ec;
    std::filesystem::remove_all(work, ec);
  } else {
    std::fprintf(stderr, "data sets kept in %s\n", work.c_str());
  }
  return 0;
}

}  // namespace
}  // namespace bench

int main(int argc, char** argv) { return bench::Main(argc, argv); }

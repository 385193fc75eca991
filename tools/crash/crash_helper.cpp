// Runs one write operation of one of the program's writers (or a reader) on the data files of
// the current directory, the way the screens call it, and prints what happened as
// "result=... calls=... fault=...". Under the write-fault shim only the operation itself is
// counted: the shim is armed just before it and disarmed just after.
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "data/files.h"
#include "data/fuzzy.h"
#include "data/fuzzy_registration.h"
#include "data/model.h"
#include "data/recurring_events.h"
#include "data/schedule.h"
#include "data/start_counter.h"
#include "evtadd/evtadd.h"

namespace {

constexpr int kYear = 1993;
constexpr int kMonth = 6;
constexpr int kRetries = 1000;

// The shim's controls when it is loaded; without it nothing is counted.
struct Shim {
  void (*arm)(int) = reinterpret_cast<void (*)(int)>(::dlsym(RTLD_DEFAULT, "yoteika_shim_arm"));
  long (*calls)() = reinterpret_cast<long (*)()>(::dlsym(RTLD_DEFAULT, "yoteika_shim_calls"));
  const char* (*fault_kind)() =
      reinterpret_cast<const char* (*)()>(::dlsym(RTLD_DEFAULT, "yoteika_shim_fault_kind"));
  void Arm(bool on) const {
    if (arm != nullptr) arm(on ? 1 : 0);
  }
};

// A schedule line of the test month.
std::string Line(int day, int category, std::string_view text) {
  data::ScheduleEntry e{kYear, kMonth, day, category, 0, 0, std::string(text)};
  return data::FormatScheduleEntry(e);
}

// The stored lines of a day of the loaded month plus one more, as the day entry editor writes them.
bool AddLineToDay(data::ScheduleState& s, int day, std::string_view text) {
  const auto lines = data::LinesOfDay(s, kYear, kMonth, day);
  if (!lines) return false;
  std::vector<std::string> day_lines = *lines;
  day_lines.push_back(Line(day, 1, text));
  return data::ReplaceDayByPosition(s, kYear, kMonth, day, day_lines) == data::RewriteResult::kOk;
}

// The day's lines with the last one moved to the top, as the main swap of a line operation.
bool SwapDay(data::ScheduleState& s, int day) {
  const auto lines = data::LinesOfDay(s, kYear, kMonth, day);
  if (!lines || lines->empty()) return false;
  std::vector<std::string> day_lines = *lines;
  day_lines.insert(day_lines.begin(), day_lines.back());
  day_lines.pop_back();
  return data::ReplaceDayInPlace(s, kYear, kMonth, day, day_lines) == data::RewriteResult::kOk;
}

// One plan more, as the fuzzy editor writes the plans it read.
bool AddFuzzyPlan(data::FuzzySeen& seen, std::string_view text) {
  std::vector<std::string> plans = data::ReadFuzzyFile(seen).lines;
  if (plans.size() >= static_cast<std::size_t>(data::kMaxFuzzyPlans)) plans.pop_back();
  plans.push_back(data::FormatFuzzyLine(2, 0, 1, text));
  return data::WriteFuzzyFile(seen, plans) == data::FuzzyWriteResult::kOk;
}

// EVTADD adding yearly lines on 6/9, answered through a pipe.
int RunEvtadd(const std::vector<std::string>& texts) {
  std::string answers;
  for (const auto& text : texts) answers += "6\n9\n" + text + "\n";
  answers += "0\n";
  std::istringstream in(answers);
  std::ostringstream out;
  const std::vector<std::string_view> args = {"/1"};
  return evtadd::Run(args, in, out, evtadd::ConsoleEncoding::kUtf8);
}

// Prints what the readers see: the loaded month and its marks, the fuzzy plans, the start
// counter's line and the recurring lines of the month.
void Dump(data::Model& model) {
  data::LoadMonth(model.schedule, kYear, kMonth, data::MarksToLoad::kAllMonths);
  const auto& s = model.schedule;
  const int last = s.MonthTableLast;
  std::printf("missing=%d\n", s.ScheduleFileMissing);
  for (int i = 0; i <= last; ++i)
    std::printf("month %s\n", s.MonthTable[static_cast<std::size_t>(i)].c_str());
  for (const auto* marks : {&s.previous_marks, &s.current_marks, &s.next_marks}) {
    std::printf("marks");
    for (const auto m : *marks) std::printf(" %d", static_cast<int>(m));
    std::printf("\n");
  }
  const data::FuzzyFile fuzzy = data::ReadFuzzyFile(model.fuzzy);
  for (const auto& line : fuzzy.lines) std::printf("fuzzy %s\n", line.c_str());
  for (const auto& line : fuzzy.beyond_seven) std::printf("fuzzy+ %s\n", line.c_str());
  if (const auto counter = data::FindFileNoCase(data::kStartCounterFileName)) {
    std::string bytes = data::ReadWholeFile(*counter).value_or("(unreadable)");
    for (auto& c : bytes) c = (c == '\r' || c == '\n') ? ' ' : c;
    std::printf("counter %s\n", bytes.c_str());
  }
  data::LoadRecurringEvents(model.recurring, kMonth);
  for (int i = 0; i < model.recurring.count; ++i) {
    std::printf("cal %s\n", std::string(model.recurring.Line(i)).c_str());
  }
}

// Edits the day `count` times as an editor would, each time from a fresh load; a refused
// edit (the file changed meanwhile) is tried again on the reloaded month.
int StressDay(data::ScheduleState& s, std::string_view tag, int count) {
  int refused = 0;
  for (int i = 0; i < count; ++i) {
    int tries = 0;
    for (;;) {
      data::LoadMonth(s, kYear, kMonth, data::MarksToLoad::kAllMonths);
      if (AddLineToDay(s, 5, std::string(tag) + "-" + std::to_string(i))) break;
      ++refused;
      if (++tries == kRetries) return -1;
    }
  }
  return refused;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s OPERATION [--no-load | TAG COUNT]\n", argv[0]);
    return 2;
  }
  const std::string op = argv[1];
  const bool load = !(argc > 2 && std::string_view(argv[2]) == "--no-load");
  data::Model model;
  if (op == "dump") {
    Dump(model);
    return 0;
  }
  if (op == "restart") {
    // What a start does before it reads anything.
    data::TidyDataDirectory();
    std::printf("result=ok\n");
    return 0;
  }
  if (op == "stress-day" && argc == 4) {
    const int refused = StressDay(model.schedule, argv[2], std::atoi(argv[3]));
    std::printf("result=%s refused=%d\n", refused >= 0 ? "ok" : "failed", refused);
    return 0;
  }
  if (op == "stress-evtadd" && argc == 4) {
    std::vector<std::string> texts;
    for (int i = 0; i < std::atoi(argv[3]); ++i)
      texts.push_back(std::string(argv[2]) + "-" + std::to_string(i));
    std::printf("result=%s\n", RunEvtadd(texts) == evtadd::kExitNormal ? "ok" : "failed");
    return 0;
  }

  // What the screens have read before the user asks for the write.
  if (load) {
    data::LoadMonth(model.schedule, kYear, kMonth, data::MarksToLoad::kAllMonths);
    data::ReadFuzzyFile(model.fuzzy);
  }
  const Shim shim;
  std::string result;
  shim.Arm(true);
  if (op == "replace-by-position") {
    result = AddLineToDay(model.schedule, 5, "crash-edit") ? "ok" : "failed";
  } else if (op == "replace-in-place") {
    result = SwapDay(model.schedule, 2) ? "ok" : "failed";
  } else if (op == "append") {
    std::vector<data::DayAppend> targets = {{kYear, kMonth, 3, {Line(3, 2, "crash-plan")}}};
    result =
        data::AppendToDays(model.schedule, targets) == data::RewriteResult::kOk ? "ok" : "failed";
  } else if (op == "drop-month") {
    const auto month = [](const data::ScheduleEntry& e) {
      return e.year == kYear && e.month == kMonth;
    };
    result = data::DropLines(model.schedule, month) == data::RewriteResult::kOk ? "ok" : "failed";
  } else if (op == "create") {
    const auto created =
        data::CreateScheduleFile(model.schedule, kYear, kMonth, 7, {Line(7, 0, "first-entry")});
    result = created == data::RewriteResult::kOk ? "ok" : "failed";
  } else if (op == "fuzzy-register") {
    // Every plan into day 3, as "すべて登録" does: as many as the day has room for.
    const std::vector<std::string> plans = data::ReadFuzzyFile(model.fuzzy).lines;
    const data::FuzzyRegistration r =
        data::RegisterFuzzyPlans(model.schedule, model.fuzzy, plans, 0, kYear, kMonth, 3);
    result = r.result == data::RewriteResult::kOk ? "ok" : "failed";
  } else if (op == "fuzzy-write") {
    result = AddFuzzyPlan(model.fuzzy, "crash-plan") ? "ok" : "failed";
  } else if (op == "counter") {
    result = std::to_string(data::CheckDailyStarts(model.settings, kYear, kMonth, 9));
  } else if (op == "evtadd") {
    result = RunEvtadd({"crash-event"}) == evtadd::kExitNormal ? "ok" : "failed";
  } else {
    shim.Arm(false);
    std::fprintf(stderr, "unknown operation %s\n", op.c_str());
    return 2;
  }
  shim.Arm(false);
  std::printf("result=%s calls=%ld fault=%s\n", result.c_str(),
              shim.calls != nullptr ? shim.calls() : -1L,
              shim.fault_kind != nullptr ? shim.fault_kind() : "");
  return 0;
}

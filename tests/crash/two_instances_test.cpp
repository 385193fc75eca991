// Two programs on one directory: this test process plays the first YOTEIKA (the library
// functions the screens call, with their in-memory month), the crash helper in a process of
// its own plays the second YOTEIKA or EVTADD. Neither may make the other lose a change: the
// writers take turns under the directory lock, and an editor whose lines were read before the
// other program changed them is refused (with a beep and a reload) instead of writing them back.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "crash/crash_support.h"
#include "data/files.h"
#include "data/fuzzy.h"
#include "data/model.h"
#include "data/schedule.h"
#include "data/start_counter.h"
#include "support/temp_dir.h"

namespace crash_testing {
namespace {

const std::string kScheduleBytes =
    "1993  6  2 0 0 0 two-a\r\n"
    "1993  6  3 2 0 0 three\r\n"
    "1993  6  5 0 0 1 five\r\n";
const std::string kFuzzyBytes = "0 0 0 plan-1\r\n1 0 0 plan-2\r\n";
const std::string kRecurringBytes = "1 6 9 anniversary\r\n";

std::string Line(int day, int category, const std::string& text) {
  return data::FormatScheduleEntry({1993, 6, day, category, 0, 0, text});
}

// How one write of this program ended.
enum class Done { kOk, kConflict, kFailed };
Done DoneOf(data::RewriteResult r) {
  return r == data::RewriteResult::kOk         ? Done::kOk
         : r == data::RewriteResult::kConflict ? Done::kConflict
                                               : Done::kFailed;
}
Done DoneOf(data::FuzzyWriteResult r) {
  return r == data::FuzzyWriteResult::kOk         ? Done::kOk
         : r == data::FuzzyWriteResult::kConflict ? Done::kConflict
                                                  : Done::kFailed;
}

// The day editor's write: the day's lines as the loaded month has them, plus one.
Done AddLine(data::ScheduleState& s, int day, const std::string& text) {
  auto lines = data::LinesOfDay(s, 1993, 6, day).value_or(std::vector<std::string>{});
  lines.push_back(Line(day, 1, text));
  if (s.ScheduleFileMissing == 1) return DoneOf(data::CreateScheduleFile(s, 1993, 6, day, lines));
  return DoneOf(data::ReplaceDayByPosition(s, 1993, 6, day, lines));
}

// The line operations' type change: every line of the day as the loaded month has it, made secret.
Done MakeDaySecret(data::ScheduleState& s, int day) {
  std::vector<std::string> lines;
  for (const auto& line : data::LinesOfDay(s, 1993, 6, day).value_or(std::vector<std::string>{})) {
    auto entry = *data::ParseScheduleEntry(line);
    entry.secret = 1;
    lines.push_back(data::FormatScheduleEntry(entry));
  }
  return DoneOf(data::ReplaceDayInPlace(s, 1993, 6, day, lines));
}

class TwoInstancesTest : public testing_support::TempDirTest {
 protected:
  void SetUp() override {
    TempDirTest::SetUp();
    model_.schedule = data::ScheduleState{};
    model_.fuzzy = data::FuzzySeen{};
  }
  void ExpectContains(const char* file, const std::vector<std::string>& texts) {
    const std::string bytes = ReadFile(file);
    for (const auto& text : texts)
      EXPECT_NE(bytes.find(text), std::string::npos) << file << " lost " << text;
  }
  void ExpectLacks(const char* file, const std::vector<std::string>& texts) {
    const std::string bytes = ReadFile(file);
    for (const auto& text : texts)
      EXPECT_EQ(bytes.find(text), std::string::npos) << file << " holds " << text;
  }

  data::Model model_;
};

// One write of this program after the other program's write.
struct StaleCase {
  const char* what;
  bool with_schedule_file;
  std::vector<std::string> other;  // the other program's operation (crash helper)
  std::function<Done()> mine;      // this program's write, from what it read before
  bool refused;  // refused as a conflict at first, then done again on what was reloaded
  const char* file;
  std::vector<std::string> kept;  // texts of both changes the file holds in the end
  std::vector<std::string> gone = {};
};

TEST_F(TwoInstancesTest, EditorWhoseLinesChangedOnDiskIsRefusedAndWorksAfterTheReload) {
  std::vector<std::string> my_plans;
  const StaleCase cases[] = {
      {"day entry editor on the day the other program changed",
       true,
       {"replace-by-position"},
       [this] { return AddLine(model_.schedule, 5, "mine"); },
       true,
       kSchedule,
       {"crash-edit", "mine", "five"}},
      {"line operation on the day the other program changed",
       true,
       {"replace-by-position"},
       [this] { return MakeDaySecret(model_.schedule, 5); },
       true,
       kSchedule,
       {"1993  6  5 0 1 1 five", "1993  6  5 1 1 0 crash-edit"}},
      {"whole-month delete after the other program added a line",
       true,
       {"append"},
       [this] {
         return DoneOf(data::DropLines(model_.schedule,
                                       [](const data::ScheduleEntry& e) { return e.month == 6; }));
       },
       true,
       kSchedule,
       {},
       {"crash-plan", "three"}},
      {"day entry editor on another day",
       true,
       {"replace-by-position"},
       [this] { return AddLine(model_.schedule, 2, "mine"); },
       false,
       kSchedule,
       {"crash-edit", "mine", "two-a"}},
      {"deleting another day",
       true,
       {"replace-by-position"},
       [this] {
         return DoneOf(data::DropLines(model_.schedule,
                                       [](const data::ScheduleEntry& e) { return e.day == 2; }));
       },
       false,
       kSchedule,
       {"crash-edit", "five"}},
      {"fuzzy registration into the day the other program changed",
       true,
       {"append"},
       [this] {
         std::vector<data::DayAppend> t = {{1993, 6, 3, {Line(3, 0, "mine")}}};
         const Done done = DoneOf(data::AppendToDays(model_.schedule, t));
         return done == Done::kOk && t[0].appended != 1 ? Done::kFailed : done;
       },
       false,
       kSchedule,
       {"crash-plan", "mine", "three"}},
      {"first entry of a day the other program's new file holds",
       false,
       {"create"},
       [this] { return AddLine(model_.schedule, 7, "mine"); },
       true,
       kSchedule,
       {"first-entry", "mine"}},
      {"first entry of another day than the other program's new file holds",
       false,
       {"create"},
       [this] { return AddLine(model_.schedule, 9, "mine"); },
       false,
       kSchedule,
       {"first-entry", "mine"}},
      {"fuzzy editor after the other program changed the plans",
       true,
       {"fuzzy-write"},
       [&] {
         auto plans = my_plans;
         plans.push_back(data::FormatFuzzyLine(0, 0, 0, "mine"));
         return DoneOf(data::WriteFuzzyFile(model_.fuzzy, plans));
       },
       true,
       kFuzzy,
       {"crash-plan", "mine", "plan-1"}},
  };
  for (const StaleCase& c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    SetUp();
    if (c.with_schedule_file) WriteFile(kSchedule, kScheduleBytes);
    WriteFile(kFuzzy, kFuzzyBytes);
    // What the screens read before the user edits.
    data::LoadMonth(model_.schedule, 1993, 6, data::MarksToLoad::kAllMonths);
    my_plans = data::ReadFuzzyFile(model_.fuzzy).lines;

    const HelperRun other = RunHelper(dir_, c.other);
    ASSERT_EQ(other.result, "ok") << other.output;
    const std::string after_other = ReadFile(c.file);
    if (c.refused) {
      EXPECT_EQ(c.mine(), Done::kConflict);
      EXPECT_EQ(ReadFile(c.file), after_other);
      // The schedule's month has been reloaded; the fuzzy editor is opened again by the user.
      if (std::string(c.file) == kFuzzy) my_plans = data::ReadFuzzyFile(model_.fuzzy).lines;
    }
    EXPECT_EQ(c.mine(), Done::kOk);
    ExpectContains(c.file, c.kept);
    ExpectLacks(c.file, c.gone);
  }
}

// Makes one change of this program while it holds the lock.
struct LockCase {
  const char* what;
  std::vector<std::string> other;  // the other program's operation, which must wait
  std::function<void(const data::WriteAccess&)>
      mine;                  // the write, under the lock this program holds
  std::string other_result;  // how the other program's write ends
  const char* file;
  std::vector<std::string> kept;
  std::vector<std::string> gone = {};
};

TEST_F(TwoInstancesTest, WritersWaitForTheLockAndThenSeeTheOtherChange) {
  const LockCase cases[] = {
      {"schedule rewrite",
       {"append", "--no-load"},
       [this](const data::WriteAccess& held) {
         std::vector<data::DayAppend> t = {{1993, 6, 3, {Line(3, 0, "mine")}}};
         data::AppendToDays(model_.schedule, t, held);
       },
       "ok",
       kSchedule,
       {"crash-plan", "mine", "three"}},
      // The other editor read its plans before this change, so its write is refused.
      {"fuzzy file",
       {"fuzzy-write", "--no-load"},
       [this](const data::WriteAccess& held) {
         auto plans = data::ReadFuzzyFile(model_.fuzzy).lines;
         plans.push_back(data::FormatFuzzyLine(0, 0, 0, "mine"));
         data::WriteFuzzyFile(model_.fuzzy, plans, held);
       },
       "failed",
       kFuzzy,
       {"mine", "plan-2"},
       {"crash-plan"}},
      {"start counter",
       {"counter"},
       [this](const data::WriteAccess& held) {
         data::CheckDailyStarts(model_.settings, 1993, 6, 9, held);
       },
       "0",
       kCounter,
       {"1993 6 9 3\r\n"}},
      // EVTADD opened the file before this program replaced it; its line goes into the new file.
      {"EVTADD append",
       {"evtadd"},
       [](const data::WriteAccess& held) {
         data::WriteFileAtomically(kRecurring, kRecurringBytes + "1 6 9 mine\r\n", held);
       },
       "ok",
       kRecurring,
       {"anniversary", "mine", "crash-event"}},
  };
  for (const LockCase& c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    SetUp();
    WriteFile(kSchedule, kScheduleBytes);
    WriteFile(kFuzzy, kFuzzyBytes);
    WriteFile(kRecurring, kRecurringBytes);
    WriteFile(kCounter, "1993 6 9 1\r\n");
    std::optional<data::DirectoryLock> lock;
    lock.emplace();
    RunningHelper other = StartHelper(dir_, c.other);
    // The other program must come to wait for the lock; finishing first means it wrote
    // without it.
    bool waited = false;
    for (;;) {
      if (IsWaitingForLock(other.pid())) {
        waited = true;
        break;
      }
      siginfo_t info{};
      if (::waitid(P_PID, static_cast<id_t>(other.pid()), &info, WEXITED | WNOHANG | WNOWAIT) ==
              0 &&
          info.si_pid != 0)
        break;
      ::usleep(1000);
    }
    EXPECT_TRUE(waited) << "the other program did not wait for the lock";
    c.mine(data::WriteAccess{&*lock, nullptr});
    lock.reset();
    const HelperRun run = other.Wait();
    EXPECT_EQ(run.result, c.other_result) << run.output;
    ExpectContains(c.file, c.kept);
    ExpectLacks(c.file, c.gone);
  }
}

// Lines of one day of a schedule file.
int CountOf(const std::string& bytes, const std::string& text) {
  int n = 0;
  for (std::size_t at = bytes.find(text); at != std::string::npos; at = bytes.find(text, at + 1))
    ++n;
  return n;
}

TEST_F(TwoInstancesTest, TwoEditorsOnOneDayAtOnceLoseNoLine) {
  WriteFile(kSchedule, kScheduleBytes);
  constexpr int kEdits = 12;
  RunningHelper a = StartHelper(dir_, {"stress-day", "first", std::to_string(kEdits)});
  RunningHelper b = StartHelper(dir_, {"stress-day", "second", std::to_string(kEdits)});
  const HelperRun ra = a.Wait();
  const HelperRun rb = b.Wait();
  EXPECT_EQ(ra.result, "ok") << ra.output;
  EXPECT_EQ(rb.result, "ok") << rb.output;
  const std::string bytes = ReadFile(kSchedule);
  for (int i = 0; i < kEdits; ++i) {
    EXPECT_EQ(CountOf(bytes, " first-" + std::to_string(i) + "\r\n"), 1) << i;
    EXPECT_EQ(CountOf(bytes, " second-" + std::to_string(i) + "\r\n"), 1) << i;
  }
  EXPECT_EQ(CountOf(bytes, "1993  6  5 "), 1 + 2 * kEdits);
  EXPECT_EQ(CountOf(bytes, "two-a"), 1);
  std::cout << "[ two      ] edits refused and done again on the reloaded month: " << ra.output
            << rb.output;
}

TEST_F(TwoInstancesTest, TwoEvtaddsAppendingAtOnceLoseNoLine) {
  WriteFile(kRecurring, kRecurringBytes);
  constexpr int kLines = 20;
  RunningHelper a = StartHelper(dir_, {"stress-evtadd", "first", std::to_string(kLines)});
  RunningHelper b = StartHelper(dir_, {"stress-evtadd", "second", std::to_string(kLines)});
  EXPECT_EQ(a.Wait().result, "ok");
  EXPECT_EQ(b.Wait().result, "ok");
  const std::string bytes = ReadFile(kRecurring);
  EXPECT_EQ(bytes.substr(0, kRecurringBytes.size()), kRecurringBytes);
  for (int i = 0; i < kLines; ++i) {
    EXPECT_EQ(CountOf(bytes, "1 6 9 first-" + std::to_string(i) + "\r\n"), 1) << i;
    EXPECT_EQ(CountOf(bytes, "1 6 9 second-" + std::to_string(i) + "\r\n"), 1) << i;
  }
  EXPECT_EQ(CountOf(bytes, "\r\n"), 1 + 2 * kLines);
}

}  // namespace
}  // namespace crash_testing

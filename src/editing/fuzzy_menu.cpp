#include "editing/fuzzy_menu.h"

#include <array>
#include <cstdio>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "calendar/dates.h"
#include "console/encoding.h"
#include "console/keyboard.h"
#include "console/ui.h"
#include "data/category.h"
#include "data/files.h"
#include "data/fuzzy.h"
#include "data/fuzzy_registration.h"
#include "data/model.h"
#include "data/schedule.h"
#include "editing/day_editor.h"
#include "editing/edit_menu.h"
#include "editing/sentence_ending.h"
#include "widgets/layout.h"
#include "widgets/popup.h"
#include "widgets/status.h"

namespace editing {

namespace {

constexpr console::ColorCode kMenuColour = console::kGreen;
constexpr int kMenuLastItem = 3;
constexpr int kListColumn = 35;
constexpr int kListRow = 4;
constexpr int kFirstPlanRow = 15;
constexpr int kPlansTitleColumn = 23;
constexpr int kPlansTitleRow = 14;
constexpr int kSentenceColumn = 3;
constexpr int kPlanNumberColumn = 5;
constexpr int kPlanTextColumn = kPlanNumberColumn + 2;

// The menu's items in their order.

// One plan of the fuzzy file, taken apart.
struct Plan {
  int category = 0;
  int secret = 0;
  int notice = 0;
  std::string_view text;
};

// The fields of a plan line as the fuzzy reader re-formats it ("%1d %1d %1d %s").
Plan SplitPlan(std::string_view line) {
  auto digit = [&](std::size_t i) { return i < line.size() ? line[i] - '0' : 0; };
  return {digit(0), digit(2), digit(4), line.size() > 6 ? line.substr(6) : std::string_view()};
}

// Shows the plans in the work area, each in its category colour with its secret and notice marks;
// a text longer than a composed one is cut to the frame.
void ShowPlanLines(console::Ui& ui, const std::vector<std::string>& plans) {
  for (std::size_t n = 0; n < plans.size(); ++n) {
    const Plan plan = SplitPlan(plans[n]);
    const console::ColorCode colour = data::CategoryColour(plan.category);
    const int row = kFirstPlanRow + static_cast<int>(n);
    if (plan.secret != 0) console::PutText(ui, "S", 2, row, colour);
    if (plan.notice != 0) console::PutText(ui, "Y", 3, row, colour);
    char number[16];
    std::snprintf(number, sizeof number, "%2d", static_cast<int>(n) + 1);
    std::string shown = number;
    const std::string_view text = widgets::FitInWorkArea(plan.text, kPlanTextColumn);
    shown += text;
    if (text.size() < 10) shown.append(10 - text.size(), ' ');
    console::PutText(ui, shown, kPlanNumberColumn, row, colour);
  }
}

// Lets the user choose "all" (0) or plan k (k) and confirm; nullopt when he leaves the list.
std::optional<int> ChoosePlans(console::Ui& ui, int kind, int plan_count,
                               console::ColorCode marker) {
  static const std::array<std::string_view, data::kMaxFuzzyPlans> kLineItems = {
      "１行目"_sj, "２行目"_sj, "３行目"_sj, "４行目"_sj, "５行目"_sj, "６行目"_sj, "７行目"_sj};
  std::vector<std::string_view> items;
  items.push_back(kind == kLineOpFuzzyDelete ? "すべて削除"_sj : "すべて登録"_sj);
  for (int k = 0; k < plan_count && k < data::kMaxFuzzyPlans; ++k)
    items.push_back(kLineItems[static_cast<std::size_t>(k)]);
  const std::string_view title =
      kind == kLineOpFuzzyDelete ? "何行目を消しますか？"_sj : "何行目を登録しますか"_sj;
  // With a single plan, "all" is the only item.
  const int last = plan_count == 1 ? 0 : plan_count;

  for (;;) {
    const widgets::ListChoice x = widgets::SelectFromList(
        ui, title, marker, std::span<const std::string_view>(items), last, kListColumn, kListRow);
    if (!x.Is(widgets::MenuKey::kReturn)) return std::nullopt;  // → leaves the list like ←
    widgets::Beep(ui);
    const widgets::ListChoice answer = widgets::AskConfirmation(ui, "よろしいですか？"_sj);
    if (answer.IsYes()) return x.index;
    console::RestoreScreen(ui, ui.screen.EditScreenSave);
  }
}

// The plans the choice stands for: all of them for 0, plan k for k.
std::vector<std::string> ChosenPlans(const std::vector<std::string>& plans, int x) {
  if (x == 0) return plans;
  return {plans[static_cast<std::size_t>(x - 1)]};
}

// Every plan except plan k.
std::vector<std::string> AllBut(const std::vector<std::string>& plans, int k) {
  std::vector<std::string> kept;
  for (std::size_t i = 0; i < plans.size(); ++i) {
    if (static_cast<int>(i) != k - 1) kept.push_back(plans[i]);
  }
  return kept;
}

// The schedule lines of plans registered into a day.
std::vector<std::string> ScheduleLines(const std::vector<std::string>& plans, int year, int month,
                                       int day) {
  std::vector<std::string> lines;
  for (const auto& plan : plans) lines.push_back(data::FuzzyToScheduleLine(plan, year, month, day));
  return lines;
}

// Registers the chosen plans into the day and takes the registered ones out of the fuzzy file,
// both in one change (a plan is never left in both files, nor lost).
EditOutcome RegisterIntoDay(console::Ui& ui, data::Model& model,
                            const std::vector<std::string>& plans, int x, int year, int month,
                            int day) {
  const data::FuzzyRegistration registration = data::RegisterFuzzyPlans(
      model.schedule, model.fuzzy, plans, x, year, month, day, model.Writes());
  if (!widgets::Written(ui, model, registration.result))
    return EditOutcome::Of(data::EditResult::kFailed);
  return EditOutcome::Of(data::EditResult::kChanged);  // also when the day was full
}

// Registers copies of the chosen plans into every selected day of the month in one pass.
EditOutcome RegisterIntoSelectedDays(console::Ui& ui, data::Model& model,
                                     const std::vector<std::string>& plans, int x, int year,
                                     int month) {
  const std::vector<std::string> chosen = ChosenPlans(plans, x);
  const auto& selection = model.schedule.DaySelection;
  std::vector<data::DayAppend> targets;
  const int days = calendar::DaysInMonth(year, month);
  for (int d = 1; d <= days && d < data::kDayIndexes; ++d) {
    if (selection[static_cast<std::size_t>(d)] != 0)
      targets.push_back({year, month, d, ScheduleLines(chosen, year, month, d)});
  }
  return EditOutcome::Of(
      widgets::Written(ui, model, data::AppendToDays(model.schedule, targets, model.Writes()))
          ? data::EditResult::kChanged
          : data::EditResult::kFailed);
}

}  // namespace

EditOutcome ShowFuzzyMenu(console::Ui& ui, data::Model& model, const EditedDay& edited) {
  static const std::array<DayMenuItem, 4> kItems = {
      {{"ファジーの設定"_sj, true, kEditFuzzy},
       {"ファジーの削除"_sj, false, kLineOpFuzzyDelete},
       {"ファジーの登録"_sj, false, kLineOpFuzzyRegister},
       {"ファジーの＊登録"_sj, false, kLineOpFuzzyStarRegister}}};
  // Without plans only "set" is offered.
  const int count = data::CountFuzzyLines(model.fuzzy);
  return RunDayMenu(ui, model, "ファジー機能選択"_sj, kMenuColour, kItems,
                    count != 0 ? kMenuLastItem : 0, edited);
}

EditOutcome RunFuzzyLineOperation(console::Ui& ui, data::Model& model, int kind,
                                  const EditedDay& edited) {
  const int year = edited.date.year;
  const int month = edited.date.month;
  const int day = edited.date.day;
  const console::ColorCode marker = edited.marker;
  if (kind != kLineOpFuzzyDelete && kind != kLineOpFuzzyRegister &&
      kind != kLineOpFuzzyStarRegister)
    return EditOutcome::Marker(marker);
  console::RestoreScreen(ui, ui.screen.EditScreenSave);
  widgets::DrawWorkAreaFrame(ui);
  if (!data::FindFileNoCase(data::kFuzzyFileName)) return EditOutcome::Marker(marker);
  const data::FuzzyFile file = data::ReadFuzzyFile(model.fuzzy);
  const std::vector<std::string>& plans = file.lines;
  if (plans.empty())
    return EditOutcome::Marker(marker);  // an unreadable or empty file: nothing to choose from
  ShowPlanLines(ui, plans);
  console::SaveScreen(ui, ui.screen.EditScreenSave);

  const auto x = ChoosePlans(ui, kind, static_cast<int>(plans.size()), marker);
  if (!x) return EditOutcome::Of(data::EditResult::kNothing);
  console::RestoreScreen(ui, ui.screen.EditScreenSave);
  widgets::ShowBusyBanner(ui, kind);

  switch (kind) {
    case kLineOpFuzzyDelete: {
      data::RemovedPlans removed;
      for (int i = 0; i < static_cast<int>(plans.size()); ++i) {
        if (*x == 0 || i == *x - 1) removed.push_back(i);
      }
      widgets::Written(ui, model,
                       data::WriteFuzzyFile(
                           model.fuzzy, *x == 0 ? std::vector<std::string>() : AllBut(plans, *x),
                           removed, model.Writes()));
      return EditOutcome::Marker(marker);  // also when the write failed: the file is as it was
    }
    case kLineOpFuzzyRegister:
      return RegisterIntoDay(ui, model, plans, *x, year, month, day);
    default:
      return RegisterIntoSelectedDays(ui, model, plans, *x, year, month);
  }
}

void ShowFuzzyPlans(console::Ui& ui, data::Model& model) {
  const data::FuzzyFile file = data::ReadFuzzyFile(model.fuzzy);
  if (file.lines.empty()) return;
  widgets::DrawWorkAreaFrame(ui);
  console::PutText(ui, ">>>>>>>  ファジーな用事 <<<<<<<<"_sj, kPlansTitleColumn, kPlansTitleRow,
                   console::kCyan);
  for (std::size_t i = 0; i < file.lines.size(); ++i) {
    const Plan plan = SplitPlan(file.lines[i]);
    // A text edited by hand may be longer than a composed one; it is cut to the longest composed
    // text, and the sentence to the work area's frame.
    const std::string_view text =
        plan.text.substr(0, console::SjisCutLength(plan.text, data::kMaxTextBytes));
    const std::string sentence = editing::AppendSentenceEnding(text, editing::EndingPair::kFuzzy);
    console::PutText(ui, widgets::FitInWorkArea(sentence, kSentenceColumn), kSentenceColumn,
                     kFirstPlanRow + static_cast<int>(i), data::CategoryColour(plan.category));
  }
  console::ReadKeyDirect(ui);
}

}  // namespace editing

#include "editing/edit_menu.h"

#include <array>
#include <cstddef>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "calendar/date_formats.h"
#include "calendar/dates.h"
#include "console/encoding.h"
#include "console/ui.h"
#include "data/category.h"
#include "data/model.h"
#include "data/schedule.h"
#include "editing/day_editor.h"
#include "editing/fuzzy_menu.h"
#include "widgets/layout.h"
#include "widgets/popup.h"
#include "widgets/status.h"

namespace editing {
namespace {

// The day's lines shown in the work area and offered by the line lists: the number, then the
// text up to the frame.
constexpr int kShownLines = 7;
constexpr int kLineNumberColumn = 5;
constexpr int kLineTextColumn = kLineNumberColumn + 2;

// Byte positions (1-based) of the fields of a stored line that the operations take or change.
constexpr int kCategoryByte = 12;
constexpr std::size_t kSecretOffset = 13;  // byte 14
constexpr std::size_t kNoticeOffset = 15;  // byte 16

// The day's lines as the operations work on them.
struct DayLineSet {
  std::vector<std::string> shown;   // the first seven lines, offered by the lists
  std::vector<std::string> hidden;  // lines after the seventh, kept as they are
};

// "１行目" ... for lines 1 to count, after the optional leading items.
std::vector<std::string> LineItems(int count, std::vector<std::string> items = {}) {
  static const std::array<std::string_view, kShownLines> kNames = {
      "１行目"_sj, "２行目"_sj, "３行目"_sj, "４行目"_sj, "５行目"_sj, "６行目"_sj, "７行目"_sj};
  for (int i = 0; i < count && i < kShownLines; ++i)
    items.emplace_back(kNames[static_cast<std::size_t>(i)]);
  return items;
}

// The loaded lines of the day, or nullopt when they cannot all be known.
std::optional<DayLineSet> LoadDayLines(const data::Model& model, int year, int month, int day) {
  const auto lines = data::LinesOfDay(model.schedule, year, month, day);
  if (!lines) return std::nullopt;
  DayLineSet set;
  for (const auto& line : *lines) {
    const auto entry = data::ParseScheduleEntry(line);
    if (!entry || entry->year != year || entry->month != month || entry->day != day) continue;
    auto& target = static_cast<int>(set.shown.size()) < kShownLines ? set.shown : set.hidden;
    target.push_back(data::FormatScheduleEntry(*entry));
  }
  return set;
}

// Draws the work area with the day's heading and its lines, each with its S and Y marks; a text
// is cut to the work area's frame.
void DrawDayLines(console::Ui& ui, data::Model& model, int year, int month, int day,
                  int weekday_index, const std::vector<std::string>& lines) {
  widgets::DrawWorkAreaFrame(ui);
  const std::string heading =
      calendar::ShortDateHeading(model.settings.calendar, year, month, day, weekday_index);
  console::PutText(ui, heading, 20, 14, console::kWhite);
  for (std::size_t n = 0; n < lines.size(); ++n) {
    const auto entry = data::ParseScheduleEntry(lines[n]);
    if (!entry) continue;
    const int row = 15 + static_cast<int>(n);
    const console::ColorCode colour = data::CategoryColour(entry->category);
    if (entry->secret != 0) console::PutText(ui, "S", 2, row, colour);
    if (entry->notice != 0) console::PutText(ui, "Y", 3, row, colour);
    char text[128];
    std::snprintf(text, sizeof text, "%2d%-10s", static_cast<int>(n) + 1,
                  std::string(widgets::FitInWorkArea(entry->text, kLineTextColumn)).c_str());
    console::PutText(ui, text, kLineNumberColumn, row, colour);
  }
}

// The day's new lines after the operation on item x of its line list.
std::vector<std::string> NewDayLines(int kind, int x, const DayLineSet& set, int secret,
                                     int notice) {
  std::vector<std::string> lines;
  const auto chosen = static_cast<std::size_t>(x);
  switch (kind) {
    case kLineOpMainSwap:
      lines.push_back(set.shown[chosen]);
      for (std::size_t i = 0; i < set.shown.size(); ++i) {
        if (i != chosen) lines.push_back(set.shown[i]);
      }
      break;
    case kLineOpDelete:
      if (x == 0) return lines;  // "すべて削除" empties the day
      for (std::size_t i = 0; i < set.shown.size(); ++i) {
        if (i + 1 != chosen) lines.push_back(set.shown[i]);
      }
      break;
    default:
      lines = set.shown;
      lines[chosen][kSecretOffset] = secret != 0 ? '1' : '0';
      lines[chosen][kNoticeOffset] = notice != 0 ? '1' : '0';
      break;
  }
  lines.insert(lines.end(), set.hidden.begin(), set.hidden.end());
  return lines;
}

// Where the dialog of a line operation stands.
enum class Step { kLineList, kSecret, kNotice, kConfirm, kWrite };

// The list of the kind's lines; returns the chosen item, or nullopt when the user left it.
std::optional<int> ChooseLine(console::Ui& ui, int kind, int count, console::ColorCode marker) {
  console::RestoreScreen(ui, ui.screen.EditScreenSave);
  std::vector<std::string> items;
  std::string_view title;
  switch (kind) {
    case kLineOpMainSwap:
      title = "どれと入換しますか？"_sj;
      items = LineItems(count);
      break;
    case kLineOpDelete:
      title = "何行目を消しますか？"_sj;
      items = LineItems(count == 1 ? 0 : count, {std::string("すべて削除"_sj)});
      break;
    default:
      title = "何行目を変更ですか？"_sj;
      items = LineItems(count);
      break;
  }
  const int last = static_cast<int>(items.size()) - 1;
  // → leaves the list like ←.
  const widgets::ListChoice x = widgets::SelectFromList(ui, title, marker, items, last, 35, 4);
  if (!x.Is(widgets::MenuKey::kReturn)) return std::nullopt;
  return x.index;
}

// A flag list of the type change ("指定なし" or the flag); nullopt for ← and ESC (the flag set
// to 0 on ←), and the list again on TAB with the flag set to 0.
std::optional<int> ChooseFlag(console::Ui& ui, std::string_view title, console::ColorCode colour,
                              std::string_view item, int column, int row, int& flag) {
  for (;;) {
    console::RestoreScreen(ui, ui.screen.EditScreenSave);
    const widgets::ListChoice r =
        widgets::SelectFromList(ui, title, colour, {"指定なし"_sj, item}, 1, column, row);
    if (r.Item() == 0 || r.Item() == 1) {
      flag = r.Item();
      return flag;
    }
    if (r.Is(widgets::MenuKey::kEsc)) return std::nullopt;
    flag = 0;
    if (r.Is(widgets::MenuKey::kLeft)) return std::nullopt;
    // TAB: the list again.
  }
}

}  // namespace

EditOutcome RunDayMenu(console::Ui& ui, data::Model& model, std::string_view title,
                       console::ColorCode colour, std::span<const DayMenuItem> items, int last,
                       const EditedDay& edited) {
  std::vector<std::string_view> names;
  for (const DayMenuItem& item : items) names.push_back(item.name);
  console::SaveScreen(ui, ui.screen.EditScreenSave);
  for (;;) {
    const int choice = widgets::SelectFromList(ui, title, colour, names, last, 33, 2).Item();
    if (choice < 0 || choice >= static_cast<int>(items.size()))
      return EditOutcome::Marker(edited.marker);  // ←, TAB, ESC
    const DayMenuItem& item = items[static_cast<std::size_t>(choice)];
    const EditOutcome result = item.editor ? EditDay(ui, model, edited, item.mode_or_kind)
                                           : RunLineOperation(ui, model, item.mode_or_kind, edited);
    if (!result.Is(data::EditResult::kNothing)) return result;
    console::RestoreScreen(ui, ui.screen.EditScreenSave);
  }
}

// The day's menu; a day without a marker colour is offered only its first item.
EditOutcome ShowEditModeMenu(console::Ui& ui, data::Model& model, const EditedDay& edited) {
  static const std::array<DayMenuItem, 5> kItems = {{{"新規/変更"_sj, true, kEditNewOrChange},
                                                     {"削除"_sj, false, kLineOpDelete},
                                                     {"メイン入換"_sj, false, kLineOpMainSwap},
                                                     {"挿入"_sj, true, kEditInsert},
                                                     {"タイプ変更"_sj, false, kLineOpTypeChange}}};
  return RunDayMenu(ui, model, "モード選択"_sj, edited.marker, kItems, edited.marker != 0 ? 4 : 0,
                    edited);
}

// Loads and shows the day's lines, lets the user choose one (and its new type), confirms and
// rewrites the day in place.
EditOutcome RunLineOperation(console::Ui& ui, data::Model& model, int kind,
                             const EditedDay& edited) {
  const int year = edited.date.year;
  const int month = edited.date.month;
  const int day = edited.date.day;
  const int weekday_index = edited.weekday_index;
  const console::ColorCode marker = edited.marker;
  if (kind == kLineOpFuzzyDelete || kind == kLineOpFuzzyRegister ||
      kind == kLineOpFuzzyStarRegister) {
    return RunFuzzyLineOperation(ui, model, kind, edited);
  }
  if (kind != kLineOpMainSwap && kind != kLineOpDelete && kind != kLineOpTypeChange)
    return EditOutcome::Marker(marker);

  console::RestoreScreen(ui, ui.screen.EditScreenSave);
  if (model.schedule.ScheduleFileMissing == 1) return EditOutcome::Marker(marker);
  const auto set = LoadDayLines(model, year, month, day);
  if (!set) {
    // Some of the day's lines lie beyond the table and the file cannot be read again.
    widgets::Beep(ui);
    return EditOutcome::Marker(marker);
  }
  const int count = static_cast<int>(set->shown.size());
  if (count > 0) DrawDayLines(ui, model, year, month, day, weekday_index, set->shown);
  if (kind == kLineOpMainSwap && count == 1) return EditOutcome::Of(data::EditResult::kNothing);
  if (count == 0) return EditOutcome::Marker(marker);
  console::SaveScreen(ui, ui.screen.EditScreenSave);

  int x = 0;
  int secret = 0;
  int notice = 0;
  Step step = Step::kLineList;
  while (step != Step::kWrite) {
    switch (step) {
      case Step::kLineList: {
        const auto chosen = ChooseLine(ui, kind, count, marker);
        if (!chosen) return EditOutcome::Of(data::EditResult::kNothing);
        x = *chosen;
        step = kind == kLineOpTypeChange ? Step::kSecret : Step::kConfirm;
        break;
      }
      case Step::kSecret:
        if (ChooseFlag(ui, "シークレット指定"_sj, console::kMagenta, "シークレット"_sj, 40, 6,
                       secret)) {
          step = Step::kNotice;
        } else {
          console::RestoreScreen(ui, ui.screen.EditScreenSave);
          step = Step::kLineList;
        }
        break;
      case Step::kNotice:
        // The secret list restores the screen itself before it is shown again.
        step = ChooseFlag(ui, "予告指定"_sj, console::kWhite, "予告"_sj, 48, 8, notice)
                   ? Step::kConfirm
                   : Step::kSecret;
        if (step == Step::kConfirm) console::RestoreScreen(ui, ui.screen.EditScreenSave);
        break;
      case Step::kConfirm: {
        widgets::Beep(ui);
        const widgets::ListChoice r = widgets::AskConfirmation(ui, "よろしいですか？"_sj);
        if (r.IsYes()) {
          step = Step::kWrite;
        } else {
          console::RestoreScreen(ui, ui.screen.EditScreenSave);
          step = r.Is(widgets::MenuKey::kEsc) && kind == kLineOpTypeChange ? Step::kNotice
                                                                           : Step::kLineList;
        }
        break;
      }
      case Step::kWrite:
        break;
    }
  }

  console::RestoreScreen(ui, ui.screen.EditScreenSave);
  widgets::ShowBusyBanner(ui, kind);
  const data::RewriteResult written = data::ReplaceDayInPlace(
      model.schedule, year, month, day, NewDayLines(kind, x, *set, secret, notice), model.Writes());
  if (!widgets::Written(ui, model, written)) return EditOutcome::Of(data::EditResult::kFailed);
  switch (kind) {
    case kLineOpMainSwap: {
      const std::string digit =
          console::CopySubstring(set->shown[static_cast<std::size_t>(x)], kCategoryByte, 1);
      return EditOutcome::Marker(data::CategoryColour(digit.empty() ? -1 : digit[0] - '0'));
    }
    case kLineOpDelete:
      return x == 0 ? EditOutcome::Marker(0) : EditOutcome{EditOutcome::Kind::kLineDeleted, 0};
    default:
      return EditOutcome::Marker(marker);
  }
}

}  // namespace editing

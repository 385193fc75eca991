#include "views/month_list.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <span>
#include <string>
#include <vector>

#include "calendar/dates.h"
#include "calendar/holidays.h"
#include "console/clock.h"
#include "console/encoding.h"
#include "console/keyboard.h"
#include "console/ui.h"
#include "data/category.h"
#include "data/model.h"
#include "data/recurring_events.h"
#include "data/schedule.h"
#include "editing/date_dialog.h"
#include "editing/delete_menu.h"
#include "editing/edit_menu.h"
#include "editing/fuzzy_menu.h"
#include "views/advance_notices.h"
#include "views/date_keys.h"
#include "views/day_schedule.h"
#include "widgets/commands.h"
#include "widgets/help_screen.h"
#include "widgets/key_wait.h"
#include "widgets/layout.h"
#include "widgets/line_chars.h"
#include "widgets/popup.h"
#include "widgets/saved_screen.h"
#include "widgets/status.h"

namespace views {

using console::PutText;

namespace {

using namespace widgets::single_line;

// Columns of the frame's inner vertical lines: after the left labels, between the halves and
// after the right labels.
constexpr std::array<int, 3> kInnerLines = {7, 38, 45};
constexpr int kLastFrameRow = 19;
constexpr int kYearMonthColumn = 55;
constexpr int kSummaryColumn = 12;
constexpr int kFirstSummaryRow = 20;
constexpr int kLastLeftDay = 15;

// Column offsets inside a half (the right half stands 38 columns further right).
constexpr int kRightHalfShift = 38;
constexpr int kSelectionColumn = 1;
constexpr int kLabelColumn = 2;
constexpr int kOverflowColumn = 6;
constexpr int kMarkerColumn = 8;
constexpr int kTextColumn = 10;
constexpr int kSlotStep = 8;
constexpr std::size_t kMinSlotBytes = 4;

// Text width and mask text of slots 1-4, left half and right half.
constexpr std::array<std::array<int, kMonthListSlots>, 2> kSlotWidths = {
    {{27, 20, 12, 4}, {30, 22, 14, 6}}};
constexpr std::array<std::array<std::string_view, kMonthListSlots>, 2> kMaskTexts = {
    {{"SECRET", "SECRET", "SECRET", "SECR"}, {"SECRET", "SECRET", "SECRET", "SECRET"}}};

// Row of a day's line: days 1-15 on rows 3-17, days 16-31 on rows 3-18.
constexpr int DayRow(int day) { return day <= kLastLeftDay ? day + 2 : day - 13; }
// 0 for the left half, 1 for the right half.
constexpr int Half(int day) { return day <= kLastLeftDay ? 0 : 1; }
constexpr int HalfShift(int day) { return Half(day) * kRightHalfShift; }

// A rule row of the frame: the end pieces, the inner pieces and horizontal lines between them.
void PutRuleRow(console::Ui& ui, int row, char left, char inner, char right) {
  console::PutGraphicChars(ui, widgets::RuleLine(left, inner, kInnerLines, right), 0, row);
}

// The text of an entry in slot k (1-4) of its day's half: the first W bytes or the mask text,
// left-aligned in W bytes, without a cut-off lead byte and at least 4 bytes long.
std::string SlotText(const data::ScheduleEntry& entry, int slot, int masking) {
  const auto half = static_cast<std::size_t>(Half(entry.day));
  const auto index = static_cast<std::size_t>(slot - 1);
  const int width = kSlotWidths[half][index];
  const std::string shortened = console::CopySubstring(entry.text, 1, width);
  const std::string shown =
      entry.secret == masking ? std::string(kMaskTexts[half][index]) : shortened;
  char formatted[128];
  std::snprintf(formatted, sizeof formatted, "%-*s", width, shown.c_str());
  std::string text = formatted;
  if (EndsInCutCharacter(text)) text.pop_back();
  if (text.size() < kMinSlotBytes) text.resize(kMinSlotBytes, ' ');
  return text;
}

}  // namespace

// One opening of the list: the shown month, the cursor day and the masking value.
class MonthList : MonthViewCursor {
 public:
  static const MonthListBinding kBindings[];

  MonthList(console::Ui& ui, data::Model& model, const calendar::Date& cursor)
      : MonthViewCursor(ui, model, cursor) {}

  // Draws the list and runs the key loop; the cursor label is reversed only while a key is awaited.
  int Run(calendar::Date& cursor) {
    FullRedraw();
    for (;;) {
      DrawLabel(day_, DayColourOf(day_) + console::kReverse);
      const console::KeyCode key = widgets::WaitKeyWithClock(ui, model, widgets::kClockNoHeading);
      DrawLabel(day_, DayColourOf(day_));
      const int result = Act(key);
      if (result != kStay) {
        cursor = Cursor();
        return result;
      }
    }
  }

 private:
  static constexpr int kStay = -1;

  // The day number and weekday of a day at its row.
  void DrawLabel(int d, console::ColorCode colour) const {
    const std::string label =
        calendar::DayNumberText(d) +
        std::string(calendar::WeekdayName(calendar::WeekdayIndex(year_, month_, d)));
    PutText(ui, label, kLabelColumn + HalfShift(d), DayRow(d), colour);
  }

  // Clears the screen and draws the frame, the days, the entries and the summary bars.
  void FullRedraw() {
    console::ClearScreen(ui);
    DrawMonthListFrame(ui);
    char year_month[32];
    std::snprintf(year_month, sizeof year_month, "(%4d/%2d)", year_, month_);
    PutText(ui, year_month, kYearMonthColumn, 1, console::kWhite);

    const int days = Days();
    day_ = std::clamp(day_, 1, std::max(days, 1));
    for (int d = 1; d <= days; ++d) {
      DrawLabel(
          d, calendar::HighlightIfSameDay(year_, month_, day_, year_, month_, d, DayColourOf(d)));
    }
    DrawSelectionMarks(ui, model, days);

    int days_with_plans = 0;
    int previous_day = 0;
    int slot = 0;
    int work = 0, private_count = 0, other = 0;
    const auto& schedule = model.schedule;
    const int last = std::min(schedule.MonthTableLast, data::kMonthTableSlots - 1);
    for (int i = 0; i <= last; ++i) {
      const auto entry = data::ParseScheduleEntry(schedule.MonthTable[static_cast<std::size_t>(i)]);
      if (!entry) continue;
      if (entry->day == previous_day) {
        ++slot;
      } else {
        slot = 1;
        ++days_with_plans;
        previous_day = entry->day;
      }
      const console::ColorCode colour = data::CategoryColour(entry->category);
      const int row = DayRow(entry->day);
      const int shift = HalfShift(entry->day);
      if (slot > kMonthListSlots) {
        PutText(ui, "*", kOverflowColumn + shift, row, colour);
        continue;
      }
      const std::string text = SlotText(*entry, slot, masking_);
      if (colour == console::kMagenta) ++work;
      if (colour == console::kGreen) ++private_count;
      if (colour == console::kYellow) ++other;
      const int step = kSlotStep * (slot - 1);
      PutText(ui, "--", kMarkerColumn + shift + step, row, colour + console::kReverse);
      PutText(ui, text, kTextColumn + shift + step, row, console::kWhite);
    }

    DrawCategoryBar(ui, console::kMagenta, work, kSummaryColumn, kFirstSummaryRow, "仕事"_sj);
    DrawCategoryBar(ui, console::kGreen, private_count, kSummaryColumn, kFirstSummaryRow + 1,
                    "プライベート"_sj);
    DrawCategoryBar(ui, console::kYellow, other, kSummaryColumn, kFirstSummaryRow + 2, "その他"_sj);
    DrawCategoryBar(ui, console::kWhite, days - days_with_plans, kSummaryColumn,
                    kFirstSummaryRow + 3, "予定のない日"_sj);
  }

  // Loads the shown month (all marks and the recurring events) behind the "Waiting" box.
  void Reload() {
    LoadShownMonth();
    FullRedraw();
  }

  // Flips the cursor day's selection flag and redraws its mark.
  void ToggleSelection() {
    auto& flag = model.schedule.DaySelection[static_cast<std::size_t>(day_)];
    flag = flag == 1 ? 0 : 1;
    DrawSelectionMark(ui, day_, flag);
  }

  // Runs a menu that may change the schedule file; after a change the month is loaded again.
  template <typename Menu>
  void RunChangingMenu(Menu menu) {
    editing::EditOutcome result;
    {
      widgets::SavedScreen saved(ui, ui.screen.MainScreenSave);
      // The menus take the Monday-first weekday, as from the main screen; the Sunday-first
      // number would show the wrong weekday name in the editors they open.
      result = menu(ui, model, {Cursor(), Weekday(), DayColourOf(day_)});
    }
    if (!result.Is(data::EditResult::kChanged)) return;
    widgets::ShowWaiting(ui);
    widgets::Loaded(
        ui, data::LoadMonth(model.schedule, year_, month_, data::MarksToLoad::kLoadedMonth));
    FullRedraw();
  }

  // Carries out one key: a date key first, else the list's own table; the view's result when
  // the key leaves it, else kStay.
  int Act(console::KeyCode key) {
    switch (ApplyDateKey(ui, model, key, year_, month_, day_)) {
      case DateKey::kMoved:
        Reload();
        return kStay;
      case DateKey::kRemembered:
      case DateKey::kRefused:
        return kStay;
      case DateKey::kNone:
        break;
    }
    const MonthListBinding* binding = widgets::FindBinding(MonthListBindings(), key);
    return binding == nullptr ? kStay : binding->handler(*this);
  }

  // ↑: the day before, the last day from the 1st.
  int DayBefore() {
    day_ = day_ <= 1 ? Days() : day_ - 1;
    return kStay;
  }

  // ↓: the day after, the 1st from the last day.
  int DayAfter() {
    day_ = day_ >= Days() ? 1 : day_ + 1;
    return kStay;
  }

  // ←: over to the left half (31 to 15).
  int LeftHalf() {
    if (day_ == 31) {
      day_ = kLastLeftDay;
    } else if (day_ - kLastLeftDay >= 1) {
      day_ -= kLastLeftDay;
    }
    return kStay;
  }

  // →: over to the right half, when the month has that day.
  int RightHalf() {
    if (day_ + kLastLeftDay <= Days()) day_ += kLastLeftDay;
    return kStay;
  }

  // *: flips the cursor day's selection and moves to the next day, the 1st after the last.
  int ToggleSelectionAndNextDay() {
    ToggleSelection();
    day_ = day_ >= Days() ? 1 : day_ + 1;
    return kStay;
  }

  // 0 and 1: every day's selection flag set to the flag, and the marks redrawn.
  int FillSelection(int flag) {
    model.schedule.DaySelection.fill(flag);
    DrawSelectionMarks(ui, model, Days());
    return kStay;
  }

  // RETURN: the cursor day's schedule box.
  int ShowCursorDaySchedule() {
    widgets::SavedScreen saved(ui, ui.screen.MainScreenSave);
    ShowDaySchedule(ui, model,
                    {{year_, month_, day_},
                     Weekday(),
                     CursorMarks(),
                     kDayScheduleFromMain,
                     kMaskSecrets,
                     kLeaveIfEmpty});
    return kStay;
  }

  // |: the edit-mode menu of the cursor day, then the month loaded again.
  int ShowEditMenu() {
    widgets::HighlightMenuItem(ui, widgets::kMenuBarColumn, widgets::kMenuBarRow,
                               widgets::kItemEdit);
    editing::ShowEditModeMenu(ui, model, {Cursor(), Weekday(), CursorMarks()});
    widgets::Loaded(ui,
                    data::LoadMonth(model.schedule, year_, month_, data::MarksToLoad::kAllMonths));
    FullRedraw();
    return kStay;
  }

  // J: the date dialog, then the month of the date asked for.
  int AskDate() {
    widgets::HighlightMenuItem(ui, widgets::kMenuBarColumn, widgets::kMenuBarRow,
                               widgets::kItemDate);
    MoveCursor(ShownDate(ui, model, editing::AskDate(ui, model, Cursor())));
    Reload();
    return kStay;
  }

  // H: the fuzzy plans.
  int ShowFuzzyPlans() {
    widgets::SavedScreen saved(ui, ui.screen.MainScreenSave);
    editing::ShowFuzzyPlans(ui, model);
    return kStay;
  }

  // _: the advance notices from the cursor date.
  int ShowNotices() {
    widgets::SavedScreen saved(ui, ui.screen.MainScreenSave);
    widgets::HighlightMenuItem(ui, widgets::kMenuBarColumn, widgets::kMenuBarRow,
                               widgets::kItemNotices);
    ShowAdvanceNotices(ui, model, {year_, month_, day_}, kNoticesQuiet, kEscapeIsEsc);
    return kStay;
  }

  // ?: the keys of the list: the date keys, which are tried first, then its own.
  int ShowHelp() {
    std::vector<widgets::HelpRow> rows;
    widgets::AppendHelpRows(rows, ui.keyboard.installed, DateKeyBindings());
    widgets::AppendHelpRows(rows, ui.keyboard.installed, MonthListBindings());
    widgets::ShowKeyHelp(ui, "月予定表"_sj, rows);
    return kStay;
  }

  // P: the secret entries masked or shown.
  int ToggleMasking() {
    masking_ = masking_ == kMonthListMaskSecret ? kMonthListMaskNone : kMonthListMaskSecret;
    FullRedraw();
    return kStay;
  }

  int masking_ = kMonthListMaskSecret;
};

// The month list's own keys in the order they are tried (after the date keys).
// clang-format off
constexpr MonthListBinding MonthList::kBindings[] = {
    {MonthListCommand::kDayBefore, {console::kKeyUp}, "前の日", [](MonthList& v) { return v.DayBefore(); }},
    {MonthListCommand::kDayAfter, {console::kKeyDown}, "次の日", [](MonthList& v) { return v.DayAfter(); }},
    {MonthListCommand::kLeftHalf, {console::kKeyLeft}, "左の列へ(15日前)", [](MonthList& v) { return v.LeftHalf(); }},
    {MonthListCommand::kRightHalf, {console::kKeyRight}, "右の列へ(15日後)", [](MonthList& v) { return v.RightHalf(); }},
    {MonthListCommand::kToggleSelection, {console::kKeyTab}, "日の選択／解除", [](MonthList& v) { v.ToggleSelection(); return kStay; }},
    {MonthListCommand::kToggleSelectionAndNextDay, {'*'}, "日の選択／解除、次の日へ", [](MonthList& v) { return v.ToggleSelectionAndNextDay(); }},
    {MonthListCommand::kClearSelection, {'0'}, "選択をすべて解除", [](MonthList& v) { return v.FillSelection(0); }},
    {MonthListCommand::kSelectAll, {'1'}, "すべての日を選択", [](MonthList& v) { return v.FillSelection(1); }},
    {MonthListCommand::kDaySchedule, {console::kKeyReturn}, "確    認", [](MonthList& v) { return v.ShowCursorDaySchedule(); }},
    {MonthListCommand::kEditMenu, {'|', widgets::kKeyCtrlYen, widgets::KanaOf('|')}, "設　定", [](MonthList& v) { return v.ShowEditMenu(); }},
    {MonthListCommand::kAskDate, widgets::LetterOrKana('J'), "指定日", [](MonthList& v) { return v.AskDate(); }},
    {MonthListCommand::kDeleteMenu, widgets::Letter('D'), "削除選択メニュー", [](MonthList& v) { v.RunChangingMenu(editing::ShowDeleteMenu); return kStay; }},
    {MonthListCommand::kFuzzyMenu, widgets::Letter('F'), "ﾌｧｼﾞ選択", [](MonthList& v) { v.RunChangingMenu(editing::ShowFuzzyMenu); return kStay; }},
    {MonthListCommand::kFuzzyPlans, widgets::Letter('H'), "ﾌｧｼﾞ表示", [](MonthList& v) { return v.ShowFuzzyPlans(); }},
    {MonthListCommand::kAdvanceNotices, {'_'}, "予　告", [](MonthList& v) { return v.ShowNotices(); }},
    {MonthListCommand::kToggleMasking, widgets::LetterOrKana('P'), "シークレットの表示切替", [](MonthList& v) { return v.ToggleMasking(); }},
    {MonthListCommand::kCalendarBoard, widgets::LetterOrKana('L'), "ｶﾚﾝﾀﾞｰ", [](MonthList&) { return kMonthListOpenBoard; }},
    {MonthListCommand::kBack, widgets::KeySet{console::kKeyEsc, ' '} + widgets::LetterOrKana('Q'), "戻　る", [](MonthList&) { return kMonthListBack; }},
    {MonthListCommand::kHelp, {widgets::kKeyHelp}, "キー一覧", [](MonthList& v) { return v.ShowHelp(); }},
};
// clang-format on

std::span<const MonthListBinding> MonthListBindings() { return MonthList::kBindings; }

void DrawMonthListFrame(console::Ui& ui) {
  widgets::PutGraphicLineChar(ui, kRoundTopLeft, 0, 0);
  widgets::PutGraphicLineRun(ui, kHorizontal, 1, console::kColumns - 2, 0);
  widgets::PutGraphicLineChar(ui, kRoundTopRight, console::kColumns - 1, 0);
  console::PutGraphicChars(ui, std::string{kVertical, ' '}, 0, 1);
  PutText(ui, " YOTEIKA Ver 3.15", 2, 1, console::kWhite);
  PutText(ui, "月　　　予　　　定　　　表"_sj, 25, 1, console::kWhite);
  widgets::PutGraphicLineChar(ui, kVertical, console::kColumns - 1, 1);
  PutRuleRow(ui, 2, kTeeRight, kTeeDown, kTeeLeft);
  for (int row = 3; row < kLastFrameRow; ++row) {
    for (int column : {0, kInnerLines[0], kInnerLines[1], kInnerLines[2], console::kColumns - 1}) {
      widgets::PutGraphicLineChar(ui, kVertical, column, row);
    }
  }
  PutRuleRow(ui, kLastFrameRow, kRoundBottomLeft, kTeeUp, kRoundBottomRight);
  widgets::DrawViewMenuBar(ui, widgets::kMenuBarColumn, widgets::kMenuBarRow);
}

void DrawCategoryBar(console::Ui& ui, console::ColorCode colour, int count, int column, int row,
                     std::string_view label) {
  PutText(ui, label, 1, row, colour);
  const int n = std::clamp(count, 0, kCategoryBarSquares);
  for (int k = 1; k <= n; ++k) PutText(ui, "■"_sj, column + 2 * k, row, colour);
  if (count == 0) return;
  char number[16];
  std::snprintf(number, sizeof number, "%2d", count);
  PutText(ui, number, column + 2 * (n + 1), row, colour);
}

void DrawSelectionMarks(console::Ui& ui, data::Model& model, int days_in_month) {
  const auto& flags = model.schedule.DaySelection;
  for (int d = 1; d <= std::min(days_in_month, data::kDayIndexes - 1); ++d) {
    DrawSelectionMark(ui, d, flags[static_cast<std::size_t>(d)]);
  }
}

bool EndsInCutCharacter(std::string_view sjis) {
  std::size_t i = 0;
  while (i + 1 < sjis.size()) {
    const bool pair = console::IsSjisLead(static_cast<unsigned char>(sjis[i])) &&
                      console::IsSjisTrail(static_cast<unsigned char>(sjis[i + 1]));
    i += pair ? 2 : 1;
  }
  return i + 1 == sjis.size() && console::IsSjisLead(static_cast<unsigned char>(sjis[i]));
}

void DrawSelectionMark(console::Ui& ui, int day, int flag) {
  if (day < 1 || day >= data::kDayIndexes) return;
  PutText(ui, flag == 1 ? "*" : " ", kSelectionColumn + HalfShift(day), DayRow(day),
          console::kGreen);
}

int ShowMonthList(console::Ui& ui, data::Model& model, calendar::Date& cursor) {
  return MonthList(ui, model, cursor).Run(cursor);
}

}  // namespace views

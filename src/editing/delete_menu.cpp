/*
 * Lets the user delete a month's schedule lines, either on its selected days or all of them. The
 * menu saves the screen, then passes the chosen kind to the deletion, which confirms, filters the
 * schedule and rewrites it. Both functions share EditScreenSave, so the screen must be saved there
 * before a deletion starts, as the deletion restores from it.
 */
#include "editing/delete_menu.h"

#include <array>
#include <cstddef>
#include <string_view>

#include "console/encoding.h"
#include "console/ui.h"
#include "data/model.h"
#include "data/schedule.h"
#include "widgets/popup.h"
#include "widgets/status.h"

namespace editing {

// Shows the menu again after every deletion the user did not confirm.
EditOutcome ShowDeleteMenu(console::Ui& ui, data::Model& model, const EditedDay& edited) {
  static const std::array<std::string_view, 2> kItems = {"＊日データ削除"_sj,
                                                         "当月データ全削除"_sj};
  console::SaveScreen(ui, ui.screen.EditScreenSave);
  for (;;) {
    const int choice =
        widgets::SelectFromList(ui, "削除選択メニュー"_sj, console::kGreen, kItems, 1, 33, 2)
            .Item();
    EditOutcome result;
    if (choice == 0) {
      result = DeleteScheduleLines(ui, model, kDeleteSelectedDays, edited);
    } else if (choice == 1) {
      result = DeleteScheduleLines(ui, model, kDeleteWholeMonth, edited);
    } else {  // ←, TAB, ESC
      return EditOutcome::Marker(edited.marker);
    }
    // A failed rewrite also leaves the menu; only kNothing brings the list back.
    if (!result.Is(data::EditResult::kNothing)) return result;
    console::RestoreScreen(ui, ui.screen.EditScreenSave);
  }
}

// Drops every line of the month, or of its selected days, after a confirmation.
EditOutcome DeleteScheduleLines(console::Ui& ui, data::Model& model, int kind,
                                const EditedDay& edited) {
  const int year = edited.date.year;
  const int month = edited.date.month;
  // Checked before the screen is touched, so an unknown kind neither prompts nor writes.
  if (kind != kDeleteSelectedDays && kind != kDeleteWholeMonth)
    return EditOutcome::Of(data::EditResult::kNothing);
  console::RestoreScreen(ui, ui.screen.EditScreenSave);
  widgets::Beep(ui);
  const widgets::ListChoice r = widgets::AskConfirmation(ui, "よろしいですか？"_sj);
  if (!r.IsYes()) return EditOutcome::Of(data::EditResult::kNothing);
  // Takes the answered prompt off the screen before the banner is drawn.
  console::RestoreScreen(ui, ui.screen.EditScreenSave);
  widgets::ShowBusyBanner(ui, widgets::kBusyDeleting);
  const auto& selection = model.schedule.DaySelection;
  const data::RewriteResult written = data::DropLines(
      model.schedule,
      [&](const data::ScheduleEntry& e) {
        // A line of a day the month does not have (30 February) was never shown: it stays.
        if (e.year != year || e.month != month || !data::HasCalendarDay(e)) return false;
        if (kind == kDeleteWholeMonth) return true;
        // The range test must come first, as it guards the index into the flags. With only flags 3
        // and 10 set, a line of day 3 is dropped and one of day 4 stays.
        return e.day >= 1 && e.day < data::kDayIndexes &&
               selection[static_cast<std::size_t>(e.day)] == 1;
      },
      model.Writes());
  return EditOutcome::Of(widgets::Written(ui, model, written) ? data::EditResult::kChanged
                                                              : data::EditResult::kFailed);
}

}  // namespace editing

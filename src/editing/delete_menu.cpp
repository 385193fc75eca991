#include "editing/delete_menu.h"

#include <array>
#include <cstddef>
#include <string_view>

#include "console/encoding.h"
#include "data/schedule.h"
#include "editing/popup.h"

namespace editing {

// Shows the menu again after every deletion the user did not confirm.
int ShowDeleteMenu(int year, int month, int day, int weekday_index, console::ColorCode marker) {
  static const std::array<std::string_view, 2> kItems = {"＊日データ削除"_sj, "当月データ全削除"_sj};
  console::SaveScreen(console::EditScreenSave());
  for (;;) {
    const int choice = SelectFromList("削除選択メニュー"_sj, console::kGreen, kItems, 1, 33, 2) % kMenuRightBase;
    int result = data::kResultNothing;
    if (choice == 0) {
      result = DeleteScheduleLines(kDeleteSelectedDays, year, month, day, weekday_index, marker);
    } else if (choice == 1) {
      result = DeleteScheduleLines(kDeleteWholeMonth, year, month, day, weekday_index, marker);
    } else {  // ←, TAB, ESC
      return marker;
    }
    if (result != data::kResultNothing) return result;
    console::RestoreScreen(console::EditScreenSave());
  }
}

// Drops every line of the month, or of its selected days, after a confirmation.
int DeleteScheduleLines(int kind, int year, int month, int /*day*/, int /*weekday_index*/,
                        console::ColorCode /*marker*/) {
  if (kind != kDeleteSelectedDays && kind != kDeleteWholeMonth) return data::kResultNothing;
  console::RestoreScreen(console::EditScreenSave());
  Beep();
  const MenuKeyResult r = SelectFromList("よろしいですか？"_sj, console::kYellow, {"はい"_sj, "いいえ"_sj}, 1, 51, 12);
  if (r != kMenuReturn && r != kMenuTab) return data::kResultNothing;
  console::RestoreScreen(console::EditScreenSave());
  ShowBusyBanner(kBusyDeleting);
  const auto& selection = data::Schedule().DaySelection;
  const bool ok = data::DropLines([&](const data::ScheduleEntry& e) {
    if (e.year != year || e.month != month) return false;
    if (kind == kDeleteWholeMonth) return true;
    return e.day >= 1 && e.day < data::kDayIndexes && selection[static_cast<std::size_t>(e.day)] == 1;
  });
  return ok ? data::kResultChanged : data::kResultFailed;
}

}  // namespace editing

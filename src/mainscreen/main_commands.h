// The main screen's key table: the commands, the codes that give each one and the names the
// menu bar and key help show for them. The main loop dispatches its keys on this table.
#pragma once

#include <span>

#include "widgets/commands.h"

namespace mainscreen {

// How much of the main screen a command needs rebuilt; each depth runs the ones after it.
enum class Depth {
  Reload,
  FullRedraw,
  CalendarRedraw,
  PaneRedraw,
  CursorRefresh,
  KeyWait,
  Shutdown
};

// The main screen's commands, in the order of its key table.
enum class MainCommand {
  kDayBefore,
  kDayAfter,
  kWeekBefore,
  kWeekAfter,
  kToggleSelection,
  kToggleSelectionAndNextDay,
  kClearSelection,
  kSelectAll,
  kQuit,
  kPreviousMonth,
  kNextMonth,
  kToday,
  kRememberDate,
  kRecallDate,
  kCalendarSwitch,
  kCommandLine,
  kEditSettings,
  kEditMenu,
  kAskDate,
  kDeleteMenu,
  kFuzzyMenu,
  kDaySchedule,
  kAdvanceNotices,
  kWeeklySchedule,
  kMonthlyTable,
  kFuzzyPlans,
  kMonthList,
  kCalendarBoard,
  kSearch,
  kHelp,
};

class MainScreen;  // one run of the main screen (main_loop.cpp)
using MainBinding = widgets::Binding<MainCommand, Depth (*)(MainScreen&)>;

// The table the main screen dispatches its keys on, first match first; other keys do nothing.
std::span<const MainBinding> MainScreenBindings();

}  // namespace mainscreen

// The weekly schedule: seven consecutive days from a start date, two rows per day with the
// date, the holiday name, the number of entries and the first two entries as sentences. The
// view reads the schedule file itself, since a week may span two months or two years.
#pragma once

#include <span>

#include "console/ui.h"
#include "data/model.h"
#include "widgets/commands.h"

namespace views {

// How the weekly view ended.
enum class WeeklyResult {
  kLeft,                 // ESC or Q: the start date of the last week shown was handed back
  kScheduleFileMissing,  // the file could not be read: the view ended at once, outputs untouched
};

// Masking values: an entry whose secret flag equals the value is shown as the secret text.
inline constexpr int kWeeklyMaskSecret = 1;  // the secret entries are masked (on opening)
inline constexpr int kWeeklyMaskNone = 4;    // the secret entries are shown

// The weekly schedule's commands, in the order of its key table.
enum class WeeklyCommand {
  kNextWeek,
  kPreviousWeek,
  kDayAfter,
  kDayBefore,
  kThisWeek,
  kRecallDate,
  kRememberDate,
  kAskDate,
  kToggleMasking,
  kBack,
  kHelp,
};

// What a key of the weekly schedule leaves to do.
enum class WeeklyStep {
  kRedraw,  // the week (or its masking) changed: draw it anew
  kWait,    // wait for the next key
  kLeave,   // hand the start date back and end the view
};

class WeeklyView;  // one opening of the weekly schedule (weekly_schedule.cpp)
using WeeklyBinding = widgets::Binding<WeeklyCommand, WeeklyStep (*)(WeeklyView&)>;

// The table the weekly schedule dispatches its keys on, first match first; other keys do nothing.
std::span<const WeeklyBinding> WeeklyBindings();

// Shows the week starting at the date and runs its keys. On ESC or Q the start date of the week
// shown last goes to the outputs; when the schedule file is missing the view ends right after
// drawing the date blocks and leaves the outputs as they were. An impossible date (a day past
// the month's end) starts the week on the month's last day.
WeeklyResult ShowWeeklySchedule(console::Ui& ui, data::Model& model, calendar::Date start,
                                calendar::Date& shown);

// Clears the screen and draws the weekly frame, the two titles and the menu bar at (4, 24).
void DrawWeeklyFrame(console::Ui& ui);
// Draws the weekly menu bar on the row from the column on.
void DrawWeeklyMenuBar(console::Ui& ui, int column, int row);

}  // namespace views

// Today's schedule: the entries of one day of the loaded month in a framed box across the
// lower part of the screen, each as a finished sentence in the tense of the day, with secret
// entries masked until the user reveals them with "P".
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "calendar/dates.h"
#include "console/screen.h"
#include "console/ui.h"
#include "data/model.h"

namespace views {

// Who opens the view; it decides the clock position while waiting and the result of ESC.
enum class DayScheduleFrom {
  kMain = 0,     // main screen and month list: clock at the top
  kStartUp = 1,  // start-up: ESC means "leave the program"
  kBoard = 2,    // calendar board: clock at column 44, row 22
};
inline constexpr DayScheduleFrom kDayScheduleFromMain = DayScheduleFrom::kMain;
inline constexpr DayScheduleFrom kDayScheduleAtStartUp = DayScheduleFrom::kStartUp;
inline constexpr DayScheduleFrom kDayScheduleFromBoard = DayScheduleFrom::kBoard;

// Whether secret entries show masked at first (every caller masks them) and whether an empty day
// is left at once.
enum class Secrets { kMasked = 0, kRevealed = 1 };
enum class IfEmpty { kWait = 0, kLeave = 1 };
inline constexpr Secrets kMaskSecrets = Secrets::kMasked;
inline constexpr Secrets kRevealSecrets = Secrets::kRevealed;
inline constexpr IfEmpty kWaitIfEmpty = IfEmpty::kWait;
inline constexpr IfEmpty kLeaveIfEmpty = IfEmpty::kLeave;

// The day the view shows and how.
struct DayScheduleRequest {
  calendar::Date day;
  int weekday_index = 0;          // Monday-first
  console::ColorCode marker = 0;  // the day's mark: 0 when the day has no entries
  DayScheduleFrom from = DayScheduleFrom::kMain;
  Secrets secrets = Secrets::kMasked;
  IfEmpty if_empty = IfEmpty::kWait;
};

// Results besides the code of the key that closed the view.
// kDayScheduleNoMarks: the day mark was 0, or an empty day was left at once.
inline constexpr int kDayScheduleNoMarks = 0;
inline constexpr int kDayScheduleEscape = 27;  // ESC from the main screen, month list or board
inline constexpr int kDayScheduleLeave = 99;   // ESC at start-up

// Entries of one day the box shows at most.
inline constexpr int kMaxDayEntries = 7;

// Shows the day's entries and waits for a key; "P"/"p" toggles the secret entries and draws the
// box again. Returns kDayScheduleNoMarks (with a beep) when marker is 0, kDayScheduleLeave for
// ESC in kDayScheduleAtStartUp, else the key's code. The screen is not restored.
int ShowDaySchedule(console::Ui& ui, data::Model& model, const DayScheduleRequest& request);

// The white single-line frame of a box of n text rows: columns 1-78, rows 18 - n to 21, its
// inside blanked (the header row 19 - n, the rows below it, and the always blank row 20).
void DrawLowerBoxFrame(console::Ui& ui, int n);

// The sentence cut to at most `width` bytes without splitting a double-byte character and padded
// with blanks to `width` columns.
std::string FitToColumns(std::string_view sjis, std::size_t width);

}  // namespace views

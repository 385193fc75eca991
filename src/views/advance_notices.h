// The advance notices: every entry flagged for notice that falls on a given day or in the seven
// days after it, read from the schedule file itself so the window can run into the next month.
#pragma once

#include "console/ui.h"
#include "data/model.h"

namespace views {

// The quiet flag and the escape flag.
inline constexpr int kNoticesShowEmpty = 0;  // show "■予告はありません" when there is nothing
inline constexpr int kNoticesQuiet = 1;      // return at once when there is nothing
inline constexpr int kEscapeIsEsc = 0;       // ESC returns kNoticesEscape
inline constexpr int kEscapeIsLeave = 1;  // ESC returns kNoticesLeave (start-up)

// Results besides the code of the key that closed the view.
inline constexpr int kNoticesNothing =
    0;  // no schedule file, or nothing to show under the quiet flag
inline constexpr int kNoticesEscape = 27;
inline constexpr int kNoticesLeave = 99;

// Days in the window: the given day and the seven after it.
inline constexpr int kNoticeWindowDays = 8;
// Notices shown at most.
inline constexpr int kMaxNotices = 14;

// Shows the searching banner, reads the window's notices from the schedule file and lists them
// in the lower box (or, with none and quiet 0, restores MainScreenSave and says there are none);
// waits for a key. "P"/"p" switches the masking of secret notices when one was masked, else it
// closes the view like any other key. The screen is not restored afterwards.
int ShowAdvanceNotices(console::Ui& ui, data::Model& model, calendar::Date from, int quiet,
                       int escape);

}  // namespace views

// The main screen's work box (rows 16-22) listing the recurring events of the cursor day, and
// the prompt that offers to run an execution reservation on the first start of a day.
#pragma once

#include "console/ui.h"
#include "data/model.h"

namespace mainscreen {

// The work box rows of the listing and the most lines it shows.
inline constexpr int kRecurringFirstRow = 16;
inline constexpr int kRecurringShownLines = 7;

// Lists the table's lines that match the date (weekday: 0 Monday ... 6 Sunday) in the work box;
// while FirstStartToday is 9 every matching reservation first asks whether to run its command.
// A pass through all lines clears FirstStartToday; a listing stopped at seven lines keeps it.
void ShowRecurringEvents(console::Ui& ui, data::Model& model, int year, int month, int day,
                         int weekday);

}  // namespace mainscreen

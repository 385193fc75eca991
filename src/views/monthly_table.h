// The monthly table: a pop-up over the right side of the main screen that lists every day of
// the shown month in two columns, each day with up to four reverse-video initials telling the
// categories of its entries, and lets the user pick a day with the cursor keys.
#pragma once

#include "console/ui.h"
#include "data/model.h"

namespace views {

// Draws the table of the month over whatever is on the screen (nothing is cleared, saved or
// restored), moves the day cursor with ↓ ↑ ← → and returns the cursor day (1 to the days in
// the month) when any other key is pressed. The entries come from the loaded month table.
int ShowMonthlyTable(console::Ui& ui, data::Model& model, calendar::Date shown);

}  // namespace views

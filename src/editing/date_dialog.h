// The date entry dialog: a small console-printed box that asks for a Heisei year, a month and
// a day of at most two digits each and gives back a Western date. A field left empty or out of
// range keeps the value of the date passed in; ESC gives back the date passed in unchanged.
// In the modern calendar the year is an era year in the era of the date passed in; an era
// letter (M, T, S, H or R) typed before the digits switches the era, and any year from 1901
// to 2099 can be reached.
#pragma once

#include "calendar/dates.h"
#include "console/ui.h"
#include "data/model.h"

namespace editing {

// Accepted values of the three fields.
inline constexpr int kFirstHeiseiYear = 1;
inline constexpr int kLastHeiseiYear = 31;  // 1989-2019
// The Western years the modern calendar's year field reaches: those whose months it shows.
inline constexpr int kFirstModernDialogYear = calendar::kFirstModernYear;
inline constexpr int kLastModernDialogYear = calendar::kLastModernYear;

// Shows the dialog and returns the chosen date (the day is not checked against the month).
calendar::Date AskDate(console::Ui& ui, data::Model& model, calendar::Date passed);

}  // namespace editing

// The date entry dialog: a small console-printed box that asks for a Heisei year, a month and
// a day of at most two digits each and gives back a Western date. A field left empty or out of
// range keeps the value of the date passed in; ESC gives back the date passed in unchanged.
#pragma once

#include "calendar/dates.h"

namespace editing {

// Accepted values of the three fields.
inline constexpr int kFirstHeiseiYear = 1;
inline constexpr int kLastHeiseiYear = 31;  // 1989-2019

// Shows the dialog and returns the chosen date (the day is not checked against the month).
calendar::Date AskDate(int year, int month, int day);
// The same, writing the chosen date to the outputs (which may be the inputs themselves).
void AskDate(int year, int month, int day, int& out_year, int& out_month, int& out_day);

}  // namespace editing

// What the main loop sets and the other screens read while the program runs: the remembered
// date, whether this start is the first of the day, and the switch of the recurring pane.
#pragma once

#include "calendar/dates.h"

namespace data {

inline constexpr int kSwitchOn = 1;
inline constexpr int kSwitchOff = 0;

struct Session {
  calendar::Date RememberedDate;
  int FirstStartToday = 0;  // a result of CheckDailyStarts
  int CalendarSwitch = kSwitchOn;

  // Remembers a date for a later RecallDate.
  void RememberDate(int year, int month, int day) { RememberedDate = {year, month, day}; }
  // The date last remembered.
  void RecallDate(int& year, int& month, int& day) const {
    year = RememberedDate.year;
    month = RememberedDate.month;
    day = RememberedDate.day;
  }
};

}  // namespace data

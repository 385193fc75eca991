// The data side of the program that every screen works on: the loaded month and its marks,
// the settings table, the recurring events and what the main loop remembers between commands.
#pragma once

#include "calendar/dates.h"
#include "data/recurring_events.h"
#include "data/schedule.h"
#include "data/settings.h"

namespace data {

inline constexpr int kSwitchOn = 1;
inline constexpr int kSwitchOff = 0;

// What the main loop sets and other screens read.
struct Model;

struct Session {
  calendar::Date RememberedDate;
  int FirstStartToday = 0;
  int CalendarSwitch = kSwitchOn;
};

Session& CurrentSession();

// The date that Shift+F8 remembers and Shift+F9/F10 go back to.
void RememberDate(Model& model, int year, int month, int day);
void RecallDate(const Model& model, int& year, int& month, int& day);

struct Model {
  ScheduleState& schedule = Schedule();
  Settings& settings = CurrentSettings();
  RecurringTable& recurring = Recurring();
  Session& session = CurrentSession();
};

}  // namespace data

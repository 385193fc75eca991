// YOTEIKA's start-up, main key loop and shutdown.
#pragma once

#include <string>
#include <vector>

#include "calendar/dates.h"

namespace mainscreen {

inline constexpr int kExitStatus = 1;  // every way out of the program
inline constexpr int kSwitchOn = 1;
inline constexpr int kSwitchOff = 0;

// State the main loop sets and other screens read.
struct SharedState {
  calendar::Date RememberedDate;
  int FirstStartToday = 0;
  int CalendarSwitch = kSwitchOn;
};
SharedState& Shared();

void RememberDate(int year, int month, int day);
void RecallDate(int& year, int& month, int& day);

// Runs the program with its command-line arguments (without the program name); returns the
// exit status. The console and the keyboard must be set up by the caller.
int RunYoteika(const std::vector<std::string>& args);

}  // namespace mainscreen

// The date keys the month views share: previous and next month, today, the remembered date
// and remembering the cursor date.
#pragma once

#include "console/keyboard.h"

namespace views {

enum class DateKey {
  kNone,        // not one of these keys
  kMoved,       // the date changed: the view loads the month again
  kRemembered,  // the cursor date was remembered (with a beep)
};

// B (ROLL UP), N (ROLL DOWN), Z, C and M with their kana codes; the day is kept on a month
// change and clamped by the caller's redraw.
DateKey ApplyDateKey(console::KeyCode key, int& year, int& month, int& day);

}  // namespace views

#include "views/date_keys.h"

#include "calendar/dates.h"
#include "console/clock.h"
#include "editing/popup.h"
#include "mainscreen/main_loop.h"

namespace views {

DateKey ApplyDateKey(console::KeyCode key, int& year, int& month, int& day) {
  switch (key) {
    case 'B':
    case 'b':
    case 0xBA: {
      const calendar::Date previous = calendar::PreviousMonth(year, month);
      year = previous.year;
      month = previous.month;
      return DateKey::kMoved;
    }
    case 'N':
    case 'n':
    case 0xD0: {
      const calendar::Date next = calendar::NextMonth(year, month);
      year = next.year;
      month = next.month;
      return DateKey::kMoved;
    }
    case 'Z':
    case 'z':
    case 0xC2:
      console::GetToday(year, month, day);
      return DateKey::kMoved;
    case 'C':
    case 'c':
    case 0xBF:
      mainscreen::RecallDate(year, month, day);
      return DateKey::kMoved;
    case 'M':
    case 'm':
    case 0xD3:
      mainscreen::RememberDate(year, month, day);
      editing::Beep();
      return DateKey::kRemembered;
    default:
      return DateKey::kNone;
  }
}

}  // namespace views

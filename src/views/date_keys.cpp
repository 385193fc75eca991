#include "views/date_keys.h"

#include <algorithm>
#include <cstddef>

#include "calendar/dates.h"
#include "calendar/holidays.h"
#include "data/schedule.h"
#include "console/clock.h"
#include "widgets/popup.h"
#include "console/ui.h"
#include "data/model.h"

namespace views {

DateKey ApplyDateKey(console::Ui& ui, data::Model& model, console::KeyCode key, int& year, int& month, int& day) {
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
      console::GetToday(ui, year, month, day);
      return DateKey::kMoved;
    case 'C':
    case 'c':
    case 0xBF:
      data::RecallDate(model, year, month, day);
      return DateKey::kMoved;
    case 'M':
    case 'm':
    case 0xD3:
      data::RememberDate(model, year, month, day);
      widgets::Beep(ui);
      return DateKey::kRemembered;
    default:
      return DateKey::kNone;
  }
}

int MonthViewCursor::Days() const { return calendar::DaysInMonth(year_, month_); }

int MonthViewCursor::Weekday() const { return calendar::WeekdayIndex(year_, month_, day_); }

console::ColorCode MonthViewCursor::CursorMarks() const {
  return model.schedule.current_marks[static_cast<std::size_t>(std::clamp(day_, 0, data::kDayIndexes - 1))];
}

console::ColorCode MonthViewCursor::DayColourOf(int d) const { return calendar::DisplayedDayColour(year_, month_, d); }

}  // namespace views

// What the month views share: their cursor date, and the date keys (previous and next month,
// today, the remembered date and remembering the cursor date).
#pragma once

#include <span>

#include "calendar/dates.h"
#include "console/keyboard.h"
#include "console/screen.h"
#include "console/ui.h"
#include "data/model.h"
#include "widgets/commands.h"

namespace views {

enum class DateKey {
  kNone,        // not one of these keys
  kMoved,       // the date changed: the view loads the month again
  kRemembered,  // the cursor date was remembered (with a beep)
  kRefused,     // the month would lie outside the calendar's months: a beep, nothing changed
};

// The date keys' commands, in the order of their table.
enum class DateCommand { kPreviousMonth, kNextMonth, kToday, kRecallDate, kRememberDate };

// What a date key acts on: the view's date and the program state.
struct DateKeyTarget {
  console::Ui& ui;
  data::Model& model;
  int& year;
  int& month;
  int& day;
};
using DateKeyBinding = widgets::Binding<DateCommand, DateKey (*)(DateKeyTarget&)>;

// The date keys: B (ROLL UP), N (ROLL DOWN), Z, C and M with their kana codes.
std::span<const DateKeyBinding> DateKeyBindings();

// The date moved into the months the calendar shows (calendar::ClampToShownMonths), with a beep
// when it had to be moved.
calendar::Date ShownDate(console::Ui& ui, const data::Model& model, const calendar::Date& date);
// True when a month the user steps to may be shown; false with a beep at the calendar's edge.
bool MayShowMonth(console::Ui& ui, const data::Model& model, const calendar::Date& month);

// Carries out the key when the date key table holds it; the day is kept on a month change and
// clamped by the caller's redraw.
DateKey ApplyDateKey(console::Ui& ui, data::Model& model, console::KeyCode key, int& year,
                     int& month, int& day);

// The shown month and the cursor day of a month view.
class MonthViewCursor {
 protected:
  MonthViewCursor(console::Ui& ui, data::Model& model, const calendar::Date& cursor)
      : ui(ui), model(model), year_(cursor.year), month_(cursor.month), day_(cursor.day) {}

  // The cursor date, and the cursor moved to a date.
  calendar::Date Cursor() const { return {year_, month_, day_}; }
  void MoveCursor(const calendar::Date& date) {
    year_ = date.year;
    month_ = date.month;
    day_ = date.day;
  }

  int Days() const;
  // The Monday-first weekday of the cursor day.
  int Weekday() const;
  // The cursor day's mark in the loaded month (0 when the day has no entries).
  console::ColorCode CursorMarks() const;
  // Loads the shown month (all marks and the recurring events) behind the "Waiting" box.
  void LoadShownMonth();
  // The colour of a day's label: red on holidays, else by its weekday.
  console::ColorCode DayColourOf(int d) const;

  console::Ui& ui;
  data::Model& model;
  int year_;
  int month_;
  int day_;
};

}  // namespace views

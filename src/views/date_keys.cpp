/*
 * Turns a key press into a change of a view's cursor date and loads the month that date falls in.
 * ApplyDateKey looks the key up in the binding table and runs its handler, which writes through
 * references into the caller's year, month and day. Nothing is loaded or redrawn on that path: on
 * kMoved the view must do both itself, for example with LoadShownMonth. Month steps past the
 * calendar's edge are refused, while jumps to a date are moved inside it.
 */
#include "views/date_keys.h"

#include <algorithm>
#include <cstddef>

#include "calendar/dates.h"
#include "calendar/holidays.h"
#include "console/clock.h"
#include "console/ui.h"
#include "data/model.h"
#include "data/schedule.h"
#include "widgets/layout.h"
#include "widgets/popup.h"
#include "widgets/status.h"

namespace views {

namespace {

// B and N: the month before or after, by the step, unless it lies outside the calendar's months.
DateKey StepMonth(DateKeyTarget& target, calendar::Date (*step)(int year, int month)) {
  const calendar::Date stepped = step(target.year, target.month);
  // Checked before the target is written, so a refused step leaves the cursor date untouched.
  if (!MayShowMonth(target.ui, target.model, stepped)) return DateKey::kRefused;
  // The day stays as it was: from the 31st, a step into a 30-day month leaves day 31 until the
  // view's redraw clamps it to 30.
  target.year = stepped.year;
  target.month = stepped.month;
  return DateKey::kMoved;
}

// Z and C: the cursor on the date, moved into the calendar's months.
DateKey MoveToDate(DateKeyTarget& target, const calendar::Date& date) {
  const calendar::Date shown = ShownDate(target.ui, target.model, date);
  target.year = shown.year;
  target.month = shown.month;
  target.day = shown.day;
  // Returned even when the date equals the old one, so the view reloads in that case too.
  return DateKey::kMoved;
}

// Today's date.
calendar::Date Today(console::Ui& ui) {
  calendar::Date today;
  console::GetToday(ui, today.year, today.month, today.day);
  return today;
}

// The remembered date.
calendar::Date Recalled(const data::Model& model) {
  calendar::Date recalled;
  model.session.RecallDate(recalled.year, recalled.month, recalled.day);
  return recalled;
}

// The date keys in the order they are tried.
// clang-format off
constexpr DateKeyBinding kDateKeyBindings[] = {
    {DateCommand::kPreviousMonth, widgets::LetterOrKana('B'), "前　月", [](DateKeyTarget& t) { return StepMonth(t, calendar::PreviousMonth); }},
    {DateCommand::kNextMonth, widgets::LetterOrKana('N'), "次　月", [](DateKeyTarget& t) { return StepMonth(t, calendar::NextMonth); }},
    {DateCommand::kToday, widgets::LetterOrKana('Z'), "本　日", [](DateKeyTarget& t) { return MoveToDate(t, Today(t.ui)); }},
    {DateCommand::kRecallDate, widgets::LetterOrKana('C'), "記憶した日付へ", [](DateKeyTarget& t) { return MoveToDate(t, Recalled(t.model)); }},
    {DateCommand::kRememberDate, widgets::LetterOrKana('M'), "日付を記憶", [](DateKeyTarget& t) { t.model.session.RememberDate(t.year, t.month, t.day); widgets::Beep(t.ui); return DateKey::kRemembered; }},
};
// clang-format on

}  // namespace

std::span<const DateKeyBinding> DateKeyBindings() { return kDateKeyBindings; }

calendar::Date ShownDate(console::Ui& ui, const data::Model& model, const calendar::Date& date) {
  const calendar::Date shown = calendar::ClampToShownMonths(model.settings.calendar, date);
  if (!(shown == date)) widgets::Beep(ui);
  return shown;
}

bool MayShowMonth(console::Ui& ui, const data::Model& model, const calendar::Date& month) {
  if (calendar::IsShownMonth(model.settings.calendar, month.year, month.month)) return true;
  widgets::Beep(ui);
  return false;
}

DateKey ApplyDateKey(console::Ui& ui, data::Model& model, console::KeyCode key, int& year,
                     int& month, int& day) {
  const DateKeyBinding* binding = widgets::FindBinding(DateKeyBindings(), key);
  // kNone lets the view try its own table next, so a key in both tables acts as a date key.
  if (binding == nullptr) return DateKey::kNone;
  DateKeyTarget target{ui, model, year, month, day};
  return binding->handler(target);
}

int MonthViewCursor::Days() const { return calendar::DaysInMonth(year_, month_); }

int MonthViewCursor::Weekday() const { return calendar::WeekdayIndex(year_, month_, day_); }

console::ColorCode MonthViewCursor::CursorMarks() const {
  // The day is clamped before the cast because a negative one would turn into a huge index.
  return model.schedule
      .current_marks[static_cast<std::size_t>(std::clamp(day_, 0, data::kDayIndexes - 1))];
}

console::ColorCode MonthViewCursor::DayColourOf(int d) const {
  return calendar::DisplayedDayColour(model.settings.calendar, year_, month_, d);
}

void MonthViewCursor::LoadShownMonth() {
  widgets::ShowWaiting(ui);
  widgets::Loaded(ui,
                  data::LoadMonth(model.schedule, year_, month_, data::MarksToLoad::kAllMonths));
  // The waiting box is still on the screen afterwards, so the caller has to redraw; day_ is not
  // adjusted here either.
  data::LoadRecurringEvents(model.recurring, month_);
}

}  // namespace views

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

// B and N: the month before or after, by the step.
DateKey StepMonth(DateKeyTarget& target, calendar::Date (*step)(int year, int month)) {
  const calendar::Date stepped = step(target.year, target.month);
  target.year = stepped.year;
  target.month = stepped.month;
  return DateKey::kMoved;
}

// The date keys in the order they are tried.
// clang-format off
constexpr DateKeyBinding kDateKeyBindings[] = {
    {DateCommand::kPreviousMonth, widgets::LetterOrKana('B'), "前　月", [](DateKeyTarget& t) { return StepMonth(t, calendar::PreviousMonth); }},
    {DateCommand::kNextMonth, widgets::LetterOrKana('N'), "次　月", [](DateKeyTarget& t) { return StepMonth(t, calendar::NextMonth); }},
    {DateCommand::kToday, widgets::LetterOrKana('Z'), "本　日", [](DateKeyTarget& t) { console::GetToday(t.ui, t.year, t.month, t.day); return DateKey::kMoved; }},
    {DateCommand::kRecallDate, widgets::LetterOrKana('C'), "記憶した日付へ", [](DateKeyTarget& t) { t.model.session.RecallDate(t.year, t.month, t.day); return DateKey::kMoved; }},
    {DateCommand::kRememberDate, widgets::LetterOrKana('M'), "日付を記憶", [](DateKeyTarget& t) { t.model.session.RememberDate(t.year, t.month, t.day); widgets::Beep(t.ui); return DateKey::kRemembered; }},
};
// clang-format on

}  // namespace

std::span<const DateKeyBinding> DateKeyBindings() { return kDateKeyBindings; }

DateKey ApplyDateKey(console::Ui& ui, data::Model& model, console::KeyCode key, int& year,
                     int& month, int& day) {
  const DateKeyBinding* binding = widgets::FindBinding(DateKeyBindings(), key);
  if (binding == nullptr) return DateKey::kNone;
  DateKeyTarget target{ui, model, year, month, day};
  return binding->handler(target);
}

int MonthViewCursor::Days() const { return calendar::DaysInMonth(year_, month_); }

int MonthViewCursor::Weekday() const { return calendar::WeekdayIndex(year_, month_, day_); }

console::ColorCode MonthViewCursor::CursorMarks() const {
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
  data::LoadRecurringEvents(model.recurring, month_);
}

}  // namespace views

#include "widgets/key_wait.h"

#include <cstdio>

#include "calendar/dates.h"
#include "console/ui.h"
#include "data/model.h"

namespace widgets {

void DrawClockLine(console::Ui& ui, const data::Model& model, int mode) {
  int hour = 0, minute = 0, second = 0;
  console::GetClockTime(ui, hour, minute, second);
  char text[32];
  if (hour < 12) {
    std::snprintf(text, sizeof text, "AM %2d:%2d:%2d", hour, minute, second);
  } else {
    std::snprintf(text, sizeof text, "PM %2d:%2d:%2d", hour - 12, minute, second);
  }
  if (mode == kClockBoard) {
    console::PutText(ui, text, 44, 22, console::kWhite);
  } else {
    console::PutText(ui, text, 65, 1, console::kWhite);
  }
  if (hour == 0 && minute == 0 && second == 0 && mode == kClockMain) {
    int year = 0, month = 0, day = 0;
    console::GetToday(ui, year, month, day);
    console::PutText(ui, calendar::LongDateHeading(model.settings.calendar, year, month, day), 24,
                     1, console::kCyan);
  }
}

console::KeyCode WaitKeyWithClock(console::Ui& ui, const data::Model& model, int mode) {
  for (;;) {
    DrawClockLine(ui, model, mode);
    auto press = console::ReadKeyPress(ui, console::UntilNextSecond(ui));
    if (!press) continue;
    if (auto code = press->CommandCode()) return *code;
  }
}

console::KeyCode WaitKey(console::Ui& ui, const data::Model& model) {
  return WaitKeyWithClock(ui, model, kClockMain);
}

}  // namespace widgets

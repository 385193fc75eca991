/*
 * Runs a once-a-second loop that redraws the clock and then waits for a key. Each pass of
 * WaitKeyWithClock draws the clock through DrawClockLine, which in the main mode also redraws the
 * date heading at 0:00:00, then reads a key press until the next second begins.
 */
#include "widgets/key_wait.h"

#include <cstdio>
#include <string>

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
    // Noon and later subtract 12, so 12:05:09 shows as "PM  0: 5: 9"; midnight shows hour 0 under
    // AM.
    std::snprintf(text, sizeof text, "PM %2d:%2d:%2d", hour - 12, minute, second);
  }
  if (mode == kClockBoard) {
    console::PutText(ui, text, 44, 22, console::kWhite);
  } else {
    console::PutText(ui, text, 65, 1, console::kWhite);
  }
  if (hour == 0 && minute == 0 && second == 0 && mode == kClockMain) DrawDateHeading(ui, model);
}

void DrawDateHeading(console::Ui& ui, const data::Model& model) {
  constexpr int kHeadingColumn = 24;
  constexpr std::size_t kHeadingField = 65 - kHeadingColumn;  // up to the clock at column 65
  int year = 0, month = 0, day = 0;
  console::GetToday(ui, year, month, day);
  std::string heading = calendar::LongDateHeading(model.settings.calendar, year, month, day);
  if (heading.size() < kHeadingField) heading.resize(kHeadingField, ' ');
  console::PutText(ui, heading, kHeadingColumn, 1, console::kCyan);
}

console::KeyCode WaitKeyWithClock(console::Ui& ui, const data::Model& model, int mode) {
  for (;;) {
    DrawClockLine(ui, model, mode);
    auto press = console::ReadKeyPress(ui, console::UntilNextSecond(ui));
    // The second ended without a key: go round and redraw the clock.
    if (!press) continue;
    // A press that yields no command code keeps the wait going.
    if (auto code = press->CommandCode()) return *code;
  }
}

console::KeyCode WaitKey(console::Ui& ui, const data::Model& model) {
  return WaitKeyWithClock(ui, model, kClockMain);
}

}  // namespace widgets

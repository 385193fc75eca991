#include "data/schedule.h"

namespace data {

ScheduleState& Schedule() {
  static ScheduleState state;
  return state;
}

int LoadMonth(int /*year*/, int /*month*/, int mode) {
  auto& s = Schedule();
  s.current_marks.fill(0);
  if (mode == kLoadAllMarks) {
    s.previous_marks.fill(0);
    s.next_marks.fill(0);
  }
  return -1;
}

}  // namespace data

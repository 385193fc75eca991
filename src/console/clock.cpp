#include "console/clock.h"

#include <cstdio>
#include <ctime>

#include "calendar/dates.h"
#include "console/screen.h"

namespace console {

LocalTime SystemClock::Now() const {
  const auto now = std::chrono::system_clock::now();
  const std::time_t t = std::chrono::system_clock::to_time_t(now);
  std::tm tm{};
  localtime_r(&t, &tm);
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
  return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec,
          static_cast<int>(ms < 0 ? ms + 1000 : ms)};
}

void FixedClock::Advance(std::chrono::milliseconds d) {
  std::tm tm{};
  tm.tm_year = now_.year - 1900;
  tm.tm_mon = now_.month - 1;
  tm.tm_mday = now_.day;
  tm.tm_hour = now_.hour;
  tm.tm_min = now_.minute;
  const long long total_ms = now_.second * 1000LL + now_.millisecond + d.count();
  tm.tm_sec = static_cast<int>(total_ms / 1000);
  const int ms = static_cast<int>(total_ms % 1000);
  const std::time_t t = timegm(&tm);
  std::tm out{};
  gmtime_r(&t, &out);
  now_ = {out.tm_year + 1900, out.tm_mon + 1, out.tm_mday, out.tm_hour, out.tm_min, out.tm_sec, ms};
}

namespace {
const SystemClock kSystemClock;
const Clock* g_clock = &kSystemClock;
}  // namespace

const Clock& CurrentClock() { return *g_clock; }

void SetClock(const Clock* clock) { g_clock = clock != nullptr ? clock : &kSystemClock; }

void GetToday(int& year, int& month, int& day) {
  const LocalTime t = CurrentClock().Now();
  year = t.year;
  month = t.month;
  day = t.day;
}

void GetClockTime(int& hour, int& minute, int& second) {
  const LocalTime t = CurrentClock().Now();
  hour = t.hour;
  minute = t.minute;
  second = t.second;
}

std::chrono::milliseconds UntilNextSecond() {
  return std::chrono::milliseconds(1000 - CurrentClock().Now().millisecond);
}

void DrawClockLine(int mode) {
  int hour = 0, minute = 0, second = 0;
  GetClockTime(hour, minute, second);
  char text[32];
  if (hour < 12) {
    std::snprintf(text, sizeof text, "AM %2d:%2d:%2d", hour, minute, second);
  } else {
    std::snprintf(text, sizeof text, "PM %2d:%2d:%2d", hour - 12, minute, second);
  }
  if (mode == kClockBoard) {
    PutText(text, 44, 22, kWhite);
  } else {
    PutText(text, 65, 1, kWhite);
  }
  if (hour == 0 && minute == 0 && second == 0 && mode == kClockMain) {
    int year = 0, month = 0, day = 0;
    GetToday(year, month, day);
    PutText(calendar::LongDateHeading(year, month, day), 24, 1, kCyan);
  }
}

}  // namespace console

/*
 * Splits the system time into local calendar fields and moves a fixed clock by calendar rules; the
 * Ui helpers each take one fresh reading from the clock in use.
 */
#include "console/clock.h"

#include <cstdio>
#include <ctime>

#include "console/screen.h"
#include "console/ui.h"

namespace console {

LocalTime SystemClock::Now() const {
  const auto now = std::chrono::system_clock::now();
  const std::time_t t = std::chrono::system_clock::to_time_t(now);
  std::tm tm{};
  localtime_r(&t, &tm);
  const auto ms =
      std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
  return {tm.tm_year + 1900,
          tm.tm_mon + 1,
          tm.tm_mday,
          tm.tm_hour,
          tm.tm_min,
          tm.tm_sec,
          static_cast<int>(ms < 0 ? ms + 1000 : ms)};
}

void FixedClock::Advance(std::chrono::milliseconds d) {
  std::tm tm{};
  tm.tm_year = now_.year - 1900;
  tm.tm_mon = now_.month - 1;
  tm.tm_mday = now_.day;
  tm.tm_hour = now_.hour;
  tm.tm_min = now_.minute;
  // The whole sum goes into tm_sec and timegm carries it: 58.500 s plus 2000 ms gives second 60
  // and 500 ms, so the minute rises by one.
  const long long total_ms = now_.second * 1000LL + now_.millisecond + d.count();
  tm.tm_sec = static_cast<int>(total_ms / 1000);
  const int ms = static_cast<int>(total_ms % 1000);
  // timegm and gmtime_r both work in UTC, so no daylight-saving change shifts the result.
  const std::time_t t = timegm(&tm);
  std::tm out{};
  gmtime_r(&t, &out);
  now_ = {out.tm_year + 1900, out.tm_mon + 1, out.tm_mday, out.tm_hour, out.tm_min, out.tm_sec, ms};
}

const Clock& ClockOf(const Ui& ui) {
  static const SystemClock kSystemClock;
  return ui.clock != nullptr ? *ui.clock : kSystemClock;
}

void GetToday(Ui& ui, int& year, int& month, int& day) {
  const LocalTime t = ClockOf(ui).Now();
  year = t.year;
  month = t.month;
  day = t.day;
}

void GetClockTime(Ui& ui, int& hour, int& minute, int& second) {
  const LocalTime t = ClockOf(ui).Now();
  hour = t.hour;
  minute = t.minute;
  second = t.second;
}

// A millisecond of 0 gives 1000 and 999 gives 1, so the wait is not zero on a whole second.
std::chrono::milliseconds UntilNextSecond(Ui& ui) {
  return std::chrono::milliseconds(1000 - ClockOf(ui).Now().millisecond);
}

}  // namespace console

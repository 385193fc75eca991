// Local date and time behind one seam, so tests and end-to-end runs can pin the clock.
#pragma once

#include <chrono>

namespace console {

struct Ui;

struct LocalTime {
  int year = 0, month = 0, day = 0;
  int hour = 0, minute = 0, second = 0;
  int millisecond = 0;
};

class Clock {
 public:
  virtual ~Clock() = default;
  virtual LocalTime Now() const = 0;
};

// The operating system's local time (localtime_r).
class SystemClock final : public Clock {
 public:
  LocalTime Now() const override;
};

// A clock that stands still until it is moved (tests).
class FixedClock final : public Clock {
 public:
  explicit FixedClock(LocalTime t) : now_(t) {}
  LocalTime Now() const override { return now_; }
  void Set(LocalTime t) { now_ = t; }
  // Moves the time on, carrying into minutes, hours, days, months and years.
  void Advance(std::chrono::milliseconds d);

 private:
  LocalTime now_;
};

// The clock the Ui reads: the one a test installed, else the system clock.
const Clock& ClockOf(const Ui& ui);
// Today's date and the time of day, from the clock in use.
void GetToday(Ui& ui, int& year, int& month, int& day);
void GetClockTime(Ui& ui, int& hour, int& minute, int& second);
// Time left until the next whole second of the clock in use.
std::chrono::milliseconds UntilNextSecond(Ui& ui);

}  // namespace console

// The cost of the 暦注 (KOYOMI ON): one cursor step of the real main screen with the keyword and
// without it, and the almanac's first look-up of a year (the ephemeris work for that year).
#pragma once

namespace bench {

inline constexpr const char* kCursorStepOff = "CursorStep_koyomi_off";
inline constexpr const char* kCursorStepOn = "CursorStep_koyomi_on";
inline constexpr const char* kAlmanacYear = "Almanac_first_lookup_of_a_year";

// Registers the three benchmarks, repeated and reported by their median.
void RegisterKoyomiBenchmarks(int repetitions, double min_time);

}  // namespace bench

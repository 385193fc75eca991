// The instants the almanac is built on, from the ERFA library: the sun's apparent ecliptic
// longitude (true equinox and ecliptic of date) reaching a given value, and the new moons (the
// moon's apparent longitude equal to the sun's). Instants are Julian dates in Universal Time;
// the ephemerides run on Terrestrial Time, and TT − UT comes from the polynomials of Espenak and
// Meeus. The day of an instant is decided in Japan Standard Time (UTC+9), whatever the time
// zone of the machine.
#pragma once

namespace calendar {

// Julian date (UT) of 2000-01-01 12:00, and of 1970-01-01 00:00 (day 0 of DayNumber).
inline constexpr double kJ2000 = 2451545.0;
inline constexpr double kUnixEpochJd = 2440587.5;

// TT − UT in seconds at an instant (Espenak and Meeus, 2006; their year-range polynomials).
double DeltaTSeconds(double jd_ut);

// The sun's apparent geocentric ecliptic longitude in degrees [0, 360) at an instant (UT).
double SunApparentLongitude(double jd_ut);
// The moon's apparent longitude minus the sun's, in degrees [-180, 180), at an instant (UT).
double MoonSunElongation(double jd_ut);

// The instant (UT) the sun's apparent longitude reaches `longitude` degrees, the one nearest to
// `jd_ut_near` (which must lie within about 150 days of it).
double SunLongitudeInstant(double longitude, double jd_ut_near);
// The instant (UT) of the new moon nearest to `jd_ut_near` (within about 12 days of it).
double NewMoonInstant(double jd_ut_near);
// The mean new moon of lunation k (k = 0 near 2000-01-06), a first guess for NewMoonInstant.
double MeanNewMoon(long k);

// The day of an instant in Japan Standard Time, counted in days from 1970-01-01.
long JstDayNumber(double jd_ut);
// The seconds from the start of its JST day to the instant (0 to 86400).
double JstSecondsOfDay(double jd_ut);

}  // namespace calendar

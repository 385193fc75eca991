// The sun and the moon from ERFA: the earth's heliocentric and barycentric position and velocity
// (eraEpv00, VSOP2000-based), the moon's geocentric position (eraMoon98), the rotation to the mean
// ecliptic and equinox of date (eraEcm06, IAU 2006) and the nutation in longitude (eraNut00b),
// which carries the mean equinox to the true one. The sun is corrected for aberration (eraAb),
// the moon for light time; both are geocentric.
#include "calendar/ephemeris.h"

#include <erfa.h>
#include <erfam.h>

#include <cmath>

namespace calendar {
namespace {

constexpr double kSecondsPerDay = 86400.0;
constexpr double kJstOffsetDays = 9.0 / 24.0;
constexpr double kLightSecondsPerAu = ERFA_AULT;
constexpr double kDegreesPerRadian = 180.0 / ERFA_DPI;
// Mean rates, for the first step of each search: the sun's longitude and the moon's elongation.
constexpr double kSunDegreesPerDay = 360.0 / 365.242190;
constexpr double kElongationDegreesPerDay = 360.0 / 29.530588861;
// A search ends when its step is below this (about 0.01 s).
constexpr double kToleranceDays = 1e-7;
constexpr int kMaxSteps = 30;

double Wrap180(double degrees) {
  double d = std::fmod(degrees + 180.0, 360.0);
  if (d < 0) d += 360.0;
  return d - 180.0;
}

// The two-part Terrestrial Time ERFA takes, from an instant in UT.
struct Tt {
  double whole;
  double fraction;
};
Tt TtOf(double jd_ut) {
  const double whole = std::floor(jd_ut);
  return {whole, (jd_ut - whole) + DeltaTSeconds(jd_ut) / kSecondsPerDay};
}

// The apparent ecliptic longitude of date (radians) of a geocentric GCRS direction at TT.
double ApparentEclipticLongitude(const double direction[3], const Tt& tt) {
  double to_ecliptic[3][3];
  eraEcm06(tt.whole, tt.fraction, to_ecliptic);
  double ecliptic[3];
  eraRxp(to_ecliptic, const_cast<double*>(direction), ecliptic);
  double longitude = 0, latitude = 0;
  eraC2s(ecliptic, &longitude, &latitude);
  double dpsi = 0, deps = 0;
  eraNut00b(tt.whole, tt.fraction, &dpsi, &deps);
  return eraAnp(longitude + dpsi);
}

// The sun's apparent longitude in radians at TT.
double SunLongitudeRadians(const Tt& tt) {
  double heliocentric[2][3], barycentric[2][3];
  eraEpv00(tt.whole, tt.fraction, heliocentric, barycentric);
  // The sun seen from the earth; its own motion during the light time (a few km) is left out.
  double to_sun[3];
  for (int i = 0; i < 3; ++i) to_sun[i] = -heliocentric[0][i];
  double distance = 0, unit[3];
  eraPn(to_sun, &distance, unit);
  // The earth's barycentric velocity in units of c, for the aberration.
  double velocity[3];
  for (int i = 0; i < 3; ++i) velocity[i] = barycentric[1][i] * kLightSecondsPerAu / kSecondsPerDay;
  const double bm1 = std::sqrt(1.0 - eraPdp(velocity, velocity));
  double apparent[3];
  eraAb(unit, velocity, distance, bm1, apparent);
  return ApparentEclipticLongitude(apparent, tt);
}

// The moon's apparent longitude in radians at TT: its position when the light left it.
double MoonLongitudeRadians(const Tt& tt) {
  double pv[2][3];
  eraMoon98(tt.whole, tt.fraction, pv);
  const double light_days = std::sqrt(eraPdp(pv[0], pv[0])) * kLightSecondsPerAu / kSecondsPerDay;
  eraMoon98(tt.whole, tt.fraction - light_days, pv);
  return ApparentEclipticLongitude(pv[0], tt);
}

// The root of an increasing angle function (degrees, wrapped to [-180, 180)) by the secant
// method, starting at `x0` with the mean rate for the first step.
template <class Function>
double FindRoot(Function f, double x0, double mean_rate) {
  double f0 = f(x0);
  double x1 = x0 - f0 / mean_rate;
  for (int i = 0; i < kMaxSteps; ++i) {
    const double f1 = f(x1);
    const double slope = (f1 - f0) / (x1 - x0);
    const double x2 = x1 - f1 / (slope > 0 ? slope : mean_rate);
    x0 = x1;
    f0 = f1;
    x1 = x2;
    if (std::fabs(x1 - x0) < kToleranceDays) break;
  }
  return x1;
}

}  // namespace

double DeltaTSeconds(double jd_ut) {
  const double y = 2000.0 + (jd_ut - 2451544.5) / 365.2425;
  double u = 0;
  if (y < 1860) {
    u = (y - 1820) / 100;
    return -20 + 32 * u * u;
  }
  if (y < 1900) {
    u = y - 1860;
    return 7.62 + 0.5737 * u - 0.251754 * std::pow(u, 2) + 0.01680668 * std::pow(u, 3) -
           0.0004473624 * std::pow(u, 4) + std::pow(u, 5) / 233174;
  }
  if (y < 1920) {
    u = y - 1900;
    return -2.79 + 1.494119 * u - 0.0598939 * std::pow(u, 2) + 0.0061966 * std::pow(u, 3) -
           0.000197 * std::pow(u, 4);
  }
  if (y < 1941) {
    u = y - 1920;
    return 21.20 + 0.84493 * u - 0.076100 * std::pow(u, 2) + 0.0020936 * std::pow(u, 3);
  }
  if (y < 1961) {
    u = y - 1950;
    return 29.07 + 0.407 * u - std::pow(u, 2) / 233 + std::pow(u, 3) / 2547;
  }
  if (y < 1986) {
    u = y - 1975;
    return 45.45 + 1.067 * u - std::pow(u, 2) / 260 - std::pow(u, 3) / 718;
  }
  if (y < 2005) {
    u = y - 2000;
    return 63.86 + 0.3345 * u - 0.060374 * std::pow(u, 2) + 0.0017275 * std::pow(u, 3) +
           0.000651814 * std::pow(u, 4) + 0.00002373599 * std::pow(u, 5);
  }
  if (y < 2050) {
    u = y - 2000;
    return 62.92 + 0.32217 * u + 0.005589 * u * u;
  }
  if (y < 2150) {
    u = (y - 1820) / 100;
    return -20 + 32 * u * u - 0.5628 * (2150 - y);
  }
  u = (y - 1820) / 100;
  return -20 + 32 * u * u;
}

double SunApparentLongitude(double jd_ut) {
  return SunLongitudeRadians(TtOf(jd_ut)) * kDegreesPerRadian;
}

double MoonSunElongation(double jd_ut) {
  const Tt tt = TtOf(jd_ut);
  return Wrap180((MoonLongitudeRadians(tt) - SunLongitudeRadians(tt)) * kDegreesPerRadian);
}

double SunLongitudeInstant(double longitude, double jd_ut_near) {
  const double guess =
      jd_ut_near + Wrap180(longitude - SunApparentLongitude(jd_ut_near)) / kSunDegreesPerDay;
  return FindRoot([longitude](double t) { return Wrap180(SunApparentLongitude(t) - longitude); },
                  guess, kSunDegreesPerDay);
}

double NewMoonInstant(double jd_ut_near) {
  return FindRoot([](double t) { return MoonSunElongation(t); }, jd_ut_near,
                  kElongationDegreesPerDay);
}

double MeanNewMoon(long k) { return 2451550.09766 + 29.530588861 * static_cast<double>(k); }

long JstDayNumber(double jd_ut) {
  return static_cast<long>(std::floor(jd_ut - kUnixEpochJd + kJstOffsetDays));
}

double JstSecondsOfDay(double jd_ut) {
  const double days = jd_ut - kUnixEpochJd + kJstOffsetDays;
  return (days - std::floor(days)) * kSecondsPerDay;
}

}  // namespace calendar

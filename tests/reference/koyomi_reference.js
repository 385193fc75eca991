// Writes the reference instants for the almanac test from the npm package astronomy-engine:
// every new moon and every instant the sun's apparent ecliptic longitude (true equinox of date)
// reaches one of the listed longitudes, from November 1899 to February 2101. One line each:
//
//   moon 0 UT          or          sun LONGITUDE UT
//
// UT is the instant in Universal Time as days since 2000-01-01 12:00 UT, as the package gives
// it. Usage: node koyomi_reference.js PATH/TO/astronomy-engine > koyomi_reference.txt
'use strict';

const Astronomy = require(require("path").resolve(process.argv[2]));

const kStart = new Date(Date.UTC(1899, 10, 1));
const kEnd = new Date(Date.UTC(2101, 1, 1));
// Every multiple of 15 degrees, and the longitudes of 入梅 (80), 半夏生 (100) and the four
// beginnings of 土用 (27, 117, 207, 297).
const kSunLongitudes = [];
for (let l = 0; l < 360; l += 15) kSunLongitudes.push(l);
kSunLongitudes.push(27, 80, 100, 117, 207, 297);

const lines = [];
const endUt = Astronomy.MakeTime(kEnd).ut;

// A new moon is the instant the moon's apparent longitude equals the sun's. The package's
// MoonPhase compares directions without the aberration of the sun's light (about 20", some 40
// seconds of time), so each of its new moons is refined on the two apparent longitudes.
function ApparentElongation(time) {
  const moon = Astronomy.EclipticGeoMoon(time).lon;
  const sun = Astronomy.SunPosition(time).elon;
  let d = (moon - sun) % 360;
  if (d < -180) d += 360;
  if (d >= 180) d -= 360;
  return d;
}

let t = Astronomy.MakeTime(kStart);
for (;;) {
  const found = Astronomy.SearchMoonPhase(0, t, 40);
  if (found === null || found.ut > endUt) break;
  const apparent =
      Astronomy.Search(ApparentElongation, found.AddDays(-0.25), found.AddDays(0.25),
                       {dt_tolerance_seconds: 0.01});
  if (apparent === null) throw new Error(`no apparent new moon near ${found.date.toISOString()}`);
  lines.push(`moon 0 ${apparent.ut.toFixed(9)}`);
  t = found.AddDays(1);
}

for (const longitude of kSunLongitudes) {
  let from = Astronomy.MakeTime(kStart);
  for (;;) {
    const found = Astronomy.SearchSunLongitude(longitude, from, 370);
    if (found === null || found.ut > endUt) break;
    lines.push(`sun ${longitude} ${found.ut.toFixed(9)}`);
    from = found.AddDays(300);
  }
}

process.stdout.write(`# astronomy-engine new moons and solar longitudes, UT days from J2000\n`);
process.stdout.write(lines.join('\n') + '\n');

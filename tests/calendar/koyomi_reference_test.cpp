// The almanac against an independent ephemeris: the new moons and solar longitudes of the npm
// package astronomy-engine (fetched as data by tests/reference/fetch_astronomy_engine.sh), and an
// old calendar built here from its days by the rules as they are usually stated: anchor months
// 冬至 11, 春分 2, 夏至 5, 秋分 8, and a leap month only in a 冬至-to-冬至 year of 13 months, in
// the stretch where two anchor months stand four months apart. The machine's time zone is set to
// one far from Japan's for the whole suite: the days must still be those of JST.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "calendar/dates.h"
#include "calendar/ephemeris.h"
#include "calendar/koyomi.h"
#include "console/encoding.h"

namespace calendar {
namespace {

constexpr double kAllowedSeconds = 120.0;
constexpr double kSecondsPerDay = 86400.0;
constexpr int kFirstInstantYear = 1900;
constexpr int kLastInstantYear = 2100;
// The longitudes the almanac uses besides the 24 terms: 入梅, 半夏生 and the four 土用入り.
constexpr std::array<int, 6> kExtraLongitudes = {27, 80, 100, 117, 207, 297};
constexpr int kNewMoon = -1;  // the "longitude" of a new moon in the maps below

std::string Utf8(std::string_view sjis) { return console::SjisToUtf8(sjis).value_or("?"); }

std::string DateText(long day) {
  int y = 0, m = 0, d = 0;
  DateOfDayNumber(day, y, m, d);
  char text[16];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", y, m, d);
  return text;
}

// "YYYY-MM-DD HH:MM" of an instant in JST.
std::string JstMinute(double jd_ut) {
  const double seconds = JstSecondsOfDay(jd_ut);
  char text[16];
  std::snprintf(text, sizeof text, " %02d:%02d", static_cast<int>(seconds / 3600),
                static_cast<int>(std::fmod(seconds / 60, 60)));
  return DateText(JstDayNumber(jd_ut)) + text;
}

// The name an event has in the README's list of instants near midnight.
std::string EventName(int longitude) {
  if (longitude == kNewMoon) return "朔";
  if (longitude % 15 == 0) return Utf8(SekkiName(longitude));
  if (longitude == 80) return "入梅";
  if (longitude == 100) return "半夏生";
  return "土用入り";
}

bool NearMidnight(double jd_ut) {
  const double s = JstSecondsOfDay(jd_ut);
  return s < kAllowedSeconds || s > kSecondsPerDay - kAllowedSeconds;
}

std::string ReferencePath() {
  if (const char* path = std::getenv("YOTEIKA_KOYOMI_REFERENCE"); path != nullptr && *path != '\0')
    return path;
  return std::string(YOTEIKA_BINARY_DIR) + "/reference/koyomi_reference.txt";
}

bool OnPath(const char* program) {
  const char* path = std::getenv("PATH");
  if (path == nullptr) return false;
  std::stringstream dirs(path);
  std::string dir;
  while (std::getline(dirs, dir, ':')) {
    if (!dir.empty() && ::access((dir + "/" + program).c_str(), X_OK) == 0) return true;
  }
  return false;
}

// Instants by event ("longitude", kNewMoon for the new moons), each list in time order.
using Instants = std::map<int, std::vector<double>>;

// The reference file: "moon 0 UT" and "sun LONGITUDE UT", UT in days from J2000.
Instants ReadReference(const std::string& path) {
  Instants out;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    std::string kind;
    int longitude = 0;
    double ut = 0;
    if (!(fields >> kind >> longitude >> ut)) continue;
    out[kind == "moon" ? kNewMoon : longitude].push_back(kJ2000 + ut);
  }
  for (auto& [event, list] : out) std::sort(list.begin(), list.end());
  return out;
}

// The same events from the almanac, for the years 1900–2100.
Instants AlmanacInstants(Almanac& almanac) {
  Instants out;
  std::set<long> moon_days;
  for (int year = kFirstInstantYear; year <= kLastInstantYear + 1; ++year) {
    for (const AlmanacInstant& moon : almanac.NewMoonsOfWinterYear(year)) {
      if (moon_days.insert(moon.day).second) out[kNewMoon].push_back(moon.jd_ut);
    }
  }
  for (int year = kFirstInstantYear; year <= kLastInstantYear; ++year) {
    for (int longitude = 0; longitude < 360; longitude += 15)
      out[longitude].push_back(almanac.SunLongitudeInYear(year, longitude).jd_ut);
    for (int longitude : kExtraLongitudes)
      out[longitude].push_back(almanac.SunLongitudeInYear(year, longitude).jd_ut);
  }
  for (auto& [event, list] : out) std::sort(list.begin(), list.end());
  return out;
}

// The instant of the list nearest to jd.
double Nearest(const std::vector<double>& list, double jd) {
  const auto after = std::lower_bound(list.begin(), list.end(), jd);
  double best = after == list.end() ? list.back() : *after;
  if (after != list.begin() && std::fabs(*(after - 1) - jd) < std::fabs(best - jd))
    best = *(after - 1);
  return best;
}

// An old calendar built from the days of new moons and 中気 alone.
class ReferenceCalendar {
 public:
  // moons: new moon days in order; term_days: (longitude, Gregorian year) → day.
  ReferenceCalendar(std::vector<long> moons, std::map<std::pair<int, int>, long> term_days)
      : moons_(std::move(moons)), term_days_(std::move(term_days)) {
    for (const auto& [key, day] : term_days_) {
      if (key.first % 30 == 0) principal_days_.insert(day);
      if (key.first % 15 == 0) sekki_days_[day] = SekkiName(key.first);
    }
    numbers_.assign(moons_.size(), {0, 0, false});
    for (int year = kFirstInstantYear + 1; year <= kLastInstantYear; ++year) NumberYear(year);
  }

  KyurekiDate On(long day) const {
    const std::size_t i = MonthOf(day);
    KyurekiDate date = numbers_[i];
    date.day = static_cast<int>(day - moons_[i]) + 1;
    return date;
  }

  std::string_view SekkiOn(long day) const {
    const auto found = sekki_days_.find(day);
    return found == sekki_days_.end() ? std::string_view() : found->second;
  }

  long TermDay(int longitude, int year) const { return term_days_.at({longitude, year}); }

 private:
  std::size_t MonthOf(long day) const {
    return static_cast<std::size_t>(std::upper_bound(moons_.begin(), moons_.end(), day) -
                                    moons_.begin() - 1);
  }
  bool HoldsPrincipalTerm(std::size_t i) const {
    const auto term = principal_days_.lower_bound(moons_[i]);
    return term != principal_days_.end() && *term < moons_[i + 1];
  }

  // Numbers the months from the 冬至 month of year − 1 to the one before that of `year`.
  void NumberYear(int year) {
    const std::size_t first = MonthOf(TermDay(270, year - 1));
    const std::size_t next = MonthOf(TermDay(270, year));
    std::size_t leap = 0;  // none: month `first` is never the leap month
    if (next - first == 13) {
      const std::array<std::size_t, 5> anchors = {first, MonthOf(TermDay(0, year)),
                                                  MonthOf(TermDay(90, year)),
                                                  MonthOf(TermDay(180, year)), next};
      for (std::size_t a = 0; a + 1 < anchors.size() && leap == 0; ++a) {
        if (anchors[a + 1] - anchors[a] != 4) continue;
        for (std::size_t m = anchors[a] + 1; m < anchors[a + 1]; ++m) {
          if (!HoldsPrincipalTerm(m)) {
            leap = m;
            break;
          }
        }
      }
      if (leap == 0) {  // no stretch of four: the first month without a 中気
        for (std::size_t m = first + 1; m < next && leap == 0; ++m)
          if (!HoldsPrincipalTerm(m)) leap = m;
      }
    }
    int number = 11;
    for (std::size_t m = first; m < next; ++m) {
      if (m == leap) {
        numbers_[m] = {number, 1, true};
        continue;
      }
      if (m != first) number = number % 12 + 1;
      numbers_[m] = {number, 1, false};
    }
  }

  std::vector<long> moons_;
  std::map<std::pair<int, int>, long> term_days_;
  std::set<long> principal_days_;
  std::map<long, std::string_view> sekki_days_;
  std::vector<KyurekiDate> numbers_;
};

// The 六曜 names in the order of (month + day) mod 6.
const std::array<const char*, 6> kRokuyo = {"大安", "赤口", "先勝", "友引", "先負", "仏滅"};

// One reference instant whose day (JST) the almanac decides otherwise.
struct Disputed {
  int event;
  double reference;
  double ours;
};

class KoyomiReferenceTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (const char* tz = std::getenv("TZ")) saved_tz_ = tz;
    ::setenv("TZ", "America/Los_Angeles", 1);
    ::tzset();
    reference_ = new Instants(ReadReference(ReferencePath()));
    almanac_ = new Almanac;
    ours_ = new Instants(AlmanacInstants(*almanac_));
  }
  static void TearDownTestSuite() {
    delete ours_;
    delete almanac_;
    delete reference_;
    if (saved_tz_) {
      ::setenv("TZ", saved_tz_->c_str(), 1);
    } else {
      ::unsetenv("TZ");
    }
    ::tzset();
  }

  void SetUp() override {
    if (!reference_->empty()) return;
    const std::string path = ReferencePath();
    if (!OnPath("npm") || !OnPath("node"))
      GTEST_SKIP() << "npm or node is not installed, so the astronomy-engine reference is missing";
    const std::string how =
        "tests/reference/fetch_astronomy_engine.sh " YOTEIKA_BINARY_DIR "/reference";
    const char* ci = std::getenv("CI");
    if (ci != nullptr && *ci != '\0')
      FAIL() << "reference data missing at " << path << "; run " << how;
    GTEST_SKIP() << "reference data missing at " << path << "; run " << how;
  }

  // Each reference instant of 1900–2100 with the almanac's instant of the same event.
  template <class Visit>
  static void ForEachPair(Visit visit) {
    const double from = kUnixEpochJd + static_cast<double>(DayNumberOf(kFirstInstantYear, 1, 1));
    const double to = kUnixEpochJd + static_cast<double>(DayNumberOf(kLastInstantYear + 1, 1, 1));
    for (const auto& [event, list] : *reference_) {
      for (double reference : list) {
        if (reference < from || reference >= to) continue;
        visit(event, reference, Nearest(ours_->at(event), reference));
      }
    }
  }

  static std::vector<Disputed> DisputedInstants() {
    std::vector<Disputed> out;
    ForEachPair([&out](int event, double reference, double ours) {
      if (JstDayNumber(reference) != JstDayNumber(ours)) out.push_back({event, reference, ours});
    });
    return out;
  }

  // The reference days, with the disputed instants on the almanac's day when `patched`.
  static ReferenceCalendar CalendarOfReference(bool patched) {
    std::map<double, double> replaced;
    if (patched) {
      for (const Disputed& d : DisputedInstants()) replaced[d.reference] = d.ours;
    }
    auto day_of = [&replaced](double jd) {
      const auto r = replaced.find(jd);
      return JstDayNumber(r == replaced.end() ? jd : r->second);
    };
    std::vector<long> moons;
    for (double jd : reference_->at(kNewMoon)) moons.push_back(day_of(jd));
    std::map<std::pair<int, int>, long> terms;
    for (const auto& [event, list] : *reference_) {
      if (event == kNewMoon) continue;
      for (double jd : list) {
        int y = 0, m = 0, d = 0;
        DateOfDayNumber(JstDayNumber(jd), y, m, d);
        terms[{event, y}] = day_of(jd);
      }
    }
    return ReferenceCalendar(std::move(moons), std::move(terms));
  }

  static inline std::optional<std::string> saved_tz_;
  static inline Instants* reference_ = nullptr;
  static inline Almanac* almanac_ = nullptr;
  static inline Instants* ours_ = nullptr;
};

TEST_F(KoyomiReferenceTest, NewMoonsAndSunLongitudesAgreeWithinTwoMinutes) {
  ASSERT_GT(reference_->at(kNewMoon).size(), 2400u) << "the reference holds too few new moons";
  int compared = 0;
  ForEachPair([&compared](int event, double reference, double ours) {
    ++compared;
    EXPECT_LE(std::fabs(ours - reference) * kSecondsPerDay, kAllowedSeconds)
        << EventName(event) << " " << JstMinute(reference) << " JST in the reference, "
        << JstMinute(ours) << " here";
  });
  // Every event of the almanac has its reference partner, so none is missing or doubled.
  for (const auto& [event, list] : *ours_) {
    for (double jd : list) {
      if (JstDayNumber(jd) < DayNumberOf(kFirstInstantYear, 1, 1) + 2 ||
          JstDayNumber(jd) >= DayNumberOf(kLastInstantYear + 1, 1, 1) - 2)
        continue;
      EXPECT_LE(std::fabs(Nearest(reference_->at(event), jd) - jd) * kSecondsPerDay,
                kAllowedSeconds)
          << EventName(event) << " " << JstMinute(jd) << " has no reference partner";
    }
  }
  EXPECT_GT(compared, 8000);
}

TEST_F(KoyomiReferenceTest, DaysDecidedOtherwiseAreNearMidnightAndListedInTheReadme) {
  std::ifstream readme_file(YOTEIKA_SOURCE_DIR "/README.md");
  std::stringstream readme_text;
  readme_text << readme_file.rdbuf();
  std::vector<std::string> lines;
  for (std::string line; std::getline(readme_text, line);) lines.push_back(line);
  // A README row names the event and both answers, to the minute.
  auto listed = [&lines](int event, double ours, double reference) {
    return std::any_of(lines.begin(), lines.end(), [&](const std::string& line) {
      return line.find("| " + EventName(event) + " |") != std::string::npos &&
             line.find(JstMinute(ours)) != std::string::npos &&
             line.find(JstMinute(reference)) != std::string::npos;
    });
  };
  ForEachPair([&](int event, double reference, double ours) {
    if (JstDayNumber(reference) != JstDayNumber(ours)) {
      EXPECT_TRUE(NearMidnight(reference) || NearMidnight(ours))
          << EventName(event) << " falls on another day far from midnight: " << JstMinute(ours)
          << " here, " << JstMinute(reference) << " in the reference";
    }
    if (NearMidnight(reference) || NearMidnight(ours)) {
      EXPECT_TRUE(listed(event, ours, reference))
          << "README.md lists no row | " << EventName(event) << " | " << JstMinute(ours)
          << " ... | " << JstMinute(reference) << " ...";
    }
  });
}

TEST_F(KoyomiReferenceTest, EveryDay1901To2099AgreesWithTheReferenceCalendar) {
  // The reference calendar on the almanac's days for the disputed instants (all near midnight,
  // see the test above) must agree on every day; on the reference's own days, only the days
  // those instants decide may differ.
  const ReferenceCalendar patched = CalendarOfReference(true);
  const ReferenceCalendar pure = CalendarOfReference(false);
  const long first = DayNumberOf(kFirstKoyomiYear, 1, 1);
  const long last = DayNumberOf(kLastKoyomiYear, 12, 31);
  int mismatches = 0;
  for (long day = first; day <= last && mismatches < 20; ++day) {
    int y = 0, m = 0, d = 0;
    DateOfDayNumber(day, y, m, d);
    const std::optional<KoyomiDay> got = almanac_->DayOf(y, m, d);
    ASSERT_TRUE(got.has_value()) << DateText(day);
    const KyurekiDate want = patched.On(day);
    const std::string want_rokuyo = kRokuyo[static_cast<std::size_t>((want.month + want.day) % 6)];
    const bool same = got->kyureki == want && Utf8(RokuyoName(got->rokuyo)) == want_rokuyo &&
                      got->sekki == patched.SekkiOn(day);
    if (!same) ++mismatches;
    EXPECT_TRUE(same) << DateText(day) << ": " << Utf8(KyurekiText(got->kyureki)) << " "
                      << Utf8(RokuyoName(got->rokuyo)) << " [" << Utf8(got->sekki)
                      << "], the reference " << Utf8(KyurekiText(want)) << " " << want_rokuyo
                      << " [" << Utf8(patched.SekkiOn(day)) << "]";
    const bool pure_differs = !(pure.On(day) == want) || pure.SekkiOn(day) != patched.SekkiOn(day);
    if (pure_differs) {
      // Printed for the README's list of days.
      std::printf("decided by an instant near midnight: %s here %s [%s], reference %s [%s]\n",
                  DateText(day).c_str(), Utf8(KyurekiText(want)).c_str(),
                  Utf8(patched.SekkiOn(day)).c_str(), Utf8(KyurekiText(pure.On(day))).c_str(),
                  Utf8(pure.SekkiOn(day)).c_str());
    }
  }
}

TEST_F(KoyomiReferenceTest, ZassetsuFallOnTheDaysOfTheirLongitudesAndOffsets) {
  const ReferenceCalendar patched = CalendarOfReference(true);
  struct Rule {
    const char* name;
    int longitude;
    int offset;  // days after the longitude's day
  };
  const Rule kRules[] = {
      {"節分", 315, -1},    {"八十八夜", 315, 87}, {"二百十日", 315, 209}, {"二百二十日", 315, 219},
      {"彼岸入り", 0, -3},  {"彼岸明け", 0, 3},    {"彼岸入り", 180, -3},  {"彼岸明け", 180, 3},
      {"入梅", 80, 0},      {"半夏生", 100, 0},    {"土用入り", 297, 0},   {"土用入り", 27, 0},
      {"土用入り", 117, 0}, {"土用入り", 207, 0},
  };
  for (int year = kFirstKoyomiYear; year <= kLastKoyomiYear; ++year) {
    for (const Rule& rule : kRules) {
      const long day = patched.TermDay(rule.longitude, year) + rule.offset;
      int y = 0, m = 0, d = 0;
      DateOfDayNumber(day, y, m, d);
      const std::optional<KoyomiDay> got = almanac_->DayOf(y, m, d);
      ASSERT_TRUE(got.has_value());
      std::vector<std::string> names;
      for (std::string_view z : got->zassetsu) names.push_back(Utf8(z));
      EXPECT_NE(std::find(names.begin(), names.end(), rule.name), names.end())
          << DateText(day) << " should be " << rule.name;
    }
  }
}

}  // namespace
}  // namespace calendar

// The almanac: old-calendar months from the new moons and the 中気, 六曜, 節気, 雑節 and 干支.
//
// The months of the old calendar, by the rules of the 天保暦 as the 国立天文台 applies them:
// - a month begins on the day (JST) of a new moon and lasts until the day before the next one;
//   it holds a 中気 (the sun at a multiple of 30 degrees) when the 中気's day lies within it;
// - the month holding 冬至 is the 11th; from one 冬至 month to the next there are 12 or 13
//   months. With 12 there is no leap month, even where a month holds no 中気 (so 2033-08-25
//   begins 8月, though it has none);
// - with 13, one month between is the leap month (閏) of the month before it. The anchors 春分
//   (2nd month), 夏至 (5th) and 秋分 (8th) say where: the leap month is the month without a 中気
//   in the stretch where two anchor months stand four months apart instead of three. Here every
//   month without a 中気 is tried and the one that keeps the most anchors on their months wins;
//   where two keep them all, the earlier wins. That choice is left open only in 2033–34, whose
//   stretch from 冬至 to 春分 has two months without a 中気 (2033-12-22 and 2034-02-19): the
//   earlier makes 閏11月, the solution the almanac makers have recommended and taken here.
#include "calendar/koyomi.h"

#include <array>
#include <chrono>
#include <cmath>

#include "calendar/dates.h"
#include "calendar/ephemeris.h"
#include "console/encoding.h"

namespace calendar {
namespace {

constexpr int kWinterSolstice = 270;
constexpr int kTermStep = 15;
constexpr int kStems = 10;
constexpr int kBranches = 12;
constexpr int kCycle = 60;
// The 干支 of day 0 (1970-01-01) is 辛巳, index 17 of the cycle.
constexpr long kKanshiOfDayZero = 17;
constexpr int kStemTsuchinoe = 4;  // 戊
constexpr int kBranchUshi = 1;     // 丑
constexpr double kDaysPerYear = 365.242190;
constexpr double kSynodicMonth = 29.530588861;

// The longitudes an almanac year needs: the 24 terms and those of 入梅 (80), 半夏生 (100) and
// the beginnings of the four 土用 (297, 27, 117, 207).
constexpr std::array<int, 30> kYearLongitudes = {285, 297, 300, 315, 330, 345, 0,   15,  27,  30,
                                                 45,  60,  75,  80,  90,  100, 105, 117, 120, 135,
                                                 150, 165, 180, 195, 207, 210, 225, 240, 255, 270};

// The 中気 from 冬至 of the year before to the last one before the next 冬至, in order.
constexpr std::array<int, 12> kPrincipalTerms = {270, 300, 330, 0,   30,  60,
                                                 90,  120, 150, 180, 210, 240};
// The anchors besides 冬至 and the month each must fall on.
struct Anchor {
  int longitude;
  int month;
};
constexpr std::array<Anchor, 3> kAnchors = {{{0, 2}, {90, 5}, {180, 8}}};

// The number of month i of a winter year (0 is the 冬至 month, 11) when month `leap` is the
// leap month (-1: none).
KyurekiDate MonthNumber(int i, int leap) {
  if (leap >= 0 && i == leap) return {MonthNumber(i - 1, leap).month, 1, true};
  const int counted = (leap >= 0 && i > leap) ? i - 1 : i;
  return {(10 + counted) % 12 + 1, 1, false};
}

// The index of the month holding a day: the last month that begins on or before it.
int MonthHolding(const std::vector<AlmanacInstant>& new_moons, long day) {
  int index = -1;
  for (std::size_t i = 0; i < new_moons.size(); ++i) {
    if (new_moons[i].day <= day) index = static_cast<int>(i);
  }
  return index;
}

// The 干支 of a day number, 0 to 59 (day numbers before 1970 are negative).
long KanshiOfDayNumber(long day_number) {
  const long k = (day_number + kKanshiOfDayZero) % kCycle;
  return k < 0 ? k + kCycle : k;
}

// Distance in days from an instant to a whole JST day (0 when the instant falls on it).
double DistanceToDay(double jd_ut, long day) {
  const long instant_day = JstDayNumber(jd_ut);
  const double into_day = JstSecondsOfDay(jd_ut) / 86400.0;
  if (day == instant_day) return 0;
  if (day < instant_day) return static_cast<double>(instant_day - day - 1) + into_day;
  return static_cast<double>(day - instant_day) - into_day;
}

// The 戊 day nearest to an instant (社日): the earlier one when the instant falls before noon
// of a day midway between two, the later one after noon.
long NearestTsuchinoeDay(double jd_ut) {
  const long day = JstDayNumber(jd_ut);
  long best = day;
  double best_distance = 1e9;
  for (long d = day - kStems / 2; d <= day + kStems / 2; ++d) {
    if (KanshiOfDayNumber(d) % kStems != kStemTsuchinoe) continue;
    const double distance = DistanceToDay(jd_ut, d);
    if (distance < best_distance) {
      best = d;
      best_distance = distance;
    }
  }
  return best;
}

}  // namespace

long DayNumberOf(int year, int month, int day) {
  using namespace std::chrono;
  return sys_days(std::chrono::year(year) / month / day).time_since_epoch().count();
}

void DateOfDayNumber(long day_number, int& year, int& month, int& day) {
  using namespace std::chrono;
  const year_month_day ymd{sys_days(days(day_number))};
  year = static_cast<int>(ymd.year());
  month = static_cast<int>(static_cast<unsigned>(ymd.month()));
  day = static_cast<int>(static_cast<unsigned>(ymd.day()));
}

Rokuyo RokuyoOf(const KyurekiDate& date) {
  return static_cast<Rokuyo>((date.month + date.day) % 6);
}

std::string_view RokuyoName(Rokuyo rokuyo) {
  static const std::array<std::string_view, 6> kNames = {"大安"_sj, "赤口"_sj, "先勝"_sj,
                                                         "友引"_sj, "先負"_sj, "仏滅"_sj};
  return kNames[static_cast<std::size_t>(rokuyo)];
}

int KanshiOf(int year, int month, int day) {
  return static_cast<int>(KanshiOfDayNumber(DayNumberOf(year, month, day)));
}

std::string KanshiName(int kanshi) {
  static const std::array<std::string_view, kStems> kStemNames = {
      "甲"_sj, "乙"_sj, "丙"_sj, "丁"_sj, "戊"_sj, "己"_sj, "庚"_sj, "辛"_sj, "壬"_sj, "癸"_sj};
  static const std::array<std::string_view, kBranches> kBranchNames = {
      "子"_sj, "丑"_sj, "寅"_sj, "卯"_sj, "辰"_sj, "巳"_sj,
      "午"_sj, "未"_sj, "申"_sj, "酉"_sj, "戌"_sj, "亥"_sj};
  const int k = ((kanshi % kCycle) + kCycle) % kCycle;
  return std::string(kStemNames[static_cast<std::size_t>(k % kStems)]) +
         std::string(kBranchNames[static_cast<std::size_t>(k % kBranches)]);
}

std::string_view SekkiName(int longitude) {
  static const std::array<std::string_view, 24> kNames = {
      "春分"_sj, "清明"_sj, "穀雨"_sj, "立夏"_sj, "小満"_sj, "芒種"_sj, "夏至"_sj, "小暑"_sj,
      "大暑"_sj, "立秋"_sj, "処暑"_sj, "白露"_sj, "秋分"_sj, "寒露"_sj, "霜降"_sj, "立冬"_sj,
      "小雪"_sj, "大雪"_sj, "冬至"_sj, "小寒"_sj, "大寒"_sj, "立春"_sj, "雨水"_sj, "啓蟄"_sj};
  const int l = ((longitude % 360) + 360) % 360;
  if (l % kTermStep != 0) return {};
  return kNames[static_cast<std::size_t>(l / kTermStep)];
}

std::string KyurekiText(const KyurekiDate& date) {
  return std::string("旧"_sj) + (date.leap ? std::string("閏"_sj) : std::string()) +
         std::to_string(date.month) + std::string("月"_sj) + std::to_string(date.day) +
         std::string("日"_sj);
}

std::string SekkiAndZassetsu(const KoyomiDay& day) {
  std::string out(day.sekki);
  for (std::string_view z : day.zassetsu) {
    if (!out.empty()) out += ' ';
    out += z;
  }
  return out;
}

const Almanac::YearTerms& Almanac::TermsOf(int year) {
  if (auto found = terms_.find(year); found != terms_.end()) return found->second;
  YearTerms terms;
  // First guesses from the mean sun, counted from about the vernal equinox of the year.
  const double equinox = kUnixEpochJd + static_cast<double>(DayNumberOf(year, 3, 20)) + 0.5;
  for (int longitude : kYearLongitudes) {
    const int offset = longitude > kWinterSolstice ? longitude - 360 : longitude;
    const double guess = equinox + offset / 360.0 * kDaysPerYear;
    const double jd = SunLongitudeInstant(longitude, guess);
    terms.by_longitude[longitude] = {jd, JstDayNumber(jd)};
  }
  return terms_.emplace(year, std::move(terms)).first->second;
}

AlmanacInstant Almanac::SunLongitudeInYear(int year, int longitude) {
  const YearTerms& terms = TermsOf(year);
  const auto found = terms.by_longitude.find(longitude);
  if (found != terms.by_longitude.end()) return found->second;
  const double equinox = kUnixEpochJd + static_cast<double>(DayNumberOf(year, 3, 20)) + 0.5;
  const int offset = longitude > kWinterSolstice ? longitude - 360 : longitude;
  const double jd = SunLongitudeInstant(longitude, equinox + offset / 360.0 * kDaysPerYear);
  return {jd, JstDayNumber(jd)};
}

const Almanac::WinterYear& Almanac::WinterYearOf(int year) {
  if (auto found = winter_years_.find(year); found != winter_years_.end()) return found->second;
  const AlmanacInstant solstice_before = TermsOf(year - 1).by_longitude.at(kWinterSolstice);
  const AlmanacInstant solstice = TermsOf(year).by_longitude.at(kWinterSolstice);

  // Every new moon from the one before the first solstice to the first after the second.
  std::vector<AlmanacInstant> moons;
  long first_k =
      static_cast<long>(std::floor((solstice_before.jd_ut - MeanNewMoon(0)) / kSynodicMonth)) - 1;
  for (long k = first_k;; ++k) {
    const double jd = NewMoonInstant(MeanNewMoon(k));
    moons.push_back({jd, JstDayNumber(jd)});
    if (moons.back().day > solstice.day) break;
  }
  while (moons.front().day > solstice_before.day) {  // a guess too late: one month earlier
    const double jd = NewMoonInstant(MeanNewMoon(--first_k));
    moons.insert(moons.begin(), {jd, JstDayNumber(jd)});
  }
  const int first = MonthHolding(moons, solstice_before.day);
  const int last = MonthHolding(moons, solstice.day);
  WinterYear winter;
  winter.new_moons.assign(moons.begin() + first, moons.begin() + last + 1);
  const int months = last - first;

  // Which month holds which 中気.
  std::map<int, int> month_of_term;
  std::vector<bool> has_term(static_cast<std::size_t>(months), false);
  for (std::size_t t = 0; t < kPrincipalTerms.size(); ++t) {
    const int longitude = kPrincipalTerms[t];
    const AlmanacInstant term = TermsOf(t == 0 ? year - 1 : year).by_longitude.at(longitude);
    const int m = MonthHolding(winter.new_moons, term.day);
    month_of_term[longitude] = m;
    if (m >= 0 && m < months) has_term[static_cast<std::size_t>(m)] = true;
  }

  int leap = -1;
  if (months > 12) {
    int best_kept = -1;
    for (int candidate = 1; candidate < months; ++candidate) {
      if (has_term[static_cast<std::size_t>(candidate)]) continue;
      int kept = 0;
      for (const Anchor& anchor : kAnchors) {
        const KyurekiDate shown = MonthNumber(month_of_term[anchor.longitude], candidate);
        if (!shown.leap && shown.month == anchor.month) ++kept;
      }
      if (kept > best_kept) {  // the earlier of equals stays
        best_kept = kept;
        leap = candidate;
      }
    }
  }
  for (int i = 0; i < months; ++i)
    winter.months.push_back(
        {winter.new_moons[static_cast<std::size_t>(i)].day, MonthNumber(i, leap)});
  return winter_years_.emplace(year, std::move(winter)).first->second;
}

std::vector<AlmanacInstant> Almanac::NewMoonsOfWinterYear(int year) {
  return WinterYearOf(year).new_moons;
}

std::optional<KyurekiDate> Almanac::KyurekiOf(long day_number, int year) {
  // The winter year that ends with the 冬至 month of `year`, or the next one from that month on.
  const WinterYear* winter = &WinterYearOf(year);
  if (day_number >= winter->new_moons.back().day) winter = &WinterYearOf(year + 1);
  const Month* holding = nullptr;
  for (const Month& m : winter->months) {
    if (m.first_day <= day_number) holding = &m;
  }
  if (holding == nullptr) return std::nullopt;
  KyurekiDate date = holding->first;
  date.day = static_cast<int>(day_number - holding->first_day) + 1;
  return date;
}

std::vector<std::string_view> Almanac::ZassetsuOf(long day_number, int year) {
  const YearTerms& terms = TermsOf(year);
  auto day_of = [&terms](int longitude) { return terms.by_longitude.at(longitude).day; };
  const long risshun = day_of(315);
  std::vector<std::string_view> out;
  auto add_if = [&out, day_number](long day, std::string_view name) {
    if (day == day_number) out.push_back(name);
  };
  // The 丑 days of the 土用 that begins at `start` and ends the day before the term `end`.
  auto add_ushi_days = [&](int start, int end) {
    int found = 0;
    for (long d = day_of(start); d < day_of(end); ++d) {
      if (KanshiOfDayNumber(d) % kBranches != kBranchUshi) continue;
      add_if(d, found++ == 0 ? "土用の丑の日"_sj : "二の丑"_sj);
    }
  };
  add_if(day_of(297), "土用入り"_sj);
  add_ushi_days(297, 315);
  add_if(risshun - 1, "節分"_sj);
  add_if(NearestTsuchinoeDay(terms.by_longitude.at(0).jd_ut), "社日"_sj);
  add_if(day_of(0) - 3, "彼岸入り"_sj);
  add_if(day_of(0) + 3, "彼岸明け"_sj);
  add_if(day_of(27), "土用入り"_sj);
  add_ushi_days(27, 45);
  add_if(risshun + 87, "八十八夜"_sj);
  add_if(day_of(80), "入梅"_sj);
  add_if(day_of(100), "半夏生"_sj);
  add_if(day_of(117), "土用入り"_sj);
  add_ushi_days(117, 135);
  add_if(risshun + 209, "二百十日"_sj);
  add_if(risshun + 219, "二百二十日"_sj);
  add_if(NearestTsuchinoeDay(terms.by_longitude.at(180).jd_ut), "社日"_sj);
  add_if(day_of(180) - 3, "彼岸入り"_sj);
  add_if(day_of(180) + 3, "彼岸明け"_sj);
  add_if(day_of(207), "土用入り"_sj);
  add_ushi_days(207, 225);
  return out;
}

std::optional<KoyomiDay> Almanac::DayOf(int year, int month, int day) {
  if (year < kFirstKoyomiYear || year > kLastKoyomiYear || month < 1 || month > 12 || day < 1 ||
      day > DaysInMonth(year, month))
    return std::nullopt;
  const long day_number = DayNumberOf(year, month, day);
  const std::optional<KyurekiDate> kyureki = KyurekiOf(day_number, year);
  if (!kyureki) return std::nullopt;
  KoyomiDay out;
  out.kyureki = *kyureki;
  out.rokuyo = RokuyoOf(*kyureki);
  for (const auto& [longitude, instant] : TermsOf(year).by_longitude) {
    if (longitude % kTermStep == 0 && instant.day == day_number) out.sekki = SekkiName(longitude);
  }
  out.zassetsu = ZassetsuOf(day_number, year);
  out.kanshi = static_cast<int>(KanshiOfDayNumber(day_number));
  return out;
}

}  // namespace calendar

// 暦注: the old lunisolar date (旧暦) of a day by the rules of the 天保暦, its 六曜, the
// 二十四節気 and 雑節 that fall on it and its 干支, for the days of 1901–2099. Days are decided in
// Japan Standard Time from the instants of ephemeris.h. The Almanac computes one year at a time
// when it is first asked for and keeps it; it holds no other state.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace calendar {

inline constexpr int kFirstKoyomiYear = 1901;
inline constexpr int kLastKoyomiYear = 2099;

// A date of the old calendar: its month (1–12), whether that month is the leap month (閏) of
// the month of the same number, and the day (1–30).
struct KyurekiDate {
  int month = 0;
  int day = 0;
  bool leap = false;
  bool operator==(const KyurekiDate&) const = default;
};

// The six days in the order of (month + day) mod 6.
enum class Rokuyo { kTaian = 0, kShakku, kSensho, kTomobiki, kSenbu, kButsumetsu };

// What the almanac says about one day; every text is Shift-JIS.
struct KoyomiDay {
  KyurekiDate kyureki;
  Rokuyo rokuyo = Rokuyo::kTaian;
  std::string_view sekki;                  // the 二十四節気 of the day, or empty
  std::vector<std::string_view> zassetsu;  // the 雑節 of the day, in the order of the year
  int kanshi = 0;                          // 0 甲子 … 59 癸亥
};

// 六曜 of an old-calendar date: (month + day) mod 6, a leap month counting as its month.
Rokuyo RokuyoOf(const KyurekiDate& date);
// "大安", "赤口", "先勝", "友引", "先負", "仏滅".
std::string_view RokuyoName(Rokuyo rokuyo);
// The 干支 of a Gregorian date, 0 (甲子) to 59 (癸亥); valid for any date.
int KanshiOf(int year, int month, int day);
// "甲子" … "癸亥".
std::string KanshiName(int kanshi);
// The 二十四節気 whose sun longitude is the multiple of 15 degrees: 0 春分 … 315 立春 … 345 啓蟄.
std::string_view SekkiName(int longitude);
// "旧11月2日", "旧閏11月2日".
std::string KyurekiText(const KyurekiDate& date);
// The 節気 and the 雑節 of a day joined by blanks ("冬至", "彼岸入り 社日"), or empty.
std::string SekkiAndZassetsu(const KoyomiDay& day);

// The instant (Julian date, UT) of an event the almanac is built on, and its day in JST
// (days from 1970-01-01).
struct AlmanacInstant {
  double jd_ut = 0;
  long day = 0;
};

class Almanac {
 public:
  // The 暦注 of a date from 1901 to 2099; nullopt for any other date.
  std::optional<KoyomiDay> DayOf(int year, int month, int day);

  // The new moons from the one holding the winter solstice of year − 1 to the one holding that
  // of `year`, that one included: the first days of the months of one old-calendar year.
  std::vector<AlmanacInstant> NewMoonsOfWinterYear(int year);
  // The instant in the Gregorian year when the sun's apparent longitude reaches `longitude`
  // (a multiple of 15, or 27, 80, 100, 117, 207, 297).
  AlmanacInstant SunLongitudeInYear(int year, int longitude);

 private:
  struct Month {
    long first_day = 0;
    KyurekiDate first;  // day 1
  };
  struct WinterYear {
    std::vector<AlmanacInstant> new_moons;  // month starts, the next year's first included
    std::vector<Month> months;
  };
  struct YearTerms {
    std::map<int, AlmanacInstant> by_longitude;
  };

  const YearTerms& TermsOf(int year);
  const WinterYear& WinterYearOf(int year);
  std::optional<KyurekiDate> KyurekiOf(long day_number, int year);
  std::vector<std::string_view> ZassetsuOf(long day_number, int year);

  std::map<int, YearTerms> terms_;
  std::map<int, WinterYear> winter_years_;
};

// Days from 1970-01-01 of a Gregorian date, and back.
long DayNumberOf(int year, int month, int day);
void DateOfDayNumber(long day_number, int& year, int& month, int& day);

}  // namespace calendar

#include "data_set.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string_view>
#include <system_error>

#include "calendar/dates.h"
#include "console/encoding.h"
#include "data/recurring_format.h"
#include "data/schedule.h"

namespace bench {
namespace {

constexpr std::string_view kLineEnd = "\r\n";
constexpr int kMaxLinesPerBusyDay = 7;
constexpr int kMeanLinesPerBusyDay = 4;

// SplitMix64: a small generator whose sequence is the same on every machine and library.
class Random {
 public:
  explicit Random(std::uint64_t seed) : state_(seed) {}
  std::uint64_t Next() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
  }
  // A number in [0, n).
  std::size_t Below(std::size_t n) { return static_cast<std::size_t>(Next() % n); }
  // True with the given chance in percent.
  bool Percent(int chance) { return Below(100) < static_cast<std::size_t>(chance); }
  // A number in [0, 1).
  double Unit() { return static_cast<double>(Next() >> 11) * (1.0 / 9007199254740992.0); }

 private:
  std::uint64_t state_;
};

// The phrase lists of the settings table (each item at most 18 Shift-JIS bytes).
// The settings table's keywords of the three categories' phrase lists.
const std::array<std::string_view, 3>& CategoryNames() {
  static const std::array<std::string_view, 3> kNames = {"WORK", "PRIVATE", "ETC"};
  return kNames;
}

// What each category's entries are about.
const std::array<std::vector<std::string_view>, 3>& WhatLists() {
  static const std::array<std::vector<std::string_view>, 3> kLists = {{
      {"会議"_sj, "打ち合わせ"_sj, "出張"_sj, "締め切り"_sj, "来客"_sj, "研修"_sj, "営業"_sj,
       "商談"_sj, "面接"_sj, "朝礼"_sj, "報告会"_sj, "資料作成"_sj, "プレゼン"_sj, "納品"_sj,
       "棚卸し"_sj, "決算"_sj, "外回り"_sj, "健康診断"_sj, "残業"_sj},
      {"買い物"_sj, "映画"_sj, "歯医者"_sj, "食事会"_sj, "病院"_sj, "美容院"_sj, "飲み会"_sj,
       "旅行"_sj, "デート"_sj, "誕生会"_sj, "同窓会"_sj, "習い事"_sj, "ジム"_sj, "ドライブ"_sj,
       "釣り"_sj, "墓参り"_sj, "引っ越し"_sj, "家族サービス"_sj},
      {"銀行"_sj, "市役所"_sj, "郵便局"_sj, "振り込み"_sj, "支払い"_sj, "車検"_sj, "免許更新"_sj,
       "町内会"_sj, "ゴミ当番"_sj, "確定申告"_sj, "書類提出"_sj, "予約"_sj},
  }};
  return kLists;
}

// When, where and with whom.
const std::vector<std::string_view>& WhenList() {
  static const std::vector<std::string_view> kList = {
      "朝"_sj,   "午前"_sj, "昼"_sj,   "午後"_sj, "夕方"_sj, "夜"_sj,
      "八時"_sj, "九時"_sj, "十時"_sj, "正午"_sj, "一時"_sj, "二時"_sj,
      "三時"_sj, "四時"_sj, "五時"_sj, "六時"_sj, "七時"_sj, "十一時"_sj};
  return kList;
}

const std::vector<std::string_view>& WhereList() {
  static const std::vector<std::string_view> kList = {
      "本社"_sj,   "支社"_sj, "会議室"_sj, "応接室"_sj,     "事務所"_sj, "工場"_sj,
      "取引先"_sj, "駅前"_sj, "喫茶店"_sj, "レストラン"_sj, "ホテル"_sj, "空港"_sj,
      "自宅"_sj,   "実家"_sj, "公園"_sj,   "デパート"_sj};
  return kList;
}

const std::vector<std::string_view>& WhoList() {
  static const std::vector<std::string_view> kList = {
      "社長"_sj, "部長"_sj, "課長"_sj, "係長"_sj, "同僚"_sj, "部下"_sj, "お客様"_sj, "家族"_sj,
      "妻"_sj,   "夫"_sj,   "子供"_sj, "両親"_sj, "友人"_sj, "先生"_sj, "恋人"_sj};
  return kList;
}

// One item of the list, at random.
template <typename List>
std::string_view Pick(Random& random, const List& list) {
  return list[random.Below(list.size())];
}

// A text as the composition builds it: "WHATが[WHOと][WHENから][WHEREで]" or "WHOのWHAT...".
std::string ComposedText(Random& random, int category) {
  std::string text;
  const std::string_view what = Pick(random, WhatLists()[static_cast<std::size_t>(category)]);
  const bool with_who = random.Percent(50);
  const std::string_view who = Pick(random, WhoList());
  if (with_who && random.Percent(20)) {
    text.append(who).append("の"_sj).append(what);
  } else {
    text.append(what).append("が"_sj);
    if (with_who) text.append(who).append("と"_sj);
  }
  if (random.Percent(60)) text.append(Pick(random, WhenList())).append("から"_sj);
  if (random.Percent(60)) text.append(Pick(random, WhereList())).append("で"_sj);
  return text.substr(0, console::SjisCutLength(text, data::kMaxTextBytes));
}

// Every date of the data set's years in order.
std::vector<DataDate> AllDates() {
  std::vector<DataDate> dates;
  for (int year = kFirstYear; year <= kLastYear; ++year) {
    for (int month = 1; month <= 12; ++month) {
      const int length = calendar::DaysInMonth(year, month);
      for (int day = 1; day <= length; ++day) dates.push_back({year, month, day});
    }
  }
  return dates;
}

// How many lines each date gets: `lines` in all, 1 to 7 on the busy days, which are drawn
// evenly at random (about four lines on a busy day while there are days enough).
std::vector<int> LinesPerDate(Random& random, std::size_t dates, int lines) {
  std::vector<int> counts(dates, 0);
  const auto total = static_cast<std::size_t>(std::max(lines, 0));
  std::size_t busy = std::max((total + kMeanLinesPerBusyDay - 1) / kMeanLinesPerBusyDay,
                              (total + kMaxLinesPerBusyDay - 1) / kMaxLinesPerBusyDay);
  busy = std::min({busy, dates, total});
  // Selection sampling keeps the chosen days in date order with every subset equally likely.
  std::vector<std::size_t> chosen;
  for (std::size_t t = 0; t < dates && chosen.size() < busy; ++t) {
    if (random.Unit() * static_cast<double>(dates - t) <
        static_cast<double>(busy - chosen.size())) {
      chosen.push_back(t);
      counts[t] = 1;
    }
  }
  std::vector<std::size_t> open = chosen;  // busy days that can take another line
  for (std::size_t left = total - chosen.size(); left > 0 && !open.empty(); --left) {
    const std::size_t k = random.Below(open.size());
    if (++counts[open[k]] == kMaxLinesPerBusyDay) {
      open[k] = open.back();
      open.pop_back();
    }
  }
  return counts;
}

// Writes bytes to a file in the directory.
bool WriteBytes(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out.flush());
}

// The schedule file's bytes (CR LF line ends); the middle line's day and its lines go to `info`.
std::string BuildScheduleFile(int lines, DataSetInfo& info) {
  Random random(0x594F5445494B41ULL + static_cast<std::uint64_t>(lines));
  const std::vector<DataDate> dates = AllDates();
  const std::vector<int> counts = LinesPerDate(random, dates.size(), lines);
  std::string bytes;
  bytes.reserve(static_cast<std::size_t>(lines) * 40);
  const int middle = lines / 2;
  int written = 0;
  for (std::size_t i = 0; i < dates.size(); ++i) {
    const DataDate& date = dates[i];
    const bool middle_day = written <= middle && middle < written + counts[i];
    for (int n = 0; n < counts[i]; ++n) {
      data::ScheduleEntry entry;
      entry.year = date.year;
      entry.month = date.month;
      entry.day = date.day;
      entry.category = static_cast<int>(random.Below(3));
      entry.secret = random.Percent(5) ? 1 : 0;
      entry.notice = random.Percent(8) ? 1 : 0;
      entry.text = ComposedText(random, entry.category);
      const std::string line = data::FormatScheduleEntry(entry);
      bytes += line;
      bytes += kLineEnd;
      if (middle_day) info.middle_day_lines.push_back(line);
    }
    if (middle_day) info.middle_day = date;
    written += counts[i];
  }
  return bytes;
}

}  // namespace

std::string SettingsTableBytes() {
  std::string bytes;
  const auto add = [&bytes](std::string_view line) {
    bytes += line;
    bytes += kLineEnd;
  };
  add(";YOTEIKAの設定ファイル（ベンチマーク用）"_sj);
  add("EDITOR");
  add("vi");
  add("SECRET");
  add("秘密の予定です。"_sj);
  add("TIMES");
  add("9");
  add("MOJISIZE");
  add("0");
  for (std::size_t c = 0; c < CategoryNames().size(); ++c) {
    add(CategoryNames()[c]);
    for (const auto item : WhatLists()[c]) add(item);
  }
  add("WHEN");
  for (const auto item : WhenList()) add(item);
  add("WHERE");
  for (const auto item : WhereList()) add(item);
  add("WHO");
  for (const auto item : WhoList()) add(item);
  return bytes;
}

std::string RecurringFileBytes() {
  Random random(0x43414CULL);
  std::string bytes;
  const auto add = [&bytes](const std::string& line) {
    bytes += line;
    bytes += kLineEnd;
  };
  static const std::array<std::string_view, 8> kYearly = {
      "結婚記念日"_sj, "創立記念日"_sj,     "自動車税の納付"_sj, "年賀状の準備"_sj,
      "大掃除"_sj,     "健康診断の予約"_sj, "保険の更新"_sj,     "お中元の手配"_sj};
  static const std::array<std::string_view, 6> kMonthly = {
      "給料日"_sj,     "家賃の振り込み"_sj,     "定例会議"_sj,
      "月報の提出"_sj, "カードの引き落とし"_sj, "町内会の集金"_sj};
  static const std::array<std::string_view, 6> kWeekly = {"ゴミ出し"_sj,         "週報の提出"_sj,
                                                          "英会話教室"_sj,       "ジムの日"_sj,
                                                          "部内ミーティング"_sj, "資源ごみ"_sj};
  static const std::array<std::string_view, 8> kNames = {
      "山田"_sj, "佐藤"_sj, "鈴木"_sj, "高橋"_sj, "田中"_sj, "伊藤"_sj, "渡辺"_sj, "中村"_sj};
  // Mostly yearly events and birthdays, some monthly ones and a few weekly routines.
  for (int i = 0; i < kRecurringLines; ++i) {
    const int month = 1 + static_cast<int>(random.Below(12));
    const int day = 1 + static_cast<int>(random.Below(28));
    const int kind = i % 10;
    if (kind < 4) {
      add(data::YearlyEventLine(month, day, Pick(random, kYearly)));
    } else if (kind < 7) {
      add(data::BirthdayEventLine(month, day, Pick(random, kNames)));
    } else if (kind < 9) {
      add(data::MonthlyEventLine(day, Pick(random, kMonthly)));
    } else {
      add(data::WeeklyEventLine(static_cast<int>(random.Below(7)), Pick(random, kWeekly)));
    }
  }
  return bytes;
}

bool WriteDataSet(const std::filesystem::path& dir, int lines, DataSetInfo& info) {
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  info = DataSetInfo{};
  info.dir = dir;
  info.lines = lines;
  const std::string schedule = BuildScheduleFile(lines, info);
  info.file_bytes = schedule.size();
  return WriteBytes(dir / "YOTEIKA.DAT", schedule) &&
         WriteBytes(dir / "YOTEIKA.TBL", SettingsTableBytes()) &&
         WriteBytes(dir / "YOTEIKA.CAL", RecurringFileBytes());
}

}  // namespace bench

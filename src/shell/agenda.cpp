// The agenda and the search listing: collecting the items from the data files and writing
// them for people or for scripts.
#include "shell/agenda.h"

#include <cctype>
#include <charconv>
#include <cstdio>
#include <map>

#include "calendar/date_formats.h"
#include "calendar/holidays.h"
#include "calendar/koyomi.h"
#include "calendar/modern_calendar.h"
#include "console/charset.h"
#include "console/encoding.h"
#include "data/category.h"
#include "data/recurring_events.h"
#include "data/schedule_file.h"
#include "editing/sentence_ending.h"

namespace shell {
namespace {

// ParseDate accepts these years, both ends included. The check runs on the Western year, after an
// era year has been converted.
constexpr int kFirstYear = 1901;
constexpr int kLastYear = 2099;
constexpr std::size_t kLabelColumns = 12;  // プライベート, the widest label
constexpr std::size_t kWhenColumns = 30;   // a date line of a search hit

// Packs a date into one number whose order is the order of the dates: 2026-12-23 becomes 20261223.
// Used for comparing days and as the key of a day's entries.
long DayKey(const calendar::Date& d) { return d.year * 10000L + d.month * 100L + d.day; }

// Needs a valid date. The carry runs from day to month to year: 2026-12-31 counts up to day 32,
// then month 13, and comes out as 2027-01-01.
calendar::Date NextDay(calendar::Date d) {
  if (++d.day > calendar::DaysInMonth(d.year, d.month)) {
    d.day = 1;
    if (++d.month > 12) {
      d.month = 1;
      ++d.year;
    }
  }
  return d;
}

// Only adds spaces. A longer text comes back whole, never cut in the middle of a character, and
// pushes the next column to the right.
std::string Padded(std::string_view sjis, std::size_t columns) {
  std::string out(sjis);  // a Shift-JIS byte is one column wide
  if (out.size() < columns) out.append(columns - out.size(), ' ');
  return out;
}

// Shift-JIS text in UTF-8; a byte sequence that is no character becomes "?".
std::string Utf8Of(std::string_view sjis) {
  // The whole text is tried first. Only when that fails does the loop go character by character,
  // so that a bad sequence costs its own place and not the rest of the text.
  if (auto whole = console::SjisToUtf8(sjis)) return *whole;
  std::string out;
  for (std::size_t i = 0; i < sjis.size();) {
    const std::size_t n = console::SjisCharacterLength(sjis, i);
    out += console::SjisToUtf8(sjis.substr(i, n)).value_or("?");
    i += n;
  }
  return out;
}

// The modern calendar writes the first year of an era as 元; the other mode writes it as 1.
std::string EraYearText(calendar::CalendarMode mode, const calendar::EraYear& era) {
  if (era.year == 1 && mode == calendar::CalendarMode::kModern) return std::string("元"_sj);
  return std::to_string(era.year);
}

std::string MonthDay(int month, int day) {
  return std::to_string(month) + std::string("月"_sj) + std::to_string(day) + std::string("日"_sj);
}

// Makes the item of one schedule entry, for the agenda and for the dated search hits. It leaves
// `when` and `koyomi` to the caller.
AgendaItem EntryItem(const data::ScheduleEntry& entry, const data::Settings& settings,
                     calendar::Date today, bool reveal) {
  AgendaItem item;
  item.date = {entry.year, entry.month, entry.day};
  item.kind = "entry";
  item.label = std::string(data::CategoryName(entry.category));
  item.notice = entry.notice != 0;
  item.secret = entry.secret != 0;
  // Both texts are replaced, since the TSV listing prints raw_text and the text listing prints
  // text. The date, category and flags stay visible.
  if (item.secret && !reveal) {
    item.text = item.raw_text = settings.secret_text;
    return item;
  }
  // Strictly earlier: an entry of today still takes the present ending.
  const bool past = DayKey(item.date) < DayKey(today);
  item.raw_text = entry.text;
  item.text = editing::AppendSentenceEnding(
      entry.text, past ? editing::EndingPair::kPast : editing::EndingPair::kPresent);
  return item;
}

// The recurring events of one date, in the order of the file, as the main screen lists them.
void AddRecurringOfDay(const data::RecurringTable& table, calendar::Date date,
                       std::vector<AgendaItem>& items) {
  const int weekday = calendar::WeekdayIndex(date.year, date.month, date.day);
  for (int i = 0; i < table.count; ++i) {
    const std::string_view line = table.Line(i);
    const data::RecurringMatch match =
        data::MatchRecurringEvent(line, date.month, date.day, weekday);
    AgendaItem item;
    item.date = date;
    switch (match.kind) {
      case data::RecurringKind::kNoMatch:
        // Goes on with the next line of the table and so skips the push_back after the switch.
        continue;
      case data::RecurringKind::kOrdinary:
        // The first character of the line tells the rule: '1' is yearly, '2' monthly, and any
        // other ordinary line counts as weekly.
        item.kind = line[0] == '1' ? "yearly" : line[0] == '2' ? "monthly" : "weekly";
        item.label = std::string(line[0] == '1'   ? "毎年"_sj
                                 : line[0] == '2' ? "毎月"_sj
                                                  : "毎週"_sj);
        item.text = item.raw_text = match.text;
        break;
      case data::RecurringKind::kBirthday:
        item.kind = "birthday";
        item.label = std::string("誕生日"_sj);
        // The age reached in the year of the listed date: born in 1990 and listed for 2026 gives
        // 36歳の before the text.
        item.text = item.raw_text =
            std::to_string(date.year - match.birth_year) + std::string("歳の"_sj) + match.text;
        break;
      case data::RecurringKind::kReservation:
        item.kind = "reservation";
        item.label = std::string("実行予約"_sj);
        item.text = item.raw_text = match.command;
        break;
    }
    items.push_back(std::move(item));
  }
}

// The 暦注 of a day as its date line shows them, or empty outside the almanac's years.
std::string KoyomiText(calendar::Almanac& almanac, calendar::Date date) {
  const std::optional<calendar::KoyomiDay> day = almanac.DayOf(date.year, date.month, date.day);
  if (!day) return {};
  std::string text =
      calendar::KyurekiText(day->kyureki) + " " + std::string(calendar::RokuyoName(day->rokuyo));
  // The notes bring their own leading space, so a day without them has no double space before the
  // 干支.
  if (const std::string notes = calendar::SekkiAndZassetsu(*day); !notes.empty())
    text += " " + notes;
  return text + " " + calendar::KanshiName(day->kanshi);
}

// The rule stands in the place of a date in a search listing. A birthday reads like a yearly
// event, as 毎年6月9日; its birth year goes into the text in CollectSearchHits.
std::string RecurrenceRule(const data::RecurringLine& line) {
  switch (line.type) {
    case data::RecurringType::kYearly:
    case data::RecurringType::kBirthday:
      return std::string("毎年"_sj) + MonthDay(line.month, line.day);
    case data::RecurringType::kMonthly:
      return std::string("毎月"_sj) + std::to_string(line.day) + std::string("日"_sj);
    case data::RecurringType::kWeekly:
      return std::string("毎週"_sj) + std::string(calendar::WeekdayName(line.weekday)) +
             std::string("曜日"_sj);
  }
  return {};
}

}  // namespace

// The ISO date at the front makes the line different for every day, and WriteAgenda relies on
// this: it compares these lines to see where a new day begins.
std::string DayLine(calendar::CalendarMode mode, calendar::Date date) {
  char iso[16];
  std::snprintf(iso, sizeof iso, "%04d-%02d-%02d", date.year, date.month, date.day);
  const calendar::EraYear era = calendar::ShownEra(mode, date.year, date.month, date.day);
  const int weekday = calendar::WeekdayIndex(date.year, date.month, date.day);
  return std::string(iso) + "(" + std::string(calendar::WeekdayName(weekday)) + ") " +
         std::string(era.era_name) + EraYearText(mode, era) + std::string("年"_sj) +
         MonthDay(date.month, date.day);
}

// Lists the days first, reads the schedule file once into a map by day, then builds the items day
// by day. `request.from` must be a valid date, because the days are counted on from it; zero or
// fewer days give an empty list.
std::vector<AgendaItem> CollectAgenda(const AgendaRequest& request, const data::Settings& settings,
                                      calendar::Date today) {
  const calendar::CalendarMode mode = settings.calendar;
  std::vector<calendar::Date> days;
  for (calendar::Date d = request.from; static_cast<int>(days.size()) < request.days;
       d = NextDay(d))
    days.push_back(d);
  // front() and back() below need at least one day.
  if (days.empty()) return {};

  // The entries of the period, grouped by day in file order.
  std::map<long, std::vector<data::ScheduleEntry>> entries;
  const long first = DayKey(days.front()), last = DayKey(days.back());
  data::ScheduleFileReader reader(data::ScheduleFileReader::kReadOnly);
  for (data::ScheduleEntry entry; reader.Next(entry);) {
    if (!data::HasCalendarDay(entry)) continue;  // 30 February is not 2 March
    const long key = DayKey({entry.year, entry.month, entry.day});
    if (key >= first && key <= last) entries[key].push_back(entry);
  }

  std::vector<AgendaItem> items;
  data::RecurringTable table;
  // No month is 0, so the first day loads the table. The days are consecutive, so a change of
  // month is enough to notice a new year too.
  int table_month = 0;
  calendar::Almanac almanac;
  for (const calendar::Date& d : days) {
    const std::string when = DayLine(mode, d);
    const std::string koyomi = settings.koyomi ? KoyomiText(almanac, d) : std::string();
    // Where this day's items begin. It serves to tell whether the day got any, and to give all of
    // them the same date line at the end.
    const std::size_t day_start = items.size();
    // Weekday index 0 is Monday.
    const bool monday = calendar::WeekdayIndex(d.year, d.month, d.day) == 0;
    const calendar::HolidayLookup holiday =
        calendar::HolidayOf(mode, d.year, d.month, d.day, monday);
    // The holiday goes in before everything else of the day, because WriteAgenda adds its name to
    // the header it prints at the day's first item.
    if (holiday.kind != calendar::HolidayKind::kOrdinary) {
      AgendaItem item;
      item.date = d;
      item.kind = "holiday";
      item.text = item.raw_text = std::string(holiday.name);
      items.push_back(std::move(item));
    }
    // The map yields an empty list for a day without entries, so no lookup is needed first.
    for (const data::ScheduleEntry& entry : entries[DayKey(d)])
      items.push_back(EntryItem(entry, settings, today, request.reveal));
    if (table_month != d.month) {
      data::LoadRecurringEvents(table, d.month);
      table_month = d.month;
    }
    AddRecurringOfDay(table, d, items);
    if (items.size() == day_start) {  // a day without anything still has its date line
      AgendaItem item;
      item.date = d;
      item.kind = "day";
      items.push_back(std::move(item));
    }
    // Runs after the placeholder for an empty day has been added, so that this one gets its date
    // line and 暦注 as well.
    for (std::size_t i = day_start; i < items.size(); ++i) {
      items[i].when = when;
      items[i].koyomi = koyomi;
    }
  }
  return items;
}

// Keeps the order within each of the three groups of hits. Only schedule entries get a date; the
// others keep the default one and say in `when` how they recur or that the day is open.
std::vector<AgendaItem> CollectSearchHits(const data::SearchHits& hits,
                                          const data::Settings& settings, calendar::Date today) {
  // Every entry reads in the tense of its day; secret ones were searched only when revealed.
  std::vector<AgendaItem> items;
  for (const data::ScheduleEntry& entry : hits.entries) {
    AgendaItem item = EntryItem(entry, settings, today, true);
    item.when = DayLine(settings.calendar, item.date);
    items.push_back(std::move(item));
  }
  for (const data::RecurringLine& line : hits.recurring) {
    AgendaItem item;
    item.when = RecurrenceRule(line);
    item.text = item.raw_text = line.text;
    switch (line.type) {
      case data::RecurringType::kYearly:
        item.kind = "yearly";
        item.label = std::string("毎年"_sj);
        break;
      case data::RecurringType::kMonthly:
        item.kind = "monthly";
        item.label = std::string("毎月"_sj);
        break;
      case data::RecurringType::kWeekly:
        item.kind = "weekly";
        item.label = std::string("毎週"_sj);
        break;
      case data::RecurringType::kBirthday:
        item.kind = "birthday";
        item.label = std::string("誕生日"_sj);
        item.text = item.raw_text =
            line.text + "(" + std::to_string(line.year) + std::string("年生まれ"_sj) + ")";
        break;
    }
    // Comes after the switch because it replaces the kind and label set there. The recurrence rule
    // in `when` stays.
    if (line.reservation) {
      item.kind = "reservation";
      item.label = std::string("実行予約"_sj);
    }
    items.push_back(std::move(item));
  }
  for (const data::ScheduleEntry& plan : hits.fuzzy) {
    AgendaItem item;
    item.when = std::string("日付未定"_sj);
    item.kind = "fuzzy";
    item.label = std::string(data::CategoryName(plan.category));
    item.notice = plan.notice != 0;
    item.secret = plan.secret != 0;
    item.raw_text = plan.text;
    item.text = editing::AppendSentenceEnding(plan.text, editing::EndingPair::kFuzzy);
    items.push_back(std::move(item));
  }
  return items;
}

// Both formats expect the items of a day to be next to each other, since a new date line or koyomi
// row is recognised only by comparing with the one written last.
void WriteAgenda(std::ostream& out, const std::vector<AgendaItem>& items, ListFormat format,
                 bool date_on_each_line) {
  if (format == ListFormat::kTsv) {
    std::string koyomi_when;
    for (const AgendaItem& item : items) {
      // Stays empty for an item without a date, which leaves the first column of its row empty.
      char iso[16] = "";
      if (item.date.year != 0)
        std::snprintf(iso, sizeof iso, "%04d-%02d-%02d", item.date.year, item.date.month,
                      item.date.day);
      // Written once for each day, at its first item.
      if (!item.koyomi.empty() && item.when != koyomi_when) {
        koyomi_when = item.when;
        out << iso << "\tkoyomi\t\t\t" << Utf8Of(item.koyomi) << '\n';
      }
      // Must follow the koyomi row: a day without anything still gets that row, but none of its
      // own.
      if (item.kind == "day") continue;
      std::string flags;
      if (item.notice) flags = "notice";
      // An item with both flags gives "notice,secret".
      if (item.secret) flags += flags.empty() ? "secret" : ",secret";
      std::string text = Utf8Of(item.raw_text);
      // A tab or line break within the text would start a new column or row, so each becomes a
      // space.
      for (char& c : text)
        if (c == '\t' || c == '\r' || c == '\n') c = ' ';
      out << iso << '\t' << item.kind << '\t'
          << (item.kind == "entry" || item.kind == "fuzzy" ? Utf8Of(item.label) : "") << '\t'
          << flags << '\t' << text << '\n';
    }
    return;
  }
  const console::Charset charset = console::Charset::OfLocale();
  std::string shown_when;
  for (const AgendaItem& item : items) {
    std::string line;
    if (date_on_each_line) {
      line = Padded(item.when, kWhenColumns) + " ";
    } else if (item.when != shown_when) {
      shown_when = item.when;
      std::string header = item.when;
      // Works for the first item of the day only, which is where CollectAgenda puts a holiday.
      if (item.kind == "holiday") header += "  " + item.text;
      if (!item.koyomi.empty()) header += "  " + item.koyomi;
      out << charset.FromSjis(header) << '\n';
    }
    // The header has already said all there is to these two. With the date on each line there is
    // no header, so they are printed like any other item.
    if (!date_on_each_line && (item.kind == "holiday" || item.kind == "day")) continue;
    if (!date_on_each_line) line = "  ";
    // The notice mark and its blank replacement are both three columns wide, which keeps the texts
    // aligned.
    line += Padded(item.label, kLabelColumns) + (item.notice ? " * " : "   ") + item.text;
    out << charset.FromSjis(line) << '\n';
  }
}

// Cuts the text at two separators, turns an era year into a Western one, then checks the result as
// a date. H5.6.9 gives 1989 + 5 - 1 = 1993, so 1993-06-09. A small initial letter is taken too.
std::optional<calendar::Date> ParseDate(std::string_view text, calendar::CalendarMode mode) {
  // The whole piece must be a number. The limit of four characters rules out overflow; from_chars
  // lets a minus sign through, and the checks for values below 1 turn such numbers away.
  auto number = [](std::string_view s, int& value) {
    if (s.empty() || s.size() > 4) return false;
    const auto [end, error] = std::from_chars(s.data(), s.data() + s.size(), value);
    return error == std::errc() && end == s.data() + s.size();
  };
  calendar::Date date;
  char era = 0;
  std::string_view rest = text;
  char separator = '-';
  if (!rest.empty() && std::isalpha(static_cast<unsigned char>(rest[0]))) {
    era = static_cast<char>(std::toupper(static_cast<unsigned char>(rest[0])));
    rest.remove_prefix(1);
    separator = '.';
  }
  const std::size_t a = rest.find(separator);
  // When the first separator is not found, b is npos as well, so testing b covers both.
  const std::size_t b = a == std::string_view::npos ? a : rest.find(separator, a + 1);
  if (b == std::string_view::npos) return std::nullopt;
  int year = 0;
  if (!number(rest.substr(0, a), year) || !number(rest.substr(a + 1, b - a - 1), date.month) ||
      !number(rest.substr(b + 1), date.day))
    return std::nullopt;
  if (era == 0) {
    // A Western year needs all four digits: 26-12-23 is refused and not read as the year 26. Month
    // and day may have one digit.
    if (a != 4) return std::nullopt;
    date.year = year;
  } else if (mode == calendar::CalendarMode::kHeisei) {
    if (era != 'H' || year < 1) return std::nullopt;
    date.year = year - calendar::HeiseiYear(0);  // Heisei 1 is 1989
  } else {
    const std::optional<calendar::EraSpan> span = calendar::EraByInitial(era);
    if (!span || year < 1) return std::nullopt;
    // Year 1 is the first year itself: R8 is 2019 + 8 - 1 = 2026.
    date.year = span->first_year + year - 1;
  }
  // The month is checked before DaysInMonth is asked about it.
  if (date.year < kFirstYear || date.year > kLastYear || date.month < 1 || date.month > 12 ||
      date.day < 1 || date.day > calendar::DaysInMonth(date.year, date.month))
    return std::nullopt;
  // An era can end within a year: H31.5.1 becomes 2019-05-01, which already belongs to 令和, and is
  // refused. The Heisei calendar has no such end, so H38 is taken there as 2026.
  if (era != 0 && mode == calendar::CalendarMode::kModern &&
      calendar::EraOf(date.year, date.month, date.day).initial != era)
    return std::nullopt;  // not a date of that era
  return date;
}

}  // namespace shell

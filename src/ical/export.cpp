/*
 * Turns the data files of the current directory into export items, and those into iCalendar text
 * through libical. Collecting reads the schedule, the recurring events and the plans in that order
 * and stops at the first file that cannot be read. Summaries become UTF-8 on the way, while error
 * and skipped texts stay in Shift-JIS. Building the text is a separate step that reads no data
 * file: each item becomes a component, which the calendar then owns.
 */
#include "ical/export.h"

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <map>
#include <system_error>
#include <tuple>

#include "console/encoding.h"
#include "data/files.h"
#include "data/fuzzy.h"
#include "data/recurring_format.h"
#include "data/schedule_file.h"
#include "data/search.h"
#include "ical/libical.h"
#include "ical/text.h"

namespace ical {
namespace {

constexpr const char* kNoticeTrigger = "-P7D";  // the advance notices list an entry 7 days ahead

// FNV-1a over the bytes, as 16 hex digits.
std::string HexDigest(std::string_view bytes) {
  std::uint64_t h = 14695981039346656037ull;
  for (const char c : bytes) {
    // Without the cast, Shift-JIS bytes above 0x7F could be sign-extended and flip the upper bits,
    // giving different UIDs depending on whether char is signed.
    h ^= static_cast<unsigned char>(c);
    h *= 1099511628211ull;
  }
  // Sixteen digits and the terminator; the zero padding keeps all digests the same length.
  char out[17];
  std::snprintf(out, sizeof out, "%016llx", static_cast<unsigned long long>(h));
  return out;
}

// The tag tells the three sources apart: 'e' for entries, 'r' for recurring events, 'f' for plans.
// Changing the tag, the key or the digest gives known items new UIDs, so a peer would take them
// for different ones.
std::string Uid(char tag, std::string_view key) {
  return std::string("yoteika-") + tag + "-" + HexDigest(key);
}

const char* KindName(ItemKind kind) {
  switch (kind) {
    case ItemKind::kEntry:
      return "ENTRY";
    case ItemKind::kYearly:
      return "YEARLY";
    case ItemKind::kMonthly:
      return "MONTHLY";
    case ItemKind::kWeekly:
      return "WEEKLY";
    case ItemKind::kBirthday:
      return "BIRTHDAY";
    case ItemKind::kPlan:
      return "PLAN";
  }
  return "";
}

// These literals are UTF-8, unlike the _sj ones. Any value other than 0 and 1 falls into the last
// category.
std::string CategoryUtf8(int category) {
  switch (category) {
    case 0:
      return "仕事";
    case 1:
      return "プライベート";
    default:
      return "その他";
  }
}

// Counts how often each key was seen, so equal lines get places 0, 1, 2, ...
class Occurrences {
 public:
  int Next(const std::string& key) { return seen_[key]++; }

 private:
  std::map<std::string, int> seen_;
};

// The month is checked before DaysInMonth is called, so that function sees only months 1 to 12.
bool ValidDate(int year, int month, int day) {
  return year >= 1 && year <= 9999 && month >= 1 && month <= 12 && day >= 1 &&
         day <= calendar::DaysInMonth(year, month);
}

void CollectEntries(const ExportOptions& options, ExportSet& set) {
  data::ScheduleFileReader reader(data::ScheduleFileReader::kReadOnly);
  // A missing file is no error and gives no entries; one that exists but does not open fails the
  // export.
  if (!reader.Open()) {
    if (data::FindFileNoCase(data::kScheduleFileName)) {
      set.ok = false;
      set.error = std::string("YOTEIKA.DAT を読めません"_sj);
    }
    return;
  }
  std::map<int, int> places;  // date key -> lines seen of that day
  Occurrences equal;
  for (data::ScheduleEntry e; reader.Next(e);) {
    const int key = data::DateKey(e);
    // Counted before any line is left out, so places keep the positions in the file: with the
    // second of three lines omitted, the others carry 1 and 3.
    const int place = ++places[key];
    char date[16];
    std::snprintf(date, sizeof date, "%04d-%02d-%02d", e.year, e.month, e.day);
    const std::string uid_key = std::string("entry\n") + date + "\n" + e.text;
    // Two equal lines of a day get keys ending in 0 and 1. Counting ahead of the secret test keeps
    // the UIDs of the remaining lines the same whether or not secret ones are exported.
    const int nth = equal.Next(uid_key);
    if (e.secret != 0 && options.omit_secret) continue;
    if (!ValidDate(e.year, e.month, e.day)) {
      set.skipped.push_back(std::string(date) + std::string(" (ない日付) "_sj) + e.text);
      continue;
    }
    ExportItem item;
    item.kind = ItemKind::kEntry;
    item.uid = Uid('e', uid_key + "\n" + std::to_string(nth));
    item.start = {e.year, e.month, e.day};
    item.summary = Utf8OfSjis(e.text);
    item.category = e.category;
    item.secret = e.secret == 1;
    item.notice = e.notice == 1;
    item.place = place;
    set.items.push_back(std::move(item));
  }
  // Reading can also break off midway; the items gathered so far are then dropped by
  // CollectExportItems.
  if (reader.Failed()) {
    set.ok = false;
    set.error = std::string("YOTEIKA.DAT を読めません"_sj);
  }
}

// The first date of a recurring line's rule, or nullopt when the line can never match a day.
std::optional<calendar::Date> FirstDateOf(const data::RecurringLine& line) {
  switch (line.type) {
    case data::RecurringType::kYearly:
      if (!ValidDate(kRecurringFirstYear, line.month, line.day)) return std::nullopt;
      return calendar::Date{kRecurringFirstYear, line.month, line.day};
    case data::RecurringType::kMonthly:
      // January has 31 days, so each day accepted here is a real first date.
      if (line.day < 1 || line.day > 31) return std::nullopt;
      return calendar::Date{kRecurringFirstYear, 1, line.day};
    case data::RecurringType::kWeekly: {
      // Weekday 6 gives 9 January 2000, a Sunday.
      if (line.weekday < 0 || line.weekday > 6) return std::nullopt;
      // 3 January 2000 is a Monday (weekday 0).
      return calendar::Date{kRecurringFirstYear, 1, 3 + line.weekday};
    }
    case data::RecurringType::kBirthday:
      // Birthdays start in the year of birth itself, so 29 February is accepted only with a leap
      // year.
      if (!ValidDate(line.year, line.month, line.day)) return std::nullopt;
      return calendar::Date{line.year, line.month, line.day};
  }
  return std::nullopt;
}

ItemKind KindOf(data::RecurringType type) {
  switch (type) {
    case data::RecurringType::kYearly:
      return ItemKind::kYearly;
    case data::RecurringType::kMonthly:
      return ItemKind::kMonthly;
    case data::RecurringType::kWeekly:
      return ItemKind::kWeekly;
    case data::RecurringType::kBirthday:
      return ItemKind::kBirthday;
  }
  return ItemKind::kYearly;
}

void CollectRecurring(ExportSet& set) {
  const auto name = data::FindFileNoCase(data::kRecurringFileName);
  if (!name) return;
  const auto bytes = data::ReadWholeFile(*name);
  if (!bytes) {
    set.ok = false;
    set.error = std::string("YOTEIKA.CAL を読めません"_sj);
    return;
  }
  Occurrences equal;
  int place = 0;
  for (const std::string& text : data::RecurringFileLines(*bytes)) {
    const auto line = data::ParseRecurringLine(text);
    if (!line || line->reservation) continue;  // comments and execution reservations
    const auto first = FirstDateOf(*line);
    // Unlike comments and reservations, an event with an impossible date or no text is reported as
    // skipped.
    if (!first || line->text.empty()) {
      set.skipped.push_back(text);
      continue;
    }
    // The key is the whole line, so a change of the rule or of the text makes a new UID.
    const std::string uid_key = "recurring\n" + text;
    ExportItem item;
    item.kind = KindOf(line->type);
    item.uid = Uid('r', uid_key + "\n" + std::to_string(equal.Next(uid_key)));
    item.start = *first;
    item.summary = Utf8OfSjis(line->text);
    item.birth_year = line->type == data::RecurringType::kBirthday ? line->year : 0;
    // Only exported events are counted, so these places have no gaps, unlike those of entries and
    // plans.
    item.place = ++place;
    set.items.push_back(std::move(item));
  }
}

void CollectPlans(const ExportOptions& options, ExportSet& set) {
  const auto name = data::FindFileNoCase(data::kFuzzyFileName);
  if (!name) return;
  const auto bytes = data::ReadWholeFile(*name);
  if (!bytes) {
    set.ok = false;
    set.error = std::string("YOTEIKA.fzy を読めません"_sj);
    return;
  }
  Occurrences equal;
  int place = 0;
  for (const std::string& plan : data::ParseFuzzyFile(*bytes).lines) {
    // "%1d %1d %1d %s": category, secret, notice, text.
    const std::string text = plan.substr(6);
    const std::string uid_key = "plan\n" + text;
    // As with entries, the occurrence and the place are counted before secret plans are left out.
    const int nth = equal.Next(uid_key);
    ++place;
    // The fields sit at fixed positions 0, 2 and 4: "1 0 1 text" is category 1, not secret, with
    // notice.
    const bool secret = plan[2] == '1';
    if (secret && options.omit_secret) continue;
    ExportItem item;
    item.kind = ItemKind::kPlan;
    item.uid = Uid('f', uid_key + "\n" + std::to_string(nth));
    item.summary = Utf8OfSjis(text);
    item.category = plan[0] - '0';
    item.secret = secret;
    item.notice = plan[4] == '1';
    item.place = place;
    set.items.push_back(std::move(item));
  }
}

icaltimetype DateOf(const calendar::Date& d) {
  icaltimetype t = icaltime_null_date();
  t.year = d.year;
  t.month = d.month;
  t.day = d.day;
  // Marks the value as a date without a time, which makes the event an all-day one.
  t.is_date = 1;
  return t;
}

icalrecurrencetype RuleOf(ItemKind kind) {
  icalrecurrencetype rule;
  icalrecurrencetype_clear(&rule);
  // Only the frequency is set; the day comes from DTSTART. A monthly event that starts on 31
  // January therefore skips months without a 31st. Yearly events and birthdays share the last
  // case.
  rule.freq = kind == ItemKind::kMonthly  ? ICAL_MONTHLY_RECURRENCE
              : kind == ItemKind::kWeekly ? ICAL_WEEKLY_RECURRENCE
                                          : ICAL_YEARLY_RECURRENCE;
  return rule;
}

// The item as a VEVENT or VTODO.
Component ComponentOf(const ExportItem& item, const std::string& source, std::time_t stamp) {
  const bool plan = item.kind == ItemKind::kPlan;
  Component c(icalcomponent_new(plan ? ICAL_VTODO_COMPONENT : ICAL_VEVENT_COMPONENT));
  icalcomponent_add_property(c.get(), icalproperty_new_uid(item.uid.c_str()));
  icalcomponent_add_property(c.get(), icalproperty_new_dtstamp(icaltime_from_timet_with_zone(
                                          stamp, 0, icaltimezone_get_utc_timezone())));
  if (!plan) {
    icaltimetype start = DateOf(item.start);
    icalcomponent_add_property(c.get(), icalproperty_new_dtstart(start));
    // DTEND is exclusive, so a one-day event ends on the next day; the adjustment carries over
    // months and years, from 31 December to 1 January.
    icaltime_adjust(&start, 1, 0, 0, 0);
    icalcomponent_add_property(c.get(), icalproperty_new_dtend(start));
    if (item.kind != ItemKind::kEntry)
      icalcomponent_add_property(c.get(), icalproperty_new_rrule(RuleOf(item.kind)));
  }
  icalcomponent_add_property(c.get(), icalproperty_new_summary(item.summary.c_str()));
  if (item.kind == ItemKind::kBirthday)
    icalcomponent_add_property(
        c.get(), icalproperty_new_description(BirthYearDescription(item.birth_year).c_str()));
  if (item.category >= 0)
    icalcomponent_add_property(c.get(),
                               icalproperty_new_categories(CategoryUtf8(item.category).c_str()));
  if (item.secret) icalcomponent_add_property(c.get(), icalproperty_new_class(ICAL_CLASS_PRIVATE));
  AddXProperty(c.get(), kKindProperty, KindName(item.kind));
  if (item.place > 0) AddXProperty(c.get(), kPlaceProperty, std::to_string(item.place));
  AddXProperty(c.get(), kSourceProperty, source);
  // A plan has no date for an alarm to count back from, so its notice travels in a property of its
  // own.
  if (item.notice && plan) AddXProperty(c.get(), kNoticeProperty, "1");
  if (item.notice && !plan) {
    icalcomponent* alarm = icalcomponent_new(ICAL_VALARM_COMPONENT);
    icalcomponent_add_property(alarm, icalproperty_new_action(ICAL_ACTION_DISPLAY));
    icaltriggertype trigger;
    // The null time makes libical use the duration instead; an entry of 8 May gets its alarm on 1
    // May.
    trigger.time = icaltime_null_time();
    trigger.duration = icaldurationtype_from_string(kNoticeTrigger);
    icalcomponent_add_property(alarm, icalproperty_new_trigger(trigger));
    icalcomponent_add_property(alarm, icalproperty_new_description(item.summary.c_str()));
    // From here on the alarm belongs to the component and is freed with it.
    icalcomponent_add_component(c.get(), alarm);
  }
  return c;
}

Component NewCalendar() {
  Component cal(icalcomponent_new(ICAL_VCALENDAR_COMPONENT));
  icalcomponent_add_property(cal.get(), icalproperty_new_version("2.0"));
  icalcomponent_add_property(cal.get(), icalproperty_new_prodid(kProductId));
  icalcomponent_add_property(cal.get(), icalproperty_new_calscale("GREGORIAN"));
  return cal;
}

}  // namespace

ExportSet CollectExportItems(const ExportOptions& options) {
  ExportSet set;
  CollectEntries(options, set);
  if (set.ok) CollectRecurring(set);
  if (set.ok) CollectPlans(options, set);
  // Items read before the failure are dropped, so a caller cannot take part of the data for all of
  // it.
  if (!set.ok) set.items.clear();
  return set;
}

std::string SourceOfCurrentDirectory() {
  std::error_code error;
  const std::filesystem::path here = std::filesystem::current_path(error);
  // The mark follows the directory's path, so moving or renaming the directory changes it.
  return "dir-" + HexDigest(error ? std::string() : here.string());
}

std::string CalendarText(const std::vector<ExportItem>& items, const std::string& source,
                         std::time_t stamp) {
  // Declared before the calendar, so it is destroyed after it.
  const LibicalUse libical;
  Component cal = NewCalendar();
  // release() hands each component to the calendar, which frees it; keeping ownership as well
  // would free it twice.
  for (const ExportItem& item : items)
    icalcomponent_add_component(cal.get(), ComponentOf(item, source, stamp).release());
  return TextOf(cal.get());
}

std::string ItemCalendarText(const ExportItem& item, const std::string& source, std::time_t stamp) {
  return CalendarText({item}, source, stamp);
}

std::string BirthYearDescription(int year) { return std::to_string(year) + "年生まれ"; }

}  // namespace ical

// Reading iCalendar texts with libical and turning their items into the lines of the data
// files (applying them is in apply.cpp).
#include "ical/import.h"

#include <cstdio>
#include <cstring>
#include <ctime>
#include <map>
#include <set>
#include <tuple>

#include "console/encoding.h"
#include "data/category.h"
#include "data/recurring_format.h"
#include "ical/export.h"
#include "ical/imported_items.h"
#include "ical/libical.h"
#include "ical/text.h"

namespace ical {
namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
constexpr int kFirstYear = calendar::kFirstModernYear;  // the years a line may be dated in
constexpr int kLastYear = calendar::kLastModernYear;
constexpr long kSecondsPerDay = 86400;
// The most steps one rule is followed for; a rule that repeats more often within the window
// (every second for years) is cut there and reported.
constexpr int kMaxRuleSteps = 200000;

// A moment of an iCalendar time: seconds since 1970 in UTC for a time with a zone (or in UTC),
// or of its own fields read as UTC for a date or a floating time, which keep their clock
// reading wherever they are read.
struct Instant {
  bool is_date = false;
  bool zoned = false;
  long long seconds = 0;
};

// The local date and clock time of an instant.
struct LocalMoment {
  calendar::Date date;
  bool timed = false;
  int hour = 0;
  int minute = 0;
  int second = 0;
  // Comparing keys orders moments by date and then clock time, so a map keyed this way runs in
  // time order. The timed flag is part of the key: an all-day item on a date and a timed one at
  // 00:00 that day stay two different keys.
  auto Key() const {
    return std::make_tuple(date.year, date.month, date.day, timed, hour, minute, second);
  }
};

// Counts days from 1970-01-01 in the Gregorian calendar. The year is taken to start in March, so a
// leap day falls at its end and month lengths follow one formula; 146097 is the days of a 400-year
// era. For 1970-01-01: y becomes 1969, era 4, yoe 369, doy 306, doe 135080, and 584388 + 135080 -
// 719468 gives 0.
long long DaysFromCivil(int y, int m, int d) {
  y -= m <= 2;
  const long long era = (y >= 0 ? y : y - 399) / 400;
  const long long yoe = y - era * 400;
  const long long doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const long long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

// The inverse of DaysFromCivil, through the same March-based year. mp counts months from March as
// 0, so 10 and 11 are January and February; these belong to the next civil year, hence the final +
// (m <= 2).
calendar::Date CivilFromDays(long long z) {
  z += 719468;
  const long long era = (z >= 0 ? z : z - 146096) / 146097;
  const long long doe = z - era * 146097;
  const long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const long long mp = (5 * doy + 2) / 153;
  const int d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  const int m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  return {static_cast<int>(yoe + era * 400 + (m <= 2)), m, d};
}

long long DayNumber(const calendar::Date& d) { return DaysFromCivil(d.year, d.month, d.day); }

// Two instants can be subtracted or compared by their seconds only when their zoned flags agree: a
// zoned one counts real UTC seconds, the other a clock reading. 09:00 floating is 32400 seconds
// into its day in any zone, while 09:00 in a zone nine hours ahead of UTC is 0 seconds into the
// UTC day.
Instant InstantOf(const icaltimetype& t) {
  Instant i;
  i.is_date = t.is_date != 0;
  const long long fields = DaysFromCivil(t.year, t.month, t.day) * kSecondsPerDay +
                           (i.is_date ? 0 : t.hour * 3600LL + t.minute * 60LL + t.second);
  if (i.is_date || (t.zone == nullptr && !icaltime_is_utc(t))) {
    i.seconds = fields;  // a date, or a floating time: the same clock reading everywhere
    return i;
  }
  i.zoned = true;
  i.seconds =
      icaltime_is_utc(t) ? fields : static_cast<long long>(icaltime_as_timet_with_zone(t, t.zone));
  return i;
}

// Zoned instants go through localtime_r and so follow the time zone of the running process; dates
// and floating times are split arithmetically and keep their reading. If localtime_r fails, the
// date stays at its default value.
LocalMoment LocalOf(const Instant& i) {
  LocalMoment m;
  m.timed = !i.is_date;
  long long seconds = i.seconds;
  if (i.zoned) {
    const std::time_t t = static_cast<std::time_t>(i.seconds);
    std::tm tm{};
    if (::localtime_r(&t, &tm) == nullptr) return m;
    m.date = {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday};
    m.hour = tm.tm_hour, m.minute = tm.tm_min, m.second = tm.tm_sec;
    return m;
  }
  long long days = seconds / kSecondsPerDay;
  long long rest = seconds % kSecondsPerDay;
  // Division truncates toward zero, so moments before 1970 need this step: -1 second gives days 0
  // and rest -1, which become day -1 and 86399, that is 1969-12-31 23:59:59.
  if (rest < 0) rest += kSecondsPerDay, --days;
  m.date = CivilFromDays(days);
  m.hour = static_cast<int>(rest / 3600), m.minute = static_cast<int>(rest / 60 % 60);
  m.second = static_cast<int>(rest % 60);
  return m;
}

std::string DateText(const calendar::Date& d) {
  char out[32];
  std::snprintf(out, sizeof out, "%04d-%02d-%02d", d.year, d.month, d.day);
  return out;
}

// Seconds are dropped, and an item without a clock time gets no prefix at all, which differs from
// a timed item at midnight, whose prefix is 00:00.
std::string TimePrefix(const LocalMoment& m) {
  if (!m.timed) return {};
  char out[16];
  std::snprintf(out, sizeof out, "%02d:%02d", m.hour, m.minute);
  return out;
}

// The notes of a text that had to change.
void NoteText(const ImportedText& t, ItemRecord& record) {
  if (t.blanks) record.notes.push_back(std::string("空白を全角の空白にしました"_sj));
  if (t.replaced) record.notes.push_back(std::string("Shift-JIS にない文字を〓にしました"_sj));
  if (t.star) record.notes.push_back(std::string("先頭の * を ＊ にしました"_sj));
  if (t.cut) record.notes.push_back(std::string("82 バイトで切りました"_sj));
}

// The parts of one component that every kind reads.
struct Common {
  std::string summary;  // UTF-8
  int category = data::kCategoryOther;
  int secret = 0;
  int notice = 0;
  int place = kNoPlace;
};

// The first name in the component that matches one of ours decides; unknown names are passed over.
// A value of "会議, 仕事" gives kCategoryWork: the first part matches nothing, and the second matches
// once its leading blank is trimmed. Without a match the item falls under kCategoryOther.
int CategoryOf(icalcomponent* c) {
  static const std::pair<const char*, int> kNames[] = {
      {"仕事", data::kCategoryWork},
      {"プライベート", data::kCategoryPrivate},
      {"その他", data::kCategoryOther},
  };
  for (icalproperty* p = icalcomponent_get_first_property(c, ICAL_CATEGORIES_PROPERTY);
       p != nullptr; p = icalcomponent_get_next_property(c, ICAL_CATEGORIES_PROPERTY)) {
    const char* value = icalproperty_get_categories(p);
    if (value == nullptr) continue;
    std::string_view rest(value);
    while (true) {
      const std::size_t comma = rest.find(',');
      std::string_view name = rest.substr(0, comma);
      while (!name.empty() && name.front() == ' ') name.remove_prefix(1);
      while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
      for (const auto& [ours, number] : kNames)
        if (name == ours) return number;
      if (comma == std::string_view::npos) break;
      rest.remove_prefix(comma + 1);
    }
  }
  return data::kCategoryOther;
}

// Gathers what does not depend on the kind of component. A missing SUMMARY becomes an empty
// string, which MapEvent and MapTodo test to skip the item, so neither has to handle a null
// pointer.
Common CommonOf(icalcomponent* c) {
  Common out;
  const char* summary = icalcomponent_get_summary(c);
  out.summary = summary != nullptr ? summary : "";
  out.category = CategoryOf(c);
  if (icalproperty* p = icalcomponent_get_first_property(c, ICAL_CLASS_PROPERTY)) {
    const icalproperty_class k = icalproperty_get_class(p);
    out.secret = k == ICAL_CLASS_PRIVATE || k == ICAL_CLASS_CONFIDENTIAL;
  }
  // An alarm of whatever content sets the notice flag, and so does our own property with the value
  // 1. Nothing of the alarm's time or action is kept.
  out.notice = icalcomponent_get_first_component(c, ICAL_VALARM_COMPONENT) != nullptr ||
               XProperty(c, kNoticeProperty) == "1";
  if (const auto place = XProperty(c, kPlaceProperty)) {
    int n = 0;
    // Accepts places from 1 to kNoPlace - 1; a value that is no number or lies outside that range
    // leaves kNoPlace. sscanf stops at the first character that is not a digit, so "3x" reads as
    // 3.
    if (std::sscanf(place->c_str(), "%d", &n) == 1 && n > 0 && n < kNoPlace) out.place = n;
  }
  return out;
}

// Reads one iCalendar text into top-level components, through libical's line parser.
class Reader {
 public:
  explicit Reader(std::string_view bytes) : rest_(bytes) {}

  // The top-level components; `cut_short` tells that the text ended inside a component.
  std::vector<Component> Read(bool& cut_short) {
    std::vector<Component> out;
    icalparser* parser = icalparser_new();
    // Passes this object to NextLine as its data argument, so it has to be set before the first
    // icalparser_get_line call.
    icalparser_set_gen_data(parser, this);
    // icalparser_get_line joins folded lines, and icalparser_add_line returns a component only
    // when the END of a top-level one has been read. In between it returns null, so nested
    // components such as a VEVENT arrive inside their VCALENDAR and not on their own.
    for (char* line; (line = icalparser_get_line(parser, &Reader::NextLine)) != nullptr;) {
      icalcomponent* c = icalparser_add_line(parser, line);
      icalmemory_free_buffer(line);  // the parser keeps no pointer to it, as icalparser_parse
      if (c != nullptr) out.emplace_back(c);
    }
    // What is left in the parser ended without its END; the parser still owns it.
    cut_short = icalparser_clean(parser) != nullptr;
    icalparser_free(parser);
    return out;
  }

 private:
  // libical's line source: the next piece of at most size - 1 bytes, up to a line end.
  static char* NextLine(char* s, size_t size, void* data) {
    // Works like fgets. A line longer than the buffer is handed over in pieces: with a size of 80,
    // a line of 200 bytes including its line end comes as 79, 79 and 42 bytes. Null tells libical
    // that the text is used up; a size below 2 leaves no room for a byte and the terminator.
    Reader& r = *static_cast<Reader*>(data);
    if (r.rest_.empty() || size < 2) return nullptr;
    std::size_t n = std::min(r.rest_.size(), size - 1);
    const std::size_t end = r.rest_.substr(0, n).find('\n');
    if (end != std::string_view::npos) n = end + 1;
    std::memcpy(s, r.rest_.data(), n);
    s[n] = '\0';
    r.rest_.remove_prefix(n);
    return s;
  }

  // The part not yet handed to libical. It is a view, so the bytes must outlive the Reader, and
  // reading consumes it: a second Read would find nothing.
  std::string_view rest_;
};

// A time property's value with the zone its TZID names, from the calendar's VTIMEZONEs or
// libical's built-in zones; `unknown` is set for a TZID neither knows (the time then stays a
// clock reading, as a floating time).
icaltimetype Zoned(icaltimetype t, icalproperty* prop, icalcomponent* calendar,
                   std::string& unknown) {
  // Dates have no zone and UTC times need none, so a TZID is not looked at for either.
  if (t.is_date || icaltime_is_utc(t)) return t;
  icalparameter* p = icalproperty_get_first_parameter(prop, ICAL_TZID_PARAMETER);
  const char* tzid = p != nullptr ? icalparameter_get_tzid(p) : nullptr;
  if (tzid == nullptr) {
    t.zone = nullptr;
    return t;
  }
  // The calendar's own VTIMEZONE comes first, so a definition sent with the text wins over a
  // built-in zone of the same name. The built-in zones are then tried by location name and lastly
  // by libical's own form of TZID.
  icaltimezone* zone = icalcomponent_get_timezone(calendar, tzid);
  if (zone == nullptr) zone = icaltimezone_get_builtin_timezone(tzid);
  if (zone == nullptr) zone = icaltimezone_get_builtin_timezone_from_tzid(tzid);
  if (zone == nullptr) {
    unknown = tzid;
    t.zone = nullptr;
    return t;
  }
  // Attaches the zone without changing the clock fields; the conversion to UTC happens later, in
  // InstantOf. A zone found in the calendar belongs to it, so the time must not be used after the
  // calendar is freed.
  return icaltime_set_timezone(&t, zone);
}

// The moments an item takes: its start and how long it lasts.
struct Span {
  icaltimetype start;  // with its zone
  Instant start_instant;
  long long length = 0;  // seconds (days × 86400 for dates)
};

// Which side of the recurrence-set a time stands on, by its local reading.
using MomentKey = decltype(LocalMoment().Key());

// What one VCALENDAR gives.
class CalendarMapper {
 public:
  CalendarMapper(icalcomponent* calendar, std::string_view source, const ImportWindow& window,
                 ImportedItems& items)
      : calendar_(calendar), source_(source), window_(window), items_(items) {}

  // Works in two passes. The replaced occurrences of the whole calendar are collected first
  // because a replacing instance may stand before or after the event that has the rule, and both
  // MapSimpleRule and MapExpanded consult the set.
  void Map() {
    // Instances that replace an occurrence of a rule (RECURRENCE-ID), by UID.
    for (icalcomponent* c = icalcomponent_get_first_component(calendar_, ICAL_ANY_COMPONENT);
         c != nullptr; c = icalcomponent_get_next_component(calendar_, ICAL_ANY_COMPONENT)) {
      icalproperty* id = icalcomponent_get_first_property(c, ICAL_RECURRENCEID_PROPERTY);
      const char* uid = icalcomponent_get_uid(c);
      if (id == nullptr || uid == nullptr) continue;
      std::string unknown;
      const icaltimetype t = Zoned(icalproperty_get_recurrenceid(id), id, calendar_, unknown);
      // Keyed by the local reading, so a RECURRENCE-ID written in UTC still matches an occurrence
      // that the rule yields in another zone, as long as both are the same moment.
      overridden_[uid].insert(LocalOf(InstantOf(t)).Key());
    }
    // libical keeps the position of such a walk inside the calendar component itself. With the
    // pointers gathered beforehand, calls on the calendar made while mapping cannot disturb the
    // loop.
    std::vector<icalcomponent*> components;
    for (icalcomponent* c = icalcomponent_get_first_component(calendar_, ICAL_ANY_COMPONENT);
         c != nullptr; c = icalcomponent_get_next_component(calendar_, ICAL_ANY_COMPONENT))
      components.push_back(c);
    for (icalcomponent* c : components) {
      // Has to run before the component is mapped: NewRecord copies errors_ into the record, and
      // clearing it here keeps one component's errors out of the next one's record.
      ReadErrors(c);
      switch (icalcomponent_isa(c)) {
        case ICAL_VEVENT_COMPONENT:
          MapEvent(c);
          break;
        case ICAL_VTODO_COMPONENT:
          MapTodo(c);
          break;
        case ICAL_VTIMEZONE_COMPONENT:
          break;  // read through the events' TZIDs
        default:
          Skip(c, "予定でも ToDo でもありません"_sj);
          break;
      }
    }
  }

 private:
  // Starts the record that Current() refers to from now on, so the lines of an item must be added
  // after its record and before the next one. The callers finish with the returned reference
  // before another record is made.
  ItemRecord& NewRecord(std::string label) {
    items_.records.emplace_back();
    items_.records.back().label = std::move(label);
    items_.records.back().notes = errors_;
    return items_.records.back();
  }

  // What libical could not read of the component (and left out), as notes for its record.
  void ReadErrors(icalcomponent* c) {
    errors_.clear();
    // libical does not fail on a property it cannot parse; it leaves an X-LIC-ERROR property with
    // a message in its place, and these are what is collected here.
    for (icalproperty* p = icalcomponent_get_first_property(c, ICAL_XLICERROR_PROPERTY);
         p != nullptr; p = icalcomponent_get_next_property(c, ICAL_XLICERROR_PROPERTY)) {
      const char* message = icalproperty_get_xlicerror(p);
      errors_.push_back(
          std::string("読めない部分を除きました: "_sj) +
          ImportText("", message != nullptr ? message : "", TextTarget::kBlanksKept).sjis);
    }
  }
  // The index by which lines and plans point back to their record: after the third record it is 2.
  // It needs at least one record, since with none the subtraction wraps around.
  std::size_t Current() const { return items_.records.size() - 1; }

  // The label of an item that is not added: its summary, or its kind and UID.
  std::string NameOf(icalcomponent* c) {
    // Without a summary the label is built from the source's name, the kind and the UID, such as
    // "a.ics: VEVENT 17". The texts from the calendar pass through ImportText to become Shift-JIS
    // like the rest of the label.
    const char* summary = icalcomponent_get_summary(c);
    if (summary != nullptr && *summary != '\0')
      return ImportText("", summary, TextTarget::kBlanksKept).sjis;
    const char* uid = icalcomponent_get_uid(c);
    const std::string kind = icalcomponent_kind_to_string(icalcomponent_isa(c));
    return std::string(source_) + ": " + kind +
           (uid != nullptr ? " " + ImportText("", uid, TextTarget::kBlanksKept).sjis : "");
  }

  void Skip(icalcomponent* c, std::string_view why) {
    ItemRecord& r = NewRecord(NameOf(c));
    r.skipped = std::string(why);
  }

  // The start and length of an event, or false when it has no start.
  bool SpanOf(icalcomponent* c, Span& span, ItemRecord& r) {
    icalproperty* dtstart = icalcomponent_get_first_property(c, ICAL_DTSTART_PROPERTY);
    if (dtstart == nullptr) return false;
    std::string unknown;
    span.start = Zoned(icalproperty_get_dtstart(dtstart), dtstart, calendar_, unknown);
    if (icaltime_is_null_time(span.start) || !icaltime_is_valid_time(span.start)) return false;
    span.start_instant = InstantOf(span.start);
    if (icalproperty* dtend = icalcomponent_get_first_property(c, ICAL_DTEND_PROPERTY)) {
      const icaltimetype end = Zoned(icalproperty_get_dtend(dtend), dtend, calendar_, unknown);
      // The difference means something only when both ends are zoned or both are not. If just one
      // is, subtracting would mix UTC seconds with a clock reading, so the length stays 0 and the
      // event covers its start day alone.
      const Instant e = InstantOf(end);
      if (!icaltime_is_null_time(end) && e.zoned == span.start_instant.zoned)
        span.length = e.seconds - span.start_instant.seconds;
    } else if (icalproperty* d = icalcomponent_get_first_property(c, ICAL_DURATION_PROPERTY)) {
      const icaldurationtype dur = icalproperty_get_duration(d);
      span.length = icaldurationtype_as_int(dur);
    } else if (span.start.is_date) {
      span.length = kSecondsPerDay;  // a date without an end is that one day
    }
    // An end before the start is treated as no length at all.
    if (span.length < 0) span.length = 0;
    if (!unknown.empty())
      r.notes.push_back(std::string("時間帯 "_sj) +
                        ImportText("", unknown, TextTarget::kBlanksKept).sjis +
                        std::string(" が分からないため、この土地の時刻として読みました"_sj));
    return true;
  }

  // The local dates an occurrence covers: from its start to the day its end falls in (an end at
  // midnight, and a date's exclusive end, belong to the day before).
  static std::pair<LocalMoment, long long> Coverage(const Instant& start, long long length) {
    const LocalMoment first = LocalOf(start);
    long long last = DayNumber(first.date);
    if (length > 0) {
      Instant end = start;
      end.seconds += length;
      const LocalMoment e = LocalOf(end);
      long long end_day = DayNumber(e.date);
      // The midnight that counts is the local one, as LocalOf gives it, and not that of the
      // event's own zone.
      if (!e.timed || (e.hour == 0 && e.minute == 0 && e.second == 0)) --end_day;
      if (end_day > last) last = end_day;
    }
    return {first, last};
  }

  // Adds the lines of one occurrence; counts the days outside the years a line may have.
  void AddOccurrence(const Instant& start, long long length, const Common& common, ItemRecord& r,
                     long long& outside) {
    const auto [first, last] = Coverage(start, length);
    const long long lowest = DaysFromCivil(kFirstYear, 1, 1);
    const long long highest = DaysFromCivil(kLastYear, 12, 31);
    const long long from = DayNumber(first.date);
    // One line is added per covered day, with the range clamped beforehand so that an event of
    // enormous length does not loop over days that can have no line.
    for (long long day = std::max(from, lowest); day <= std::min(last, highest); ++day) {
      // The clock time goes on the start day's line alone. An event from 22:00 to 02:00 gives a
      // line with 22:00 and, on the next day, one with just the summary. If the start day itself
      // is out of range, none of the lines has a time.
      const bool first_day = day == from;
      const ImportedText text = ImportText(first_day ? TimePrefix(first) : std::string(),
                                           common.summary, TextTarget::kNoBlanks);
      NoteOnce(text, r);
      EntryLine line;
      line.date = CivilFromDays(day);
      line.category = common.category;
      line.secret = common.secret;
      line.notice = common.notice;
      line.text = text.sjis;
      line.place = common.place;
      line.item = Current();
      items_.entries.push_back(std::move(line));
      ++r.lines;
    }
    // The max with 0 covers an occurrence wholly outside the years, where the difference would be
    // negative. If the years begin in 1901, an event from 1900-12-31 to 1901-01-02 covers 3 days,
    // 2 of them in range, and adds 1 to outside.
    const long long in_range = std::max(0LL, std::min(last, highest) - std::max(from, lowest) + 1);
    outside += (last - from + 1) - in_range;
  }

  // Notes a text's changes once per item.
  void NoteOnce(const ImportedText& text, ItemRecord& r) {
    // An item of many days or repetitions would otherwise repeat the same notes for each line. The
    // item is marked only once a text has changed, so an unchanged first line does not stop a
    // later line from being noted.
    if (noted_ == Current()) return;
    if (text.blanks || text.replaced || text.star || text.cut) {
      NoteText(text, r);
      noted_ = Current();
    }
  }

  std::string EntryLabel(const Common& common, const Instant& start, long long length,
                         const std::string& prefix_text) {
    // One date for an occurrence within a day, otherwise first and last date joined by ～. The
    // dates come from Coverage, as the lines do, so label and lines agree.
    const auto [first, last] = Coverage(start, length);
    std::string label = DateText(first.date);
    if (last > DayNumber(first.date)) label += std::string("～"_sj) + DateText(CivilFromDays(last));
    return label + " [" + std::string(data::CategoryName(common.category)) + "] " +
           ImportText(prefix_text, common.summary, TextTarget::kNoBlanks).sjis;
  }

  void MapEvent(icalcomponent* c) {
    // A cancelled instance of a repeating event ends here, but Map has already noted its
    // RECURRENCE-ID, so the occurrence it cancels is still left out of the rule's expansion.
    if (icalcomponent_get_status(c) == ICAL_STATUS_CANCELLED)
      return Skip(c, "取り消された予定です"_sj);
    const Common common = CommonOf(c);
    if (common.summary.empty()) return Skip(c, "件名 (SUMMARY) がありません"_sj);
    // Holds the notes of SpanOf until a real record exists. Each of the three mapping methods
    // copies them into the record it makes.
    ItemRecord probe;
    Span span;
    if (!SpanOf(c, span, probe)) return Skip(c, "開始日時 (DTSTART) がありません"_sj);
    const bool instance =
        icalcomponent_get_first_property(c, ICAL_RECURRENCEID_PROPERTY) != nullptr;
    const bool rule = icalcomponent_get_first_property(c, ICAL_RRULE_PROPERTY) != nullptr ||
                      icalcomponent_get_first_property(c, ICAL_RDATE_PROPERTY) != nullptr;
    // An instance stands for one occurrence, so it is mapped as a single event even if it has a
    // rule of its own.
    if (instance || !rule) return MapSingle(c, common, span, probe);
    // MapSimpleRule makes no record before it is sure to succeed, so after a false return
    // MapExpanded starts with nothing half done.
    if (MapSimpleRule(c, common, span, probe)) return;
    MapExpanded(c, common, span, probe);
  }

  // The import window plays no part here: a single event is taken whatever its date, within the
  // years a line may have.
  void MapSingle(icalcomponent* /*c*/, const Common& common, const Span& span, ItemRecord& probe) {
    const LocalMoment first = LocalOf(span.start_instant);
    ItemRecord& r =
        NewRecord(EntryLabel(common, span.start_instant, span.length, TimePrefix(first)));
    r.notes.insert(r.notes.end(), probe.notes.begin(), probe.notes.end());
    long long outside = 0;
    AddOccurrence(span.start_instant, span.length, common, r, outside);
    NoteOutside(outside, r);
  }

  void NoteOutside(long long outside, ItemRecord& r) {
    if (outside <= 0) return;
    r.notes.push_back(std::to_string(kFirstYear) + "-" + std::to_string(kLastYear) +
                      std::string(" 年の外の "_sj) + std::to_string(outside) +
                      std::string(" 日分は入れません"_sj));
    // With even one line inside the years the item counts as added and just has the note; it is
    // skipped when no line was made.
    if (r.lines == 0) r.skipped = std::string("日付が 1901-2099 年の外です"_sj);
  }

  // A yearly, monthly or weekly rule without an end, exceptions or other parts, of an event of
  // one day whose local date is the date of its own zone: a line of YOTEIKA.CAL.
  bool MapSimpleRule(icalcomponent* c, const Common& common, const Span& span, ItemRecord& probe) {
    if (icalcomponent_get_first_property(c, ICAL_RDATE_PROPERTY) != nullptr ||
        icalcomponent_get_first_property(c, ICAL_EXDATE_PROPERTY) != nullptr)
      return false;
    const char* uid = icalcomponent_get_uid(c);
    // A recurring line repeats without exceptions, so it would still show an occurrence that an
    // instance has moved or cancelled. Such a rule has to be expanded.
    if (uid != nullptr && overridden_.count(uid) != 0) return false;
    icalproperty* rrule = icalcomponent_get_first_property(c, ICAL_RRULE_PROPERTY);
    if (rrule == nullptr || icalcomponent_get_next_property(c, ICAL_RRULE_PROPERTY) != nullptr)
      return false;
    const icalrecurrencetype rule = icalproperty_get_rrule(rrule);
    const icaltimetype& s = span.start;
    const LocalMoment local = LocalOf(span.start_instant);
    // The line names a day, month or weekday, which must hold locally too. An event at 23:00 UTC
    // on Monday is on Tuesday nine hours to the east, so a weekly line made from its own fields
    // would name the wrong day there.
    if (local.date != calendar::Date{s.year, s.month, s.day}) return false;
    const auto [first, last] = Coverage(span.start_instant, span.length);
    if (last != DayNumber(first.date)) return false;
    if (!IsSimple(rule, s)) return false;

    const ImportedText text =
        ImportText(TimePrefix(local), common.summary, TextTarget::kBlanksKept);
    std::string line, label;
    const std::string month_day = std::to_string(s.month) + std::string("月"_sj) +
                                  std::to_string(s.day) + std::string("日"_sj);
    const char* description = icalcomponent_get_description(c);
    switch (rule.freq) {
      case ICAL_YEARLY_RECURRENCE:
        // An event counts as a birthday when its description is exactly the text
        // BirthYearDescription gives for the year of DTSTART; that year then goes into the line.
        // Another description, or none, gives a plain yearly line without a year.
        if (description != nullptr && BirthYearDescription(s.year) == description) {
          char head[32];
          // Month and day are padded with blanks, not zeros: 1985-03-07 gives "41985 3 7 " before
          // the text.
          std::snprintf(head, sizeof head, "4%4d%2d%2d ", s.year, s.month, s.day);
          line = head + text.sjis;
          label =
              std::string("誕生日 "_sj) + std::to_string(s.year) + std::string("年"_sj) + month_day;
        } else {
          line = data::YearlyEventLine(s.month, s.day, text.sjis);
          label = std::string("毎年 "_sj) + month_day;
        }
        break;
      case ICAL_MONTHLY_RECURRENCE:
        line = data::MonthlyEventLine(s.day, text.sjis);
        label = std::string("毎月 "_sj) + std::to_string(s.day) + std::string("日"_sj);
        break;
      default: {
        // The weekday is taken from the start date, which is enough because IsSimple accepts a
        // BYDAY only when it names that same weekday.
        const int weekday = calendar::WeekdayIndex(s.year, s.month, s.day);
        line = data::WeeklyEventLine(weekday, text.sjis);
        label = std::string("毎週 "_sj) + std::string(calendar::WeekdayName(weekday)) +
                std::string("曜日"_sj);
        break;
      }
    }
    ItemRecord& r = NewRecord(label + " " + text.sjis);
    r.notes.insert(r.notes.end(), probe.notes.begin(), probe.notes.end());
    NoteText(text, r);
    items_.recurring.push_back({line, common.place, Current()});
    r.lines = 1;
    return true;
  }

  // libical ends its BY lists with ICAL_RECURRENCE_ARRAY_MAX, so a list that begins with it was
  // not given in the rule.
  static bool Empty(const short* list) { return list[0] == ICAL_RECURRENCE_ARRAY_MAX; }
  // True when the part is absent or merely repeats what DTSTART implies. For a start on 3 May,
  // BYMONTHDAY=3 passes, while BYMONTHDAY=3,10 and BYMONTHDAY=-1 do not.
  static bool Only(const short* list, int value) {
    return Empty(list) || (list[0] == value && list[1] == ICAL_RECURRENCE_ARRAY_MAX);
  }

  // Tells whether the rule says no more than "each year, month or week on the day of the start". A
  // COUNT, an UNTIL or an interval above 1 fails, since the recurring lines built from it hold
  // just the day and the text.
  static bool IsSimple(const icalrecurrencetype& r, const icaltimetype& s) {
    if (r.interval > 1 || r.count != 0 || !icaltime_is_null_time(r.until)) return false;
    if (r.rscale != nullptr && std::strcmp(r.rscale, "GREGORIAN") != 0) return false;
    if (!Empty(r.by_second) || !Empty(r.by_minute) || !Empty(r.by_hour) || !Empty(r.by_year_day) ||
        !Empty(r.by_week_no) || !Empty(r.by_set_pos))
      return false;
    switch (r.freq) {
      case ICAL_YEARLY_RECURRENCE:
        return Empty(r.by_day) && Only(r.by_month, s.month) && Only(r.by_month_day, s.day);
      case ICAL_MONTHLY_RECURRENCE:
        return Empty(r.by_day) && Empty(r.by_month) && Only(r.by_month_day, s.day);
      case ICAL_WEEKLY_RECURRENCE: {
        if (!Empty(r.by_month) || !Empty(r.by_month_day)) return false;
        if (Empty(r.by_day)) return true;
        const int weekday = icaltime_day_of_week(s);  // 1 Sunday ... 7 Saturday
        // Position 0 means a weekday without an ordinal: MO passes, 2MO does not.
        return r.by_day[1] == ICAL_RECURRENCE_ARRAY_MAX &&
               icalrecurrencetype_day_position(r.by_day[0]) == 0 &&
               static_cast<int>(icalrecurrencetype_day_day_of_week(r.by_day[0])) == weekday;
      }
      default:
        return false;
    }
  }

  // Times of the EXDATE (or RDATE) properties, by their local reading; an EXDATE of a date
  // excludes every occurrence on that date.
  void TimesOf(icalcomponent* c, icalproperty_kind kind, std::set<MomentKey>& times,
               std::set<long long>& dates, std::vector<icaltimetype>* list) {
    for (icalproperty* p = icalcomponent_get_first_property(c, kind); p != nullptr;
         p = icalcomponent_get_next_property(c, kind)) {
      std::string unknown;
      icaltimetype t;
      if (kind == ICAL_RDATE_PROPERTY) {
        const icaldatetimeperiodtype v = icalproperty_get_rdate(p);
        // An RDATE holds either a time or a period; for a period its start is used, and the
        // occurrence later gets the length of the event itself.
        t = icaltime_is_null_time(v.time) ? v.period.start : v.time;
      } else {
        t = icalproperty_get_exdate(p);
      }
      if (icaltime_is_null_time(t)) continue;
      t = Zoned(t, p, calendar_, unknown);
      // With a list given, the times go there unsorted and uncompared, and the two sets stay
      // untouched; MapExpanded uses this for RDATE.
      if (list != nullptr) {
        list->push_back(t);
      } else if (t.is_date) {
        // Kept apart as a day number because the key of a date has timed false and could never
        // equal that of a timed occurrence.
        dates.insert(DaysFromCivil(t.year, t.month, t.day));
      } else {
        times.insert(LocalOf(InstantOf(t)).Key());
      }
    }
  }

  // Any other rule: its occurrences whose local date lies in the window.
  void MapExpanded(icalcomponent* c, const Common& common, const Span& span, ItemRecord& probe) {
    std::set<MomentKey> excluded;
    std::set<long long> excluded_dates;
    TimesOf(c, ICAL_EXDATE_PROPERTY, excluded, excluded_dates, nullptr);
    const char* uid = icalcomponent_get_uid(c);
    if (uid != nullptr && overridden_.count(uid) != 0) {
      // Replaced occurrences are treated just like EXDATEs; the instances that replace them are
      // mapped on their own by MapSingle.
      excluded.insert(overridden_[uid].begin(), overridden_[uid].end());
    }
    std::vector<icaltimetype> starts{span.start};  // DTSTART is always the first occurrence
    TimesOf(c, ICAL_RDATE_PROPERTY, excluded, excluded_dates, &starts);

    const long long window_from = DayNumber(window_.from);
    const long long window_to = DayNumber(window_.to);
    bool cut = false;
    bool unreadable = false;
    for (icalproperty* p = icalcomponent_get_first_property(c, ICAL_RRULE_PROPERTY); p != nullptr;
         p = icalcomponent_get_next_property(c, ICAL_RRULE_PROPERTY)) {
      const icalrecurrencetype rule = icalproperty_get_rrule(p);
      icalrecur_iterator* it =
          rule.freq == ICAL_NO_RECURRENCE ? nullptr : icalrecur_iterator_new(rule, span.start);
      if (it == nullptr) {
        unreadable = true;
        continue;
      }
      // Start near the window when the rule allows it (not with COUNT, which counts from
      // DTSTART).
      if (rule.count == 0) {
        // The two days of slack allow for a date in the event's zone that differs from the local
        // one. For a window from 2024-05-01 the iterator starts at 2024-04-29, with the clock time
        // of DTSTART kept; a start later than that is left alone.
        const calendar::Date before = CivilFromDays(window_from - 2);
        if (DayNumber({span.start.year, span.start.month, span.start.day}) < window_from - 2) {
          icaltimetype from = span.start;
          from.year = before.year, from.month = before.month, from.day = before.day;
          icalrecur_iterator_set_start(it, from);
        }
      }
      int steps = 0;
      for (icaltimetype t = icalrecur_iterator_next(it); !icaltime_is_null_time(t);
           t = icalrecur_iterator_next(it)) {
        // Steps before the window count too, which matters for a rule with COUNT, as it runs from
        // DTSTART. What was found up to the cut is kept.
        if (++steps > kMaxRuleSteps) {
          cut = true;
          break;
        }
        // Gives the time the zone of DTSTART, on which InstantOf depends to tell a zoned time from
        // a floating one.
        t.zone = span.start.zone;
        // This is what ends a rule without COUNT or UNTIL. The extra day is slack; the exact limit
        // is applied when the occurrences are picked below.
        if (DayNumber(LocalOf(InstantOf(t)).date) > window_to + 1) break;
        starts.push_back(t);
      }
      icalrecur_iterator_free(it);
    }
    // The occurrences in the window, each once, in time order.
    std::map<MomentKey, Instant> occurrences;
    for (const icaltimetype& t : starts) {
      const Instant i = InstantOf(t);
      const LocalMoment m = LocalOf(i);
      const long long day = DayNumber(m.date);
      // Both ends of the window belong to it, and the start date decides: an occurrence that began
      // before the window is left out even if it runs into it.
      if (day < window_from || day > window_to) continue;
      if (excluded.count(m.Key()) != 0 ||
          excluded_dates.count(DaysFromCivil(t.year, t.month, t.day)) != 0)
        continue;
      // emplace keeps the first entry of a key, so DTSTART, which the rule usually yields again,
      // and an RDATE that repeats an occurrence are not added twice.
      occurrences.emplace(m.Key(), i);
    }
    std::string label;
    if (occurrences.empty()) {
      label = ImportText("", common.summary, TextTarget::kNoBlanks).sjis;
    } else {
      const LocalMoment first = LocalOf(occurrences.begin()->second);
      const LocalMoment last = LocalOf(occurrences.rbegin()->second);
      label = DateText(first.date) + std::string("～"_sj) + DateText(last.date) + " (" +
              std::to_string(occurrences.size()) + std::string(" 回) ["_sj) +
              std::string(data::CategoryName(common.category)) + "] " +
              ImportText("", common.summary, TextTarget::kNoBlanks).sjis;
    }
    ItemRecord& r = NewRecord(label);
    r.notes.insert(r.notes.end(), probe.notes.begin(), probe.notes.end());
    if (unreadable)
      r.notes.push_back(
          std::string("繰り返しの規則 (RRULE) が読めないため、その分は除きました"_sj));
    if (cut) {
      r.notes.push_back(std::string("繰り返しが多すぎるため途中までにしました"_sj));
    }
    // Summed over the occurrences, so the record gets one note with the total number of days left
    // out.
    long long outside = 0;
    for (const auto& [key, instant] : occurrences)
      AddOccurrence(instant, span.length, common, r, outside);
    NoteOutside(outside, r);
    if (occurrences.empty())
      r.skipped = std::string("期間 "_sj) + DateText(window_.from) + std::string("～"_sj) +
                  DateText(window_.to) + std::string(" に繰り返しがありません"_sj);
  }

  void MapTodo(icalcomponent* c) {
    if (icalcomponent_get_first_property(c, ICAL_DUE_PROPERTY) != nullptr)
      return Skip(c, "期日のある ToDo は取り込みません"_sj);
    const icalproperty_status status = icalcomponent_get_status(c);
    if (status == ICAL_STATUS_COMPLETED || status == ICAL_STATUS_CANCELLED)
      return Skip(c, "済んだか取り消された ToDo です"_sj);
    const Common common = CommonOf(c);
    if (common.summary.empty()) return Skip(c, "件名 (SUMMARY) がありません"_sj);
    const ImportedText text = ImportText("", common.summary, TextTarget::kNoBlanks);
    ItemRecord& r = NewRecord(std::string("ファジー ["_sj) +
                              std::string(data::CategoryName(common.category)) + "] " + text.sjis);
    NoteText(text, r);
    PlanLine plan;
    plan.category = common.category;
    plan.secret = common.secret;
    plan.notice = common.notice;
    plan.text = text.sjis;
    plan.place = common.place;
    plan.item = Current();
    items_.plans.push_back(std::move(plan));
    r.lines = 1;
  }

  icalcomponent* calendar_;
  std::string_view source_;
  // A reference, like items_ below, and calendar_ and source_ are borrowed too. The mapper must
  // not outlive any of them; Add makes it as a temporary for one calendar.
  const ImportWindow& window_;
  ImportedItems& items_;
  std::map<std::string, std::set<MomentKey>> overridden_;
  // The index of the last item whose text changes were noted. The starting value is the largest
  // size_t, which no real record index reaches.
  std::size_t noted_ = static_cast<std::size_t>(-1);
  std::vector<std::string> errors_;  // of the component being read
};

}  // namespace

ImportWindow DefaultWindow(calendar::Date today) {
  const auto shifted = [](calendar::Date d, int years) {
    d.year += years;
    // Brings 29 February back to a day that exists: from 2024-02-29 the window runs from
    // 2023-02-28 to 2026-02-28.
    d.day = std::min(d.day, calendar::DaysInMonth(d.year, d.month));
    return d;
  };
  return {shifted(today, -1), shifted(today, 2)};
}

ImportBatch::ImportBatch(ImportWindow window)
    : window_(window), items_(std::make_unique<ImportedItems>()) {}

// Defined here, where ImportedItems is a complete type, which its unique_ptr needs in order to
// delete it.
ImportBatch::~ImportBatch() = default;

// The checks all come before the first mapping, so a refused text leaves the items of the batch as
// they were. Items of successive calls gather in items_. True means the text was read; items
// skipped within it are told by their records.
bool ImportBatch::Add(std::string_view bytes, std::string_view name, ImportReport& report) {
  // Declared first and so destroyed last, after the components held by tops.
  const LibicalUse libical;
  const auto refuse = [&](std::string_view why) {
    report.lines.push_back(std::string("取り込めません "_sj) + std::string(name) + ": " +
                           std::string(why));
    report.refused = true;
    return false;
  };
  // Left in place, the mark would become part of the first line, which would then no longer read
  // as BEGIN:VCALENDAR.
  if (bytes.substr(0, kByteOrderMark.size()) == kByteOrderMark)
    bytes.remove_prefix(kByteOrderMark.size());
  // The line source hands libical C strings, in which a NUL would end a line early and hide the
  // rest of it.
  if (bytes.find('\0') != std::string_view::npos) return refuse("NUL バイトを含んでいます"_sj);
  if (!IsUtf8(bytes)) return refuse("UTF-8 のテキストではありません"_sj);
  bool cut_short = false;
  std::vector<Component> tops = Reader(bytes).Read(cut_short);
  if (cut_short) return refuse("途中で切れています (END がありません)"_sj);
  // Plain pointers into tops, which keeps ownership until the mapping is over.
  std::vector<icalcomponent*> calendars;
  for (const Component& c : tops)
    if (icalcomponent_isa(c.get()) == ICAL_VCALENDAR_COMPONENT) calendars.push_back(c.get());
  if (calendars.empty()) return refuse("iCalendar (BEGIN:VCALENDAR) ではありません"_sj);
  // Each calendar gets a mapper of its own, so a RECURRENCE-ID or a VTIMEZONE applies within its
  // own VCALENDAR and not to another one in the same text.
  for (icalcomponent* calendar : calendars) CalendarMapper(calendar, name, window_, *items_).Map();
  return true;
}

}  // namespace ical

/*
 * Classifies a date as ordinary, holiday or substitute holiday, and derives its colour and printed
 * name from that. HolidayOf sends the date to the fixed table or to ModernHoliday and returns both
 * answers in one form; the day colours and names go through it, so they agree with each other. The
 * caller supplies the weekday in Heisei lookups, and it must match the date.
 */
#include "calendar/holidays.h"

#include <algorithm>
#include <array>

#include "calendar/date_formats.h"
#include "calendar/dates.h"
#include "console/encoding.h"

namespace calendar {

namespace {

constexpr int kEquinoxDay = -1;  // the vernal equinox: 20 or 21 March by the year list
constexpr int kEveryYear = 0;
constexpr int kNoNextDay = 0;

// Years whose vernal-equinox holiday is 20 March (21 March in every other year).
constexpr std::array<int, 7> kEquinoxOnTwentiethYears = {1993, 1996, 1997, 2000, 2001, 2004, 2005};

// One holiday of the calendar; the next day is offset from the holiday's own day.
struct HolidayRow {
  int month;
  int day;   // or kEquinoxDay
  int year;  // kEveryYear, or the only year it is kept
  std::string_view name;
  bool has_next_day;  // the day after becomes a substitute holiday when it is a Monday
};

// The fixed holiday calendar, in month order.
const std::array<HolidayRow, 15>& HolidayTable() {
  // The rows for 3 and 4 May need no next day: the day after each is itself a row, which
  // LookUpHoliday would match first.
  static const std::array<HolidayRow, 15> kTable = {{
      {1, 1, kEveryYear, "元旦"_sj, true},
      {1, 15, kEveryYear, "成人の日"_sj, true},
      {2, 11, kEveryYear, "建国記念日"_sj, true},
      {3, kEquinoxDay, kEveryYear, "春分の日"_sj, true},
      {4, 29, kEveryYear, "みどりの日"_sj, true},
      {5, 3, kEveryYear, "憲法記念日"_sj, false},
      {5, 4, kEveryYear, "国民の休日"_sj, false},
      {5, 5, kEveryYear, "こどもの日"_sj, true},
      {6, 9, 1993, "国民の休日"_sj, false},
      {9, 15, kEveryYear, "敬老の日"_sj, true},
      {9, 23, kEveryYear, "秋分の日"_sj, true},
      {10, 10, kEveryYear, "体育の日"_sj, true},
      {11, 3, kEveryYear, "文化の日"_sj, true},
      {11, 23, kEveryYear, "勤労感謝の日"_sj, true},
      {12, 23, kEveryYear, "天皇誕生日"_sj, true},
  }};
  return kTable;
}

// The day of the month a row falls on in the year, or 0 when the row is not kept that year.
int HolidayDayInYear(const HolidayRow& row, int year) {
  // 0 stands for "not kept", so days passed in for comparison must start at 1.
  if (row.year != kEveryYear && row.year != year) return 0;
  if (row.day != kEquinoxDay) return row.day;
  const bool twentieth = std::find(kEquinoxOnTwentiethYears.begin(), kEquinoxOnTwentiethYears.end(),
                                   year) != kEquinoxOnTwentiethYears.end();
  return twentieth ? 20 : 21;
}

}  // namespace

// Real holidays are searched first, so a Monday that is itself a holiday is never reported as a
// substitute. Monday 12 February 2001 matches no row in the first pass; the second finds 11
// February with a next day, and 11 + 1 gives the substitute.
HolidayLookup LookUpHoliday(int year, int month, int day, bool is_monday) {
  const auto& table = HolidayTable();
  for (const HolidayRow& row : table) {
    if (row.month == month && HolidayDayInYear(row, year) == day)
      return {HolidayKind::kHoliday, row.name, {}};
  }
  if (!is_monday) return {};
  for (const HolidayRow& row : table) {
    // Comparing within one month is enough while no row with a next day falls on a month's last
    // day; the latest is 29 April.
    if (row.month != month || !row.has_next_day) continue;
    const int holiday = HolidayDayInYear(row, year);
    // Without the test for 0, a row not kept that year would turn the 1st into a substitute.
    if (holiday != 0 && holiday + 1 == day) return {HolidayKind::kSubstitute, "振替休日"_sj, {}};
  }
  return {};
}

// The Monday flag matters only to the fixed table; ModernHoliday works from the date alone.
HolidayLookup HolidayOf(CalendarMode mode, int year, int month, int day, bool is_monday) {
  if (mode != CalendarMode::kModern) return LookUpHoliday(year, month, day, is_monday);
  const ModernHolidayLookup found = ModernHoliday(year, month, day);
  switch (found.kind) {
    case ModernHolidayKind::kNone:
      return {};
    case ModernHolidayKind::kSubstitute:
      return {HolidayKind::kSubstitute, found.name, found.short_name};
    case ModernHolidayKind::kHoliday:
    // Both kinds leave the switch and are reported as a plain holiday, so callers see no
    // difference between them.
    case ModernHolidayKind::kNationalHoliday:
      break;
  }
  return {HolidayKind::kHoliday, found.name, found.short_name};
}

// Takes the Monday-first index: 6 is Sunday, 5 is Saturday. Values outside 0 to 6 are not wrapped
// and give white.
console::ColorCode WeekdayColour(int weekday_index) {
  if (weekday_index == 6) return console::kRed;
  if (weekday_index == 5) return console::kCyan;
  return console::kWhite;
}

console::ColorCode DayColour(CalendarMode mode, int year, int month, int day,
                             int sunday_first_weekday, console::ColorCode default_colour) {
  // In the Sunday-first numbering 1 is Monday. A holiday or substitute overrides the default
  // colour, so a Saturday holiday is red, not cyan.
  const HolidayLookup found = HolidayOf(mode, year, month, day, sunday_first_weekday == 1);
  return found.kind == HolidayKind::kOrdinary ? default_colour : console::kRed;
}

console::ColorCode DisplayedDayColour(CalendarMode mode, int year, int month, int day) {
  // The weekday is computed in both numberings because DayColour expects Sunday-first and
  // WeekdayColour Monday-first.
  return DayColour(mode, year, month, day, SundayFirstWeekday(year, month, day),
                   WeekdayColour(WeekdayIndex(year, month, day)));
}

ShownHoliday HolidayNameShown(CalendarMode mode, int year, int month, int day, int weekday_index,
                              int place) {
  // Any place other than the lower pane gets the inline limit.
  return HolidayNameInRoom(mode, year, month, day, weekday_index,
                           place == kHolidayNameLowerPane ? kLowerPaneNameBytes : kInlineNameBytes);
}

ShownHoliday HolidayNameInRoom(CalendarMode mode, int year, int month, int day, int weekday_index,
                               std::size_t room) {
  const HolidayLookup found = HolidayOf(mode, year, month, day, weekday_index == 0);
  if (found.kind == HolidayKind::kOrdinary) return {};
  const std::string_view mark = found.kind == HolidayKind::kHoliday ? " 祝 "_sj : " 振 "_sj;
  std::string_view name = found.name;
  // The short name is used only when the full one exceeds the room. Fixed-table rows have none, so
  // their long names are simply cut. The room covers the name alone; the four-byte mark comes on
  // top.
  if (name.size() > room && !found.short_name.empty()) name = found.short_name;
  return {found.kind, mark, name.substr(0, console::SjisCutLength(name, room))};
}

console::ColorCode HighlightIfSameDay(int y1, int m1, int d1, int y2, int m2, int d2,
                                      console::ColorCode colour) {
  // The reverse attribute is added, not OR-ed, so the colour passed in must not already carry it.
  return (y1 == y2 && m1 == m2 && d1 == d2) ? colour + console::kReverse : colour;
}

}  // namespace calendar

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "calendar/date_formats.h"
#include "calendar/dates.h"
#include "calendar/holidays.h"
#include "console/encoding.h"
#include "console/screen.h"

namespace calendar {
namespace {

// Shift-JIS text in `cells` cells (blanks after it), as UTF-8.
std::string Cells(std::string sjis, std::size_t cells) {
  sjis.resize(std::max(sjis.size(), cells), ' ');
  return console::SjisToUtf8(sjis).value_or("<not CP932>");
}

// The lower pane's 23 cells from column 39 as the name shown there fills them on a blank row:
// the mark, two blanks and the name, or blanks for an ordinary day.
std::string LowerPane(const ShownHoliday& shown) {
  if (shown.kind == HolidayKind::kOrdinary) return Cells("", 23);
  return Cells(std::string(shown.mark) + "  " + std::string(shown.name), 23);
}

// What the screens show for one date: the lower pane's 23 cells from column 39 and the
// inline name in the 12 cells of the weekly schedule's date column.
struct Shown {
  const char* lower_pane;
  const char* inline_name;
};

struct HolidayCase {
  Date date;
  Shown heisei;
  Shown modern;
};

constexpr const char* kBlankPane = "                       ";
constexpr const char* kNoName = "            ";

TEST(HolidayCalendarTest, EachCalendarColoursAndNamesItsOwnHolidays) {
  const HolidayCase kCases[] = {
      // A holiday of both calendars.
      {{2026, 11, 23},
       {" 祝   勤労感謝の日     ", "勤労感謝の日"},
       {" 祝   勤労感謝の日     ", "勤労感謝の日"}},
      // The fixed table's 23 December and 15 January are no holidays by the law of 2026.
      {{2026, 12, 23}, {" 祝   天皇誕生日       ", "天皇誕生日  "}, {kBlankPane, kNoName}},
      {{2026, 1, 12}, {kBlankPane, kNoName}, {" 祝   成人の日         ", "成人の日    "}},
      {{2026, 2, 23}, {kBlankPane, kNoName}, {" 祝   天皇誕生日       ", "天皇誕生日  "}},
      {{2026, 7, 20}, {kBlankPane, kNoName}, {" 祝   海の日           ", "海の日      "}},
      // Between 敬老の日 (21st) and 秋分の日 (23rd): a rest day marked as a holiday.
      {{2026, 9, 22}, {kBlankPane, kNoName}, {" 祝   国民の休日       ", "国民の休日  "}},
      // 3 May 2026 is a Sunday: its substitute moves past 4 and 5 May to Wednesday the 6th.
      {{2026, 5, 6}, {kBlankPane, kNoName}, {" 振   振替休日         ", "振替休日    "}},
      // The fixed table's Monday after a Sunday 15 September is 敬老の日 itself by the law.
      {{2013, 9, 16},
       {" 振   振替休日         ", "振替休日    "},
       {" 祝   敬老の日         ", "敬老の日    "}},
      // The one-off rest days: the full name where it fits, the short name where it does not,
      // never a name cut in the middle of a phrase.
      {{1959, 4, 10}, {kBlankPane, kNoName}, {" 祝   結婚の儀         ", "結婚の儀    "}},
      {{1989, 2, 24}, {kBlankPane, kNoName}, {" 祝   大喪の礼         ", "大喪の礼    "}},
      {{1990, 11, 12}, {kBlankPane, kNoName}, {" 祝   即位礼正殿の儀   ", "即位礼      "}},
      {{1993, 6, 9},
       {" 祝   国民の休日       ", "国民の休日  "},
       {" 祝   結婚の儀         ", "結婚の儀    "}},
      {{2019, 5, 1}, {kBlankPane, kNoName}, {" 祝   天皇の即位の日   ", "即位の日    "}},
      {{2019, 10, 22}, {kBlankPane, kNoName}, {" 祝   即位礼正殿の儀   ", "即位礼      "}},
      // Before the holiday law there are no holidays.
      {{1948, 5, 3}, {" 祝   憲法記念日       ", "憲法記念日  "}, {kBlankPane, kNoName}},
  };
  for (const HolidayCase& c : kCases) {
    for (const CalendarMode mode : {CalendarMode::kHeisei, CalendarMode::kModern}) {
      const Shown& expected = mode == CalendarMode::kModern ? c.modern : c.heisei;
      const Date& d = c.date;
      const std::string what = std::to_string(d.year) + "-" + std::to_string(d.month) + "-" +
                               std::to_string(d.day) +
                               (mode == CalendarMode::kModern ? " modern" : " heisei");
      const int weekday = WeekdayIndex(d.year, d.month, d.day);
      const bool holiday = std::string(expected.lower_pane) != kBlankPane;

      EXPECT_EQ(DayColour(mode, d.year, d.month, d.day, SundayFirstWeekday(d.year, d.month, d.day),
                          console::kWhite),
                holiday ? console::kRed : console::kWhite)
          << what;

      const ShownHoliday pane =
          HolidayNameShown(mode, d.year, d.month, d.day, weekday, kHolidayNameLowerPane);
      EXPECT_EQ(LowerPane(pane), expected.lower_pane) << what;
      EXPECT_EQ(pane.kind != HolidayKind::kOrdinary, holiday) << what;
      const ShownHoliday shown_inline =
          HolidayNameShown(mode, d.year, d.month, d.day, weekday, kHolidayNameInline);
      EXPECT_EQ(Cells(std::string(shown_inline.name), 12), expected.inline_name) << what;
    }
  }
}

// Each one-off rest day by the room there is: its full name while it fits, else its short
// name, and that cut at a character boundary only where even the short name does not fit.
TEST(HolidayCalendarTest, OneOffDaysTakeTheirShortNamesWhereTheRoomIsShort) {
  const struct {
    Date date;
    const char* full;
    const char* short_name;
  } kDays[] = {
      {{1959, 4, 10}, "皇太子明仁親王の結婚の儀", "結婚の儀"},
      {{1989, 2, 24}, "昭和天皇の大喪の礼", "大喪の礼"},
      {{1990, 11, 12}, "即位礼正殿の儀", "即位礼"},
      {{1993, 6, 9}, "皇太子徳仁親王の結婚の儀", "結婚の儀"},
      {{2019, 5, 1}, "天皇の即位の日", "即位の日"},
      {{2019, 10, 22}, "即位礼正殿の儀", "即位礼"},
  };
  for (const auto& day : kDays) {
    const std::string full = console::SjisFromSource(day.full);
    const std::string short_name = console::SjisFromSource(day.short_name);
    const Date& d = day.date;
    const int weekday = WeekdayIndex(d.year, d.month, d.day);
    for (std::size_t room = 0; room <= 26; ++room) {
      std::string expected = full;
      if (full.size() > room) expected = short_name.substr(0, room - room % 2);
      const ShownHoliday shown =
          HolidayNameInRoom(CalendarMode::kModern, d.year, d.month, d.day, weekday, room);
      EXPECT_EQ(Cells(std::string(shown.name), 0), Cells(expected, 0))
          << d.year << "-" << d.month << "-" << d.day << " in " << room << " bytes";
      EXPECT_EQ(shown.kind, HolidayKind::kHoliday);
    }
  }
  // A national holiday has no short name: it is only ever cut.
  const ShownHoliday cut =
      HolidayNameInRoom(CalendarMode::kModern, 2026, 11, 23, WeekdayIndex(2026, 11, 23), 8);
  EXPECT_EQ(Cells(std::string(cut.name), 0), "勤労感謝");
}

TEST(HolidayCalendarTest, HolidayOfMapsTheLawsKinds) {
  const struct {
    Date date;
    HolidayKind kind;
  } kCases[] = {
      {{2026, 11, 3}, HolidayKind::kHoliday},   {{2026, 9, 22}, HolidayKind::kHoliday},
      {{2026, 5, 6}, HolidayKind::kSubstitute}, {{2026, 5, 7}, HolidayKind::kOrdinary},
      {{2019, 5, 1}, HolidayKind::kHoliday},    {{1993, 6, 9}, HolidayKind::kHoliday},
      {{2020, 10, 12}, HolidayKind::kOrdinary},  // the 2020 sports day moved to July
  };
  for (const auto& c : kCases) {
    // The Monday flag belongs to the fixed table and changes nothing here.
    for (const bool is_monday : {false, true}) {
      EXPECT_EQ(
          HolidayOf(CalendarMode::kModern, c.date.year, c.date.month, c.date.day, is_monday).kind,
          c.kind)
          << c.date.year << "-" << c.date.month << "-" << c.date.day;
    }
  }
}

}  // namespace
}  // namespace calendar

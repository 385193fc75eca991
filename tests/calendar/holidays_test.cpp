#include "calendar/holidays.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "calendar/dates.h"
#include "console/encoding.h"
#include "console/screen.h"

namespace calendar {
namespace {

using namespace std::chrono;

// Weekday of a date by the standard library's calendar.
weekday ReferenceWeekday(int y, int m, int d) {
  return weekday{sys_days{year{y} / month{static_cast<unsigned>(m)} / static_cast<unsigned>(d)}};
}

// The colour a schedule view shows for the date: its weekday colour, made red by the calendar.
console::ColorCode ShownColour(int y, int m, int d) {
  const weekday wd = ReferenceWeekday(y, m, d);
  const int weekday_index = static_cast<int>(wd.iso_encoding()) - 1;
  return DayColour(CalendarMode::kHeisei, y, m, d, static_cast<int>(wd.c_encoding()),
                   WeekdayColour(weekday_index));
}

// The holiday name of the fixed table, as UTF-8 ("" for an ordinary day).
std::string NameUtf8(int y, int m, int d) {
  const HolidayLookup found = LookUpHoliday(y, m, d, ReferenceWeekday(y, m, d) == Monday);
  return console::SjisToUtf8(found.name).value_or("?");
}

// The date's name for the lower pane with the weekday the views pass, in the Heisei calendar.
ShownHoliday LowerPaneName(int y, int m, int d, int weekday_index) {
  return HolidayNameShown(CalendarMode::kHeisei, y, m, d, weekday_index, kHolidayNameLowerPane);
}
ShownHoliday LowerPaneName(int y, int m, int d) {
  return LowerPaneName(y, m, d, WeekdayIndex(y, m, d));
}

// What the lower pane's cells from column 39 read for the name, as UTF-8: the mark, two blanks
// and the name, or the 23 blanks of an ordinary day.
std::string LowerPaneText(const ShownHoliday& shown) {
  if (shown.kind == HolidayKind::kOrdinary) return std::string(23, ' ');
  return console::SjisToUtf8(std::string(shown.mark) + "  " + std::string(shown.name))
      .value_or("?");
}

TEST(HolidaysTest, EdgeCaseDates) {
  struct Case {
    int y, m, d;
    console::ColorCode colour;
    const char* name;  // UTF-8, "" for an ordinary day
    const char* mark;  // lower-pane mark, "" for an ordinary day
  };
  const Case kCases[] = {
      {1994, 3, 21, console::kRed, "春分の日", " 祝 "},  // Monday, the holiday itself
      {1994, 3, 22, console::kWhite, "", ""},            // holiday was not on a Sunday
      {2005, 3, 20, console::kRed, "春分の日", " 祝 "},  // Sunday, listed year
      {2005, 3, 21, console::kRed, "振替休日", " 振 "},  // Monday after it
      {1993, 3, 20, console::kRed, "春分の日", " 祝 "},  // Saturday in a listed year
      {1993, 3, 21, console::kRed, "", ""},              // Sunday, red only by weekday
      {1999, 3, 21, console::kRed, "春分の日", " 祝 "},  // unlisted year: the 21st
      {1999, 3, 22, console::kRed, "振替休日", " 振 "},
      {1990, 9, 23, console::kRed, "秋分の日", " 祝 "},
      {1990, 9, 24, console::kRed, "振替休日", " 振 "},
      {2010, 9, 23, console::kRed, "秋分の日", " 祝 "},  // every year, even past the table's era
      {1993, 6, 9, console::kRed, "国民の休日", " 祝 "},
      {1994, 6, 9, console::kWhite, "", ""},
      {1992, 5, 3, console::kRed, "憲法記念日", " 祝 "},  // Sunday
      {1992, 5, 4, console::kRed, "国民の休日", " 祝 "},  // Monday, a holiday in its own right
      {1992, 5, 5, console::kRed, "こどもの日", " 祝 "},
      {1992, 5, 6, console::kWhite, "", ""},
      {1991, 5, 6, console::kRed, "振替休日", " 振 "},
      {1995, 1, 16, console::kRed, "振替休日", " 振 "},
      {1996, 1, 16, console::kWhite, "", ""},              // Tuesday
      {1995, 2, 11, console::kRed, "建国記念日", " 祝 "},  // Saturday holiday: red, not cyan
      {1995, 2, 18, console::kCyan, "", ""},               // ordinary Saturday
      {1989, 1, 2, console::kRed, "振替休日", " 振 "},
      {1990, 4, 30, console::kRed, "振替休日", " 振 "},
      {1990, 12, 24, console::kRed, "振替休日", " 振 "},
      {1993, 11, 23, console::kRed, "勤労感謝の日", " 祝 "},
      {1993, 6, 7, console::kWhite, "", ""},  // a Monday after an ordinary Sunday
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.y << "-" << c.m << "-" << c.d);
    EXPECT_EQ(ShownColour(c.y, c.m, c.d), c.colour);
    EXPECT_EQ(NameUtf8(c.y, c.m, c.d), c.name);
    const std::string expected_pane =
        *c.mark == '\0' ? std::string(23, ' ') : std::string(c.mark) + "  " + c.name;
    EXPECT_EQ(LowerPaneText(LowerPaneName(c.y, c.m, c.d)), expected_pane);
  }
}

TEST(HolidaysTest, EveryFixedHolidayAndItsSubstituteDay) {
  struct Fixed {
    int m, d, next;  // next 0: no substitute day
  };
  const Fixed kFixed[] = {{1, 1, 2},  {1, 15, 16},  {2, 11, 12}, {4, 29, 30}, {5, 3, 0},
                          {5, 4, 0},  {5, 5, 6},    {9, 15, 16}, {9, 23, 24}, {10, 10, 11},
                          {11, 3, 4}, {11, 23, 24}, {12, 23, 24}};
  const std::vector<int> kEquinoxOnTwentieth = {1993, 1996, 1997, 2000, 2001, 2004, 2005};
  for (int y = 1989; y <= 2005; ++y) {
    std::vector<Fixed> holidays(std::begin(kFixed), std::end(kFixed));
    const bool twentieth = std::find(kEquinoxOnTwentieth.begin(), kEquinoxOnTwentieth.end(), y) !=
                           kEquinoxOnTwentieth.end();
    holidays.push_back(twentieth ? Fixed{3, 20, 21} : Fixed{3, 21, 22});
    if (y == 1993) holidays.push_back({6, 9, 0});
    for (const Fixed& h : holidays) {
      SCOPED_TRACE(testing::Message() << y << "-" << h.m << "-" << h.d);
      EXPECT_EQ(ShownColour(y, h.m, h.d), console::kRed);
      EXPECT_EQ(LookUpHoliday(y, h.m, h.d, ReferenceWeekday(y, h.m, h.d) == Monday).kind,
                HolidayKind::kHoliday);
      if (h.next == 0) continue;
      const bool monday = ReferenceWeekday(y, h.m, h.next) == Monday;
      // With a white default the colour shows only the calendar's verdict.
      const int sunday_first = static_cast<int>(ReferenceWeekday(y, h.m, h.next).c_encoding());
      EXPECT_EQ(DayColour(CalendarMode::kHeisei, y, h.m, h.next, sunday_first, console::kWhite),
                monday ? console::kRed : console::kWhite)
          << "next day " << h.next;
      EXPECT_EQ(NameUtf8(y, h.m, h.next), monday ? "振替休日" : "") << "next day " << h.next;
    }
  }
}

TEST(HolidaysTest, JulyAndAugustHaveNoRedWeekday) {
  for (int y = 1989; y <= 2030; ++y) {
    for (int m : {7, 8}) {
      for (int d = 1; d <= DaysInMonth(y, m); ++d) {
        const int sunday_first = static_cast<int>(ReferenceWeekday(y, m, d).c_encoding());
        ASSERT_EQ(DayColour(CalendarMode::kHeisei, y, m, d, sunday_first, console::kWhite),
                  console::kWhite)
            << y << "-" << m << "-" << d;
        ASSERT_EQ(LookUpHoliday(y, m, d, sunday_first == 1).kind, HolidayKind::kOrdinary);
      }
    }
  }
}

// The colour and the lower-pane name come from one calendar: a day is red exactly when a mark
// shows.
TEST(HolidaysTest, ColourAndLowerPaneAgreeOnEveryDay) {
  for (int y = 1989; y <= 2030; ++y) {
    for (int m = 1; m <= 12; ++m) {
      for (int d = 1; d <= DaysInMonth(y, m); ++d) {
        const ShownHoliday shown = LowerPaneName(y, m, d);
        const bool red = DayColour(CalendarMode::kHeisei, y, m, d, SundayFirstWeekday(y, m, d),
                                   console::kWhite) == console::kRed;
        ASSERT_EQ(!shown.mark.empty(), red) << y << "-" << m << "-" << d;
        ASSERT_EQ(shown.kind != HolidayKind::kOrdinary, red) << y << "-" << m << "-" << d;
      }
    }
  }
}

TEST(HolidaysTest, LowerPaneText) {
  // A holiday: the mark, two blanks and the name.
  EXPECT_EQ(LowerPaneText(LowerPaneName(1993, 11, 23)), " 祝   勤労感謝の日");
  // An ordinary day: nothing to show.
  EXPECT_EQ(LowerPaneName(1993, 11, 22), ShownHoliday{});
  // A substitute day.
  EXPECT_EQ(LowerPaneText(LowerPaneName(1991, 5, 6)), " 振   振替休日");
}

TEST(HolidaysTest, InlineName) {
  const ShownHoliday shown = HolidayNameShown(CalendarMode::kHeisei, 1995, 1, 16,
                                              WeekdayIndex(1995, 1, 16), kHolidayNameInline);
  EXPECT_EQ(console::SjisToUtf8(shown.name).value_or("?"), "振替休日");
  EXPECT_EQ(shown.kind, HolidayKind::kSubstitute);
  // An ordinary day prints nothing.
  EXPECT_EQ(HolidayNameShown(CalendarMode::kHeisei, 1995, 1, 17, WeekdayIndex(1995, 1, 17),
                             kHolidayNameInline),
            ShownHoliday{});
}

TEST(HolidaysTest, MondayTestUsesEachCallersNumbering) {
  // 16 January 1995 is a Monday: SundayFirstWeekday 1 for the colour, WeekdayIndex 0 for the name.
  EXPECT_EQ(DayColour(CalendarMode::kHeisei, 1995, 1, 16, 1, console::kWhite), console::kRed);
  EXPECT_EQ(DayColour(CalendarMode::kHeisei, 1995, 1, 16, 0, console::kWhite), console::kWhite);
  EXPECT_EQ(LowerPaneText(LowerPaneName(1995, 1, 16, 1)), std::string(23, ' '));
  EXPECT_EQ(console::SjisToUtf8(LowerPaneName(1995, 1, 16, 0).mark).value_or("?"), " 振 ");
}

TEST(HolidaysTest, HighlightOnlyTheSameDay) {
  struct Case {
    int y, m, d;
    console::ColorCode expected;
  };
  for (const Case& c :
       {Case{1993, 6, 9, console::kCyan + console::kReverse}, Case{1994, 6, 9, console::kCyan},
        Case{1993, 7, 9, console::kCyan}, Case{1993, 6, 10, console::kCyan}}) {
    EXPECT_EQ(HighlightIfSameDay(c.y, c.m, c.d, 1993, 6, 9, console::kCyan), c.expected)
        << c.y << "-" << c.m << "-" << c.d;
  }
}

}  // namespace
}  // namespace calendar

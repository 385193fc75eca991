// The holiday name as widgets::ShowHolidayName draws it from calendar::HolidayNameShown: in the
// lower pane of the main screen and inline at the console cursor.
#include <gtest/gtest.h>

#include <string>

#include "calendar/dates.h"
#include "calendar/holidays.h"
#include "console/console_text.h"
#include "console/screen.h"
#include "support/headless.h"
#include "widgets/layout.h"

namespace calendar {
namespace {

class HolidayNameDrawingTest : public testing_support::HeadlessTest {
 protected:
  void Show(CalendarMode mode, int y, int m, int d, int place) {
    widgets::ShowHolidayName(ui, mode, y, m, d, WeekdayIndex(y, m, d), place);
  }
};

TEST_F(HolidayNameDrawingTest, LowerPaneTextAndColours) {
  // A holiday: mark in reverse red, two blanks and the name in red.
  Show(CalendarMode::kHeisei, 1993, 11, 23, kHolidayNameLowerPane);
  EXPECT_EQ(Row(13, 39, 18), " 祝   勤労感謝の日");
  for (int c = 39; c < 43; ++c) EXPECT_EQ(ColourAt(c, 13), console::kRed + console::kReverse) << c;
  for (int c = 43; c < 57; ++c) EXPECT_EQ(ColourAt(c, 13), console::kRed) << c;
  EXPECT_EQ(ColourAt(57, 13), console::kWhite);

  // An ordinary day clears columns 39-61 to white blanks and touches nothing beyond.
  console::PutText(ui, std::string(25, 'X'), 38, 13, console::kGreen);
  Show(CalendarMode::kHeisei, 1993, 11, 22, kHolidayNameLowerPane);
  EXPECT_EQ(Row(13, 38, 25), "X" + std::string(23, ' ') + "X");
  for (int c = 39; c <= 61; ++c) EXPECT_EQ(ColourAt(c, 13), console::kWhite) << c;
  EXPECT_EQ(ColourAt(38, 13), console::kGreen);
  EXPECT_EQ(ColourAt(62, 13), console::kGreen);

  // A substitute day.
  Show(CalendarMode::kHeisei, 1991, 5, 6, kHolidayNameLowerPane);
  EXPECT_EQ(Row(13, 39, 14), " 振   振替休日");
  EXPECT_EQ(ColourAt(40, 13), console::kRed + console::kReverse);
  EXPECT_EQ(ColourAt(45, 13), console::kRed);
  EXPECT_EQ(Dump(0, 12), std::string(13, '\n'));  // nothing else on the screen
}

// The colour and the lower-pane mark come from one calendar: a day is red exactly when a mark
// shows.
TEST_F(HolidayNameDrawingTest, ColourAndLowerPaneAgreeOnEveryDay) {
  for (int y = 1989; y <= 2030; ++y) {
    for (int m = 1; m <= 12; ++m) {
      for (int d = 1; d <= DaysInMonth(y, m); ++d) {
        Show(CalendarMode::kHeisei, y, m, d, kHolidayNameLowerPane);
        const bool red = DayColour(CalendarMode::kHeisei, y, m, d, SundayFirstWeekday(y, m, d),
                                   console::kWhite) == console::kRed;
        ASSERT_EQ(ColourAt(39, 13), red ? console::kRed + console::kReverse : console::kWhite)
            << y << "-" << m << "-" << d;
      }
    }
  }
}

TEST_F(HolidayNameDrawingTest, InlineNameAtTheConsoleCursor) {
  console::MoveConsoleCursor(ui, 10, 5);
  Show(CalendarMode::kHeisei, 1995, 1, 16, kHolidayNameInline);
  EXPECT_EQ(Row(5, 10, 8), "振替休日");
  EXPECT_EQ(ColourAt(10, 5), console::kRed);
  EXPECT_EQ(ui.console.attribute, console::AttributeByte(console::kRed));  // left at red
  EXPECT_EQ(ui.console.column, 18);

  // An ordinary day prints nothing and leaves the console colour alone.
  console::SetConsoleColor(ui, console::kWhite);
  const console::Planes before = ui.screen.planes;
  Show(CalendarMode::kHeisei, 1995, 1, 17, kHolidayNameInline);
  EXPECT_EQ(ui.screen.planes, before);
  EXPECT_EQ(ui.console.attribute, console::AttributeByte(console::kWhite));
  EXPECT_EQ(ui.console.column, 18);
}

TEST_F(HolidayNameDrawingTest, EachCalendarKeepsThePaneFrameAndTheDividerFree) {
  for (const CalendarMode mode : {CalendarMode::kHeisei, CalendarMode::kModern}) {
    ui.screen = console::TextScreenState{};
    ui.console = console::ConsoleState{};
    Show(mode, 1959, 4, 10, kHolidayNameLowerPane);  // a long name, cut to the room
    EXPECT_EQ(Row(13, 62, 2), "  ") << "the pane's frame stays free";
    console::MoveConsoleCursor(ui, 2, 5);
    Show(mode, 1959, 4, 10, kHolidayNameInline);
    EXPECT_EQ(Row(5, 14, 1), " ") << "the weekly divider column stays free";
  }
  Show(CalendarMode::kModern, 2026, 11, 23, kHolidayNameLowerPane);
  EXPECT_EQ(ColourAt(39, 13), console::kRed + console::kReverse);
  EXPECT_EQ(ColourAt(45, 13), console::kRed);
}

}  // namespace
}  // namespace calendar

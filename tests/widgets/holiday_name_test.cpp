// The holiday name as widgets::ShowHolidayName draws it from calendar::HolidayNameShown: in the
// lower pane of the main screen and inline at the console cursor.
#include <gtest/gtest.h>

#include <string>

#include "calendar/dates.h"
#include "calendar/holidays.h"
#include "console/console_text.h"
#include "console/encoding.h"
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

// The whole field is blanked before a name is written, so a shorter name after a longer one
// shows alone; after a wider date line the field starts further right and its room shrinks.
TEST_F(HolidayNameDrawingTest, FieldIsBlankedBeforeTheName) {
  const struct {
    Date before, after;
    int field_column;
    const char* field;  // from the field's column to column 61
  } kCases[] = {
      {{2023, 1, 2}, {2023, 1, 1}, 39, " 祝   元日"},
      {{2019, 5, 1}, {2019, 5, 2}, 39, " 祝   国民の休日"},
      {{2019, 5, 1}, {2019, 5, 1}, 39, " 祝   天皇の即位の日"},
      {{2019, 5, 1}, {2019, 5, 1}, 42, " 祝   天皇の即位の日"},
      {{2019, 5, 1}, {2019, 5, 1}, 44, " 祝   即位の日"},
      {{2026, 11, 23}, {2026, 11, 23}, 42, " 祝   勤労感謝の日"},
      {{1959, 4, 10}, {1959, 4, 10}, 45, " 祝   結婚の儀"},
  };
  for (const auto& c : kCases) {
    ui.screen = console::TextScreenState{};
    console::PutText(ui, std::string(80, 'X'), 0, 13, console::kGreen);
    Show(CalendarMode::kModern, c.before.year, c.before.month, c.before.day, kHolidayNameLowerPane);
    widgets::ShowHolidayName(ui, CalendarMode::kModern, c.after.year, c.after.month, c.after.day,
                             WeekdayIndex(c.after.year, c.after.month, c.after.day),
                             kHolidayNameLowerPane, c.field_column);
    const int width = 62 - c.field_column;
    const int used = static_cast<int>(console::SjisFromSource(c.field).size());
    const std::string expected = c.field + std::string(static_cast<std::size_t>(width - used), ' ');
    EXPECT_EQ(Row(13, c.field_column, width), expected) << c.after.month << "-" << c.after.day;
    for (int column = c.field_column + used; column < 62; ++column)
      EXPECT_EQ(ColourAt(column, 13), console::kWhite) << column;
    EXPECT_EQ(Row(13, 62, 18), std::string(18, 'X')) << "the frame's side stays as it was";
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

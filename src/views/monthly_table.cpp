#include "views/monthly_table.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "calendar/dates.h"
#include "calendar/holidays.h"
#include "console/encoding.h"
#include "console/keyboard.h"
#include "console/screen.h"
#include "console/ui.h"
#include "data/category.h"
#include "data/model.h"
#include "data/schedule.h"
#include "widgets/key_wait.h"
#include "widgets/line_chars.h"
#include "widgets/popup.h"

namespace views {

namespace {

using namespace widgets::pieces;

// Box placement: columns 51-79, rows 3-21, inside columns 54-77.
constexpr int kBoxColumn = 51;
constexpr int kBoxTopRow = 3;
constexpr int kBoxBottomRow = 21;
constexpr int kBoxLines = 12;   // horizontal pieces in the top and bottom rows
constexpr int kBoxInside = 24;  // blank columns between the vertical pieces
constexpr console::ColorCode kBoxColour = console::kWhite;

constexpr int kTitleColumn = 57;
constexpr int kTitleRow = 4;
constexpr console::ColorCode kTitleColour = console::kCyan;

// Days 1-15 stand in the left column from row 5 on, days 16-31 in the right one.
constexpr int kDaysInLeftColumn = 15;
constexpr int kLeftLabelColumn = 54;
constexpr int kRightLabelColumn = 66;
constexpr int kFirstDayRow = 5;
constexpr int kLabelWidth = 4;  // "%2s%s": the day number and the weekday kanji
constexpr int kInitialsShown = 4;
constexpr int kInitialWidth = 2;

// Draws the box and the month's title.
void DrawBoxAndTitle(console::Ui& ui, int year, int month) {
  console::PutText(ui, " " + widgets::PieceTop(kBoxLines), kBoxColumn, kBoxTopRow, kBoxColour);
  std::string side = " ";
  side += kVertical;
  side.append(kBoxInside, ' ');
  side += kVertical;
  for (int row = kBoxTopRow + 1; row < kBoxBottomRow; ++row) {
    console::PutText(ui, side, kBoxColumn, row, kBoxColour);
  }
  console::PutText(ui, " " + widgets::PieceBottom(kBoxLines), kBoxColumn, kBoxBottomRow,
                   kBoxColour);

  std::string title(std::string("月予定表("_sj));
  std::array<char, 16> digits{};
  std::snprintf(digits.data(), digits.size(), "%4d", year);
  title += digits.data();
  title += '/';
  title += calendar::DayNumberText(month);
  title += ')';
  console::PutText(ui, title, kTitleColumn, kTitleRow, kTitleColour);
}

// Column of a day's label.
int LabelColumn(int day) { return day <= kDaysInLeftColumn ? kLeftLabelColumn : kRightLabelColumn; }
// Row of a day's label and initials.
int DayRow(int day) {
  return kFirstDayRow + (day <= kDaysInLeftColumn ? day - 1 : day - kDaysInLeftColumn - 1);
}

// The day's own colour: red on Sundays and holidays, cyan on Saturdays, white otherwise.
console::ColorCode DayColourOf(data::Model& model, int year, int month, int day) {
  return calendar::DisplayedDayColour(model.settings.calendar, year, month, day);
}

// Prints a day's label "%2s%s" (day number and weekday) in the colour.
void PutDayLabel(console::Ui& ui, int year, int month, int day, console::ColorCode colour) {
  std::string label = calendar::DayNumberText(day);
  label += calendar::WeekdayName(calendar::WeekdayIndex(year, month, day));
  console::PutText(ui, label, LabelColumn(day), DayRow(day), colour);
}

// The full-width initial of a category; two blanks for a category without a name.
std::string_view CategoryInitial(int category) {
  switch (category) {
    case data::kCategoryWork:
      return "仕"_sj;
    case data::kCategoryPrivate:
      return "プ"_sj;
    case data::kCategoryOther:
      return "そ"_sj;
    default:
      return "  ";
  }
}

// Prints the initials of the first four entries of every day of the loaded month table; the
// entries after the fourth of a day leave no sign. Lines of days the month does not have are
// skipped, as there is no label for them.
void PutInitials(console::Ui& ui, data::Model& model, int days_in_month) {
  const data::ScheduleState& state = model.schedule;
  std::array<int, data::kDayIndexes> shown{};
  const int last = std::min(state.MonthTableLast, data::kMonthTableKept - 1);
  for (int i = 0; i <= last; ++i) {
    const std::optional<data::ScheduleEntry> entry =
        data::ParseScheduleEntry(state.MonthTable[static_cast<std::size_t>(i)]);
    if (!entry || entry->day < 1 || entry->day > days_in_month) continue;
    int& k = shown[static_cast<std::size_t>(entry->day)];
    if (k >= kInitialsShown) continue;
    const int column = LabelColumn(entry->day) + kLabelWidth + kInitialWidth * k;
    console::PutText(ui, CategoryInitial(entry->category), column, DayRow(entry->day),
                     data::CategoryColour(entry->category) + console::kReverse);
    ++k;
  }
}

// The cursor day after a cursor key; nullopt for any other key.
std::optional<int> MoveCursor(int day, int days_in_month, console::KeyCode key) {
  switch (key) {
    case console::kKeyDown:
      return day >= days_in_month ? 1 : day + 1;
    case console::kKeyUp:
      return day <= 1 ? days_in_month : day - 1;
    case console::kKeyLeft:
      if (day == 31) return kDaysInLeftColumn;  // the last day has no neighbour on its row
      return day - kDaysInLeftColumn >= 1 ? day - kDaysInLeftColumn : day;
    case console::kKeyRight:
      return day + kDaysInLeftColumn <= days_in_month ? day + kDaysInLeftColumn : day;
    default:
      return std::nullopt;
  }
}

}  // namespace

// Draws the table, then moves the cursor until a key other than a cursor key picks the day.
int ShowMonthlyTable(console::Ui& ui, data::Model& model, calendar::Date shown) {
  const int year = shown.year;
  const int month = shown.month;
  const int day = shown.day;
  const int days_in_month = calendar::DaysInMonth(year, month);
  if (days_in_month < 1) return day;
  int cursor = std::clamp(day, 1, days_in_month);

  DrawBoxAndTitle(ui, year, month);
  for (int d = 1; d <= days_in_month; ++d) {
    PutDayLabel(ui, year, month, d,
                calendar::HighlightIfSameDay(year, month, d, year, month, cursor,
                                             DayColourOf(model, year, month, d)));
  }
  PutInitials(ui, model, days_in_month);

  for (;;) {
    const console::ColorCode colour = DayColourOf(model, year, month, cursor);
    PutDayLabel(ui, year, month, cursor, colour + console::kReverse);
    const console::KeyCode key = widgets::WaitKey(ui, model);
    PutDayLabel(ui, year, month, cursor, colour);
    const std::optional<int> next = MoveCursor(cursor, days_in_month, key);
    if (!next) return cursor;
    cursor = *next;
  }
}

}  // namespace views

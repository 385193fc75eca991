// The main screen's fixed geometry: frame, key help, menu bars, day cells of the month grids,
// the work-area frame of the editors and the "Waiting" box.
#pragma once

#include <string_view>

#include "calendar/calendar_mode.h"
#include "calendar/holidays.h"
#include "console/screen.h"
#include "console/ui.h"

namespace widgets {

inline constexpr int kPaneRowOrigin = 3;
inline constexpr int kMenuBarColumn = 4;
inline constexpr int kMenuBarRow = 24;

// Column origin of month pane p (0 previous, 1 cursor month, 2 next).
constexpr int PaneColumnOrigin(int pane) { return 1 + 26 * pane; }

// Menu items, numbered as the function keys that give their commands.
inline constexpr int kItemEdit = 1;
inline constexpr int kItemPreviousMonth = 2;
inline constexpr int kItemToday = 3;
inline constexpr int kItemNextMonth = 4;
inline constexpr int kItemDate = 5;
inline constexpr int kItemWeek = 6;
inline constexpr int kItemMonthList = 7;
inline constexpr int kItemCalendar = 8;
inline constexpr int kItemNotices = 9;
inline constexpr int kItemQuit = 10;

// Grid position of day k = day + first-day offset (Sunday-first column, week row).
int DayCellColumnOffset(int k);
int DayCellRowOffset(int k);

// The 80-byte pane line that blanks one week row of all three panes but keeps their borders.
std::string_view BlankPaneLine();

void DrawMainFrame(console::Ui& ui);
void DrawKeyHelp(console::Ui& ui);
void DrawMainMenuBar(console::Ui& ui, int column, int row);
void DrawViewMenuBar(console::Ui& ui, int column, int row);
void HighlightMenuItem(console::Ui& ui, int column, int row, int item);
void DrawDayCell(console::Ui& ui, int column_origin, int row_origin, int day, int first_day_offset,
                 console::ColorCode colour);
void DrawGridSelectionMark(console::Ui& ui, int column_origin, int row_origin, int day,
                           int first_day_offset, console::ColorCode colour, int flag);
void DrawWorkAreaFrame(console::Ui& ui);
// The first bytes of a text written from the column into the work area that end before its
// right frame (column 79), cut at a character boundary.
std::string_view FitInWorkArea(std::string_view text, int column);
void ShowWaiting(console::Ui& ui);
// The version and "Waiting" text shown when the settings table has been read.
void ShowWaitingText(console::Ui& ui);
// The lower pane's holiday field on row 13: from the column after the date line's ")" and a
// blank (39 when the date has its usual width) to the last column before the pane's frame.
inline constexpr int kHolidayFieldColumn = 39;
inline constexpr int kHolidayFieldLastColumn = 61;
// A day's holiday name: in the lower pane (the field blanked, then the mark and the name in red
// from field_column; only the blanks on an ordinary day), or inline at the console cursor in red
// (nothing on an ordinary day).
void ShowHolidayName(console::Ui& ui, calendar::CalendarMode mode, int year, int month, int day,
                     int weekday_index, int place, int field_column = kHolidayFieldColumn);

}  // namespace widgets

/*
 * Pins down which key codes run which command in four key tables: the shared date keys, the month
 * list, the calendar board and the weekly schedule. Each test hands a binding table to
 * ExpectKeyTable with the expected codes written out by hand, then gives the same table to
 * ExpectEveryBindingReachable. No view is opened and no state is shared, so the tests can run in
 * any order. A code has meaning only within its table: 'b' goes back a month among the date keys
 * but a week in the weekly schedule. Changing a binding therefore means changing its row here too.
 */
#include <gtest/gtest.h>

#include "console/keyboard.h"
#include "support/key_tables.h"
#include "views/calendar_board.h"
#include "views/date_keys.h"
#include "views/month_list.h"
#include "views/weekly_schedule.h"

namespace views {
namespace {

using testing_support::ExpectedKeys;
using testing_support::ExpectEveryBindingReachable;
using testing_support::ExpectKeyTable;

// The date keys, which the month list and the calendar board try before their own tables.
TEST(ViewKeysTest, DateKeys) {
  // Codes above 0x7F are written as integers because a plain char may be signed: '\xBA' would then
  // be -70 and not 186. They are the kana codes of the same keys, so each command has an
  // upper-case, a lower-case and a kana form.
  ExpectKeyTable(DateKeyBindings(), std::vector<ExpectedKeys<DateCommand>>{
                                        {DateCommand::kPreviousMonth, {'B', 'b', 0xBA}},
                                        {DateCommand::kNextMonth, {'N', 'n', 0xD0}},
                                        {DateCommand::kToday, {'Z', 'z', 0xC2}},
                                        {DateCommand::kRecallDate, {'C', 'c', 0xBF}},
                                        {DateCommand::kRememberDate, {'M', 'm', 0xD3}},
                                    });
  // This call gets the date table alone, so a code added here must also be compared with the month
  // list's and the board's rows. Adding 'D', for example, would take that key from the month
  // list's kDeleteMenu, since date keys are tried first.
  ExpectEveryBindingReachable(DateKeyBindings());
}

// The month list's own keys; none of them is a date key, which would be taken first. D, F, H
// and _ take no kana code.
TEST(ViewKeysTest, MonthListKeys) {
  // Up and down step by one day here, while on the calendar board they step by a week and left and
  // right take the day steps.
  ExpectKeyTable(MonthListBindings(),
                 std::vector<ExpectedKeys<MonthListCommand>>{
                     {MonthListCommand::kDayBefore, {console::kKeyUp}},
                     {MonthListCommand::kDayAfter, {console::kKeyDown}},
                     {MonthListCommand::kLeftHalf, {console::kKeyLeft}},
                     {MonthListCommand::kRightHalf, {console::kKeyRight}},
                     {MonthListCommand::kToggleSelection, {console::kKeyTab}},
                     {MonthListCommand::kToggleSelectionAndNextDay, {'*'}},
                     {MonthListCommand::kClearSelection, {'0'}},
                     {MonthListCommand::kSelectAll, {'1'}},
                     {MonthListCommand::kDaySchedule, {console::kKeyReturn}},
                     {MonthListCommand::kEditMenu, {'|', 0x1C, 0xB0}},
                     {MonthListCommand::kAskDate, {'J', 'j', 0xCF}},
                     {MonthListCommand::kDeleteMenu, {'D', 'd'}},
                     {MonthListCommand::kFuzzyMenu, {'F', 'f'}},
                     {MonthListCommand::kFuzzyPlans, {'H', 'h'}},
                     {MonthListCommand::kAdvanceNotices, {'_'}},
                     {MonthListCommand::kToggleMasking, {'P', 'p', 0xBE}},
                     {MonthListCommand::kCalendarBoard, {'L', 'l', 0xD8}},
                     {MonthListCommand::kBack, {console::kKeyEsc, ' ', 'Q', 'q', 0xC0}},
                     {MonthListCommand::kHelp, {'?'}},
                 });
  ExpectEveryBindingReachable(MonthListBindings());
}

// The calendar board's own keys; space opens the month list instead of leaving.
TEST(ViewKeysTest, CalendarBoardKeys) {
  // B, N, Z, C and M are missing from these rows because the date keys handle them before this
  // table is tried.
  ExpectKeyTable(CalendarBoardBindings(),
                 std::vector<ExpectedKeys<BoardCommand>>{
                     {BoardCommand::kDayBefore, {console::kKeyLeft}},
                     {BoardCommand::kDayAfter, {console::kKeyRight}},
                     {BoardCommand::kWeekBefore, {console::kKeyUp}},
                     {BoardCommand::kWeekAfter, {console::kKeyDown}},
                     {BoardCommand::kDaySchedule, {console::kKeyReturn}},
                     {BoardCommand::kEditMenu, {'|', 0x1C, 0xB0}},
                     {BoardCommand::kAskDate, {'J', 'j', 0xCF}},
                     {BoardCommand::kToggleMasking, {'P', 'p', 0xBE}},
                     {BoardCommand::kMonthList, {' '}},
                     {BoardCommand::kBack, {console::kKeyEsc, 'Q', 'q', 0xC0}},
                     {BoardCommand::kHelp, {'?'}},
                 });
  ExpectEveryBindingReachable(CalendarBoardBindings());
}

// The weekly schedule's keys: only lower-case n and b step a week (N, B and their kana codes
// do nothing there).
TEST(ViewKeysTest, WeeklyScheduleKeys) {
  // Z, C and M are listed with the same codes as in the date table, but b and n differ: from 3
  // January 1994, 'b' leads to 27 December 1993, seven days back. Space has no row, so unlike in
  // the month list it does not leave the view.
  ExpectKeyTable(WeeklyBindings(), std::vector<ExpectedKeys<WeeklyCommand>>{
                                       {WeeklyCommand::kNextWeek, {console::kKeyDown, 'n'}},
                                       {WeeklyCommand::kPreviousWeek, {console::kKeyUp, 'b'}},
                                       {WeeklyCommand::kDayAfter, {'+'}},
                                       {WeeklyCommand::kDayBefore, {'-'}},
                                       {WeeklyCommand::kThisWeek, {'Z', 'z', 0xC2}},
                                       {WeeklyCommand::kRecallDate, {'C', 'c', 0xBF}},
                                       {WeeklyCommand::kRememberDate, {'M', 'm', 0xD3}},
                                       {WeeklyCommand::kAskDate, {'J', 'j', 0xCF}},
                                       {WeeklyCommand::kToggleMasking, {'P', 'p', 0xBE}},
                                       {WeeklyCommand::kBack, {console::kKeyEsc, 'Q', 'q', 0xC0}},
                                       {WeeklyCommand::kHelp, {'?'}},
                                   });
  ExpectEveryBindingReachable(WeeklyBindings());
}

}  // namespace
}  // namespace views

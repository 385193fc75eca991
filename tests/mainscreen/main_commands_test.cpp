/*
 * Compares the key bindings of the main screen with a table written out by hand. The table lists
 * each command with the codes that give it, and both tests pass MainScreenBindings() to shared
 * helpers, one of which takes the table as the expected result. A binding that is added, moved or
 * dropped therefore needs the same change in the table.
 */
#include "mainscreen/main_commands.h"

#include <gtest/gtest.h>

#include "console/keyboard.h"
#include "support/key_tables.h"

namespace mainscreen {
namespace {

using testing_support::ExpectedKeys;

// Every code the main screen takes and the command it gives; every other code does nothing.
// X, E, D, F, H, O and _ take no kana code (0xBB ｻ is not the command line).
const std::vector<ExpectedKeys<MainCommand>> kMainKeys = {
    {MainCommand::kDayBefore, {console::kKeyLeft}},
    {MainCommand::kDayAfter, {console::kKeyRight}},
    {MainCommand::kWeekBefore, {console::kKeyUp}},
    {MainCommand::kWeekAfter, {console::kKeyDown}},
    {MainCommand::kToggleSelection, {console::kKeyTab}},
    {MainCommand::kToggleSelectionAndNextDay, {'*'}},
    {MainCommand::kClearSelection, {'0'}},
    {MainCommand::kSelectAll, {'1'}},
    {MainCommand::kQuit, {console::kKeyEsc, 'Q', 'q', 0xC0}},
    {MainCommand::kPreviousMonth, {'B', 'b', 0xBA}},
    {MainCommand::kNextMonth, {'N', 'n', 0xD0}},
    {MainCommand::kToday, {'Z', 'z', 0xC2}},
    {MainCommand::kRememberDate, {'M', 'm', 0xD3}},
    {MainCommand::kRecallDate, {'C', 'c', 0xBF}},
    {MainCommand::kCalendarSwitch, {'O', 'o'}},
    {MainCommand::kCommandLine, {'X', 'x'}},
    {MainCommand::kEditSettings, {'E', 'e'}},
    {MainCommand::kEditMenu, {0x1C, '|', 0xB0}},
    {MainCommand::kAskDate, {'J', 'j', 0xCF}},
    {MainCommand::kDeleteMenu, {'D', 'd'}},
    {MainCommand::kFuzzyMenu, {'F', 'f'}},
    {MainCommand::kDaySchedule, {console::kKeyReturn}},
    {MainCommand::kAdvanceNotices, {'_'}},
    {MainCommand::kWeeklySchedule, {'W', 'w', 0xC3}},
    {MainCommand::kMonthlyTable, {'/'}},
    {MainCommand::kFuzzyPlans, {'H', 'h'}},
    {MainCommand::kMonthList, {' '}},
    {MainCommand::kCalendarBoard, {'L', 'l', 0xD8}},
    {MainCommand::kSearch, {'S', 's', 0xC4}},
    {MainCommand::kHelp, {'?'}},
};

// Codes from 0xB0 up are half-width katakana of JIS X 0201, the kana that shares a key with the
// letter. 0xC0 is ﾀ on the Q key, so quitting works in kana mode too.
TEST(MainScreenKeysTest, EveryCodeGivesItsCommand) {
  testing_support::ExpectKeyTable(MainScreenBindings(), kMainKeys);
}

TEST(MainScreenKeysTest, EveryBindingIsReachable) {
  testing_support::ExpectEveryBindingReachable(MainScreenBindings());
}

}  // namespace
}  // namespace mainscreen

// The key help of the month list, the calendar board and the weekly schedule on "?": the rows of
// each view's key table (after the date keys where the view tries those first), and the view
// exactly as it was after the help is closed.
#include "support/key_help.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "calendar/dates.h"
#include "console/encoding.h"
#include "console/keyboard.h"
#include "data/schedule.h"
#include "views/calendar_board.h"
#include "views/date_keys.h"
#include "views/month_list.h"
#include "views/weekly_schedule.h"

namespace views {
namespace {

using console::PcKey;
using console::TermEvent;
using testing_support::Char;
using testing_support::Esc;
using testing_support::Key;
using testing_support::ShownHelpRow;

class ViewKeyHelpTest : public testing_support::KeyHelpTest {
 protected:
  void SetUp() override {
    KeyHelpTest::SetUp();
    WriteFile("YOTEIKA.DAT", console::SjisFromSource("1993  6  9 0 0 0 会議\r\n"));
    data::LoadMonth(model.schedule, 1993, 6, data::MarksToLoad::kAllMonths);
  }
  // Opens the view on the scripted keys; false when it ended before the script did.
  bool Open(const std::function<void()>& view) {
    try {
      view();
    } catch (const testing_support::ScriptEnded&) {
      return true;
    }
    return false;
  }
  bool OpenMonthList() {
    return Open([this] {
      calendar::Date cursor{1993, 6, 9};
      ShowMonthList(ui, model, cursor);
    });
  }
  bool OpenBoard() {
    return Open([this] {
      calendar::Date cursor{1993, 6, 9};
      ShowCalendarBoard(ui, model, cursor);
    });
  }
  bool OpenWeekly() {
    return Open([this] {
      calendar::Date shown;
      ShowWeeklySchedule(ui, model, {1993, 6, 9}, shown);
    });
  }
  bool Contains(const std::vector<ShownHelpRow>& rows, const ShownHelpRow& row) {
    return std::find(rows.begin(), rows.end(), row) != rows.end();
  }
  std::string Title() { return Row(0, 2, 30); }
};

// The month list: the date keys first, then its own, over two pages.
TEST_F(ViewKeyHelpTest, MonthListListsTheDateKeysAndItsOwn) {
  keys_.Push({Char("?"), Char(" "), Char(" ")});
  ASSERT_TRUE(OpenMonthList());
  const auto& seen = recorder_.Seen();
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(HelpPages(seen).size(), 2u);
  EXPECT_TRUE(ui.screen.planes == seen[0]) << Dump();
  const std::vector<ShownHelpRow> shown = HelpRowsShown(seen);
  EXPECT_EQ(shown.size(), DateKeyBindings().size() + MonthListBindings().size());
  ExpectEveryBindingShown(DateKeyBindings(), shown);
  ExpectEveryBindingShown(MonthListBindings(), shown);
  ASSERT_FALSE(shown.empty());
  EXPECT_EQ(shown.front(), (ShownHelpRow{"F2 / f･2, PageUp / ROLL UP, B", "前　月"}));
  // f･7 sends the blank, which leaves the list; SHIFT+f･1 to f･6 send d, which the list takes.
  EXPECT_TRUE(Contains(shown, {"F7 / f･7, F10 / f･10, Esc / ESC, Space / SPACE, Q", "戻　る"}));
  EXPECT_TRUE(Contains(shown, {"Shift+F1-F6 / SHIFT+f･1-f･6, D", "削除選択メニュー"}));
  EXPECT_TRUE(Contains(shown, {"P", "シークレットの表示切替"}));
}

// The calendar board: one page.
TEST_F(ViewKeyHelpTest, CalendarBoardListsTheDateKeysAndItsOwn) {
  keys_.Push({Char("?"), Char("q")});
  ASSERT_TRUE(OpenBoard());
  const auto& seen = recorder_.Seen();
  ASSERT_EQ(seen.size(), 2u);
  ASSERT_TRUE(IsHelpPage(seen[1]));
  EXPECT_TRUE(ui.screen.planes == seen[0]) << Dump();
  const std::vector<ShownHelpRow> shown = HelpRowsShown(seen);
  EXPECT_EQ(shown.size(), DateKeyBindings().size() + CalendarBoardBindings().size());
  ExpectEveryBindingShown(DateKeyBindings(), shown);
  ExpectEveryBindingShown(CalendarBoardBindings(), shown);
  EXPECT_TRUE(Contains(shown, {"F7 / f･7, Space / SPACE", "月予定"}));
  EXPECT_TRUE(Contains(shown, {"F1 / f･1, |, Ctrl+\\ / CTRL+￥", "設　定"}));
  ui.screen.planes = seen[1];
  EXPECT_EQ(Title(), " キー一覧　カレンダーボード ──");
}

// The weekly schedule: the function keys that send its lower-case letters are named with them.
TEST_F(ViewKeyHelpTest, WeeklyScheduleListsItsKeys) {
  keys_.Push({Char("?"), Key(PcKey::F10)});
  ASSERT_TRUE(OpenWeekly());
  const auto& seen = recorder_.Seen();
  ASSERT_EQ(seen.size(), 2u);
  ASSERT_TRUE(IsHelpPage(seen[1]));
  EXPECT_TRUE(ui.screen.planes == seen[0]) << Dump();
  const std::vector<ShownHelpRow> shown = HelpRowsShown(seen);
  EXPECT_EQ(shown.size(), WeeklyBindings().size());
  ExpectEveryBindingShown(WeeklyBindings(), shown);
  EXPECT_TRUE(Contains(shown, {"F4 / f･4, PageDown / ROLL DOWN, ↓, n", "↓次週"}));
  EXPECT_TRUE(Contains(shown, {"F2 / f･2, PageUp / ROLL UP, ↑, b", "↑前週"}));
  EXPECT_TRUE(Contains(shown, {"F10 / f･10, Esc / ESC, Q", "戻　る"}));
  ui.screen.planes = seen[1];
  EXPECT_EQ(Row(22, 2, 26), "どれかキーを押すと戻ります");
}

}  // namespace
}  // namespace views

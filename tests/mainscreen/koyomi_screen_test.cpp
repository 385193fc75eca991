// The 暦注 of KOYOMI ON on the screens: the main screen's work-box line, the day box heading,
// the weekly view and the calendar board. Each screen is drawn twice from the same keys, with
// the keyword and without it: the almanac's texts must stand where they belong, and every
// other cell must be as the screen draws it without them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/encoding.h"
#include "console/keyboard.h"
#include "mainscreen/main_loop.h"
#include "support/headless.h"

namespace mainscreen {
namespace {

using console::PcKey;
using testing_support::Char;
using testing_support::Key;

const console::TermEvent kRight = Key(PcKey::Right);
const console::TermEvent kLeft = Key(PcKey::Left);
const console::TermEvent kReturn = Char("\x0d");

// Rows of a screen as UTF-8 text.
using Screen = std::vector<std::string>;

class KoyomiScreenTest : public testing_support::HeadlessTest {
 protected:
  // The screen YOTEIKA shows after the keys, started with "1" on the given day, with a table
  // with or without KOYOMI ON and a schedule file of one entry on 2025-01-20.
  Screen ScreenAfter(bool koyomi, const std::vector<console::TermEvent>& keys, int year = 2025,
                     int month = 1, int day = 20, const std::string& table_extra = "") {
    SetUp();
    SetNow(year, month, day, 9, 0, 0);
    WriteFile("YOTEIKA.TBL", console::SjisFromSource("WORK 会議\r\n" + table_extra +
                                                     (koyomi ? "KOYOMI ON\r\n" : "")));
    WriteFile("YOTEIKA.DAT", console::SjisFromSource(schedule_));
    for (const auto& k : keys) keys_.Push(k);
    try {
      RunYoteika(ui, model, {"1"});
      ADD_FAILURE() << "the program ended";
    } catch (const testing_support::ScriptEnded&) {
    }
    Screen rows;
    for (int r = 0; r < console::kRows; ++r) rows.push_back(Row(r));
    colours_.clear();
    for (int r = 0; r < console::kRows; ++r)
      for (int c = 0; c < console::kColumns; ++c) colours_.push_back(ColourAt(c, r));
    TearDown();
    return rows;
  }

  // The work box's top line with the recurring events' date and the 暦注, up to the side box.
  static std::string WorkBoxLine(const std::string& date, const std::string& koyomi) {
    constexpr int kLastColumn = 61;  // the line's last column before the corner pair
    std::string line = "╭───" + date + "─ " + koyomi + " ";
    const int width = 10 + static_cast<int>(console::SjisFromSource(" " + koyomi + " ").size());
    for (int c = width; c <= kLastColumn; ++c) line += "─";
    return line + "╮│";
  }

  // The rows that differ between the two screens, as "row: on | off" lines.
  static std::string Differences(const Screen& on, const Screen& off) {
    std::string out;
    for (std::size_t r = 0; r < on.size(); ++r) {
      if (on[r] != off[r]) out += std::to_string(r) + ": " + on[r] + "\n   " + off[r] + "\n";
    }
    return out;
  }

  std::string schedule_ = "2025  1 20 0 0 0 本社で会議\r\n";
  std::vector<int> colours_;  // of the last screen, row by row
};

TEST_F(KoyomiScreenTest, MainScreenShowsTheCursorDayInTheWorkBoxTopLine) {
  const Screen off = ScreenAfter(false, {});
  const Screen on = ScreenAfter(true, {});
  // 2025-01-20: 旧暦 12月21日, (12 + 21) mod 6 = 3 友引, 大寒, the first 丑 day of winter's 土用;
  // after the recurring events' date " 1/20", which stays where it was.
  EXPECT_EQ(on[15], WorkBoxLine(" 1/20", "旧12月21日 友引 大寒 土用の丑の日") + "■その他       │");
  // Nothing else of the screen changes.
  Screen rest_on = on, rest_off = off;
  rest_on[15] = rest_off[15] = "";
  EXPECT_EQ(Differences(rest_on, rest_off), "");
  // The date and 六曜 in white from column 11, the 節気 and 雑節 in cyan from column 27.
  for (int column : {11, 20, 22, 25}) EXPECT_EQ(colours_[15 * 80 + column], console::kWhite);
  for (int column : {27, 30, 32, 43}) EXPECT_EQ(colours_[15 * 80 + column], console::kCyan);
}

TEST_F(KoyomiScreenTest, TheLineFollowsTheCursorAndLeavesNothingOfALongerOne) {
  std::vector<console::TermEvent> to_february_2 = {Char("n")};
  for (int i = 0; i < 18; ++i) to_february_2.push_back(kLeft);
  const struct {
    std::vector<console::TermEvent> keys;
    const char* date;
    const char* koyomi;
  } kCases[] = {
      // From a day with 節気 and 雑節 to one with neither: the frame line comes back whole.
      {{kRight}, " 1/21", "旧12月22日 先負"},
      {{kRight, kRight, kLeft, kLeft}, " 1/20", "旧12月21日 友引 大寒 土用の丑の日"},
      // Across the month end past 旧暦 New Year's Day (1月29日) to 節分 (2025-02-02).
      {to_february_2, " 2/ 2", "旧1月5日 大安 節分"},
  };
  for (const auto& c : kCases) {
    const Screen on = ScreenAfter(true, c.keys);
    EXPECT_EQ(on[15].substr(0, WorkBoxLine(c.date, c.koyomi).size()),
              WorkBoxLine(c.date, c.koyomi));
  }
}

TEST_F(KoyomiScreenTest, DaysOutsideTheAlmanacLeaveThePlainFrameLine) {
  // The Heisei calendar pages without a bound: 2100 has no 暦注.
  const Screen on = ScreenAfter(true, {}, 2100, 1, 5);
  const Screen off = ScreenAfter(false, {}, 2100, 1, 5);
  EXPECT_EQ(Differences(on, off), "");
}

TEST_F(KoyomiScreenTest, DayBoxHeadingEndsInRokuyoAndTheOldCalendarDate) {
  const Screen off = ScreenAfter(false, {kReturn});
  const Screen on = ScreenAfter(true, {kReturn});
  // One entry: the heading is on row 18; the title "今日の予定です" keeps its place. (Row 15
  // of the main screen under the box has its own 暦注.)
  ASSERT_NE(off[18].find("今日の予定です"), std::string::npos) << off[18];
  Screen rest_on = on, rest_off = off;
  rest_on[15] = rest_off[15] = "";
  EXPECT_EQ(
      Differences(rest_on, rest_off),
      "18: ││              平成 37年  1月 20日(月)      今日の予定です   友引 旧12月21日 ││\n"
      "   ││              平成 37年  1月 20日(月)      今日の予定です                   ││\n");
}

TEST_F(KoyomiScreenTest, DayBoxHeadingOfAPastLeapMonthDay) {
  // 2023 has 閏2月: 2023-04-05 is 旧閏2月15日, (2 + 15) mod 6 = 5 仏滅. Today is later, so the
  // heading has no title and the 暦注 stand alone at its end.
  schedule_ = "2023  4  5 1 0 0 花見\r\n";
  const Screen on = ScreenAfter(true, {kLeft, kReturn}, 2023, 4, 6, "CALENDAR MODERN\r\n");
  bool found = false;
  for (const std::string& row : on)
    found = found || row.find("仏滅 旧閏2月15日 │") != std::string::npos;
  EXPECT_TRUE(found) << Differences(on, Screen(on.size()));
}

TEST_F(KoyomiScreenTest, WeeklyViewPutsEachDaysRokuyoInTheLineAboveItsBlock) {
  const Screen off = ScreenAfter(false, {Char("w")});
  const Screen on = ScreenAfter(true, {Char("w")});
  // Monday 2025-01-20 to Sunday the 26th: 旧12月21日 to 27日.
  const char* kRokuyo[] = {"友引", "先負", "仏滅", "大安", "赤口", "先勝", "友引"};
  for (int i = 0; i < 7; ++i) {
    const int row = 3 * i + 2;
    const std::string& line = on[static_cast<std::size_t>(row)];
    EXPECT_EQ(line.substr(0, 2 * 3), off[static_cast<std::size_t>(row)].substr(0, 2 * 3)) << line;
    EXPECT_EQ(line.substr(2 * 3, 6), kRokuyo[i]) << line;
    // The rest of the line is the frame as before.
    const std::string& plain = off[static_cast<std::size_t>(row)];
    EXPECT_EQ(line.substr(2 * 3 + 6), plain.substr(6 * 3)) << line;
  }
  Screen rest_on = on, rest_off = off;
  for (int i = 0; i < 7; ++i) rest_on[3 * i + 2] = rest_off[3 * i + 2] = "";
  EXPECT_EQ(Differences(rest_on, rest_off), "");
}

TEST_F(KoyomiScreenTest, CalendarBoardPutsTheRokuyoAfterEachLabelButOnSaturdays) {
  const Screen off = ScreenAfter(false, {Char("l")});
  const Screen on = ScreenAfter(true, {Char("l")});
  // January 2025 starts on a Wednesday: 旧12月2日 先勝; the 4th, a Saturday, gets none.
  EXPECT_EQ(
      Differences(on, off),
      "1:            │           │           │ 1(水) 先勝│ 2(木) 友引│ 3(金) 先負│ 4(土)  \n"
      "              │           │           │ 1(水)     │ 2(木)     │ 3(金)     │ 4(土)  \n"
      "5:  5(日) 大安│ 6(月) 赤口│ 7(火) 先勝│ 8(水) 友引│ 9(木) 先負│10(金) 仏滅│11(土)  \n"
      "    5(日)     │ 6(月)     │ 7(火)     │ 8(水)     │ 9(木)     │10(金)     │11(土)  \n"
      "9: 12(日) 赤口│13(月) 先勝│14(火) 友引│15(水) 先負│16(木) 仏滅│17(金) 大安│18(土)  \n"
      "   12(日)     │13(月)     │14(火)     │15(水)     │16(木)     │17(金)     │18(土)  \n"
      "13: 19(日) 先勝│20(月) 友引│21(火) 先負│22(水) 仏滅│23(木) 大安│24(金) 赤口│25(土)  \n"
      "   19(日)     │20(月)     │21(火)     │22(水)     │23(木)     │24(金)     │25(土)  \n"
      // 旧12月 has 29 days: the 29th is 旧1月1日 again 先勝.
      "17: 26(日) 友引│27(月) 先負│28(火) 仏滅│29(水) 先勝│30(木) 友引│31(金) 先負│        \n"
      "   26(日)     │27(月)     │28(火)     │29(水)     │30(木)     │31(金)     │        \n");
}

}  // namespace
}  // namespace mainscreen

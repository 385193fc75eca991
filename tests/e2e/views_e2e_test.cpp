// The month list and the calendar board in the real yoteika binary, 80 x 25 in tmux: space
// opens the list, L there hands over to the board, ESC on the board brings the main screen back
// exactly as it was.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "console/encoding.h"
#include "e2e/e2e_fixture.h"

namespace {

using e2e::TmuxSession;

class ViewsEndToEnd : public e2e::EndToEndTest {
 protected:
  void SetUp() override {
    EndToEndTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    Write("YOTEIKA.DAT", console::SjisFromSource("1993  6  9 0 0 0 本社会議\r\n"
                                                 "1993  6 10 1 1 0 秘密の用事\r\n"
                                                 "1993  6 12 2 0 0 旅行\r\n"));
  }

  // The main screen's cursor cell: the 9th in the middle pane, magenta (a work entry) reversed.
  static constexpr std::string_view kCursorCell = "\x1b[7m\x1b[35m 9";
};

TEST_F(ViewsEndToEnd, SpaceListLBoardEscBackToAnIntactMainScreen) {
  TmuxSession tmux = Start();
  ASSERT_TRUE(Shows(tmux, "1993/ 6"));
  const std::string main_screen = ScreenWithoutClock(tmux);
  ASSERT_NE(tmux.Capture(true).find(kCursorCell), std::string::npos) << tmux.Capture(true);
  EXPECT_TRUE(MatchesGolden(tmux, "main_entries_colours", true));

  tmux.SendKeys("Space");
  ASSERT_TRUE(Shows(tmux, "月　　　予　　　定　　　表"));
  EXPECT_NE(tmux.Line(1).find("(1993/ 6)"), std::string::npos) << tmux.Capture();
  EXPECT_NE(tmux.Line(11).find(" 9水"), std::string::npos) << tmux.Capture();
  EXPECT_NE(tmux.Line(11).find("--本社会議"), std::string::npos) << tmux.Capture();
  EXPECT_NE(tmux.Line(12).find("--SECRET"), std::string::npos) << tmux.Capture();
  EXPECT_NE(tmux.Line(24).find("戻　る ｶﾚﾝﾀﾞｰ 予　告 戻　る"), std::string::npos) << tmux.Capture();
  EXPECT_TRUE(MatchesGolden(tmux, "month_list_colours", true));

  // Down to the 10th, then L: the board opens at once on that date.
  tmux.SendKeys("Down");
  tmux.WaitSettled();
  tmux.SendKeys("L");
  ASSERT_TRUE(Shows(tmux, "カレンダーボード"));
  EXPECT_NE(tmux.Line(21).find("平成  ５年(1993)  ６月"), std::string::npos) << tmux.Capture();
  EXPECT_NE(tmux.Line(5).find(" 9(水)"), std::string::npos) << tmux.Capture();
  EXPECT_NE(tmux.Line(6).find("本社会議"), std::string::npos) << tmux.Capture();
  EXPECT_NE(tmux.Line(6).find("SECRET"), std::string::npos) << tmux.Capture();
  EXPECT_NE(tmux.Line(22).find("H.5(1993)/ 6/ 9"), std::string::npos) << tmux.Capture();
  // The cursor label of the 10th is the one shown in reverse video.
  EXPECT_NE(tmux.Capture(true).find("\x1b[7m10(木)"), std::string::npos) << tmux.Capture(true);
  EXPECT_TRUE(MatchesGolden(tmux, "calendar_board_colours", true));

  // Back to the 9th and ESC: the main screen is drawn again exactly as it was.
  tmux.SendKeys("Left");
  tmux.WaitSettled();
  tmux.SendKeys("Escape");
  ASSERT_TRUE(Shows(tmux, "週予定"));
  EXPECT_EQ(ScreenWithoutClock(tmux), main_screen);
  EXPECT_NE(tmux.Capture(true).find(kCursorCell), std::string::npos) << tmux.Capture(true);

  tmux.SendKeys("q");
  ASSERT_TRUE(ExitsWith(tmux, 1));
}

TEST_F(ViewsEndToEnd, StartWithoutArgumentShowsNoticesThenTodayThenTheMainScreen) {
  Write("YOTEIKA.DAT", console::SjisFromSource("1993  6  9 0 0 0 本社会議\r\n"
                                               "1993  6 10 1 0 1 歯医者\r\n"));
  TmuxSession tmux = Start({.args = ""});
  // The advance notices first: tomorrow's flagged entry.
  ASSERT_TRUE(ShowsBox(tmux, "歯医者"));
  EXPECT_NE(tmux.Capture().find("明  日"), std::string::npos) << tmux.Capture();
  tmux.SendKeys("Enter");
  // Then today's schedule with today's entry.
  ASSERT_TRUE(ShowsBox(tmux, "本社会議"));
  EXPECT_NE(tmux.Capture().find("平成  5年  6月  9日(水)"), std::string::npos) << tmux.Capture();
  tmux.SendKeys("Enter");
  // Then the main screen, without either box.
  ASSERT_TRUE(NoLongerShows(tmux, "本社会議"));
  EXPECT_NE(tmux.Capture().find("週予定"), std::string::npos) << tmux.Capture();
  EXPECT_EQ(tmux.Capture().find("歯医者"), std::string::npos) << tmux.Capture();
  EXPECT_EQ(Read("yoteika.cnt"), "1993 6 9 1\r\n");
  tmux.SendKeys("q");
  EXPECT_TRUE(ExitsWith(tmux, 1));
}

}  // namespace

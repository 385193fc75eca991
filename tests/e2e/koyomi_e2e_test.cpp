// KOYOMI ON in the real yoteika binary, 80 x 25 in tmux, on 2025-01-20 in a time zone far from
// Japan's: the main screen's work-box line follows the cursor, the weekly view and the calendar
// board show the 六曜, and ESC brings the main screen back as it was.
#include <gtest/gtest.h>

#include <string>

#include "console/encoding.h"
#include "e2e/e2e_fixture.h"

namespace {

using e2e::TmuxSession;

class KoyomiEndToEnd : public e2e::EndToEndTest {
 protected:
  void SetUp() override {
    EndToEndTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    Write("YOTEIKA.TBL", console::SjisFromSource("WORK 会議\r\nCALENDAR MODERN\r\nKOYOMI ON\r\n"));
    Write("YOTEIKA.DAT", console::SjisFromSource("2025  1 20 0 0 0 本社で会議\r\n"));
  }

  // The program started with "1" on Monday 2025-01-20 10:00 in Los Angeles (03:00 the next day
  // in Japan): the 暦注 are those of the local date shown, decided in JST.
  TmuxSession StartOn20January() const {
    const std::string command = "env -u COMSPEC " + std::string(e2e::kUtf8) + " " + e2e::kXterm +
                                " TZ=America/Los_Angeles " YOTEIKA_SOURCE_DIR
                                "/tests/support/pinned_clock '2025-01-20 10:00:00' " +
                                e2e::Binary() + " 1";
    return TmuxSession(command, dir().string(), 80, 25);
  }
};

TEST_F(KoyomiEndToEnd, TheAlmanacOnTheMainScreenTheWeekAndTheBoard) {
  TmuxSession tmux = StartOn20January();
  ASSERT_TRUE(Shows(tmux, "旧12月21日 友引 大寒 土用の丑の日"));
  EXPECT_NE(tmux.Line(15).find("╭─── 1/20─ 旧12月21日 友引 大寒 土用の丑の日 ───"),
            std::string::npos)
      << tmux.Capture();
  const std::string main_screen = ScreenWithoutClock(tmux);
  EXPECT_TRUE(MatchesGolden(tmux, "koyomi_main_colours", true));

  tmux.SendKeys("Right");
  ASSERT_TRUE(Shows(tmux, "旧12月22日 先負 ─"));
  EXPECT_EQ(tmux.Line(15).find("大寒"), std::string::npos) << tmux.Capture();
  tmux.SendKeys("Left");
  ASSERT_TRUE(Shows(tmux, "旧12月21日 友引 大寒"));

  tmux.SendKeys("w");
  ASSERT_TRUE(Shows(tmux, "週  間  予  定  表"));
  EXPECT_NE(tmux.Line(2).find("├─友引"), std::string::npos) << tmux.Capture();
  EXPECT_NE(tmux.Line(5).find("├─先負"), std::string::npos) << tmux.Capture();
  EXPECT_NE(tmux.Line(20).find("├─友引"), std::string::npos) << tmux.Capture();
  tmux.SendKeys("Escape");
  ASSERT_TRUE(Shows(tmux, "旧12月21日 友引 大寒"));

  tmux.SendKeys("l");
  ASSERT_TRUE(Shows(tmux, "カレンダーボード"));
  EXPECT_NE(tmux.Line(13).find("20(月) 友引"), std::string::npos) << tmux.Capture();
  EXPECT_NE(tmux.Line(17).find("29(水) 先勝"), std::string::npos) << tmux.Capture();
  EXPECT_TRUE(MatchesGolden(tmux, "koyomi_board"));
  tmux.SendKeys("Escape");
  ASSERT_TRUE(Shows(tmux, "旧12月21日 友引 大寒"));
  tmux.WaitSettled();
  EXPECT_EQ(ScreenWithoutClock(tmux), main_screen);
}

}  // namespace

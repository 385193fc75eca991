// An execution reservation in the real yoteika binary, 80 x 25 in tmux: started without
// arguments in a fresh directory (the first start of the day), it asks in its box, runs the
// command on "y" and shows its output with the key prompt, then the main screen returns with
// the day's listing.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "console/encoding.h"
#include "e2e/e2e_fixture.h"

namespace {

using e2e::TmuxSession;

class RecurringEndToEnd : public e2e::EndToEndTest {};

TEST_F(RecurringEndToEnd, ReservationAsksRunsOnYesAndTheMainScreenReturns) {
  Write("YOTEIKA.CAL", console::SjisFromSource(
                           "1 6 9 創立記念日\r\n1 6 9 *echo done > out.txt; echo reserved\r\n"));
  TmuxSession tmux = Start({.args = ""});
  ASSERT_TRUE(ShowsBox(tmux, "実行しますか(Yes/NO)"));
  EXPECT_NE(tmux.Line(10).find("今日は"), std::string::npos) << tmux.Capture();
  EXPECT_NE(tmux.Line(11).find("echo done >  の実行日です。"), std::string::npos) << tmux.Capture();
  EXPECT_FALSE(std::filesystem::exists(dir() / "out.txt"));

  tmux.SendKeys("y");
  ASSERT_TRUE(Shows(tmux, "どれかキーを押して下さい....."));
  EXPECT_EQ(Read("out.txt"), "done\n");
  // The command's output and the prompt stand together on the terminal's normal screen.
  const std::string shown = "\n" + tmux.Capture();
  EXPECT_NE(shown.find("\nreserved\nどれかキーを押して下さい.....\n"), std::string::npos) << shown;
  EXPECT_EQ(shown.find("1993/ 6"), std::string::npos) << shown;

  tmux.SendKeys("Space");
  ASSERT_TRUE(Shows(tmux, "1993/ 6"));
  EXPECT_EQ(tmux.Capture().find("実行しますか"), std::string::npos) << tmux.Capture();
  // The star is an ambiguous-width glyph: the terminal may show a blank after it.
  EXPECT_NE(tmux.Line(16).find("★"), std::string::npos) << tmux.Capture();
  EXPECT_NE(tmux.Line(16).find("創立記念日"), std::string::npos) << tmux.Capture();
  EXPECT_NE(tmux.Line(17).find("実行日 echo done > out.txt; echo reserved"), std::string::npos)
      << tmux.Capture();
  EXPECT_NE(tmux.Line(15).find(" 6/ 9"), std::string::npos) << tmux.Capture();

  // The program still takes commands, and the reservation is not offered again.
  tmux.SendKeys("Right");
  ASSERT_TRUE(Shows(tmux, " 6/10"));
  tmux.SendKeys("Left");
  ASSERT_TRUE(Shows(tmux, "実行日 *echo done"));
  tmux.SendKeys("q");
  ASSERT_TRUE(ExitsWith(tmux, 1));
}

}  // namespace

// S on the main screen with the real binary in tmux: the text typed as UTF-8, the hit list,
// and RETURN taking the cursor to the hit's month.
#include <gtest/gtest.h>

#include <string>

#include "console/encoding.h"
#include "e2e/e2e_fixture.h"

namespace {

using e2e::TmuxSession;

class SearchEndToEnd : public e2e::EndToEndTest {};

TEST_F(SearchEndToEnd, FindsAnEntryOfAnotherYearAndGoesToIt) {
  Write("YOTEIKA.TBL", console::SjisFromSource("WORK 会議\r\n"));
  Write("YOTEIKA.DAT", console::SjisFromSource("1990  3  4 0 0 0 本社で会議\r\n"
                                               "1993  6  9 1 0 0 買い物\r\n"));
  TmuxSession tmux = Start();
  ASSERT_TRUE(Shows(tmux, "1993/ 6"));
  tmux.SendKeys("s");
  ASSERT_TRUE(Shows(tmux, "?"));
  tmux.SendText("会議");
  tmux.SendKeys("Enter");
  ASSERT_TRUE(Shows(tmux, "検索：会議  1件"));
  ASSERT_TRUE(Shows(tmux, "1990/ 3/ 4(日)"));
  ASSERT_TRUE(Shows(tmux, "本社で会議"));
  tmux.SendKeys("Enter");
  ASSERT_TRUE(Shows(tmux, "1990/ 3"));
  EXPECT_TRUE(NoLongerShows(tmux, "検索："));
  tmux.SendKeys("q");
  EXPECT_TRUE(ExitsWith(tmux, 1));
}

}  // namespace

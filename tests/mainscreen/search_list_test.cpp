// S on the main screen: the text asked for, the hits listed newest first in pages, RETURN
// moving the cursor to the hit's day, and a beep with the screen untouched when nothing is found.
#include "mainscreen/search_list.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "console/encoding.h"
#include "console/keyboard.h"
#include "mainscreen/main_loop.h"
#include "support/headless.h"

namespace mainscreen {
namespace {

using testing_support::Char;
using testing_support::Enter;
using testing_support::Esc;

std::string Line(int year, int month, int day, int secret, std::string_view utf8) {
  char buf[256];
  std::snprintf(buf, sizeof buf, "%4d %2d %2d 0 %d 0 %s\r\n", year, month, day, secret,
                console::SjisFromSource(utf8).c_str());
  return buf;
}

class SearchListTest : public testing_support::HeadlessTest {
 protected:
  void SetUp() override {
    HeadlessTest::SetUp();
    recorder_.ClearSeen();
    ui.keyboard.source = &recorder_;
    WriteFile("YOTEIKA.TBL", console::SjisFromSource("WORK 会議\r\n"));
  }
  void Run() {
    try {
      RunYoteika(ui, model, {"1"});
    } catch (const testing_support::ScriptEnded&) {
    }
  }
  std::string RowOf(const console::Planes& planes, int row, int column, int width) {
    const console::Planes now = ui.screen.planes;
    ui.screen.planes = planes;
    std::string text = Row(row, column, width);
    ui.screen.planes = now;
    return text;
  }
  // The planes as the key with this index was about to be read.
  const console::Planes& AtKey(std::size_t index) { return recorder_.Seen().at(index); }

  testing_support::PlanesAtEachKey recorder_{keys_, ui};
};

TEST_F(SearchListTest, HitsNewestFirstAndReturnMovesTheCursor) {
  WriteFile("YOTEIKA.DAT", Line(1990, 3, 4, 0, "本社で会議") + Line(1993, 6, 1, 0, "買い物") +
                               Line(1993, 6, 2, 1, "秘密の会議") +
                               Line(2001, 11, 5, 0, "ｶｲｷﾞ室の予約") +
                               Line(2001, 11, 5, 0, "支社で会議"));
  keys_.Push(Char("s"));
  keys_.PushText(console::SjisFromSource("会議"));
  keys_.Push({Enter(), Char("\x0a"), Enter()});  // the second hit
  keys_.Push(Char("x"));
  Run();
  // The key after the text's RETURN is read with the list on the screen.
  const std::size_t list_key = 4;
  EXPECT_EQ(RowOf(AtKey(list_key), 4, 4, 15), "検索：会議  2件");
  EXPECT_EQ(RowOf(AtKey(list_key), 5, 4, 40), "2001/11/ 5(月) ■ 支社で会議            ");
  EXPECT_EQ(RowOf(AtKey(list_key), 6, 4, 40), "1990/ 3/ 4(日) ■ 本社で会議            ");
  // The secret entry is not searched; full-width and half-width kana would match, kanji not.
  EXPECT_EQ(RowOf(AtKey(list_key), 7, 4, 20), std::string(20, ' '));
  // RETURN on the second hit: the main screen shows March 1990.
  const std::string screen = Dump();
  EXPECT_NE(screen.find("1990/ 3"), std::string::npos) << screen;
}

TEST_F(SearchListTest, PagesAndWidthFolding) {
  std::string lines;
  for (int day = 1; day <= 20; ++day) lines += Line(1993, 5, day, 0, "ＡＢＣ社");
  WriteFile("YOTEIKA.DAT", lines);
  keys_.Push(Char("s"));
  keys_.PushText("abc");  // letters keep their case: no hit
  keys_.Push(Enter());
  keys_.Push(Char("s"));
  keys_.PushText("ABC");
  keys_.Push({Enter(), Char("n"), Char("b"), Esc(), Char("x")});
  Run();
  // "abc" found nothing: a beep, and the main screen came back as it was.
  EXPECT_GE(ui.console.pending_bells, 1);
  EXPECT_EQ(AtKey(5).chars, AtKey(0).chars);
  const std::size_t first_page = 10, second_page = 11, back = 12;
  EXPECT_EQ(RowOf(AtKey(first_page), 4, 4, 22), "検索：ABC  20件  (1/2)");
  EXPECT_EQ(RowOf(AtKey(first_page), 5, 4, 14), "1993/ 5/20(木)");
  EXPECT_EQ(RowOf(AtKey(second_page), 4, 4, 22), "検索：ABC  20件  (2/2)");
  EXPECT_EQ(RowOf(AtKey(second_page), 5, 4, 14), "1993/ 5/ 4(火)");
  EXPECT_EQ(RowOf(AtKey(second_page), 9, 4, 14), std::string(14, ' '));
  EXPECT_EQ(RowOf(AtKey(back), 5, 4, 14), "1993/ 5/20(木)");
  // ESC: the main screen as it was, the cursor where it stood.
  EXPECT_EQ(AtKey(13).chars, AtKey(0).chars);
}

}  // namespace
}  // namespace mainscreen

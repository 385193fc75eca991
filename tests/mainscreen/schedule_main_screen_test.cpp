// The day markers of the schedule file on the main screen's three month panes.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "calendar/dates.h"
#include "console/encoding.h"
#include "console/screen.h"
#include "mainscreen/main_loop.h"
#include "support/headless.h"
#include "widgets/layout.h"

namespace data {
namespace {

// A line as the C library writes it with the file's format: the reference layout.
std::string L(int month, int day, int category, std::string_view text) {
  char buf[256];
  std::snprintf(buf, sizeof buf, "%4d %2d %2d %1d %1d %1d %s", 1993, month, day, category, 0, 0,
                std::string(text).c_str());
  return buf;
}

// Lines joined with CR LF, as the program writes the file.
std::string Crlf(const std::vector<std::string>& lines) {
  std::string out;
  for (const auto& l : lines) out += l + "\r\n";
  return out;
}

class ScheduleMainScreenTest : public testing_support::HeadlessTest {
 protected:
  void SetUp() override {
    HeadlessTest::SetUp();
    WriteFile("YOTEIKA.TBL", console::SjisFromSource("WORK 会議\r\n"));
  }
  void Run() {
    try {
      mainscreen::RunYoteika(ui, model, {"1"});
    } catch (const testing_support::ScriptEnded&) {
    }
  }
  // The colour of a day's number in a pane, after checking that the number stands there.
  int DayColour(int pane, const calendar::Date& month, int day) {
    const int k = day + static_cast<int>(calendar::FirstDaySerial(month.year, month.month) % 7);
    const int column = widgets::PaneColumnOrigin(pane) + 2 + widgets::DayCellColumnOffset(k);
    const int row = widgets::kPaneRowOrigin + 1 + widgets::DayCellRowOffset(k);
    EXPECT_EQ(Row(row, column, 2), calendar::DayNumberText(day));
    return Attr(column, row) == console::AttributeByte(0) ? 0 : ColourAt(column, row);
  }
};

TEST_F(ScheduleMainScreenTest, ThreePanesShowTheDayMarkers) {
  WriteFile("YOTEIKA.DAT", Crlf({L(5, 20, 0, "may"), L(6, 15, 1, "first"), L(6, 15, 0, "second"),
                                 L(6, 16, 7, "uncoloured"), L(7, 4, 2, "jul"), L(8, 3, 0, "aug")}));
  Run();
  EXPECT_EQ(DayColour(0, {1993, 5, 1}, 20), console::kMagenta);
  EXPECT_EQ(DayColour(0, {1993, 5, 1}, 21), 0);
  EXPECT_EQ(DayColour(1, {1993, 6, 1}, 15), console::kGreen);
  EXPECT_EQ(DayColour(1, {1993, 6, 1}, 16), 0);
  EXPECT_EQ(DayColour(2, {1993, 7, 1}, 4), console::kYellow);

  // The next month: June, July and August, reloaded for all three panes.
  TearDown();
  SetUp();
  WriteFile("YOTEIKA.DAT",
            Crlf({L(5, 20, 0, "may"), L(6, 15, 1, "first"), L(7, 4, 2, "jul"), L(8, 3, 0, "aug")}));
  keys_.Push(testing_support::Char("n"));
  Run();
  EXPECT_EQ(DayColour(0, {1993, 6, 1}, 15), console::kGreen);
  EXPECT_EQ(DayColour(1, {1993, 7, 1}, 4), console::kYellow);
  EXPECT_EQ(DayColour(2, {1993, 8, 1}, 3), console::kMagenta);
}

// The first screen of a large file finds its months by a search on line starts; a line the
// search cannot find (one of June standing before earlier months, as a hand edit leaves it) is
// marked once the whole file is read, and the screen is drawn again.
TEST_F(ScheduleMainScreenTest, ALineOutOfDateOrderIsMarkedOnceTheWholeFileIsRead) {
  for (const bool ordered : {true, false}) {
    std::vector<std::string> lines;
    if (!ordered) lines.push_back(L(6, 14, 2, "moved"));
    for (int y = 1901; y <= 2099; ++y) {
      for (int m = 1; m <= 12; ++m) {
        char line[64];
        std::snprintf(line, sizeof line, "%4d %2d %2d 0 0 0 month", y, m, 20);
        lines.push_back(line);
        if (ordered && y == 1993 && m == 6) lines.push_back(L(6, 14, 2, "in its place"));
      }
    }
    TearDown();
    SetUp();
    WriteFile("YOTEIKA.DAT", Crlf(lines));
    std::vector<int> shown;
    keys_.on_show = [&] { shown.push_back(DayColour(1, {1993, 6, 1}, 14)); };
    Run();
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.front(), ordered ? console::kYellow : 0) << ordered;
    EXPECT_EQ(shown.size(), ordered ? 1u : 2u) << ordered;
    EXPECT_EQ(DayColour(1, {1993, 6, 1}, 14), console::kYellow) << ordered;
    EXPECT_EQ(DayColour(1, {1993, 6, 1}, 20), console::kMagenta) << ordered;
  }
}

}  // namespace
}  // namespace data

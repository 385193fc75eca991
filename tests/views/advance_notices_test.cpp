#include "views/advance_notices.h"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <string>
#include <string_view>

#include "console/console_text.h"
#include "console/encoding.h"
#include "console/keyboard.h"
#include "console/screen.h"
#include "data/settings.h"
#include "support/headless.h"

namespace views {
namespace {

using testing_support::Char;
using testing_support::Esc;

constexpr int kScriptEnded = -1;
// Weekday names by std::chrono's Sunday-first encoding.
constexpr std::array<std::string_view, 7> kWeekdayNames = {"日", "月", "火", "水",
                                                           "木", "金", "土"};

// The piece n times over.
std::string Repeat(std::string_view piece, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += piece;
  return out;
}

// Dump lines of the frame: the top and bottom lines, and an inside row whose columns 2-77 hold
// the UTF-8 text (widths counted in Shift-JIS bytes) padded with blanks.
const std::string kTop = " ┌" + Repeat("─", 76) + "┐";
const std::string kBottom = " └" + Repeat("─", 76) + "┘";
std::string Inside(std::string_view utf8 = "") {
  const std::size_t width = console::Utf8ToSjis(utf8).value().size();
  return " │" + std::string(utf8) + std::string(76 - width, ' ') + "│";
}

// A schedule line in the stored layout.
std::string Line(int year, int month, int day, int category, int secret, int notice,
                 std::string_view utf8_text) {
  char head[32];
  std::snprintf(head, sizeof head, "%4d %2d %2d %1d %1d %1d ", year, month, day, category, secret,
                notice);
  return head + std::string(utf8_text) + "\r\n";
}

class AdvanceNoticesTest : public testing_support::HeadlessTest {
 protected:
  void WriteSchedule(std::string_view utf8_lines) {
    WriteFile("YOTEIKA.DAT", console::SjisFromSource(utf8_lines));
  }
  // The view for the date; kScriptEnded when it still waits for a key after the script.
  int Show(int year, int month, int day, int quiet = kNoticesShowEmpty, int escape = kEscapeIsEsc) {
    try {
      return ShowAdvanceNotices(ui, model, {year, month, day}, quiet, escape);
    } catch (const testing_support::ScriptEnded&) {
      return kScriptEnded;
    }
  }
  // The sentence of a row, without its padding.
  std::string Sentence(int row) {
    std::string s = Row(row, 18, 60);
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
  }
};

TEST_F(AdvanceNoticesTest, WindowOfEightDaysWithWordsDatesAndColours) {
  SetNow(1993, 6, 20);  // the given day is past: the notices keep the present endings
  WriteSchedule(Line(1993, 6, 9, 0, 0, 1, "前日の会議") + Line(1993, 6, 10, 0, 0, 1, "本社で会議") +
                Line(1993, 6, 10, 1, 0, 0, "予告なし") + Line(1993, 6, 11, 1, 0, 1, "歯医者") +
                Line(1993, 6, 12, 2, 0, 1, "三時より来客") + Line(1993, 6, 13, 0, 0, 1, "出張") +
                Line(1993, 6, 17, 1, 0, 1, "締切") + Line(1993, 6, 18, 0, 0, 1, "翌週の会議"));
  EXPECT_EQ(Show(1993, 6, 10), kScriptEnded);
  const std::string expected =
      "\n" + kTop + "\n" + Inside("                   ■ 6／10  予告メッセージです  ■") + "\n" +
      Inside("  ■ 今  日(木) 本社で会議あります。") + "\n" + Inside("  ■ 明  日(金) 歯医者です。") +
      "\n" + Inside("  ■ 明後日(土) 三時より来客あります。") + "\n" +
      Inside("  ■  6／13(日) 出張です。") + "\n" + Inside("  ■  6／17(木) 締切です。") + "\n" +
      Inside() + "\n" + kBottom + "\n\n";
  EXPECT_EQ(Dump(12, 22), expected);

  // Five notices: frame from row 13, header on row 14, notices on rows 15-19.
  EXPECT_EQ(Row(14, 21, 32), "■ 6／10  予告メッセージです  ■");
  EXPECT_EQ(Row(15, 4, 14), "■ 今  日(木) ");
  EXPECT_EQ(Row(15, 18, 60), "本社で会議あります。" + std::string(40, ' '));
  const struct {
    int column, row, colour;
  } kColours[] = {
      {1, 13, console::kWhite},   {78, 21, console::kWhite},  {21, 14, console::kYellow},
      {52, 14, console::kYellow}, {4, 15, console::kMagenta}, {4, 16, console::kGreen},
      {4, 17, console::kYellow},  {4, 19, console::kGreen},   {7, 15, console::kWhite},
      {14, 15, console::kWhite},  {14, 16, console::kWhite},  {14, 17, console::kCyan},
      {15, 18, console::kRed},    {14, 19, console::kWhite},  {16, 18, console::kWhite},
      {18, 18, console::kWhite},  {77, 18, console::kWhite},
  };
  for (const auto& c : kColours)
    EXPECT_EQ(ColourAt(c.column, c.row), c.colour) << c.column << "," << c.row;
  EXPECT_EQ(ui.console.pending_bells, 0);
}

// Every offset from the day before to the eighth day after, for given days at month ends, a year
// end and a leap day, checked against std::chrono's calendar.
TEST_F(AdvanceNoticesTest, WindowEdgesAndRelativeWordsAcrossMonthEnds) {
  using namespace std::chrono;
  static constexpr std::array<std::string_view, 3> kWords = {"今  日(", "明  日(", "明後日("};
  const std::array<year_month_day, 5> kGiven = {1993y / 6 / 10, 1994y / 1 / 31, 1993y / 12 / 28,
                                                1996y / 2 / 27, 1997y / 2 / 26};
  for (const year_month_day given : kGiven) {
    for (int offset = -1; offset <= 8; ++offset) {
      const year_month_day date{sys_days{given} + days{offset}};
      const int y = static_cast<int>(date.year()), m = static_cast<int>(unsigned{date.month()}),
                d = static_cast<int>(unsigned{date.day()});
      SCOPED_TRACE(std::to_string(y) + "-" + std::to_string(m) + "-" + std::to_string(d) +
                   " offset " + std::to_string(offset));
      ui.screen = console::TextScreenState{};
      WriteSchedule(Line(y, m, d, 0, 0, 1, "会議"));
      const int gy = static_cast<int>(given.year()), gm = static_cast<int>(unsigned{given.month()}),
                gd = static_cast<int>(unsigned{given.day()});
      if (offset < 0 || offset > 7) {
        EXPECT_EQ(Show(gy, gm, gd, kNoticesQuiet), kNoticesNothing);
        EXPECT_EQ(Row(18, 1, 2), "  ");  // no box
        continue;
      }
      EXPECT_EQ(Show(gy, gm, gd, kNoticesQuiet), kScriptEnded);
      char date_text[16];
      std::snprintf(date_text, sizeof date_text, "%2d", m);
      std::string expected = offset <= 2 ? std::string(kWords[static_cast<std::size_t>(offset)])
                                         : std::string(date_text) + "／";
      if (offset > 2) {
        std::snprintf(date_text, sizeof date_text, "%2d(", d);
        expected += date_text;
      }
      expected += kWeekdayNames[weekday{sys_days{date}}.c_encoding()];
      expected += ")";
      EXPECT_EQ(Row(19, 7, 10), expected);
      EXPECT_EQ(Sentence(19), "会議です。");
    }
  }
}

// Golden Week: 29 April to 6 May, with Saturdays cyan, Sundays and holidays red; 30 April and
// 6 May are red only as Mondays.
TEST_F(AdvanceNoticesTest, GoldenWeekWeekdayColours) {
  using namespace std::chrono;
  for (const int y : {1990, 1991, 1993, 1996}) {
    SCOPED_TRACE(y);
    std::string file;
    const year_month_day first{year{y} / 4 / 29};
    for (int i = 0; i < 8; ++i) {
      const year_month_day date{sys_days{first} + days{i}};
      file += Line(y, static_cast<int>(unsigned{date.month()}),
                   static_cast<int>(unsigned{date.day()}), 1, 0, 1, "休暇");
    }
    WriteSchedule(file);
    ui.screen = console::TextScreenState{};
    EXPECT_EQ(Show(y, 4, 29), kScriptEnded);
    for (int i = 0; i < 8; ++i) {
      const year_month_day date{sys_days{first} + days{i}};
      const unsigned wd = weekday{sys_days{date}}.c_encoding();
      const unsigned m = unsigned{date.month()}, d = unsigned{date.day()};
      const bool holiday = (m == 4 && d == 29) || (m == 5 && d >= 3 && d <= 5) ||
                           (wd == 1 && ((m == 4 && d == 30) || (m == 5 && d == 6)));
      const int expected = holiday || wd == 0 ? console::kRed
                           : wd == 6          ? console::kCyan
                                              : console::kWhite;
      // Eight notices: header on row 11, notices on rows 12-19.
      EXPECT_EQ(ColourAt(14, 12 + i), expected) << m << "/" << d;
      EXPECT_EQ(ColourAt(15, 12 + i), expected) << m << "/" << d;
      EXPECT_EQ(ColourAt(16, 12 + i), console::kWhite);
    }
    EXPECT_EQ(Row(11, 21, 32), "■ 4／29  予告メッセージです  ■");
    const year_month_day may3{year{y} / 5 / 3};
    EXPECT_EQ(Row(16, 7, 10),
              " 5／ 3(" + std::string(kWeekdayNames[weekday{sys_days{may3}}.c_encoding()]) + ")");
  }
}

TEST_F(AdvanceNoticesTest, FourteenNoticesAtMost) {
  std::string file;
  for (int i = 1; i <= 16; ++i)
    file += Line(1993, 6, 10 + (i - 1) / 3, 0, 0, 1, "予定" + std::to_string(100 + i));
  WriteSchedule(file);
  EXPECT_EQ(Show(1993, 6, 10), kScriptEnded);
  EXPECT_EQ(Dump(3, 3), "\n");
  EXPECT_EQ(Row(4, 0, 3), " ┌─");
  EXPECT_EQ(Row(5, 21, 32), "■ 6／10  予告メッセージです  ■");
  for (int i = 0; i < 14; ++i)
    EXPECT_EQ(Sentence(6 + i), "予定" + std::to_string(101 + i) + "です。");
  EXPECT_EQ(Row(20, 0, 79), Inside());
  EXPECT_EQ(Row(21, 0, 3), " └─");
  EXPECT_EQ(Dump(0, 24).find("予定115"), std::string::npos);
}

TEST_F(AdvanceNoticesTest, NothingToNotice) {
  // Flagged lines outside the window and unflagged lines inside it.
  WriteSchedule(Line(1993, 6, 9, 0, 0, 1, "前日") + Line(1993, 6, 10, 0, 0, 0, "会議") +
                Line(1993, 6, 18, 0, 0, 1, "翌週"));

  // Quiet: nothing is waited for; the searching banner is left for the caller to clear.
  keys_.Push(Esc());
  EXPECT_EQ(Show(1993, 6, 10, kNoticesQuiet, kEscapeIsLeave), kNoticesNothing);
  EXPECT_EQ(keys_.Remaining(), 1u);
  EXPECT_NE(Row(19).find("検　索  中！"), std::string::npos);

  // Otherwise the caller's saved screen comes back with the message.
  ui.screen = console::TextScreenState{};
  console::PutText(ui, "MAIN", 0, 0, console::kWhite);
  console::SaveScreen(ui, ui.screen.MainScreenSave);
  console::PutText(ui, "STALE", 0, 2, console::kWhite);
  EXPECT_EQ(Show(1993, 6, 10), kNoticesEscape);
  EXPECT_EQ(Row(0, 0, 4), "MAIN");
  EXPECT_EQ(Row(2, 0, 5), "     ");
  EXPECT_EQ(Row(13, 39, 17), "■予告はありません");
  EXPECT_EQ(ColourAt(39, 13), console::kYellow);
  EXPECT_EQ(ColourAt(55, 13), console::kYellow);
  EXPECT_EQ(Row(19).find("検"), std::string::npos);
  EXPECT_EQ(Row(1, 65, 11), "AM 10: 0: 0");

  // "p" has nothing to reveal there: it closes the view.
  keys_.PushText("p");
  EXPECT_EQ(Show(1993, 6, 10), 'p');
}

TEST_F(AdvanceNoticesTest, MissingScheduleFileShowsOnlyTheBanner) {
  keys_.Push(Esc());
  for (const int quiet : {kNoticesShowEmpty, kNoticesQuiet}) {
    ui.screen = console::TextScreenState{};
    EXPECT_EQ(Show(1993, 6, 10, quiet), kNoticesNothing);
    EXPECT_EQ(Row(19, 28, 26), " │   検　索  中！     │ ");
    EXPECT_EQ(Dump(21, 24), "\n\n\n\n");
  }
  EXPECT_EQ(keys_.Remaining(), 1u);
}

TEST_F(AdvanceNoticesTest, SecretNoticesAreMaskedUntilP) {
  model.settings.secret_text = std::string("ひみつの用事"_sj);
  WriteSchedule(Line(1993, 6, 10, 0, 1, 1, "銀行で面会") + Line(1993, 6, 11, 1, 0, 1, "散歩") +
                Line(1993, 6, 12, 2, 4, 1, "買物"));
  // Rows 17-19; the mask value switches between the secret flag 1 and 4.
  const struct {
    std::string_view keys;
    std::string_view row17, row19;
    int bells;
  } kCases[] = {
      {"", "ひみつの用事", "買物です。", 1},
      {"p", "銀行で面会あります。", "ひみつの用事", 2},
      {"pP", "ひみつの用事", "買物です。", 3},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::string(c.keys));
    ui.screen = console::TextScreenState{};
    ui.console.pending_bells = 0;
    keys_.PushText(c.keys);
    EXPECT_EQ(Show(1993, 6, 10), kScriptEnded);
    EXPECT_EQ(Sentence(17), c.row17);
    EXPECT_EQ(Sentence(18), "散歩です。");
    EXPECT_EQ(Sentence(19), c.row19);
    EXPECT_EQ(ui.console.pending_bells, c.bells);
  }

  // Without a masked notice, "p" and "P" close the list with their codes.
  WriteSchedule(Line(1993, 6, 11, 1, 0, 1, "散歩") + Line(1993, 6, 12, 2, 4, 1, "買物"));
  for (const char key : {'p', 'P'}) {
    keys_.PushText(std::string(1, key));
    EXPECT_EQ(Show(1993, 6, 10), key);
  }
}

TEST_F(AdvanceNoticesTest, KeysThatCloseTheViewAndTheirResults) {
  WriteSchedule(Line(1993, 6, 10, 0, 0, 1, "会議"));
  const struct {
    int escape;
    console::TermEvent key;
    int expected;
  } kCases[] = {
      {kEscapeIsLeave, Esc(), kNoticesLeave},
      {kEscapeIsEsc, Esc(), kNoticesEscape},
      {kEscapeIsLeave, Char("q"), 'q'},
      {kEscapeIsEsc, testing_support::Enter(), console::kKeyReturn},
      {kEscapeIsEsc, Char(std::string("ｾ"_sj)), 0xBE},
  };
  for (const auto& c : kCases) {
    keys_.Push(Char(std::string("表"_sj)));  // a kanji typed as one key is ignored whole
    keys_.Push(c.key);
    EXPECT_EQ(Show(1993, 6, 10, kNoticesShowEmpty, c.escape), c.expected);
    EXPECT_EQ(keys_.Remaining(), 0u);
  }
}

TEST_F(AdvanceNoticesTest, MalformedLinesAreSkippedAndLongSentencesCut) {
  std::string file = Line(1993, 6, 10, 0, 0, 1, "会議");
  file += "1993  6 10 0 0 1\r\n";                             // no text
  file += "1993 13 10 0 0 1 月違い\r\n";                      // month out of range
  file += "19930  6 10 0 0 1 年違い\r\n";                     // year too wide
  file += std::string(300, 'X') + "\r\n";                     // overlong junk
  file += Line(1993, 6, 11, 1, 0, 1, "空白 入り");            // a text that holds a blank
  file += "1993  6 12 2 0 1 " + std::string(59, 'C') + "会";  // no line end at the end of the file
  // Binary junk, not text of any encoding, between the lines.
  std::string bytes = console::SjisFromSource(file);
  bytes.insert(bytes.find("1993  6 11"), "\x01\x02\x03 \xff\x81\r\n\x00\x00\n");
  WriteFile("YOTEIKA.DAT", bytes);
  EXPECT_EQ(Show(1993, 6, 10), kScriptEnded);
  EXPECT_EQ(Row(16, 21, 32), "■ 6／10  予告メッセージです  ■");
  EXPECT_EQ(Sentence(17), "会議です。");
  EXPECT_EQ(Sentence(18), "空白 入りです。");
  // 59 bytes, then a double-byte character that would end at byte 61: the cut comes before it.
  EXPECT_EQ(Row(19, 18, 61), std::string(59, 'C') + " │");
  EXPECT_EQ(Row(20, 0, 79), Inside());
}

// The file is in date order, so the reading ends at the first line past the window; a line of
// the window that a hand edit put after it is not read.
TEST_F(AdvanceNoticesTest, ReadingStopsAtTheFirstLinePastTheWindow) {
  WriteSchedule(Line(1993, 6, 10, 0, 0, 1, "会議") + Line(1993, 6, 18, 0, 0, 0, "翌週") +
                Line(1993, 6, 11, 0, 0, 1, "後ろの行"));
  EXPECT_EQ(Show(1993, 6, 10), kScriptEnded);
  EXPECT_EQ(Row(18, 21, 32), "■ 6／10  予告メッセージです  ■");
  EXPECT_EQ(Sentence(19), "会議です。");
  EXPECT_EQ(Dump(0, 24).find("後ろの行"), std::string::npos);
}

}  // namespace
}  // namespace views

/*
 * Runs the one-day schedule view on a simulated console: the fixture loads a schedule file, keys
 * are queued in advance, and the tests read text, colours and the bell count back. When the queued
 * keys run out an exception ends the call, and the fixture turns it into kScriptEnded, the sign of
 * a view still waiting. The box grows upwards: with n entries its top border is on row 18 - n, the
 * entries end on row 19 and the bottom border stays on row 21. Screen, model and key queue outlive
 * a call, so looping tests reset what would carry over.
 */
#include "views/day_schedule.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "calendar/dates.h"
#include "console/console_text.h"
#include "console/encoding.h"
#include "console/keyboard.h"
#include "data/schedule.h"
#include "data/settings.h"
#include "support/headless.h"

namespace views {
namespace {

using testing_support::Char;
using testing_support::Enter;
using testing_support::Esc;

// Stands in for a result when the view never returned. The tests can tell waiting from closing
// only while no result code of the view has this value.
constexpr int kScriptEnded = -1;
// A nonzero marker tells the view that the day has plans. Zero makes it return at once, as
// DayWithoutMarkBeepsAndReturnsAtOnce shows.
constexpr console::ColorCode kMarker = console::kMagenta;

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
  // The padding is counted in Shift-JIS bytes because one such byte fills one column, while a
  // kanji takes three bytes in UTF-8. The text must fit in 76 bytes: the subtraction below is
  // unsigned and would wrap round for a longer one.
  const std::size_t width = console::Utf8ToSjis(utf8).value().size();
  return " │" + std::string(utf8) + std::string(76 - width, ' ') + "│";
}

class DayScheduleTest : public testing_support::HeadlessTest {
 protected:
  // Writes the schedule file from UTF-8 lines and loads the month, as the callers do.
  void LoadFixture(std::string_view utf8_lines, int year, int month) {
    // The tests are written in UTF-8 but the data file holds Shift-JIS, so the lines are converted
    // before they are written.
    WriteFile("YOTEIKA.DAT", console::SjisFromSource(utf8_lines));
    data::LoadMonth(model.schedule, year, month, data::MarksToLoad::kAllMonths);
  }
  // The view for the date; kScriptEnded when it still waits for a key after the script.
  int Show(int year, int month, int day, DayScheduleFrom mode = kDayScheduleFromMain,
           Secrets reveal = kMaskSecrets, IfEmpty leave_if_empty = kWaitIfEmpty,
           console::ColorCode marker = kMarker) {
    // The exception leaves the view in the middle of its key wait, so the screen keeps what was
    // drawn last and can be examined after the call.
    try {
      return ShowDaySchedule(ui, model,
                             {{year, month, day},
                              calendar::WeekdayIndex(year, month, day),
                              marker,
                              mode,
                              reveal,
                              leave_if_empty});
    } catch (const testing_support::ScriptEnded&) {
      return kScriptEnded;
    }
  }
  // The sentence of a row, without its padding.
  std::string Sentence(int row) {
    // Sentences occupy columns 8 to 75, 68 in all. Stripping the blanks means that this helper
    // cannot show how far the padding reaches; tests that care about it use Row directly.
    std::string s = Row(row, 8, 68);
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
  }
};

// After the date come the category, the secret flag and the notice flag. The 10th has one entry of
// each category 0, 1 and 2, and the lines for the 9th and 11th must not appear in its box.
constexpr std::string_view kThreeEntries =
    "1993  6  9 0 0 1 前日\r\n"
    "1993  6 10 0 0 1 本社で会議\r\n"
    "1993  6 10 1 0 0 歯医者\r\n"
    "1993  6 10 2 0 0 三時より来客\r\n"
    "1993  6 11 0 0 1 翌日\r\n";

TEST_F(DayScheduleTest, ThreeEntriesFillRows15To21WithTheirColumnsAndColours) {
  LoadFixture(kThreeEntries, 1993, 6);
  EXPECT_EQ(Show(1993, 6, 10), kScriptEnded);  // today is 9 June: a future day
  // The date line has 14 blanks after the border, so the date starts in column 16 and, being 23
  // columns wide, ends in column 38. The title starts in column 45.
  const std::string expected =
      "\n" + kTop + "\n" + Inside("              平成  5年  6月 10日(木)      今日の予定です") +
      "\n" + Inside("   *■本社で会議あります。") + "\n" + Inside("    ■歯医者です。") + "\n" +
      Inside("    ■三時より来客あります。") + "\n" + Inside() + "\n" + kBottom + "\n\n";
  EXPECT_EQ(Dump(14, 22), expected);

  // Columns of each part.
  EXPECT_EQ(Row(16, 4, 35), "            平成  5年  6月 10日(木)");
  EXPECT_EQ(Row(16, 40, 37), "     今日の予定です                  ");
  EXPECT_EQ(Row(17, 4, 4), " *■");
  EXPECT_EQ(Row(18, 4, 2), "  ");  // no notice flag, no star
  // The ten characters fill 20 columns, and 48 blanks complete the 68 of the sentence field.
  EXPECT_EQ(Row(17, 8, 68), "本社で会議あります。" + std::string(48, ' '));

  // Colours: frame white, header cyan, title white, star cyan, squares by category, sentences
  // white.
  const struct {
    int column, row, colour;
  } kColours[] = {
      {1, 15, console::kWhite},  {40, 15, console::kWhite},  {78, 21, console::kWhite},
      {1, 18, console::kWhite},  {4, 16, console::kCyan},    {16, 16, console::kCyan},
      {38, 16, console::kCyan},  {45, 16, console::kWhite},  {4, 17, console::kCyan},
      {5, 17, console::kCyan},   {6, 17, console::kMagenta}, {6, 18, console::kGreen},
      {6, 19, console::kYellow}, {8, 17, console::kWhite},   {20, 19, console::kWhite},
      {75, 18, console::kWhite},
  };
  // Each position is checked by itself, and the column and row are added to the message so that a
  // failure names the cell.
  for (const auto& c : kColours)
    EXPECT_EQ(ColourAt(c.column, c.row), c.colour) << c.column << "," << c.row;
  // The frame characters are single-byte cells.
  EXPECT_EQ(console::RowSjis(ui, 15, 1, 3), "\x98\x95\x95");
  // The bottom right corner: two line cells in columns 76 and 77 and the corner in column 78.
  EXPECT_EQ(console::RowSjis(ui, 21, 76, 3), "\x95\x95\x9B");
  EXPECT_EQ(console::RowSjis(ui, 17, 78, 1), "\x96");
  // None of the three entries is secret, so drawing them must not ring the bell.
  EXPECT_EQ(ui.console.pending_bells, 0);
}

TEST_F(DayScheduleTest, PastDaysTakeThePastEndingsAndNoTitle) {
  LoadFixture(
      "1993  6 10 0 0 0 本社で会議\r\n"
      "1993  6 10 1 0 0 定例\r\n",
      1993, 6);
  // The dates are chosen so that comparing one part alone fails. 31 May has a higher day number
  // than 10 June but comes before it, while 1 July and 1 January 1994 have lower day numbers and
  // come after it.
  const struct {
    int year, month, day;  // today
    bool past;
  } kCases[] = {
      {1993, 5, 31, false}, {1993, 6, 9, false},
      {1993, 6, 10, false},  // today counts as today or later
      {1993, 6, 11, true},  {1993, 7, 1, true},
      {1994, 1, 1, true},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::to_string(c.year) + "-" + std::to_string(c.month) + "-" +
                 std::to_string(c.day));
    // Without a fresh screen, the box of the previous case could satisfy the checks of this one.
    ui.screen = console::TextScreenState{};
    // One second before midnight, so the case of 10 June itself shows that the time of day does
    // not turn today into a past day.
    SetNow(c.year, c.month, c.day, 23, 59, 59);
    EXPECT_EQ(Show(1993, 6, 10), kScriptEnded);
    // Two entries: frame from row 16, header on row 17, entries on rows 18 and 19.
    EXPECT_EQ(Row(16, 1, 2), "┌─");
    EXPECT_EQ(Row(17, 4, 35), "            平成  5年  6月 10日(木)");
    EXPECT_EQ(Sentence(18), c.past ? "本社で会議ありました。" : "本社で会議あります。");
    EXPECT_EQ(Sentence(19), c.past ? "定例でした。" : "定例です。");
    // For a past day the title's place is blank. Otherwise 5 blanks, 14 columns of title and 18
    // blanks make up the 37 columns.
    EXPECT_EQ(Row(17, 40, 37),
              c.past ? std::string(37, ' ') : "     今日の予定です" + std::string(18, ' '));
  }
}

TEST_F(DayScheduleTest, SecretEntryBeepsOnEveryDrawAndPTogglesIt) {
  model.settings.secret_text = std::string("ひみつの用事"_sj);
  LoadFixture(
      "1993  6 10 0 1 0 銀行で面会\r\n"
      "1993  6 10 1 0 0 散歩\r\n"
      "1993  6 10 1 2 0 買物\r\n",  // an unknown secret flag counts as not secret
      1993, 6);
  // A draw with the secret masked rings once and a draw in clear is silent. For "ppPP" the draws
  // are masked, clear, masked, clear, masked, which gives three bells.
  const struct {
    std::string_view keys;
    bool shown_secret;
    int bells;
  } kCases[] = {
      {"", false, 1}, {"p", true, 1}, {"pP", false, 2}, {"pPp", true, 2}, {"ppPP", false, 3},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::string(c.keys));
    ui.screen = console::TextScreenState{};
    ui.console.pending_bells = 0;
    keys_.PushText(c.keys);
    EXPECT_EQ(Show(1993, 6, 10), kScriptEnded);
    // The masking text from the settings replaces the whole sentence, so it gets no verb ending.
    EXPECT_EQ(Sentence(17), c.shown_secret ? "銀行で面会あります。" : "ひみつの用事");
    EXPECT_EQ(Sentence(18), "散歩です。");
    EXPECT_EQ(Sentence(19), "買物です。");
    EXPECT_EQ(ui.console.pending_bells, c.bells);
  }

  // The reveal flag shows the secret at once; "p" then hides it.
  ui.console.pending_bells = 0;
  EXPECT_EQ(Show(1993, 6, 10, kDayScheduleFromMain, kRevealSecrets), kScriptEnded);
  EXPECT_EQ(Sentence(17), "銀行で面会あります。");
  EXPECT_EQ(ui.console.pending_bells, 0);
  keys_.PushText("px");
  // The "p" is handled inside the view and redraws the box; the "x" closes it and is returned. The
  // sentence can still be read afterwards because the view leaves its box on the screen.
  EXPECT_EQ(Show(1993, 6, 10, kDayScheduleFromMain, kRevealSecrets), 'x');
  EXPECT_EQ(Sentence(17), "ひみつの用事");
  EXPECT_EQ(ui.console.pending_bells, 1);
}

TEST_F(DayScheduleTest, KeysThatCloseTheViewAndTheirResults) {
  // With this table installed, F2 reaches the view as the letter b, which the last case expects as
  // the result.
  console::SetFunctionKeys(ui, console::MakeCommandKeyTable(console::PlatformKeyTable()));
  LoadFixture("1993  6 10 0 0 0 会議\r\n", 1993, 6);
  const struct {
    DayScheduleFrom mode;
    console::TermEvent key;
    int expected;
  } kCases[] = {
      {kDayScheduleAtStartUp, Esc(), kDayScheduleLeave},
      {kDayScheduleFromMain, Esc(), kDayScheduleEscape},
      {kDayScheduleFromBoard, Esc(), kDayScheduleEscape},
      {kDayScheduleAtStartUp, Char("x"), 'x'},
      {kDayScheduleFromMain, Enter(), console::kKeyReturn},
      {kDayScheduleFromBoard, Char("_"), '_'},
      {kDayScheduleFromMain, Char(std::string("ｾ"_sj)), 0xBE},  // a kana-mode key is its own code
      {kDayScheduleFromMain, testing_support::Key(console::PcKey::F2), 'b'},
  };
  for (const auto& c : kCases) {
    // A kanji typed as one key is ignored whole (its trail byte 0x5C is no command).
    keys_.Push(Char(std::string("表"_sj)));
    keys_.Push(c.key);
    EXPECT_EQ(Show(1993, 6, 10, c.mode), c.expected) << "mode " << static_cast<int>(c.mode);
    // An empty queue proves that the kanji was read and passed over, and that the view did not
    // close on it.
    EXPECT_EQ(keys_.Remaining(), 0u);
  }
}

TEST_F(DayScheduleTest, ClockRunsAtTheTopOrAtTheBoardPosition) {
  LoadFixture("1993  6 10 0 0 0 会議\r\n", 1993, 6);
  const struct {
    DayScheduleFrom mode;
    int column, row;
  } kCases[] = {{kDayScheduleFromMain, 65, 1},
                {kDayScheduleAtStartUp, 65, 1},
                {kDayScheduleFromBoard, 44, 22}};
  // With one entry the box covers rows 17 to 21, so rows 1 and 22 are free to show where the clock
  // runs and that the other place stays blank.
  for (const auto& c : kCases) {
    ui.screen = console::TextScreenState{};
    EXPECT_EQ(Show(1993, 6, 10, c.mode), kScriptEnded);
    EXPECT_EQ(Row(c.row, c.column, 11), "AM 10: 0: 0") << "mode " << static_cast<int>(c.mode);
    const bool at_top = c.row == 1;
    EXPECT_EQ(Row(at_top ? 22 : 1), std::string(80, ' ')) << "mode " << static_cast<int>(c.mode);
  }
}

TEST_F(DayScheduleTest, DayWithoutMarkBeepsAndReturnsAtOnce) {
  LoadFixture(kThreeEntries, 1993, 6);
  keys_.Push(Esc());
  // A copy of the screen contents from before the call, to prove that nothing is drawn, not even
  // the clock.
  const console::Planes before = ui.screen.planes;
  EXPECT_EQ(Show(1993, 6, 10, kDayScheduleFromMain, kMaskSecrets, kWaitIfEmpty, 0),
            kDayScheduleNoMarks);
  EXPECT_EQ(ui.screen.planes, before);
  EXPECT_EQ(ui.console.pending_bells, 1);
  // The ESC is still queued: the view returned without reading a key.
  EXPECT_EQ(keys_.Remaining(), 1u);
}

// The marker says that the 12th has plans but the table has no line for it. The caller's choice
// then decides: leave at once without reading a key, or wait for one. The ESC left over from the
// first call is what ends the second.
TEST_F(DayScheduleTest, MarkedDayWithoutLinesLeavesOrWaitsWithoutABox) {
  LoadFixture(kThreeEntries, 1993, 6);
  keys_.Push(Esc());
  const console::Planes before = ui.screen.planes;
  EXPECT_EQ(Show(1993, 6, 12, kDayScheduleFromBoard, kMaskSecrets, kLeaveIfEmpty),
            kDayScheduleNoMarks);
  EXPECT_EQ(ui.screen.planes, before);
  EXPECT_EQ(keys_.Remaining(), 1u);

  // Waiting instead: only the clock changes.
  EXPECT_EQ(Show(1993, 6, 12, kDayScheduleFromMain, kMaskSecrets, kWaitIfEmpty),
            kDayScheduleEscape);
  // The 23 rows below the clock stay blank, so no empty box is drawn.
  EXPECT_EQ(Dump(2, 24), std::string(23, '\n'));
  EXPECT_EQ(ui.console.pending_bells, 0);
}

TEST_F(DayScheduleTest, SevenEntriesAtMostAndOnlyThoseOfTheDay) {
  std::string file = "1993  6  9 0 0 0 前日\r\n";
  // Nine entries are two more than the box takes. Their numbers show that the first seven are
  // kept, in file order.
  for (int i = 1; i <= 9; ++i) file += "1993  6 10 0 0 0 用事" + std::to_string(i) + "\r\n";
  file += "1993  6 11 0 0 0 翌日\r\n";
  LoadFixture(file, 1993, 6);
  EXPECT_EQ(Show(1993, 6, 10), kScriptEnded);
  EXPECT_EQ(Dump(10, 10), "\n");
  EXPECT_EQ(Row(11, 0, 3), " ┌─");
  EXPECT_EQ(Row(12, 4, 35), "            平成  5年  6月 10日(木)");
  // Seven entries put the top border on row 11 and the sentences on rows 13 to 19.
  for (int i = 0; i < 7; ++i)
    EXPECT_EQ(Sentence(13 + i), "用事" + std::to_string(i + 1) + "です。");
  EXPECT_EQ(Row(20, 0, 79), Inside());
  EXPECT_EQ(Row(21, 0, 3), " └─");
}

TEST_F(DayScheduleTest, SentenceIsCutAt68BytesWithoutSplittingACharacter) {
  LoadFixture("1993  6 10 0 0 0 " + std::string(70, 'A') + "\r\n" + "1993  6 10 0 0 0 " +
                  std::string(67, 'B') + "会議\r\n",
              1993, 6);
  EXPECT_EQ(Show(1993, 6, 10), kScriptEnded);
  // The text alone is longer than the field, so the cut takes the verb ending with it. Columns 76
  // and 77 stay blank before the border in column 78.
  EXPECT_EQ(Row(18, 8, 71), std::string(68, 'A') + "  │");
  // Byte 68 would be the first half of 会: the cut falls before it.
  EXPECT_EQ(Row(19, 8, 71), std::string(67, 'B') + "   │");
  // Column 75, where the first half of the kanji would have stood, holds a blank and no stray
  // byte.
  EXPECT_EQ(console::RowSjis(ui, 19, 75, 1), " ");
}

TEST_F(DayScheduleTest, TableSlotsThatHoldNoEntryAreSkipped) {
  // Fills the month table directly, without a file, so that slots can hold what the test needs: a
  // line broken off after the date, and an empty string between two good entries.
  auto& s = model.schedule;
  s.MonthTable[0] = std::string(console::SjisFromSource("1993  6 10 0 0 0 会議"));
  s.MonthTable[1] = "1993  6 10 x \x81\xff";
  s.MonthTable[2] = "";
  s.MonthTable[3] = std::string(console::SjisFromSource("1993  6 10 2 0 0 散歩"));
  s.MonthTableLast = data::kMonthTableSlots - 1;  // every further slot is empty
  EXPECT_EQ(Show(1993, 6, 10), kScriptEnded);
  EXPECT_EQ(Sentence(18), "会議です。");
  EXPECT_EQ(Sentence(19), "散歩です。");
  // The date line on row 17 is the place for two entries, so skipped slots do not count towards
  // the height of the box.
  EXPECT_EQ(Row(17, 4, 35), "            平成  5年  6月 10日(木)");
}

}  // namespace
}  // namespace views

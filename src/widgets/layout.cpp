/*
 * Paints the fixed parts of the screens at absolute cell positions on an 80-column grid: frames,
 * menu bars, day cells, waiting notices and the holiday name. The menu bars and their highlight
 * share one offset table, so an item is rewritten exactly where it was drawn. Day numbers and
 * their selection marks likewise share one pair of offset functions. The drawing functions keep no
 * state of their own beyond constant texts, so whatever is drawn later simply overwrites the cells
 * below it.
 */
#include "widgets/layout.h"

#include <algorithm>
#include <array>
#include <string>

#include "calendar/dates.h"
#include "console/encoding.h"
#include "console/ui.h"
#include "widgets/line_chars.h"

namespace widgets {

using console::PutGraphicChars;
using console::PutText;

namespace {

using namespace widgets::single_line;

// Offsets from the bar's column. Each text is six cells wide, so neighbours stand one blank apart,
// with four blanks between the fifth and sixth items; the whole bar takes 72 cells.
constexpr std::array<int, 10> kItemOffsets = {0, 7, 14, 21, 28, 38, 45, 52, 59, 66};

const std::array<std::string_view, 10>& MainBarTexts() {
  static const std::array<std::string_view, 10> t = {
      "設　定"_sj, "前　月"_sj, "本　日"_sj, "次　月"_sj, "指定日"_sj,
      "週予定"_sj, "月予定"_sj, "ｶﾚﾝﾀﾞｰ"_sj, "予　告"_sj, "終　了"_sj};
  return t;
}

// The sixth item is six blanks rather than a shorter text, so drawing this bar over the main one
// wipes the item that stood there.
const std::array<std::string_view, 10>& ViewBarTexts() {
  static const std::array<std::string_view, 10> t = {
      "設　定"_sj, "前　月"_sj, "本　日"_sj, "次　月"_sj, "指定日"_sj,
      "      ",    "戻　る"_sj, "ｶﾚﾝﾀﾞｰ"_sj, "予　告"_sj, "戻　る"_sj};
  return t;
}

// One table serves both bars, since HighlightMenuItem is not told which is on screen: items 1 to 9
// read as on the main bar, item 10 as on the view bar.
const std::array<std::string_view, 10>& HighlightTexts() {
  static const std::array<std::string_view, 10> t = {
      "設　定"_sj, "前　月"_sj, "本　日"_sj, "次　月"_sj, "指定日"_sj,
      "週予定"_sj, "月予定"_sj, "ｶﾚﾝﾀﾞｰ"_sj, "予　告"_sj, "戻　る"_sj};
  return t;
}

void DrawBar(console::Ui& ui, const std::array<std::string_view, 10>& texts, int column, int row) {
  for (std::size_t i = 0; i < texts.size(); ++i)
    PutText(ui, texts[i], column + kItemOffsets[i], row, 13);
}

}  // namespace

// k is the day plus the offset of the month's first day, so 1 is the grid's first cell. Columns
// are three cells apart and wrap after seven: k = 10 gives 1 + 3 * 2 = 7. Zero or less gives 0.
int DayCellColumnOffset(int k) { return k <= 0 ? 0 : 1 + 3 * ((k - 1) % 7); }

// Seven cells to a row: k = 7 gives row 1, k = 8 gives row 2.
int DayCellRowOffset(int k) { return k <= 0 ? 0 : 1 + (k - 1) / 7; }

// An 80-cell row with verticals at columns 0, 26, 53 and 79, the same places as the panes of
// DrawMainFrame; a change to one must be made to the other. The string is static, so the returned
// view stays valid.
std::string_view BlankPaneLine() {
  static const std::string line = std::string(1, kVertical) + std::string(25, ' ') + kVertical +
                                  std::string(26, ' ') + kVertical + std::string(25, ' ') +
                                  kVertical;
  return line;
}

void DrawMainFrame(console::Ui& ui) {
  console::ClearScreen(ui);
  // Top box: title row, separator and the three panes.
  static constexpr std::array<int, 2> kPaneJoints = {26, 53};
  PutLineRow(ui, RuleLine(kRoundTopLeft, kHorizontal, {}, kRoundTopRight), 0);
  PutText(ui, "\x96 ", 0, 1, console::kWhite);
  PutText(ui, " YOTEIKA Ver 3.15", 2, 1, console::kWhite);
  PutLineChar(ui, kVertical, 79, 1);
  // The tees at columns 26 and 53 meet the verticals drawn in rows 3-10 and the upward tees of row
  // 11.
  PutLineRow(ui, RuleLine(kTeeRight, kTeeDown, kPaneJoints, kTeeLeft), 2);
  for (int row = 3; row <= 10; ++row) {
    for (int column : {0, 26, 53, 79}) PutLineChar(ui, kVertical, column, row);
  }
  PutLineRow(ui, RuleLine(kRoundBottomLeft, kTeeUp, kPaneJoints, kRoundBottomRight), 11);

  // Lower boxes: date box and work box on the left, the side box on the right.
  PutLineChar(ui, kRoundTopLeft, 0, 12);
  PutLineRun(ui, kHorizontal, 1, 61, 12);
  // Two characters fill columns 62 and 63: the right edge of the left-hand box and the left edge
  // of the side box. The line runs therefore stop at 61 and resume at 64.
  PutGraphicChars(ui, "\x9D\x9C", 62, 12);
  PutLineRun(ui, kHorizontal, 64, 78, 12);
  PutLineChar(ui, kRoundTopRight, 79, 12);

  PutLineChar(ui, kVertical, 0, 13);
  PutGraphicChars(ui, "\x96\x96", 62, 13);
  PutLineChar(ui, kVertical, 79, 13);

  PutLineChar(ui, kRoundBottomLeft, 0, 14);
  PutLineRun(ui, kHorizontal, 1, 61, 14);
  // Only the left-hand box closes here; the side box runs on unbroken from row 12 to row 23,
  // beside both the date box and the work box.
  PutGraphicChars(ui, "\x9F\x96", 62, 14);
  PutLineChar(ui, kVertical, 79, 14);

  PutLineChar(ui, kRoundTopLeft, 0, 15);
  PutLineRun(ui, kHorizontal, 1, 61, 15);
  PutGraphicChars(ui, "\x9D\x96", 62, 15);
  PutLineChar(ui, kVertical, 79, 15);

  for (int row = 16; row <= 22; ++row) {
    PutLineChar(ui, kVertical, 0, row);
    PutGraphicChars(ui, "\x96\x96", 62, row);
    PutLineChar(ui, kVertical, 79, row);
  }

  PutLineChar(ui, kRoundBottomLeft, 0, 23);
  PutLineRun(ui, kHorizontal, 1, 61, 23);
  PutGraphicChars(ui, "\x9F\x9E", 62, 23);
  PutLineRun(ui, kHorizontal, 64, 78, 23);
  PutLineChar(ui, kRoundBottomRight, 79, 23);

  DrawKeyHelp(ui);
}

// Each line is 15 cells wide and so fills columns 64-78 exactly, in rows 16-22; a longer text
// would overwrite the frame at column 79.
void DrawKeyHelp(console::Ui& ui) {
  static const std::array<std::string_view, 7> kLines = {
      "[RET ] 確    認"_sj, "[HOME] ﾌｧｼﾞ選択"_sj, "[HELP] ﾌｧｼﾞ表示"_sj, "[INS ] ｶﾚﾝﾀﾞｰSW"_sj,
      "[DEL ] 実    行"_sj, "[E   ] TBL 編集"_sj, "[Q   ] 終    了"_sj};
  for (std::size_t i = 0; i < kLines.size(); ++i)
    PutText(ui, kLines[i], 64, 16 + static_cast<int>(i), console::kWhite);
}

void DrawMainMenuBar(console::Ui& ui, int column, int row) {
  DrawBar(ui, MainBarTexts(), column, row);
}

void DrawViewMenuBar(console::Ui& ui, int column, int row) {
  DrawBar(ui, ViewBarTexts(), column, row);
}

void HighlightMenuItem(console::Ui& ui, int column, int row, int item) {
  // Items count from 1; any other number draws nothing and keeps the table index in range.
  if (item < 1 || item > 10) return;
  const auto i = static_cast<std::size_t>(item - 1);
  PutText(ui, HighlightTexts()[i], column + kItemOffsets[i], row, 14);
}

// With a first-day offset of 3, day 15 gives k = 18: column offset 10 and row offset 3, so the
// number lands at column_origin + 12, row_origin + 4.
void DrawDayCell(console::Ui& ui, int column_origin, int row_origin, int day, int first_day_offset,
                 console::ColorCode colour) {
  const int k = day + first_day_offset;
  PutText(ui, calendar::DayNumberText(day), column_origin + 2 + DayCellColumnOffset(k),
          row_origin + 1 + DayCellRowOffset(k), colour);
}

// The mark sits one column left of the day's number. Any flag but 1 writes a blank, which is how a
// mark is taken away again.
void DrawGridSelectionMark(console::Ui& ui, int column_origin, int row_origin, int day,
                           int first_day_offset, console::ColorCode colour, int flag) {
  const int k = day + first_day_offset;
  PutText(ui, flag == 1 ? "*" : " ", column_origin + 1 + DayCellColumnOffset(k),
          row_origin + 1 + DayCellRowOffset(k), colour);
}

// Covers rows 13-22 at full width, overwriting the middle of the main frame's lower boxes, which
// must be redrawn afterwards to come back.
void DrawWorkAreaFrame(console::Ui& ui) {
  console::SetConsoleColor(ui, console::kWhite);
  PutLineChar(ui, kRoundTopLeft, 0, 13);
  PutLineRun(ui, kHorizontal, 1, 78, 13);
  PutLineChar(ui, kRoundTopRight, 79, 13);
  for (int row = 14; row <= 21; ++row) {
    PutLineChar(ui, kVertical, 0, row);
    for (int c = 1; c <= 78; ++c) PutText(ui, " ", c, row, console::kWhite);
    PutLineChar(ui, kVertical, 79, row);
  }
  PutLineChar(ui, kRoundBottomLeft, 0, 22);
  PutLineRun(ui, kHorizontal, 1, 78, 22);
  PutLineChar(ui, kRoundBottomRight, 79, 22);
}

std::string_view FitInWorkArea(std::string_view text, int column) {
  constexpr int kRightFrameColumn = 79;
  // At column 70 there is room for 9 bytes; from column 79 on the clamp gives 0 and the text comes
  // back empty, where a negative value would turn into a huge size.
  const auto room = static_cast<std::size_t>(std::max(kRightFrameColumn - column, 0));
  // Cutting at a character boundary keeps a double-byte character from being split. The result
  // points into the caller's text.
  return text.substr(0, console::SjisCutLength(text, room));
}

void ShowWaiting(console::Ui& ui) {
  const std::string top = " " + PieceTop(10) + " ";
  const std::string mid = " " + PieceRow("     Waiting.....   ") + " ";
  const std::string bottom = " " + PieceBottom(10) + " ";
  PutText(ui, top, 27, 7, console::kCyan);
  PutText(ui, mid, 27, 8, console::kCyan);
  PutText(ui, bottom, 27, 9, console::kCyan);
}

void ShowWaitingText(console::Ui& ui) {
  PutText(ui, "YOTEIKA Ver 3.15", 30, 11, console::kCyan);
  PutText(ui, "  Waiting･････"_sj, 30, 12, console::kCyan);
}

void ShowHolidayName(console::Ui& ui, calendar::CalendarMode mode, int year, int month, int day,
                     int weekday_index, int place, int field_column) {
  if (place == calendar::kHolidayNameLowerPane) {
    // Mark (4 cells), two blanks, then the name up to the field's end.
    constexpr int kNameOffset = 6;
    const int name_column = field_column + kNameOffset;
    // Clamped before use as a size, for a field that begins too far right to hold any name.
    const std::size_t room =
        static_cast<std::size_t>(std::max(kHolidayFieldLastColumn - name_column + 1, 0));
    const calendar::ShownHoliday shown =
        calendar::HolidayNameInRoom(mode, year, month, day, weekday_index, room);
    // The whole field is blanked first, so a shorter name leaves nothing of a longer one.
    const int width = kHolidayFieldLastColumn - field_column + 1;
    if (width > 0)
      PutText(ui, std::string(static_cast<std::size_t>(width), ' '), field_column, 13,
              console::kWhite);
    // An ordinary day stops only after the blanking, so an earlier day's holiday is cleared.
    if (shown.kind == calendar::HolidayKind::kOrdinary) return;
    PutText(ui, shown.mark, field_column, 13, console::kRed + console::kReverse);
    PutText(ui, "  ", field_column + 4, 13, console::kRed);
    PutText(ui, shown.name, name_column, 13, console::kRed);
  } else if (place == calendar::kHolidayNameInline) {
    const calendar::ShownHoliday shown =
        calendar::HolidayNameShown(mode, year, month, day, weekday_index, place);
    if (shown.kind == calendar::HolidayKind::kOrdinary) return;
    // The inline write is given neither position nor colour, so the colour is set first and the
    // caller must have placed the cursor; field_column is not used here.
    console::SetConsoleColor(ui, console::kRed);
    console::ConsoleWrite(ui, shown.name);
  }
}

}  // namespace widgets

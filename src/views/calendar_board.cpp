#include "views/calendar_board.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "calendar/date_formats.h"
#include "calendar/dates.h"
#include "calendar/holidays.h"
#include "calendar/koyomi.h"
#include "console/clock.h"
#include "console/encoding.h"
#include "console/keyboard.h"
#include "console/screen.h"
#include "console/ui.h"
#include "data/category.h"
#include "data/model.h"
#include "data/recurring_events.h"
#include "data/schedule.h"
#include "editing/date_dialog.h"
#include "editing/edit_menu.h"
#include "views/date_keys.h"
#include "views/day_schedule.h"
#include "views/month_list.h"
#include "widgets/commands.h"
#include "widgets/help_screen.h"
#include "widgets/key_wait.h"
#include "widgets/layout.h"
#include "widgets/line_chars.h"
#include "widgets/popup.h"
#include "widgets/saved_screen.h"
#include "widgets/status.h"

namespace views {

using console::PutText;

namespace {

using namespace widgets::single_line;

// The vertical separators between the seven day columns.
constexpr std::array<int, 6> kSeparators = {11, 23, 35, 47, 59, 71};
// The separators that run on through the last week row beside the title block.
constexpr std::array<int, 4> kOuterSeparators = {11, 23, 59, 71};
// The separators that end at the top of the title block.
constexpr std::array<int, 2> kTitleSeparators = {35, 47};
constexpr int kTitleTopRow = 20;
constexpr int kBottomRow = 24;
constexpr int kSaturdayColumn = 72;

// Bytes of an entry a box shows, and the mask texts of the same widths.
constexpr int kPieceBytes = 10;
constexpr int kSaturdayPieceBytes = 8;
constexpr std::string_view kMaskText = "SECRET    ";
constexpr std::string_view kSaturdayMaskText = "SECRET  ";

// A row of horizontal lines across the screen with the given piece at the separators.
template <std::size_t N>
void PutRuleRow(console::Ui& ui, int row, const std::array<int, N>& columns, char piece) {
  console::PutGraphicChars(ui, widgets::RuleLine(kHorizontal, piece, columns, kHorizontal), 0, row);
}

// The first bytes of an entry for a box of the column, without a cut-off lead byte, or the
// column's mask text when the entry is masked.
std::string EntryPiece(const data::ScheduleEntry& entry, bool saturday, int masking) {
  if (entry.secret == masking) return std::string(saturday ? kSaturdayMaskText : kMaskText);
  std::string piece =
      console::CopySubstring(entry.text, 1, saturday ? kSaturdayPieceBytes : kPieceBytes);
  if (EndsInCutCharacter(piece)) piece.pop_back();
  return piece;
}

}  // namespace

// One opening of the board: the shown month, the cursor day and the masking value.
class CalendarBoard : MonthViewCursor {
 public:
  static const BoardBinding kBindings[];

  CalendarBoard(console::Ui& ui, data::Model& model, const calendar::Date& cursor)
      : MonthViewCursor(ui, model, cursor) {}

  // Draws the board and runs the key loop until a key leaves it.
  int Run(calendar::Date& cursor) {
    DrawBoard();
    for (;;) {
      const int result = Act(widgets::WaitKeyWithClock(ui, model, widgets::kClockBoard));
      if (result != kStay) {
        cursor = Cursor();
        return result;
      }
    }
  }

 private:
  static constexpr int kStay = -1;

  // The Sunday-first weekday of the 1st: the grid offset of day 1.
  int FirstWeekday() const { return static_cast<int>(calendar::FirstDaySerial(year_, month_) % 7); }
  // "%2s(%s)" of the day at its box.
  void DrawLabel(int d, console::ColorCode colour) const {
    const std::string label =
        calendar::DayNumberText(d) + "(" +
        std::string(calendar::WeekdayName(calendar::WeekdayIndex(year_, month_, d))) + ")";
    PutText(ui, label, BoardBoxColumn(d, FirstWeekday()), BoardLabelRow(d, FirstWeekday()), colour);
  }

  // With KOYOMI on, each day's 六曜 after its label, one blank between; the Saturday boxes are
  // too narrow for it (their label ends two columns before the screen's edge).
  void DrawRokuyo() const {
    constexpr int kRokuyoOffset = 7;  // the label is 6 columns wide
    for (int d = 1; d <= Days(); ++d) {
      const int column = BoardBoxColumn(d, FirstWeekday());
      if (column == kSaturdayColumn) continue;
      if (const auto koyomi = model.almanac.DayOf(year_, month_, d))
        PutText(ui, calendar::RokuyoName(koyomi->rokuyo), column + kRokuyoOffset,
                BoardLabelRow(d, FirstWeekday()), console::kWhite);
    }
  }

  // The month and year of the board, today's date and the board's name under the grid.
  void DrawTitleBlock() const {
    PutText(ui, calendar::MonthHeading(model.settings.calendar, year_, month_), 29, 21,
            console::kWhite);
    int ty = 0, tm = 0, td = 0;
    console::GetToday(ui, ty, tm, td);
    PutText(ui, calendar::NumericDate(model.settings.calendar, ty, tm, td), 26, 22,
            console::kWhite);
    PutText(ui, "    カレンダーボード    "_sj, 29, 23, console::kWhite);
  }

  // Clears the screen and draws the grid, the title block, the day labels and the entries.
  void DrawBoard() {
    console::ClearScreen(ui);
    DrawBoardFrame(ui);
    DrawTitleBlock();
    const int days = Days();
    day_ = std::clamp(day_, 1, std::max(days, 1));
    for (int d = 1; d <= days; ++d) {
      DrawLabel(
          d, calendar::HighlightIfSameDay(year_, month_, day_, year_, month_, d, DayColourOf(d)));
    }
    if (model.settings.koyomi) DrawRokuyo();

    const int first = FirstWeekday();
    int previous_day = 0;
    int line = 0;
    const auto& schedule = model.schedule;
    const int last = std::min(schedule.MonthTableLast, data::kMonthTableSlots - 1);
    for (int i = 0; i <= last; ++i) {
      const auto entry = data::ParseScheduleEntry(schedule.MonthTable[static_cast<std::size_t>(i)]);
      if (!entry) continue;
      if (entry->day == previous_day) {
        ++line;
      } else {
        line = 1;
        previous_day = entry->day;
      }
      if (line > kBoardEntriesShown) continue;
      const int column = BoardBoxColumn(entry->day, first);
      PutText(ui, EntryPiece(*entry, column == kSaturdayColumn, masking_), column,
              BoardLabelRow(entry->day, first) + line, data::CategoryColour(entry->category));
    }
  }

  // Loads the shown month (all marks and the recurring events) behind the "Waiting" box.
  void Reload() {
    LoadShownMonth();
    DrawBoard();
  }

  // Moves the cursor: the old label back to its plain colour, the new one in reverse video.
  void MoveTo(int d) {
    DrawLabel(day_, DayColourOf(day_));
    day_ = d;
    DrawLabel(day_, DayColourOf(day_) + console::kReverse);
  }

  // Carries out one key: a date key first, else the board's own table; the board's result when
  // the key leaves it, else kStay.
  int Act(console::KeyCode key) {
    switch (ApplyDateKey(ui, model, key, year_, month_, day_)) {
      case DateKey::kMoved:
        Reload();
        return kStay;
      case DateKey::kRemembered:
      case DateKey::kRefused:
        return kStay;
      case DateKey::kNone:
        break;
    }
    const BoardBinding* binding = widgets::FindBinding(CalendarBoardBindings(), key);
    return binding == nullptr ? kStay : binding->handler(*this);
  }

  // RETURN: the cursor day's schedule box, then the cursor label again.
  int ShowCursorDaySchedule() {
    {
      widgets::SavedScreen saved(ui, ui.screen.MainScreenSave);
      ShowDaySchedule(ui, model,
                      {{year_, month_, day_},
                       Weekday(),
                       CursorMarks(),
                       kDayScheduleFromBoard,
                       kMaskSecrets,
                       kLeaveIfEmpty});
    }
    DrawLabel(day_, DayColourOf(day_) + console::kReverse);
    return kStay;
  }

  // |: the edit-mode menu of the cursor day, then the board drawn anew.
  int ShowEditMenu() {
    editing::ShowEditModeMenu(ui, model, {Cursor(), Weekday(), CursorMarks()});
    widgets::Loaded(
        ui, data::LoadMonth(model.schedule, year_, month_, data::MarksToLoad::kLoadedMonth));
    DrawBoard();
    return kStay;
  }

  // J: the date dialog, then the month of the date asked for.
  int AskDate() {
    MoveCursor(ShownDate(ui, model, editing::AskDate(ui, model, Cursor())));
    Reload();
    return kStay;
  }

  // ?: the keys of the board: the date keys, which are tried first, then its own.
  int ShowHelp() {
    std::vector<widgets::HelpRow> rows;
    widgets::AppendHelpRows(rows, ui.keyboard.installed, DateKeyBindings());
    widgets::AppendHelpRows(rows, ui.keyboard.installed, CalendarBoardBindings());
    widgets::ShowKeyHelp(ui, "カレンダーボード"_sj, rows);
    return kStay;
  }

  // P: the secret entries masked or shown.
  int ToggleMasking() {
    masking_ = masking_ == kBoardMaskSecret ? kBoardMaskNone : kBoardMaskSecret;
    DrawBoard();
    return kStay;
  }

  int masking_ = kBoardMaskSecret;
};

// The board's own keys in the order they are tried (after the date keys).
// clang-format off
constexpr BoardBinding CalendarBoard::kBindings[] = {
    {BoardCommand::kDayBefore, {console::kKeyLeft}, "前の日", [](CalendarBoard& b) { b.MoveTo(std::max(b.day_ - 1, 1)); return kStay; }},
    {BoardCommand::kDayAfter, {console::kKeyRight}, "次の日", [](CalendarBoard& b) { b.MoveTo(std::min(b.day_ + 1, b.Days())); return kStay; }},
    {BoardCommand::kWeekBefore, {console::kKeyUp}, "７日前", [](CalendarBoard& b) { b.MoveTo(b.day_ - 7 >= 1 ? b.day_ - 7 : b.day_); return kStay; }},
    {BoardCommand::kWeekAfter, {console::kKeyDown}, "７日後", [](CalendarBoard& b) { b.MoveTo(b.day_ + 7 <= b.Days() ? b.day_ + 7 : b.day_); return kStay; }},
    {BoardCommand::kDaySchedule, {console::kKeyReturn}, "確  認", [](CalendarBoard& b) { return b.ShowCursorDaySchedule(); }},
    {BoardCommand::kEditMenu, {'|', widgets::kKeyCtrlYen, widgets::KanaOf('|')}, "設　定", [](CalendarBoard& b) { return b.ShowEditMenu(); }},
    {BoardCommand::kAskDate, widgets::LetterOrKana('J'), "指定日", [](CalendarBoard& b) { return b.AskDate(); }},
    {BoardCommand::kToggleMasking, widgets::LetterOrKana('P'), "シークレットの表示切替", [](CalendarBoard& b) { return b.ToggleMasking(); }},
    {BoardCommand::kMonthList, {' '}, "月予定", [](CalendarBoard&) { return kBoardOpenMonthList; }},
    {BoardCommand::kBack, widgets::KeySet{console::kKeyEsc} + widgets::LetterOrKana('Q'), "戻る", [](CalendarBoard&) { return kBoardBack; }},
    {BoardCommand::kHelp, {widgets::kKeyHelp}, "キー一覧", [](CalendarBoard& b) { return b.ShowHelp(); }},
};
// clang-format on

std::span<const BoardBinding> CalendarBoardBindings() { return CalendarBoard::kBindings; }

void DrawBoardFrame(console::Ui& ui) {
  PutRuleRow(ui, 0, kSeparators, kTeeDown);
  for (int week = 0; week < 5; ++week) {
    const int top = 4 * week;
    if (week > 0) PutRuleRow(ui, top, kSeparators, kCross);
    for (int row = top + 1; row <= top + 3; ++row) {
      for (int column : kSeparators) widgets::PutGraphicLineChar(ui, kVertical, column, row);
    }
  }
  PutRuleRow(ui, kTitleTopRow, kOuterSeparators, kCross);
  for (int column : kTitleSeparators) widgets::PutGraphicLineChar(ui, kTeeUp, column, kTitleTopRow);
  for (int row = kTitleTopRow + 1; row < kBottomRow; ++row) {
    for (int column : kOuterSeparators) widgets::PutGraphicLineChar(ui, kVertical, column, row);
  }
  PutRuleRow(ui, kBottomRow, kOuterSeparators, kTeeUp);

  PutText(ui, "RET 確  認"_sj, 60, 21, console::kWhite);
  PutText(ui, "B   前  月"_sj, 60, 22, console::kWhite);
  PutText(ui, "Z   本  日"_sj, 60, 23, console::kWhite);
  PutText(ui, "N 次  月"_sj, 72, 21, console::kWhite);
  PutText(ui, "J 指定日"_sj, 72, 22, console::kWhite);
  PutText(ui, "ESC 戻る"_sj, 72, 23, console::kWhite);
}

int ShowCalendarBoard(console::Ui& ui, data::Model& model, calendar::Date& cursor) {
  return CalendarBoard(ui, model, cursor).Run(cursor);
}

}  // namespace views

#include "mainscreen/main_loop.h"

#include <algorithm>
#include <cstdio>
#include <span>
#include <string>
#include <vector>

#include "calendar/date_formats.h"
#include "calendar/holidays.h"
#include "calendar/koyomi.h"
#include "console/clock.h"
#include "console/console_text.h"
#include "console/encoding.h"
#include "console/keyboard.h"
#include "console/outside.h"
#include "console/screen.h"
#include "console/ui.h"
#include "data/category.h"
#include "data/model.h"
#include "data/recurring_events.h"
#include "data/schedule.h"
#include "data/settings.h"
#include "data/start_counter.h"
#include "editing/date_dialog.h"
#include "editing/delete_menu.h"
#include "editing/edit_menu.h"
#include "editing/fuzzy_menu.h"
#include "mainscreen/main_commands.h"
#include "mainscreen/recurring_pane.h"
#include "mainscreen/search_list.h"
#include "views/advance_notices.h"
#include "views/calendar_board.h"
#include "views/date_keys.h"
#include "views/day_schedule.h"
#include "views/month_list.h"
#include "views/monthly_table.h"
#include "views/weekly_schedule.h"
#include "widgets/commands.h"
#include "widgets/help_screen.h"
#include "widgets/key_wait.h"
#include "widgets/layout.h"
#include "widgets/line_chars.h"
#include "widgets/line_input.h"
#include "widgets/message_box.h"
#include "widgets/popup.h"
#include "widgets/saved_screen.h"
#include "widgets/settings_editor.h"
#include "widgets/status.h"

namespace mainscreen {

using console::PutText;

namespace {

constexpr std::string_view kVersionText = "YOTEIKA Ver3.15 ";
// The lower pane's date line on row 13: the date, and the weekday where a date of the usual
// width ends.
constexpr int kLowerPaneDateColumn = 6;
constexpr int kLowerPaneWeekdayColumn = 35;
// With KOYOMI on, the cursor day's 暦注 stand in the top line of the work box (row 15), after
// the recurring events' date ("%2d/%2d" at columns 4-8) up to the last column before the box's
// corner at column 62.
constexpr int kKoyomiRow = 15;
constexpr int kKoyomiColumn = 10;
constexpr int kKoyomiLastColumn = 60;

}  // namespace

// One run of the main screen: the cursor date, the redraw depths and the commands of its keys.
class MainScreen {
 public:
  static const MainBinding kBindings[];

  MainScreen(console::Ui& ui, data::Model& model, bool startup_display_done)
      : ui(ui), model(model), startup_display_done_(startup_display_done) {
    console::GetToday(ui, cursor_.year, cursor_.month, cursor_.day);
    cursor_ = calendar::ClampToShownMonths(model.settings.calendar, cursor_);
  }

  calendar::Date Cursor() const { return cursor_; }

  // Runs the loop from the first reload until a command ends the program.
  void Run() {
    Depth depth = Depth::Reload;
    while (depth != Depth::Shutdown) {
      switch (depth) {
        case Depth::Reload:
          Reload();
          [[fallthrough]];
        case Depth::FullRedraw:
          FullRedraw();
          [[fallthrough]];
        case Depth::CalendarRedraw:
          CalendarRedraw();
          [[fallthrough]];
        case Depth::PaneRedraw:
          PaneRedraw();
          [[fallthrough]];
        case Depth::CursorRefresh:
          if (!CursorRefresh()) return;
          [[fallthrough]];
        case Depth::KeyWait:
          depth = Dispatch(widgets::WaitKey(ui, model));
          break;
        case Depth::Shutdown:
          break;
      }
    }
  }

 private:
  console::Ui& ui;
  data::Model& model;
  int FirstDayOffset() const {
    return static_cast<int>(calendar::FirstDaySerial(cursor_.year, cursor_.month) % 7);
  }
  console::ColorCode MarkerColour() const {
    return model.schedule.current_marks[static_cast<std::size_t>(cursor_.day)];
  }

  int Weekday() const { return calendar::WeekdayIndex(cursor_.year, cursor_.month, cursor_.day); }

  // After an edit only the cursor month's lines and marks change.
  void ReloadCurrentMonth() {
    widgets::Loaded(ui, data::LoadMonth(model.schedule, cursor_.year, cursor_.month,
                                        data::MarksToLoad::kLoadedMonth));
  }

  void Reload() {
    data::LoadRecurringEvents(model.recurring, cursor_.month);
    // The first screen of a large file does not wait for all of it to be read: its months are
    // found by a search, and the whole file is read once the screen is out (ConfirmFirstLoad).
    const auto load = kept_lines_told_ ? data::LoadMonth : data::LoadMonthBySearch;
    widgets::Loaded(
        ui, load(model.schedule, cursor_.year, cursor_.month, data::MarksToLoad::kAllMonths));
  }

  // Compares the first screen's load with the whole file's reading; where they differ (a file
  // out of date order, or one that cannot be read to its end) the screen is drawn again from
  // the whole file's.
  void ConfirmFirstLoad() {
    const auto result = data::ConfirmLoad(model.schedule, data::MarksToLoad::kAllMonths);
    if (!result) return;
    widgets::Loaded(ui, *result);
    FullRedraw();
    CalendarRedraw();
    PaneRedraw();
    DrawCursorDay();
    console::ShowScreenNow(ui);
  }

  void FullRedraw() {
    console::ClearScreen(ui);
    widgets::DrawMainFrame(ui);
    static const std::array<std::string_view, 3> kNames = {"仕事"_sj, "プライベート"_sj,
                                                           "その他"_sj};
    for (int i = 0; i < 3; ++i) {
      char text[64];
      std::snprintf(text, sizeof text, "%s%-12s", std::string("■"_sj).c_str(),
                    std::string(kNames[static_cast<std::size_t>(i)]).c_str());
      PutText(ui, text, 64, 13 + i, data::CategoryColour(i));
    }
    widgets::DrawMainMenuBar(ui, widgets::kMenuBarColumn, widgets::kMenuBarRow);
    for (int p = 0; p < 3; ++p) {
      PutText(ui, "日 "_sj, 4 + 26 * p, 4, console::kRed);
      PutText(ui, "月 火 水 木 金 土"_sj, 7 + 26 * p, 4, console::kCyan);
    }
    widgets::DrawClockLine(ui, model, widgets::kClockMain);
  }

  void CalendarRedraw() {
    console::SetConsoleColor(ui, console::kWhite);
    for (int row = 5; row <= 10; ++row)
      PutText(ui, widgets::BlankPaneLine(), 0, row, console::kWhite);
  }

  void PaneRedraw() {
    widgets::DrawDateHeading(ui, model);
    const auto& marks = model.schedule;
    const calendar::Date prev = calendar::PreviousMonth(cursor_.year, cursor_.month);
    const calendar::Date next = calendar::NextMonth(cursor_.year, cursor_.month);
    const std::array<calendar::Date, 3> months = {
        prev, calendar::Date{cursor_.year, cursor_.month, 1}, next};
    const std::array<const data::DayMarkArray*, 3> pane_marks = {
        &marks.previous_marks, &marks.current_marks, &marks.next_marks};
    for (int p = 0; p < 3; ++p) {
      const auto& m = months[static_cast<std::size_t>(p)];
      const int origin = widgets::PaneColumnOrigin(p);
      char title[32];
      std::snprintf(title, sizeof title, "%4d/%2s", m.year,
                    calendar::DayNumberText(m.month).c_str());
      PutText(ui, title, origin + 9, widgets::kPaneRowOrigin, console::kCyan);
      const int offset = static_cast<int>(calendar::FirstDaySerial(m.year, m.month) % 7);
      const int length = calendar::DaysInMonth(m.year, m.month);
      for (int d = 1; d <= length; ++d) {
        if (p == 1) {
          widgets::DrawGridSelectionMark(ui, origin, widgets::kPaneRowOrigin, d, offset,
                                         console::kYellow,
                                         marks.DaySelection[static_cast<std::size_t>(d)]);
        }
        widgets::DrawDayCell(
            ui, origin, widgets::kPaneRowOrigin, d, offset,
            (*pane_marks[static_cast<std::size_t>(p)])[static_cast<std::size_t>(d)]);
      }
    }
    ShowCalendarSwitch();
  }

  void ShowCalendarSwitch() {
    PutText(ui, model.session.CalendarSwitch == data::kSwitchOn ? "ON " : "OFF", 1, 24,
            console::kWhite);
  }

  // Draws the cursor day and its lower pane; false when the start-up display ended the program.
  bool CursorRefresh() {
    DrawCursorDay();
    if (!kept_lines_told_) {
      kept_lines_told_ = true;
      // The first screen is out before the whole schedule file is read for the notice, so a
      // large file does not delay it.
      console::ShowScreenNow(ui);
      ConfirmFirstLoad();
      ShowKeptLinesNotice(ui);
    }
    if (!startup_display_done_) return RunStartupDisplay();
    return true;
  }

  // The cursor day in the calendar and its lower pane.
  void DrawCursorDay() {
    const int length = calendar::DaysInMonth(cursor_.year, cursor_.month);
    if (cursor_.day > length) cursor_.day = length;
    const int offset = FirstDayOffset();
    const console::ColorCode marker = MarkerColour();
    widgets::DrawDayCell(ui, widgets::PaneColumnOrigin(1), widgets::kPaneRowOrigin, cursor_.day,
                         offset, marker + console::kReverse);
    PutText(ui, "■ "_sj, 3, 13, marker);
    // The date, its weekday, ")" and the holiday field follow one another: an era year wider
    // than two places moves them right instead of being written over.
    const std::string date = calendar::LongDateWithoutWeekday(model.settings.calendar, cursor_.year,
                                                              cursor_.month, cursor_.day);
    PutText(ui, date, kLowerPaneDateColumn, 13, console::kWhite);
    const int weekday_column =
        std::max(kLowerPaneDateColumn + static_cast<int>(date.size()), kLowerPaneWeekdayColumn);
    const int weekday = calendar::WeekdayIndex(cursor_.year, cursor_.month, cursor_.day);
    PutText(ui, calendar::WeekdayName(weekday), weekday_column, 13,
            calendar::DisplayedDayColour(model.settings.calendar, cursor_.year, cursor_.month,
                                         cursor_.day));
    PutText(ui, ") ", weekday_column + 2, 13, console::kWhite);
    widgets::ShowHolidayName(ui, model.settings.calendar, cursor_.year, cursor_.month, cursor_.day,
                             weekday, calendar::kHolidayNameLowerPane, weekday_column + 4);
    if (model.settings.koyomi) ShowKoyomiLine();
    if (model.session.CalendarSwitch == data::kSwitchOn)
      ShowRecurringEvents(ui, model, cursor_.year, cursor_.month, cursor_.day, weekday);
  }

  // The cursor day's old-calendar date and 六曜 in white, its 節気 and 雑節 in cyan, set into the
  // work box's top line after its date, that part of the line drawn afresh first; a day outside
  // the almanac's years leaves it plain.
  void ShowKoyomiLine() {
    widgets::PutLineRun(ui, widgets::single_line::kHorizontal, kKoyomiColumn, kKoyomiLastColumn + 1,
                        kKoyomiRow);
    const std::optional<calendar::KoyomiDay> koyomi =
        model.almanac.DayOf(cursor_.year, cursor_.month, cursor_.day);
    if (!koyomi) return;
    const std::string date = " " + calendar::KyurekiText(koyomi->kyureki) + " " +
                             std::string(calendar::RokuyoName(koyomi->rokuyo)) + " ";
    PutText(ui, date, kKoyomiColumn, kKoyomiRow, console::kWhite);
    const std::string notes = calendar::SekkiAndZassetsu(*koyomi);
    if (notes.empty()) return;
    const int column = kKoyomiColumn + static_cast<int>(date.size());
    const std::string shown = notes + " ";
    const auto room = static_cast<std::size_t>(std::max(kKoyomiLastColumn - column + 1, 0));
    PutText(ui, shown.substr(0, console::SjisCutLength(shown, room)), column, kKoyomiRow,
            console::kCyan);
  }

  // Tells once per run, over the first main screen, how many lines of the schedule file and the
  // fuzzy file are not in the program's format and are kept as they are.
  void ShowKeptLinesNotice(console::Ui& ui) {
    std::vector<std::string> lines;
    const auto tell = [&lines](std::string_view file, std::size_t count, std::size_t first,
                               std::string_view format) {
      if (count == 0) return;
      lines.push_back(std::string(file) + std::string(" の "_sj) + std::to_string(count) +
                      std::string(" 行 (最初は "_sj) + std::to_string(first) +
                      std::string(" 行目) は"_sj) + std::string(format) +
                      std::string("の形式ではありません。"_sj));
    };
    // Read through a small buffer, as a load reads it, never whole.
    const data::UnreadableLines found = data::FindUnreadableScheduleLinesInFile();
    tell(data::kScheduleFileName, found.count, found.first, "予定"_sj);
    if (const auto fuzzy = data::ReadFuzzyContent()) {
      const data::FuzzyFile plans = data::ParseFuzzyFile(*fuzzy);
      tell(data::kFuzzyFileName, plans.unreadable, plans.first_unreadable, "ファジー"_sj);
    }
    if (lines.empty()) return;
    lines.emplace_back("これらの行は読まずに、書き換えずにそのまま残します。"_sj);
    widgets::ShowMessage(ui, lines);
  }

  // The advance notices and today's schedule, once, over the main screen; false when the user
  // left with ESC there, which ends the program.
  bool RunStartupDisplay() {
    console::SaveScreen(ui, ui.screen.MainScreenSave);
    widgets::HighlightMenuItem(ui, widgets::kMenuBarColumn, widgets::kMenuBarRow,
                               widgets::kItemNotices);
    int ty = 0, tm = 0, td = 0;
    console::GetToday(ui, ty, tm, td);
    if (views::ShowAdvanceNotices(ui, model, {ty, tm, td}, views::kNoticesQuiet,
                                  views::kEscapeIsLeave) == views::kNoticesLeave)
      return false;
    const console::ColorCode marker = model.schedule.current_marks[static_cast<std::size_t>(td)];
    if (views::ShowDaySchedule(ui, model,
                               {{ty, tm, td},
                                calendar::WeekdayIndex(ty, tm, td),
                                marker,
                                views::kDayScheduleAtStartUp}) == views::kDayScheduleLeave)
      return false;
    console::RestoreScreen(ui, ui.screen.MainScreenSave);
    startup_display_done_ = true;
    return true;
  }

  void UnHighlight() {
    widgets::DrawDayCell(ui, widgets::PaneColumnOrigin(1), widgets::kPaneRowOrigin, cursor_.day,
                         FirstDayOffset(), MarkerColour());
  }

  void ToggleSelection() {
    auto& flag = model.schedule.DaySelection[static_cast<std::size_t>(cursor_.day)];
    flag = flag == 1 ? 0 : 1;
    widgets::DrawGridSelectionMark(ui, widgets::PaneColumnOrigin(1), widgets::kPaneRowOrigin,
                                   cursor_.day, FirstDayOffset(), console::kYellow, flag);
  }

  void ChangeMonth(const calendar::Date& month) {
    cursor_.year = month.year;
    cursor_.month = month.month;
    widgets::ShowWaiting(ui);
    Reload();
  }

  // Moves the cursor to another date; a new month is loaded behind the "Waiting" box.
  Depth MoveTo(const calendar::Date& date) {
    const bool month_changed = date.year != cursor_.year || date.month != cursor_.month;
    cursor_ = date;
    if (!month_changed) return Depth::PaneRedraw;
    widgets::ShowWaiting(ui);
    Reload();
    return Depth::CalendarRedraw;
  }

  // Runs the month list or the calendar board on the cursor date; each hands over to the other
  // (result 1) at once, until one returns to the main screen, which is then drawn anew.
  Depth ShowMonthListAndBoard(bool board) {
    for (;;) {
      if (board) {
        if (views::ShowCalendarBoard(ui, model, cursor_) != views::kBoardOpenMonthList) break;
      } else {
        widgets::HighlightMenuItem(ui, widgets::kMenuBarColumn, widgets::kMenuBarRow,
                                   widgets::kItemMonthList);
        PutText(ui, "           ", 65, 1, console::kWhite);  // the clock stands still meanwhile
        if (views::ShowMonthList(ui, model, cursor_) != views::kMonthListOpenBoard) break;
      }
      board = !board;
    }
    return Depth::FullRedraw;
  }

  // Carries out the key's command from the key table; a key not in the table only waits again.
  Depth Dispatch(console::KeyCode key) {
    const MainBinding* binding = widgets::FindBinding(MainScreenBindings(), key);
    return binding == nullptr ? Depth::KeyWait : binding->handler(*this);
  }

  // ←: the day before, the last day of the previous month from the 1st; a beep at the first day
  // the calendar shows.
  Depth DayBefore() {
    const calendar::Date previous = calendar::PreviousMonth(cursor_.year, cursor_.month);
    if (cursor_.day <= 1 && !views::MayShowMonth(ui, model, previous)) return Depth::KeyWait;
    UnHighlight();
    if (--cursor_.day < 1) {
      ChangeMonth(previous);
      cursor_.day = calendar::DaysInMonth(cursor_.year, cursor_.month);
      return Depth::CalendarRedraw;
    }
    return Depth::CursorRefresh;
  }

  // →: the day after, the 1st of the next month from the last day; a beep at the last day the
  // calendar shows.
  Depth DayAfter() {
    const calendar::Date next = calendar::NextMonth(cursor_.year, cursor_.month);
    const bool last_day = cursor_.day >= calendar::DaysInMonth(cursor_.year, cursor_.month);
    if (last_day && !views::MayShowMonth(ui, model, next)) return Depth::KeyWait;
    UnHighlight();
    if (++cursor_.day > calendar::DaysInMonth(cursor_.year, cursor_.month)) {
      ChangeMonth(next);
      cursor_.day = 1;
      return Depth::CalendarRedraw;
    }
    return Depth::CursorRefresh;
  }

  // ↑: a week back, unless that leaves the month.
  Depth WeekBefore() {
    UnHighlight();
    if (cursor_.day - 7 >= 1) cursor_.day -= 7;
    return Depth::CursorRefresh;
  }

  // ↓: a week on, unless that leaves the month.
  Depth WeekAfter() {
    UnHighlight();
    if (cursor_.day + 7 <= calendar::DaysInMonth(cursor_.year, cursor_.month)) cursor_.day += 7;
    return Depth::CursorRefresh;
  }

  // *: flips the cursor day's selection and moves to the next day, the 1st after the last.
  Depth ToggleSelectionAndNextDay() {
    ToggleSelection();
    UnHighlight();
    if (++cursor_.day > calendar::DaysInMonth(cursor_.year, cursor_.month)) cursor_.day = 1;
    return Depth::CursorRefresh;
  }

  // 0 and 1: every day's selection flag set to the flag.
  Depth FillSelection(int flag) {
    model.schedule.DaySelection.fill(flag);
    return Depth::PaneRedraw;
  }

  // B and N: the month before or after (by the step) with its menu item lit meanwhile; a beep
  // instead at the calendar's first or last month.
  Depth StepMonth(int item, calendar::Date (*step)(int year, int month)) {
    if (!views::MayShowMonth(ui, model, step(cursor_.year, cursor_.month))) return Depth::KeyWait;
    widgets::HighlightMenuItem(ui, widgets::kMenuBarColumn, widgets::kMenuBarRow, item);
    widgets::DrawMainMenuBar(ui, widgets::kMenuBarColumn, widgets::kMenuBarRow);
    ChangeMonth(step(cursor_.year, cursor_.month));
    return Depth::CalendarRedraw;
  }

  // Z: today.
  Depth GoToToday() {
    widgets::HighlightMenuItem(ui, widgets::kMenuBarColumn, widgets::kMenuBarRow,
                               widgets::kItemToday);
    calendar::Date today;
    console::GetToday(ui, today.year, today.month, today.day);
    widgets::DrawMainMenuBar(ui, widgets::kMenuBarColumn, widgets::kMenuBarRow);
    return MoveTo(views::ShownDate(ui, model, today));
  }

  // M: remembers the cursor date, with a beep.
  Depth RememberCursorDate() {
    model.session.RememberDate(cursor_.year, cursor_.month, cursor_.day);
    widgets::Beep(ui);
    return Depth::KeyWait;
  }

  // C: back to the remembered date.
  Depth RecallDate() {
    calendar::Date recalled;
    model.session.RecallDate(recalled.year, recalled.month, recalled.day);
    return MoveTo(views::ShownDate(ui, model, recalled));
  }

  // O: the recurring events in the lower pane on or off.
  Depth ToggleCalendarSwitch() {
    model.session.CalendarSwitch =
        model.session.CalendarSwitch == data::kSwitchOn ? data::kSwitchOff : data::kSwitchOn;
    ShowCalendarSwitch();
    return Depth::CursorRefresh;
  }

  // X: a command line run outside the program, then a key to come back.
  Depth RunCommandLine() {
    widgets::SavedScreen saved(ui, ui.screen.MainScreenSave);
    std::string line;
    if (widgets::InputLine(ui, widgets::kInputDirect, line) == 1) {
      console::ClearScreen(ui);
      console::RunCommandLineAndWaitKey(ui, line, "どれかキーを押して下さい....."_sj);
      console::ShowCursor(ui, false);
    }
    return Depth::KeyWait;
  }

  // E: the settings table editor.
  Depth EditSettings() {
    const calendar::CalendarMode calendar_before = model.settings.calendar;
    {
      widgets::SavedScreen saved(ui, ui.screen.MainScreenSave);
      widgets::EditSettingsTable(ui, model);
    }
    // A table that changed the calendar redraws the date lines in the new one, on a month it
    // shows.
    return model.settings.calendar == calendar_before
               ? Depth::KeyWait
               : MoveTo(views::ShownDate(ui, model, cursor_));
  }

  // |: the edit-mode menu of the cursor day.
  Depth ShowEditMenu() {
    widgets::HighlightMenuItem(ui, widgets::kMenuBarColumn, widgets::kMenuBarRow,
                               widgets::kItemEdit);
    const console::ColorCode marker = MarkerColour();
    editing::EditOutcome result;
    {
      widgets::SavedScreen saved(ui, ui.screen.MainScreenSave);
      result = editing::ShowEditModeMenu(ui, model, {cursor_, Weekday(), marker});
      ReloadCurrentMonth();
    }
    widgets::DrawMainMenuBar(ui, widgets::kMenuBarColumn, widgets::kMenuBarRow);
    // Left without a change of the day's marker: nothing to redraw.
    return result.Code() == marker ? Depth::KeyWait : Depth::PaneRedraw;
  }

  // J: the date dialog, then the date asked for.
  Depth AskDate() {
    calendar::Date asked;
    {
      widgets::SavedScreen saved(ui, ui.screen.MainScreenSave);
      widgets::HighlightMenuItem(ui, widgets::kMenuBarColumn, widgets::kMenuBarRow,
                                 widgets::kItemDate);
      asked = editing::AskDate(ui, model, cursor_);
    }
    return MoveTo(views::ShownDate(ui, model, asked));
  }

  // S: the search; RETURN on a hit moves the cursor to its day, nothing found beeps.
  Depth Search() {
    std::optional<calendar::Date> found;
    {
      widgets::SavedScreen saved(ui, ui.screen.MainScreenSave);
      found = SearchEntries(ui, model);
    }
    if (!found) return Depth::KeyWait;
    return MoveTo(*found);
  }

  // D and F: the delete or fuzzy menu of the cursor day; after a change the month is loaded again.
  Depth RunChangingMenu(editing::EditOutcome (*menu)(console::Ui&, data::Model&,
                                                     const editing::EditedDay&)) {
    editing::EditOutcome result;
    {
      widgets::SavedScreen saved(ui, ui.screen.MainScreenSave);
      result = menu(ui, model, {cursor_, Weekday(), MarkerColour()});
    }
    if (!result.Is(data::EditResult::kChanged)) return Depth::KeyWait;
    widgets::ShowWaiting(ui);
    ReloadCurrentMonth();
    return Depth::CalendarRedraw;
  }

  // RETURN: the cursor day's schedule box.
  Depth ShowCursorDaySchedule() {
    widgets::SavedScreen saved(ui, ui.screen.MainScreenSave);
    views::ShowDaySchedule(ui, model,
                           {cursor_, Weekday(), MarkerColour(), views::kDayScheduleFromMain});
    return Depth::KeyWait;
  }

  // _: the advance notices from the cursor date.
  Depth ShowNotices() {
    widgets::HighlightMenuItem(ui, widgets::kMenuBarColumn, widgets::kMenuBarRow,
                               widgets::kItemNotices);
    PutText(ui, "           ", 65, 1, console::kWhite);
    {
      widgets::SavedScreen saved(ui, ui.screen.MainScreenSave);
      views::ShowAdvanceNotices(ui, model, cursor_, views::kNoticesShowEmpty, views::kEscapeIsEsc);
    }
    widgets::DrawMainMenuBar(ui, widgets::kMenuBarColumn, widgets::kMenuBarRow);
    return Depth::KeyWait;
  }

  // W: the weekly schedule from the cursor date; the cursor follows the week it was left on.
  Depth ShowWeekly() {
    calendar::Date shown = cursor_;
    if (views::ShowWeeklySchedule(ui, model, cursor_, shown) == views::WeeklyResult::kLeft) {
      const bool month_changed = shown.year != cursor_.year || shown.month != cursor_.month;
      cursor_ = shown;
      if (month_changed) Reload();
    }
    return Depth::FullRedraw;
  }

  // /: the monthly table, whose chosen day becomes the cursor day.
  Depth ShowMonthly() {
    int chosen = 0;
    {
      widgets::SavedScreen saved(ui, ui.screen.MainScreenSave);
      chosen = views::ShowMonthlyTable(ui, model, cursor_);
    }
    UnHighlight();
    cursor_.day = chosen;
    return Depth::CursorRefresh;
  }

  // H: the fuzzy plans.
  Depth ShowFuzzyPlans() {
    widgets::SavedScreen saved(ui, ui.screen.MainScreenSave);
    editing::ShowFuzzyPlans(ui, model);
    return Depth::KeyWait;
  }

  // ?: the keys of the main screen, as its key table and the function keys in force give them.
  Depth ShowHelp() {
    std::vector<widgets::HelpRow> rows;
    widgets::AppendHelpRows(rows, ui.keyboard.installed, MainScreenBindings());
    widgets::ShowKeyHelp(ui, "メイン画面"_sj, rows);
    return Depth::KeyWait;
  }

  calendar::Date cursor_;
  bool startup_display_done_;
  bool kept_lines_told_ = false;  // the notice of lines kept unread was shown this run
};

// The main screen's keys in the order they are tried.
// clang-format off
constexpr MainBinding MainScreen::kBindings[] = {
    {MainCommand::kDayBefore, {console::kKeyLeft}, "前の日", [](MainScreen& s) { return s.DayBefore(); }},
    {MainCommand::kDayAfter, {console::kKeyRight}, "次の日", [](MainScreen& s) { return s.DayAfter(); }},
    {MainCommand::kWeekBefore, {console::kKeyUp}, "７日前", [](MainScreen& s) { return s.WeekBefore(); }},
    {MainCommand::kWeekAfter, {console::kKeyDown}, "７日後", [](MainScreen& s) { return s.WeekAfter(); }},
    {MainCommand::kToggleSelection, {console::kKeyTab}, "日の選択／解除", [](MainScreen& s) { s.ToggleSelection(); return Depth::CursorRefresh; }},
    {MainCommand::kToggleSelectionAndNextDay, {'*'}, "日の選択／解除、次の日へ", [](MainScreen& s) { return s.ToggleSelectionAndNextDay(); }},
    {MainCommand::kClearSelection, {'0'}, "選択をすべて解除", [](MainScreen& s) { return s.FillSelection(0); }},
    {MainCommand::kSelectAll, {'1'}, "すべての日を選択", [](MainScreen& s) { return s.FillSelection(1); }},
    {MainCommand::kQuit, widgets::KeySet{console::kKeyEsc} + widgets::LetterOrKana('Q'), "終　了", [](MainScreen&) { return Depth::Shutdown; }},
    {MainCommand::kPreviousMonth, widgets::LetterOrKana('B'), "前　月", [](MainScreen& s) { return s.StepMonth(widgets::kItemPreviousMonth, calendar::PreviousMonth); }},
    {MainCommand::kNextMonth, widgets::LetterOrKana('N'), "次　月", [](MainScreen& s) { return s.StepMonth(widgets::kItemNextMonth, calendar::NextMonth); }},
    {MainCommand::kToday, widgets::LetterOrKana('Z'), "本　日", [](MainScreen& s) { return s.GoToToday(); }},
    {MainCommand::kRememberDate, widgets::LetterOrKana('M'), "日付を記憶", [](MainScreen& s) { return s.RememberCursorDate(); }},
    {MainCommand::kRecallDate, widgets::LetterOrKana('C'), "記憶した日付へ", [](MainScreen& s) { return s.RecallDate(); }},
    {MainCommand::kCalendarSwitch, widgets::Letter('O'), "ｶﾚﾝﾀﾞｰSW", [](MainScreen& s) { return s.ToggleCalendarSwitch(); }},
    {MainCommand::kCommandLine, widgets::Letter('X'), "実    行", [](MainScreen& s) { return s.RunCommandLine(); }},
    {MainCommand::kEditSettings, widgets::Letter('E'), "TBL 編集", [](MainScreen& s) { return s.EditSettings(); }},
    {MainCommand::kEditMenu, widgets::KeySet{widgets::kKeyCtrlYen} + widgets::KeyOrKana('|'), "設　定", [](MainScreen& s) { return s.ShowEditMenu(); }},
    {MainCommand::kAskDate, widgets::LetterOrKana('J'), "指定日", [](MainScreen& s) { return s.AskDate(); }},
    {MainCommand::kDeleteMenu, widgets::Letter('D'), "削除選択メニュー", [](MainScreen& s) { return s.RunChangingMenu(editing::ShowDeleteMenu); }},
    {MainCommand::kFuzzyMenu, widgets::Letter('F'), "ﾌｧｼﾞ選択", [](MainScreen& s) { return s.RunChangingMenu(editing::ShowFuzzyMenu); }},
    {MainCommand::kDaySchedule, {console::kKeyReturn}, "確    認", [](MainScreen& s) { return s.ShowCursorDaySchedule(); }},
    {MainCommand::kAdvanceNotices, {'_'}, "予　告", [](MainScreen& s) { return s.ShowNotices(); }},
    {MainCommand::kWeeklySchedule, widgets::LetterOrKana('W'), "週予定", [](MainScreen& s) { return s.ShowWeekly(); }},
    {MainCommand::kMonthlyTable, {'/'}, "月予定表", [](MainScreen& s) { return s.ShowMonthly(); }},
    {MainCommand::kFuzzyPlans, widgets::Letter('H'), "ﾌｧｼﾞ表示", [](MainScreen& s) { return s.ShowFuzzyPlans(); }},
    {MainCommand::kMonthList, {' '}, "月予定", [](MainScreen& s) { return s.ShowMonthListAndBoard(false); }},
    {MainCommand::kCalendarBoard, widgets::LetterOrKana('L'), "ｶﾚﾝﾀﾞｰ", [](MainScreen& s) { return s.ShowMonthListAndBoard(true); }},
    {MainCommand::kSearch, widgets::LetterOrKana('S'), "予定の検索", [](MainScreen& s) { return s.Search(); }},
    {MainCommand::kHelp, {widgets::kKeyHelp}, "キー一覧", [](MainScreen& s) { return s.ShowHelp(); }},
};
// clang-format on

std::span<const MainBinding> MainScreenBindings() { return MainScreen::kBindings; }

namespace {
void Shutdown(console::Ui& ui, const console::FunctionKeyTable& user_keys) {
  console::ClearScreen(ui);
  widgets::Beep(ui);
  PutText(ui, "スケジューラを終了しました。"_sj, 0, 0, console::kYellow);
  char farewell[64];
  std::snprintf(farewell, sizeof farewell, ">>>>> %s <<<<<", std::string(kVersionText).c_str());
  PutText(ui, farewell, 0, 1, console::kYellow);
  console::MoveConsoleCursor(ui, 0, 3);
  console::SetConsoleColor(ui, console::kWhite);
  console::SetFunctionKeys(ui, user_keys);
  console::ShowCursor(ui, true);
  console::ShowFunctionKeyLine(ui, true);
}

// The console text left when today's starts are used up: the limit and how to start anyway (a
// start with any argument is not counted; "1" also leaves out the start-up display). The first
// start of a day always passes, so a limit below 1 allows one start.
void ShowStartLimitReached(console::Ui& ui, int starts_per_day) {
  console::ConsoleWrite(ui, std::string("本日の起動回数が上限("_sj) +
                                std::to_string(std::max(starts_per_day, 1)) +
                                std::string("回)に達しました。\r\n"_sj));
  console::ConsoleWrite(ui, "引数を付けて起動すると回数に数えません。例: yoteika 1\r\n"_sj);
  console::ConsoleWrite(ui, "(引数 1 では起動時の予告と今日の予定も出ません。)\r\n"_sj);
}

}  // namespace

int RunYoteika(console::Ui& ui, data::Model& model, const std::vector<std::string>& args) {
  // A write waits for another program's lock quietly for a moment, then says so.
  if (!model.lock_wait) model.lock_wait = widgets::LockWaitBox(ui);
  console::ClearScreen(ui);
  int year = 0, month = 0, day = 0;
  console::GetToday(ui, year, month, day);
  model.session.RememberDate(year, month, day);
  auto& settings = model.settings;
  settings.editor_command = "vz yoteika.tbl";
  settings.secret_text = std::string("シークレットです。"_sj);
  if (data::LoadSettingsTable(settings) == data::SettingsLoad::kMissing) {
    console::ShowFunctionKeyLine(ui, true);
    console::ConsoleWrite(ui, "テーブルファイル(YOTEIKA.TBL)が見つかりません."_sj);
    // How to make one, on the next line: it stays on the terminal after the program ends.
    console::ConsoleWrite(ui, "\r\nyoteika --init で作成できます."_sj);
    return kExitStatus;
  }
  widgets::ShowWaitingText(ui);
  // A change that a killed program left half done is finished (or undone) before anything is
  // read, and its leftovers go.
  data::TidyDataDirectory(model.Writes());
  if (args.empty()) {
    model.session.FirstStartToday =
        data::CheckDailyStarts(settings, year, month, day, model.Writes());
    if (model.session.FirstStartToday == data::kStartRefused) {
      console::ClearScreen(ui);
      ShowStartLimitReached(ui, settings.starts_per_day);
      return kExitStatus;
    }
  }
  const bool skip_startup_display = args.size() == 1 && !args[0].empty() && args[0][0] == '1';

  console::FunctionKeyTable user_keys;
  console::GetFunctionKeys(ui, user_keys);
  console::SetFunctionKeys(ui, console::MakeCommandKeyTable(user_keys));
  console::ShowFunctionKeyLine(ui, false);
  console::ShowCursor(ui, false);
  model.schedule.DaySelection.fill(0);

  MainScreen screen(ui, model, skip_startup_display);
  try {
    screen.Run();
  } catch (const console::QuitRequest&) {
    // Ctrl+C or a signal: end as ESC would.
  }
  Shutdown(ui, user_keys);
  return kExitStatus;
}

}  // namespace mainscreen

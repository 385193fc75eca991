#include "views/weekly_schedule.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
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
#include "data/schedule.h"
#include "data/settings.h"
#include "editing/date_dialog.h"
#include "editing/sentence_ending.h"
#include "views/date_keys.h"
#include "widgets/commands.h"
#include "widgets/help_screen.h"
#include "widgets/key_wait.h"
#include "widgets/layout.h"
#include "widgets/line_chars.h"
#include "widgets/popup.h"

namespace views {

using calendar::Date;
using console::PutText;

namespace {

using namespace widgets::single_line;

constexpr int kDaysShown = 7;
constexpr int kEntriesShownPerDay = 2;
constexpr int kSentenceBytes = 60;
constexpr int kDividerColumn = 14;  // the vertical line between the date column and the entries
constexpr int kMenuColumn = 4;
constexpr int kMenuRow = 24;
constexpr int kBottomRow = 23;
constexpr console::ColorCode kMenuPlain = console::kCyan + console::kReverse;   // 13
constexpr console::ColorCode kMenuStep = console::kYellow + console::kReverse;  // 14

// First screen row of day i's block.
constexpr int BlockRow(int i) { return 3 * i + 3; }

// A row of line characters: the left piece, horizontal lines with the middle piece at the
// divider column, and the right piece (all single-byte cells in white).
void PutRuleRow(console::Ui& ui, int row, char left, char middle, char right) {
  static constexpr std::array<int, 1> kDivider = {kDividerColumn};
  console::PutGraphicChars(ui, widgets::RuleLine(left, middle, kDivider, right), 0, row);
}

// Right-aligns a text in two columns, as "%2s" prints it.
std::string TwoColumns(std::string text) {
  if (text.size() < 2) text.insert(0, 2 - text.size(), ' ');
  return text;
}

// The month's first-day serial plus the day, the key by which the view orders and spaces days.
std::uint32_t DayKey(int year, int month, int day) {
  return calendar::FirstDaySerial(year, month) + static_cast<std::uint32_t>(day);
}

// The date moved by n days, across month and year ends by the real month lengths.
Date AddDays(Date date, int n) {
  for (; n > 0; --n) {
    if (++date.day > calendar::DaysInMonth(date.year, date.month)) {
      date = calendar::NextMonth(date.year, date.month);  // day 1 of the next month
    }
  }
  for (; n < 0; ++n) {
    if (--date.day < 1) {
      date = calendar::PreviousMonth(date.year, date.month);
      date.day = calendar::DaysInMonth(date.year, date.month);
    }
  }
  return date;
}

// The date made a real calendar date: month into 1-12, day into the month's length.
Date ValidDate(Date date) {
  date.month = std::clamp(date.month, 1, 12);
  date.day = std::clamp(date.day, 1, calendar::DaysInMonth(date.year, date.month));
  return date;
}

// True when the entry's day exists in its month; a line dated 30 February belongs to no day.
bool IsCalendarDate(const data::ScheduleEntry& entry) {
  return entry.day <= calendar::DaysInMonth(entry.year, entry.month);
}

// True when the entry lies before the date (compared field by field, so even years the day
// serial does not cover order correctly).
bool IsBefore(const data::ScheduleEntry& entry, const Date& date) {
  return std::tie(entry.year, entry.month, entry.day) < std::tie(date.year, date.month, date.day);
}

// The year line of the start date, at its place on the title row; a line too wide to end before
// the clock starts further left.
void PrintYearLine(console::Ui& ui, data::Model& model, const Date& start) {
  constexpr int kYearLineColumn = 48;
  constexpr int kClockColumn = 65;
  const std::string line =
      calendar::WeekYearLine(model.settings.calendar, start.year, start.month, start.day);
  PutText(ui, line, std::min(kYearLineColumn, kClockColumn - static_cast<int>(line.size())), 1,
          console::kWhite);
}

// The date cells and the holiday name of day i of the week.
void PrintDayBlock(console::Ui& ui, data::Model& model, int i, const Date& date) {
  const int row = BlockRow(i);
  const int weekday = calendar::WeekdayIndex(date.year, date.month, date.day);
  const console::ColorCode colour =
      calendar::DayColour(model.settings.calendar, date.year, date.month, date.day,
                          calendar::SundayFirstWeekday(date.year, date.month, date.day),
                          calendar::WeekdayColour(weekday));
  PutText(ui,
          TwoColumns(calendar::DayNumberText(date.month)) + "/" +
              TwoColumns(calendar::DayNumberText(date.day)) + "(",
          2, row, console::kWhite);
  PutText(ui, calendar::WeekdayName(weekday), 8, row, colour);
  PutText(ui, ")", 10, row, console::kWhite);
  console::MoveConsoleCursor(ui, 2, row + 1);
  widgets::ShowHolidayName(ui, model.settings.calendar, date.year, date.month, date.day, weekday,
                           calendar::kHolidayNameInline);
  // With KOYOMI on, the day's 六曜 stands in the line above its block, over the date.
  if (model.settings.koyomi) {
    if (const auto koyomi = model.almanac.DayOf(date.year, date.month, date.day))
      PutText(ui, calendar::RokuyoName(koyomi->rokuyo), 2, row - 1, console::kWhite);
  }
}

// The sentence of a shown entry: the secret text (with a beep) when it is masked, else its
// text with the ending of its tense against today's key.
std::string EntrySentence(console::Ui& ui, data::Model& model, const data::ScheduleEntry& entry,
                          int masking, std::uint32_t today_key) {
  if (entry.secret == masking) {
    widgets::Beep(ui);
    return model.settings.secret_text;
  }
  const editing::EndingPair pair = DayKey(entry.year, entry.month, entry.day) < today_key
                                       ? editing::EndingPair::kPast
                                       : editing::EndingPair::kPresent;
  return editing::AppendSentenceEnding(entry.text, pair);
}

// Draws the whole week from the start date; false when the schedule file cannot be read, in
// which case the drawing stops after the date blocks.
bool DrawWeek(console::Ui& ui, data::Model& model, const Date& start, int masking) {
  std::array<int, kDaysShown> counts{};
  int previous_day = -1;
  int entry_number = 0;
  DrawWeeklyFrame(ui);
  PrintYearLine(ui, model, start);
  for (int i = 0; i < kDaysShown; ++i) PrintDayBlock(ui, model, i, AddDays(start, i));

  const std::int64_t start_key = DayKey(start.year, start.month, start.day);
  Date today;
  console::GetToday(ui, today.year, today.month, today.day);
  const std::uint32_t today_key = DayKey(today.year, today.month, today.day);

  // The entries shown and where; they are drawn once the whole file could be read.
  struct Shown {
    data::ScheduleEntry entry;
    int row = 0;
  };
  std::vector<Shown> shown;
  // The lines of months before the week's are passed over unread.
  const bool read =
      data::ForEachEntryFromMonth(start.year, start.month, [&](const data::ScheduleEntry& entry) {
        if (!IsCalendarDate(entry) || IsBefore(entry, start)) return true;
        const std::int64_t k =
            static_cast<std::int64_t>(DayKey(entry.year, entry.month, entry.day)) - start_key;
        if (k < 0) return true;
        // The file is in date order: nothing later belongs to the week.
        if (k >= kDaysShown) return false;
        const int day_index = static_cast<int>(k);
        ++counts[static_cast<std::size_t>(day_index)];
        if (day_index == previous_day) {
          ++entry_number;
        } else {
          entry_number = 0;
          previous_day = day_index;
        }
        if (entry_number < kEntriesShownPerDay)
          shown.push_back({entry, BlockRow(day_index) + entry_number});
        return true;
      });
  if (!read) return false;
  for (const Shown& s : shown) {
    const std::string sentence = EntrySentence(ui, model, s.entry, masking, today_key);
    PutText(ui, "■"_sj, 16, s.row, data::CategoryColour(s.entry.category));
    PutText(ui, console::CopySubstring(sentence, 1, kSentenceBytes), 18, s.row, console::kWhite);
  }
  for (int i = 0; i < kDaysShown; ++i) {
    PutText(ui, "[" + std::to_string(counts[static_cast<std::size_t>(i)]) + "]", 11, BlockRow(i),
            console::kCyan);
  }
  return true;
}

}  // namespace

// One opening of the weekly schedule: the start date of the week shown and the masking value.
class WeeklyView {
 public:
  static const WeeklyBinding kBindings[];

  WeeklyView(console::Ui& ui, data::Model& model, const Date& start)
      : ui(ui), model(model), start_(start) {}

  // Draws the week and runs its keys; a key that changes the week or its masking draws it anew.
  WeeklyResult Run(int& out_year, int& out_month, int& out_day) {
    for (;;) {
      if (!DrawWeek(ui, model, start_, masking_)) return WeeklyResult::kScheduleFileMissing;
      WeeklyStep step = WeeklyStep::kWait;
      while (step == WeeklyStep::kWait) step = Dispatch(widgets::WaitKey(ui, model));
      if (step == WeeklyStep::kLeave) {
        out_year = start_.year;
        out_month = start_.month;
        out_day = start_.day;
        return WeeklyResult::kLeft;
      }
    }
  }

 private:
  // Carries out the key's command from the key table; a key not in the table waits again.
  WeeklyStep Dispatch(console::KeyCode key) {
    const WeeklyBinding* binding = widgets::FindBinding(WeeklyBindings(), key);
    return binding == nullptr ? WeeklyStep::kWait : binding->handler(*this);
  }

  // ↓ and n, ↑ and b, + and -: the start date moved on by the days (back when negative); a beep
  // instead when the start would leave the calendar's months.
  WeeklyStep Advance(int days) {
    const Date moved = AddDays(start_, days);
    if (!MayShowMonth(ui, model, moved)) return WeeklyStep::kWait;
    start_ = moved;
    return WeeklyStep::kRedraw;
  }

  // Z: the week from today.
  WeeklyStep ThisWeek() {
    Date today;
    console::GetToday(ui, today.year, today.month, today.day);
    start_ = ShownDate(ui, model, today);
    return WeeklyStep::kRedraw;
  }

  // C: the week from the remembered date.
  WeeklyStep RecallDate() {
    Date recalled;
    model.session.RecallDate(recalled.year, recalled.month, recalled.day);
    start_ = ShownDate(ui, model, ValidDate(recalled));
    return WeeklyStep::kRedraw;
  }

  // J: the week from the date asked for.
  WeeklyStep AskDate() {
    start_ = ShownDate(ui, model, ValidDate(editing::AskDate(ui, model, start_)));
    return WeeklyStep::kRedraw;
  }

  // ?: the keys of the weekly schedule; the week stays as it is.
  WeeklyStep ShowHelp() {
    std::vector<widgets::HelpRow> rows;
    widgets::AppendHelpRows(rows, ui.keyboard.installed, WeeklyBindings());
    widgets::ShowKeyHelp(ui, "週間予定表"_sj, rows);
    return WeeklyStep::kWait;
  }

  // M: remembers the start date, with a beep.
  WeeklyStep RememberStartDate() {
    model.session.RememberDate(start_.year, start_.month, start_.day);
    widgets::Beep(ui);
    return WeeklyStep::kWait;
  }

  console::Ui& ui;
  data::Model& model;
  Date start_;
  int masking_ = kWeeklyMaskSecret;
};

// The weekly schedule's keys in the order they are tried.
// clang-format off
constexpr WeeklyBinding WeeklyView::kBindings[] = {
    {WeeklyCommand::kNextWeek, {console::kKeyDown, 'n'}, "↓次週", [](WeeklyView& w) { return w.Advance(kDaysShown); }},
    {WeeklyCommand::kPreviousWeek, {console::kKeyUp, 'b'}, "↑前週", [](WeeklyView& w) { return w.Advance(-kDaysShown); }},
    {WeeklyCommand::kDayAfter, {'+'}, "１日後から", [](WeeklyView& w) { return w.Advance(1); }},
    {WeeklyCommand::kDayBefore, {'-'}, "１日前から", [](WeeklyView& w) { return w.Advance(-1); }},
    {WeeklyCommand::kThisWeek, widgets::LetterOrKana('Z'), "今　週", [](WeeklyView& w) { return w.ThisWeek(); }},
    {WeeklyCommand::kRecallDate, widgets::LetterOrKana('C'), "記憶した日付から", [](WeeklyView& w) { return w.RecallDate(); }},
    {WeeklyCommand::kRememberDate, widgets::LetterOrKana('M'), "始めの日付を記憶", [](WeeklyView& w) { return w.RememberStartDate(); }},
    {WeeklyCommand::kAskDate, widgets::LetterOrKana('J'), "指定日", [](WeeklyView& w) { return w.AskDate(); }},
    {WeeklyCommand::kToggleMasking, widgets::LetterOrKana('P'), "シークレットの表示切替", [](WeeklyView& w) { w.masking_ = w.masking_ == kWeeklyMaskSecret ? kWeeklyMaskNone : kWeeklyMaskSecret; return WeeklyStep::kRedraw; }},
    {WeeklyCommand::kBack, widgets::KeySet{console::kKeyEsc} + widgets::LetterOrKana('Q'), "戻　る", [](WeeklyView&) { return WeeklyStep::kLeave; }},
    {WeeklyCommand::kHelp, {widgets::kKeyHelp}, "キー一覧", [](WeeklyView& w) { return w.ShowHelp(); }},
};
// clang-format on

std::span<const WeeklyBinding> WeeklyBindings() { return WeeklyView::kBindings; }

void DrawWeeklyMenuBar(console::Ui& ui, int column, int row) {
  const std::string_view blanks = "      ";
  PutText(ui, blanks, column, row, kMenuPlain);
  PutText(ui, "↑前週"_sj, column + 7, row, kMenuStep);
  PutText(ui, "今　週"_sj, column + 14, row, kMenuPlain);
  PutText(ui, "↓次週"_sj, column + 21, row, kMenuStep);
  PutText(ui, "指定日"_sj, column + 28, row, kMenuPlain);
  for (int offset : {38, 45, 52, 59, 66}) PutText(ui, blanks, column + offset, row, kMenuPlain);
}

void DrawWeeklyFrame(console::Ui& ui) {
  console::ClearScreen(ui);
  PutRuleRow(ui, 0, kRoundTopLeft, kHorizontal, kRoundTopRight);
  console::PutGraphicChars(ui, std::string{kVertical, ' '}, 0, 1);
  PutText(ui, " YOTEIKA Ver 3.15", 2, 1, console::kWhite);
  PutText(ui, "週  間  予  定  表"_sj, 25, 1, console::kWhite);
  console::PutGraphicChars(ui, std::string(1, kVertical), 79, 1);
  PutRuleRow(ui, 2, kTeeRight, kTeeDown, kTeeLeft);
  for (int i = 0; i < kDaysShown; ++i) {
    for (int row : {BlockRow(i), BlockRow(i) + 1}) {
      for (int column : {0, kDividerColumn, console::kColumns - 1}) {
        console::PutGraphicChars(ui, std::string(1, kVertical), column, row);
      }
    }
    if (i + 1 < kDaysShown) PutRuleRow(ui, BlockRow(i) + 2, kTeeRight, kCross, kTeeLeft);
  }
  PutRuleRow(ui, kBottomRow, kRoundBottomLeft, kTeeUp, kRoundBottomRight);
  DrawWeeklyMenuBar(ui, kMenuColumn, kMenuRow);
}

WeeklyResult ShowWeeklySchedule(console::Ui& ui, data::Model& model, calendar::Date start,
                                calendar::Date& shown) {
  return WeeklyView(ui, model, ValidDate(start)).Run(shown.year, shown.month, shown.day);
}

}  // namespace views

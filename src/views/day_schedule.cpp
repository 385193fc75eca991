#include "views/day_schedule.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "calendar/date_formats.h"
#include "calendar/dates.h"
#include "calendar/koyomi.h"
#include "console/clock.h"
#include "console/encoding.h"
#include "console/keyboard.h"
#include "console/ui.h"
#include "data/category.h"
#include "data/model.h"
#include "data/schedule.h"
#include "data/settings.h"
#include "editing/sentence_ending.h"
#include "widgets/key_wait.h"
#include "widgets/line_chars.h"
#include "widgets/popup.h"

namespace views {

namespace {

using namespace widgets::single_line;

constexpr int kFrameLeft = 1;
constexpr int kFrameRight = 78;
constexpr int kFrameBottom = 21;
constexpr int kBlankRow = 20;  // the row above the bottom line stays empty

constexpr int kHeaderColumn = 4;
constexpr int kHeaderWidth = 35;  // twelve blanks and the date, up to column 38
constexpr int kTitleColumn = 40;
// With KOYOMI on, the day's 六曜 and old-calendar date end the header at the last column of the
// title field, after "今日の予定です" (which ends at column 58).
constexpr int kKoyomiLastColumn = 76;
constexpr int kNoticeMarkColumn = 4;
constexpr int kSquareColumn = 6;
constexpr int kSentenceColumn = 8;
constexpr std::size_t kSentenceWidth = 68;

// One entry of the shown day.
struct DayEntry {
  std::string text;
  int category = 0;
  int secret = 0;
  int notice = 0;
};

// The day as the views order days: the month's first-day serial plus the day.
std::uint32_t DayKey(int year, int month, int day) {
  return calendar::FirstDaySerial(year, month) + static_cast<std::uint32_t>(day);
}

// The day's entries of the month table in table order, at most kMaxDayEntries.
std::vector<DayEntry> CollectEntries(data::Model& model, int year, int month, int day) {
  const auto& schedule = model.schedule;
  const std::uint32_t shown = DayKey(year, month, day);
  std::vector<DayEntry> entries;
  const int last = std::min(schedule.MonthTableLast, data::kMonthTableSlots - 1);
  for (int i = 0; i <= last && static_cast<int>(entries.size()) < kMaxDayEntries; ++i) {
    const auto entry = data::ParseScheduleEntry(schedule.MonthTable[static_cast<std::size_t>(i)]);
    if (!entry) continue;  // a slot that does not hold an entry is not part of any day
    if (DayKey(entry->year, entry->month, entry->day) > shown) break;  // the table is in date order
    if (entry->year == year && entry->month == month && entry->day == day) {
      entries.push_back({entry->text, entry->category, entry->secret, entry->notice});
    }
  }
  return entries;
}

// Draws the box with its header and the entries' sentences; secret entries beep and show the
// secret text unless revealed.
void DrawDayBox(console::Ui& ui, data::Model& model, int year, int month, int day,
                int weekday_index, const std::vector<DayEntry>& entries, bool reveal) {
  const int n = static_cast<int>(entries.size());
  const bool past = editing::PairForDay(ui, year, month, day) == editing::EndingPair::kPast;
  DrawLowerBoxFrame(ui, n);

  const int header_row = 19 - n;
  char line[160];
  // "            %s", right-aligned to the same end when the era year is wider than two
  // places, so the title beside it never covers the date.
  std::snprintf(
      line, sizeof line, "%*s", kHeaderWidth,
      calendar::SpacedDate(model.settings.calendar, year, month, day, weekday_index).c_str());
  console::PutText(ui, line, kHeaderColumn, header_row, console::kCyan);
  if (past) {
    std::snprintf(line, sizeof line, " %-30s      ", " ");
  } else {
    std::snprintf(line, sizeof line, "     %-30s  ", std::string("今日の予定です"_sj).c_str());
  }
  console::PutText(ui, line, kTitleColumn, header_row, console::kWhite);
  if (model.settings.koyomi) {
    if (const auto koyomi = model.almanac.DayOf(year, month, day)) {
      const std::string text = std::string(calendar::RokuyoName(koyomi->rokuyo)) + " " +
                               calendar::KyurekiText(koyomi->kyureki);
      console::PutText(ui, text, kKoyomiLastColumn + 1 - static_cast<int>(text.size()), header_row,
                       console::kWhite);
    }
  }

  const editing::EndingPair pair =
      past ? editing::EndingPair::kPast : editing::EndingPair::kPresent;
  for (int i = 0; i < n; ++i) {
    const DayEntry& e = entries[static_cast<std::size_t>(i)];
    const int row = 20 - n + i;
    if (e.notice == 1) console::PutText(ui, " *", kNoticeMarkColumn, row, console::kCyan);
    console::PutText(ui, "■"_sj, kSquareColumn, row, data::CategoryColour(e.category));
    std::string sentence;
    if (e.secret == 1 && !reveal) {
      widgets::Beep(ui);
      sentence = model.settings.secret_text;
    } else {
      sentence = editing::AppendSentenceEnding(e.text, pair);
    }
    console::PutText(ui, FitToColumns(sentence, kSentenceWidth), kSentenceColumn, row,
                     console::kWhite);
  }
}

}  // namespace

void DrawLowerBoxFrame(console::Ui& ui, int n) {
  const int top = 18 - n;
  widgets::PutLineChar(ui, kTopLeft, kFrameLeft, top);
  for (int c = kFrameLeft + 1; c < kFrameRight; ++c) widgets::PutLineChar(ui, kHorizontal, c, top);
  widgets::PutLineChar(ui, kTopRight, kFrameRight, top);
  const std::string blanks(static_cast<std::size_t>(kFrameRight - kFrameLeft - 1), ' ');
  for (int row = top + 1; row <= kBlankRow; ++row) {
    widgets::PutLineChar(ui, kVertical, kFrameLeft, row);
    console::PutText(ui, blanks, kFrameLeft + 1, row, console::kWhite);
    widgets::PutLineChar(ui, kVertical, kFrameRight, row);
  }
  widgets::PutLineChar(ui, kBottomLeft, kFrameLeft, kFrameBottom);
  for (int c = kFrameLeft + 1; c < kFrameRight; ++c)
    widgets::PutLineChar(ui, kHorizontal, c, kFrameBottom);
  widgets::PutLineChar(ui, kBottomRight, kFrameRight, kFrameBottom);
}

std::string FitToColumns(std::string_view sjis, std::size_t width) {
  std::string out(sjis.substr(0, console::SjisCutLength(sjis, width)));
  out.resize(width, ' ');
  return out;
}

int ShowDaySchedule(console::Ui& ui, data::Model& model, const DayScheduleRequest& request) {
  const int year = request.day.year;
  const int month = request.day.month;
  const int day = request.day.day;
  const int weekday_index = request.weekday_index;
  const console::ColorCode marker = request.marker;
  const DayScheduleFrom mode = request.from;
  if (marker == 0) {
    widgets::Beep(ui);
    return kDayScheduleNoMarks;
  }
  const std::vector<DayEntry> entries = CollectEntries(model, year, month, day);
  if (entries.empty() && request.if_empty == IfEmpty::kLeave) return kDayScheduleNoMarks;

  bool revealed = request.secrets == Secrets::kRevealed;
  for (;;) {
    if (!entries.empty()) DrawDayBox(ui, model, year, month, day, weekday_index, entries, revealed);
    // At start-up ESC ends the program: a key typed before the box could be seen must not.
    if (mode == kDayScheduleAtStartUp) console::FlushKeyboardUntilSeen(ui);
    const console::KeyCode key = mode == kDayScheduleFromBoard
                                     ? widgets::WaitKeyWithClock(ui, model, widgets::kClockBoard)
                                     : widgets::WaitKey(ui, model);
    if (key == 'P' || key == 'p') {
      revealed = !revealed;
      continue;
    }
    if (key == console::kKeyEsc)
      return mode == kDayScheduleAtStartUp ? kDayScheduleLeave : kDayScheduleEscape;
    return key;
  }
}

}  // namespace views

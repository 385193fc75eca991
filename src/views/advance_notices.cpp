#include "views/advance_notices.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "calendar/dates.h"
#include "calendar/holidays.h"
#include "console/encoding.h"
#include "console/keyboard.h"
#include "console/screen.h"
#include "console/ui.h"
#include "data/category.h"
#include "data/model.h"
#include "data/schedule.h"
#include "data/settings.h"
#include "editing/sentence_ending.h"
#include "views/day_schedule.h"
#include "widgets/key_wait.h"
#include "widgets/popup.h"

namespace views {

namespace {

constexpr int kNoneColumn = 39;
constexpr int kNoneRow = 13;
constexpr int kHeaderColumn = 21;
constexpr int kSquareColumn = 4;
constexpr int kDateColumn = 7;
constexpr int kWeekdayColumn = 14;
constexpr int kCloseColumn = 16;
constexpr int kSentenceColumn = 18;
constexpr std::size_t kSentenceWidth = 60;

// Secret flags that the mask value hides: secret entries at first, then a value no entry the
// program writes carries, so that the secret entries show.
constexpr int kMaskSecret = 1;
constexpr int kMaskRevealed = 4;

// Notices at most two days ahead are named by a word instead of their date.
constexpr int kRelativeDays = 3;

// The day as the views order days: the month's first-day serial plus the day.
std::uint32_t DayKey(int year, int month, int day) {
  return calendar::FirstDaySerial(year, month) + static_cast<std::uint32_t>(day);
}

// The flagged entries of the window in file order; the parsing stops at the first line past
// the window or at the line after the last one shown. The lines of earlier months are passed
// over unread (their days come before the window). nullopt when the schedule file is missing or
// cannot be read to its end.
std::optional<std::vector<data::ScheduleEntry>> CollectNotices(calendar::Date from,
                                                               std::uint32_t start) {
  std::vector<data::ScheduleEntry> notices;
  const bool read =
      data::ForEachEntryFromMonth(from.year, from.month, [&](const data::ScheduleEntry& entry) {
        if (!data::HasCalendarDay(entry)) return true;  // 30 February is not 2 March
        const std::uint32_t key = DayKey(entry.year, entry.month, entry.day);
        if (key - start < static_cast<std::uint32_t>(kNoticeWindowDays) && entry.notice == 1) {
          notices.push_back(entry);
          if (static_cast<int>(notices.size()) > kMaxNotices) return false;
        }
        return key < start + kNoticeWindowDays;
      });
  if (!read) return std::nullopt;
  if (static_cast<int>(notices.size()) > kMaxNotices) notices.resize(kMaxNotices);
  return notices;
}

// Draws the notices into the lower box; returns true when a secret notice was masked.
bool DrawNotices(console::Ui& ui, data::Model& model, int month, int day, std::uint32_t start,
                 const std::vector<data::ScheduleEntry>& notices, int mask) {
  static const std::array<std::string_view, kRelativeDays> kRelativeWords = {
      "今  日"_sj, "明  日"_sj, "明後日"_sj};
  const int n = static_cast<int>(notices.size());
  DrawLowerBoxFrame(ui, n);
  bool masked = false;
  char line[160];
  for (int i = 0; i < n; ++i) {
    const data::ScheduleEntry& e = notices[static_cast<std::size_t>(i)];
    const int row = 20 - n + i;
    if (i == 0) {
      std::snprintf(line, sizeof line, "%s%2s%s%2s%s", std::string("■"_sj).c_str(),
                    calendar::DayNumberText(month).c_str(), std::string("／"_sj).c_str(),
                    calendar::DayNumberText(day).c_str(),
                    std::string("  予告メッセージです  ■"_sj).c_str());
      console::PutText(ui, line, kHeaderColumn, row - 1, console::kYellow);
    }
    console::PutText(ui, "■"_sj, kSquareColumn, row, data::CategoryColour(e.category));

    const int weekday = calendar::WeekdayIndex(e.year, e.month, e.day);
    const console::ColorCode weekday_colour = calendar::DayColour(
        model.settings.calendar, e.year, e.month, e.day,
        calendar::SundayFirstWeekday(e.year, e.month, e.day), calendar::WeekdayColour(weekday));
    const std::uint32_t ahead = DayKey(e.year, e.month, e.day) - start;
    if (ahead >= static_cast<std::uint32_t>(kRelativeDays)) {
      std::snprintf(line, sizeof line, "%2s%s%2s(", calendar::DayNumberText(e.month).c_str(),
                    std::string("／"_sj).c_str(), calendar::DayNumberText(e.day).c_str());
    } else {
      std::snprintf(line, sizeof line, "%-6s(", std::string(kRelativeWords[ahead]).c_str());
    }
    console::PutText(ui, line, kDateColumn, row, console::kWhite);
    console::PutText(ui, calendar::WeekdayName(weekday), kWeekdayColumn, row, weekday_colour);
    console::PutText(ui, ")", kCloseColumn, row, console::kWhite);

    std::string sentence;
    if (e.secret == mask) {
      widgets::Beep(ui);
      sentence = model.settings.secret_text;
      masked = true;
    } else {
      sentence = editing::AppendSentenceEnding(e.text, editing::EndingPair::kNotice);
    }
    console::PutText(ui, FitToColumns(sentence, kSentenceWidth), kSentenceColumn, row,
                     console::kWhite);
  }
  return masked;
}

}  // namespace

int ShowAdvanceNotices(console::Ui& ui, data::Model& model, calendar::Date from, int quiet,
                       int escape) {
  const int year = from.year;
  const int month = from.month;
  const int day = from.day;
  const std::uint32_t start = DayKey(year, month, day);
  widgets::ShowBusyBanner(ui, widgets::kBusySearching);
  const auto collected = CollectNotices(from, start);
  if (!collected) return kNoticesNothing;
  const std::vector<data::ScheduleEntry>& notices = *collected;
  if (notices.empty() && quiet == kNoticesQuiet) return kNoticesNothing;

  int mask = kMaskSecret;
  bool masked_since_open = false;
  for (;;) {
    if (notices.empty()) {
      console::RestoreScreen(ui, ui.screen.MainScreenSave);
      console::PutText(ui, "■予告はありません"_sj, kNoneColumn, kNoneRow, console::kYellow);
    } else if (DrawNotices(ui, model, month, day, start, notices, mask)) {
      masked_since_open = true;
    }
    // Where ESC ends the program (at start-up), a key typed before the box could be seen must
    // not.
    if (escape == kEscapeIsLeave) console::FlushKeyboardUntilSeen(ui);
    const console::KeyCode key = widgets::WaitKey(ui, model);
    if ((key == 'P' || key == 'p') && masked_since_open) {
      mask = mask == kMaskSecret ? kMaskRevealed : kMaskSecret;
      continue;
    }
    if (key == console::kKeyEsc) return escape == kEscapeIsLeave ? kNoticesLeave : kNoticesEscape;
    return key;
  }
}

}  // namespace views

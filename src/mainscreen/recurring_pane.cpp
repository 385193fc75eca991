/*
 * Blanks a strip of the main screen, writes the date above it and fills it from the top with the
 * recurring events matching that day. The kind the matcher returns for a table line decides how
 * its row is composed. A reservation can interrupt the listing with a question box and run its
 * command. The session's FirstStartToday gates that question and is reset only when the loop ends
 * without filling the strip.
 */
#include "mainscreen/recurring_pane.h"

#include <cstdio>
#include <string>
#include <string_view>

#include "console/encoding.h"
#include "console/keyboard.h"
#include "console/outside.h"
#include "console/screen.h"
#include "console/ui.h"
#include "data/model.h"
#include "data/recurring_events.h"
#include "data/start_counter.h"
#include "mainscreen/main_loop.h"
#include "widgets/key_wait.h"
#include "widgets/line_chars.h"
#include "widgets/popup.h"
#include "widgets/saved_screen.h"

namespace mainscreen {
namespace {

using console::PutText;

constexpr int kRecurringLastRow = kRecurringFirstRow + kRecurringShownLines - 1;
constexpr int kMarkColumn = 4;
constexpr int kTextColumn = 6;
constexpr int kWhiteReverse = console::kWhite + console::kReverse;

// One row of the cleared work box: its left border and 57 blanks.
std::string ClearedRow() { return "\x96" + std::string(57, ' '); }

// Draws the prompt box of six rows from the double-byte line pieces.
void DrawPromptBox(console::Ui& ui) {
  // The 30 blanks equal the 15 double-byte pieces of the top and bottom edges at two columns each,
  // so the two widths must change together.
  const std::string middle = widgets::PieceRow(std::string(30, ' '));
  PutText(ui, widgets::PieceTop(15), 22, 9, console::kYellow);
  for (int row = 10; row <= 13; ++row) PutText(ui, middle, 22, row, console::kYellow);
  PutText(ui, widgets::PieceBottom(15), 22, 14, console::kYellow);
}

// Asks whether to run the reservation's command; Y runs it and waits for a key after its output.
void AskToRunReservation(console::Ui& ui, data::Model& model, const std::string& command) {
  widgets::SavedScreen saved(ui, ui.screen.MainScreenSave);
  DrawPromptBox(ui);
  PutText(ui, "今日は"_sj, 30, 10, console::kWhite);
  PutText(ui, command, 24, 11, kWhiteReverse);
  PutText(ui, " の実行日です。"_sj, 36, 11, console::kWhite);
  PutText(ui, "実行しますか(Yes/NO)"_sj, 28, 12, console::kCyan);
  widgets::Beep(ui);
  // Y runs the command: only a key pressed once the question shows may answer it.
  console::FlushKeyboard(ui);
  // Any key other than Y declines, Return and Esc included.
  const console::KeyCode key = widgets::WaitKey(ui, model);
  if (key == 'Y' || key == 'y') {
    console::ClearScreen(ui);
    console::RunCommandLineAndWaitKey(ui, command, "どれかキーを押して下さい....."_sj);
  }
  console::ShowCursor(ui, false);
}

}  // namespace

void ShowRecurringEvents(console::Ui& ui, data::Model& model, int year, int month, int day,
                         int weekday) {
  console::SetConsoleColor(ui, console::kWhite);
  const std::string cleared = ClearedRow();
  // Blanking all seven rows first removes leftovers when this day has fewer matches than the
  // listing shown before.
  for (int row = kRecurringFirstRow; row <= kRecurringLastRow; ++row)
    PutText(ui, cleared, 0, row, console::kWhite);
  char date[16];
  std::snprintf(date, sizeof date, "%2d/%2d", month, day);
  PutText(ui, date, kMarkColumn, kRecurringFirstRow - 1, console::kWhite);

  const data::RecurringTable& table = model.recurring;
  int shown = 0;
  for (int i = 0; i < table.count; ++i) {
    data::RecurringMatch match = data::MatchRecurringEvent(table.Line(i), month, day, weekday);
    const int row = kRecurringFirstRow + shown;
    switch (match.kind) {
      case data::RecurringKind::kNoMatch:
        continue;
      case data::RecurringKind::kOrdinary:
        PutText(ui, "★"_sj, kMarkColumn, row, match.colour);
        PutText(ui, match.text, kTextColumn, row, match.colour);
        break;
      case data::RecurringKind::kBirthday:
        // The age is the one reached in the given year: 2026 with birth year 1990 gives 36.
        PutText(ui,
                std::string("★"_sj) + std::to_string(year - match.birth_year) +
                    std::string("歳の"_sj) + match.text,
                kMarkColumn, row, match.colour);
        break;
      case data::RecurringKind::kReservation:
        // Once the question has been put, the row shows the command instead of the event's text,
        // whatever the answer was.
        if (model.session.FirstStartToday == data::kFirstStartToday) {
          match.text = match.command;
          AskToRunReservation(ui, model, match.command);
        }
        PutText(ui, std::string("★実行日 "_sj) + match.text, kMarkColumn, row, match.colour);
        break;
    }
    if (++shown == kRecurringShownLines) return;
  }
  // Reset after the loop and not at the first question, so that several reservations on one day
  // are each asked about.
  model.session.FirstStartToday = 0;
}

}  // namespace mainscreen

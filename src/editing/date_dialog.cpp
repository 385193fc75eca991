#include "editing/date_dialog.h"

#include <algorithm>
#include <array>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "calendar/date_formats.h"
#include "calendar/modern_calendar.h"
#include "console/console_text.h"
#include "console/encoding.h"
#include "console/keyboard.h"
#include "console/screen.h"
#include "console/ui.h"
#include "data/model.h"
#include "widgets/commands.h"
#include "widgets/line_chars.h"

namespace editing {

namespace {

using namespace widgets::pieces;

constexpr console::ColorCode kDialogColour = console::kYellow;
constexpr int kBoxColumn = 26;
constexpr int kBoxTop = 10;
constexpr int kEntryRow = 12;
constexpr int kResultRow = 13;
constexpr int kBoxLines = 12;   // horizontal pieces of the top and bottom rows
constexpr int kBoxInside = 24;  // blank columns between the vertical pieces
constexpr int kHeiseiOffset = 1988;
constexpr std::size_t kFieldDigits = 2;

// One field of the dialog: where it asks, what it accepts and where its result goes.
struct Field {
  std::string prompt;
  int prompt_column;
  int echo_column;
  int low;
  int high;
};

// Prints console text at (column, row).
void PrintAt(console::Ui& ui, int column, int row, std::string_view text) {
  console::MoveConsoleCursor(ui, column, row);
  console::ConsoleWrite(ui, text);
}

// Blanks the entry row between its vertical pieces.
void PrintEmptyEntryRow(console::Ui& ui) {
  PrintAt(ui, kBoxColumn, kEntryRow, widgets::PieceRow(std::string(kBoxInside, ' ')));
}

// Prints the five rows of the box with its heading.
void PrintBox(console::Ui& ui) {
  PrintAt(ui, kBoxColumn, kBoxTop, widgets::PieceTop(kBoxLines));
  PrintAt(ui, kBoxColumn, kBoxTop + 1,
          widgets::PieceRow("      " + std::string("指定年月日"_sj) + "        "));
  PrintEmptyEntryRow(ui);
  PrintAt(ui, kBoxColumn, kResultRow, widgets::PieceRow(std::string(kBoxInside, ' ')));
  PrintAt(ui, kBoxColumn, kBoxTop + 4, widgets::PieceBottom(kBoxLines));
}

// The digits right-aligned in two columns, as "%2s" prints them.
std::string TwoColumns(const std::string& digits) {
  return digits.size() >= kFieldDigits ? digits
                                       : std::string(kFieldDigits - digits.size(), ' ') + digits;
}

// What was typed into a field: ESC, or the number (nullopt when the field was left empty).
struct FieldInput {
  bool escaped = false;
  std::optional<int> number;
};

// Reads the digits of one field. A key that is neither a digit nor an editing key goes to
// `other_key` while no digit is typed; when that changes the field, its prompt is printed again.
FieldInput ReadDigits(console::Ui& ui, Field& field,
                      const std::function<bool(console::KeyCode, Field&)>& other_key = {}) {
  PrintEmptyEntryRow(ui);
  PrintAt(ui, field.prompt_column, kEntryRow, field.prompt);
  std::string digits;
  for (;;) {
    const console::KeyCode key = console::ReadKeyDirect(ui);
    if (key == console::kKeyEsc) return {true, std::nullopt};
    if (key == console::kKeyReturn) break;
    if (key >= '0' && key <= '9') {
      if (digits.size() == kFieldDigits) break;  // a third digit ends the field and is dropped
      digits.push_back(static_cast<char>(key));
    } else if (key == console::kKeyLeft) {  // Backspace arrives as the ← code
      if (!digits.empty()) digits.pop_back();
    } else {
      if (digits.empty() && other_key && other_key(key, field)) {
        PrintEmptyEntryRow(ui);
        PrintAt(ui, field.prompt_column, kEntryRow, field.prompt);
      }
      continue;
    }
    PrintAt(ui, field.echo_column, kEntryRow, TwoColumns(digits));
  }
  if (digits.empty()) return {};
  return {false, std::stoi(digits)};
}

// Reads one field; its value (the fallback when empty or out of range), or nullopt for ESC.
std::optional<int> ReadField(console::Ui& ui, Field field, int fallback) {
  const FieldInput input = ReadDigits(ui, field);
  if (input.escaped) return std::nullopt;
  const int value = input.number.value_or(0);
  return value >= field.low && value <= field.high ? value : fallback;
}

// The era letter of a key: M, T, S, H or R in either case or as its kana-mode key
// (ﾓ, ｶ, ﾄ, ｸ, ｽ); 0 for any other key.
char EraLetter(console::KeyCode key) {
  struct Letter {
    char letter;
    console::KeyCode kana;
  };
  static constexpr std::array<Letter, 5> kLetters = {{{'M', widgets::KanaOf('M')},
                                                      {'T', widgets::KanaOf('T')},
                                                      {'S', widgets::KanaOf('S')},
                                                      {'H', widgets::KanaOf('H')},
                                                      {'R', widgets::KanaOf('R')}}};
  for (const Letter& l : kLetters) {
    if (key == l.letter || key == l.letter - 'A' + 'a' || key == l.kana) return l.letter;
  }
  return 0;
}

// The year prompt of an era: "平成?年 ".
std::string YearPrompt(std::string_view era_name) {
  return std::string(era_name) + std::string("?年 "_sj);
}

// The modern calendar's year field: an era year in the era of the passed date or of the era
// letter typed first. Prints the chosen era year on the result row and gives back the Western
// year (the passed one when the field is empty or outside the era and 1901-2099), or nullopt
// for ESC.
std::optional<int> ReadEraYear(console::Ui& ui, int year, int month, int day) {
  const calendar::EraYear passed = calendar::EraOf(year, month, day);
  std::optional<calendar::EraSpan> era = calendar::EraByInitial(passed.initial);
  Field field{YearPrompt(passed.era_name), 29, 37, 0, 0};
  const FieldInput input = ReadDigits(ui, field, [&era](console::KeyCode key, Field& f) {
    const auto chosen = calendar::EraByInitial(EraLetter(key));
    if (!chosen) return false;
    era = chosen;
    f.prompt = YearPrompt(chosen->era_name);
    return true;
  });
  if (input.escaped) return std::nullopt;
  calendar::EraYear shown = passed;
  int western = year;
  if (input.number && *input.number >= 1 && era) {
    const int candidate = era->first_year + *input.number - 1;
    if (candidate <= std::min(era->last_year, kLastModernDialogYear) &&
        candidate >= kFirstModernDialogYear) {
      western = candidate;
      shown = {era->era_name, *input.number, era->initial};
    }
  }
  PrintAt(
      ui, 28, kResultRow,
      std::string(shown.era_name) + calendar::EraYearTwoChar(shown.year) + std::string("年"_sj));
  return western;
}

// Prints a number as "%2d".
std::string TwoDigits(int n) {
  const std::string s = std::to_string(n);
  return s.size() >= 2 ? s : " " + s;
}

}  // namespace

calendar::Date AskDate(console::Ui& ui, data::Model& model, calendar::Date passed) {
  const int year = passed.year;
  const int month = passed.month;
  const int day = passed.day;
  console::SetConsoleColor(ui, kDialogColour);
  PrintBox(ui);
  console::ShowCursor(ui, true);
  auto give_back = [&ui](calendar::Date date) {
    console::ShowCursor(ui, false);
    return date;
  };

  std::optional<int> western;
  if ((model.settings.calendar == calendar::CalendarMode::kModern)) {
    western = ReadEraYear(ui, year, month, day);
  } else {
    const auto heisei =
        ReadField(ui, {std::string("平成?年 "_sj), 29, 37, kFirstHeiseiYear, kLastHeiseiYear},
                  calendar::HeiseiYear(year));
    if (heisei) {
      PrintAt(ui, 28, kResultRow,
              std::string("平成"_sj) + TwoDigits(*heisei) + std::string("年"_sj));
      western = *heisei + kHeiseiOffset;
    }
  }
  if (!western) return give_back(passed);

  const auto new_month = ReadField(ui, {std::string("?月 "_sj), 32, 37, 1, 12}, month);
  if (!new_month) return give_back(passed);
  PrintAt(ui, 37, kResultRow, TwoDigits(*new_month) + std::string("月"_sj));

  const auto new_day = ReadField(ui, {std::string("?日 "_sj), 32, 36, 1, 31}, day);
  if (!new_day) return give_back(passed);
  return give_back({*western, *new_month, *new_day});
}

}  // namespace editing

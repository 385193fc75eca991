// The recurring-event file "yoteika.cal" as the schedule uses it: the table of the lines that
// may concern one month, and the rule that decides whether a kept line belongs to a date and
// how it is shown (anniversaries, monthly and weekly routines, birthdays with the age and
// execution reservations).
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "console/screen.h"

namespace data {

// The table holds up to 100 lines of one month, each its first 58 bytes and a terminator in a
// slot of 75 bytes.
inline constexpr int kRecurringSlotCount = 100;
inline constexpr int kRecurringSlotBytes = 75;
inline constexpr int kRecurringKeptBytes = 58;
// The file is read as with a line buffer of 99 bytes: at most 98 bytes per line; a longer
// line is read in pieces of 98 bytes, and each piece counts as a line of its own.
inline constexpr int kRecurringReadBufferBytes = 99;

// Columns (1-based) of the text in lines of types 1 to 3 (kEventTextColumn), of the command of
// an execution reservation, and of the name in birthday-with-age lines.
inline constexpr int kReservationCommandColumn = 8;
inline constexpr int kBirthdayTextColumn = 11;
// The mark in kEventTextColumn that makes a matching line of types 1 to 3 a reservation.
inline constexpr char kReservationMark = '*';

struct RecurringTable {
  std::array<std::array<char, kRecurringSlotBytes>, kRecurringSlotCount> slots{};
  int count = 0;

  // The kept bytes of slot `index` (up to its terminator).
  std::string_view Line(int index) const;
};
// Fills the table with the lines of the recurring-event file that may concern the month: those
// whose month field (columns 6-7 in type-4 lines, else columns 2-3) reads 0 or the month. A
// missing file leaves the table empty.
void LoadRecurringEvents(RecurringTable& table, int month);

// The number in `width` fixed columns from the 1-based `column`, by the standard decimal
// conversion (leading white space, an optional sign, digits up to the first other byte, 0
// without digits); columns past the line's end read as nothing.
int RecurringField(std::string_view line, int column, int width);

// How a kept line relates to a date.
enum class RecurringKind { kNoMatch, kOrdinary, kReservation, kBirthday };

struct RecurringMatch {
  RecurringKind kind = RecurringKind::kNoMatch;
  console::ColorCode colour = 0;
  std::string text;     // from column 7 (types 1-3) or 11 (type 4), last byte dropped
  std::string command;  // a reservation's command from column 8, last byte dropped
  int birth_year = 0;   // type 4: columns 2-5
};

// Decides whether the kept line is listed on the date (weekday: 0 Monday ... 6 Sunday) and what
// it shows. Every field, the weekday digit of column 6 included, is read by RecurringField, so a
// weekly line with a blank or a non-digit there reads 0 (Monday).
RecurringMatch MatchRecurringEvent(std::string_view line, int month, int day, int weekday);

// The colour of a line's type digit: yearly 4, monthly 6, weekly 5, birthday 0 (white).
console::ColorCode RecurringColour(char type);

}  // namespace data

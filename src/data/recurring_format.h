// The lines of the recurring-event file: yearly, monthly and weekly events and yearly
// birthdays, built from Shift-JIS text in the fixed columns the schedule reads them by.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace data {

// The spelling under which the recurring-event file is created when no spelling of it exists.
inline constexpr std::string_view kRecurringFileName = "yoteika.cal";

// Type digits in column 1.
inline constexpr char kYearlyType = '1';
inline constexpr char kMonthlyType = '2';
inline constexpr char kWeeklyType = '3';
inline constexpr char kBirthdayWithAgeType = '4';

// The first column of the text (1-based) in lines of types 1 to 3; a "*" there marks an
// execution reservation.
inline constexpr int kEventTextColumn = 7;

// What follows the name in a yearly birthday line ("さんの誕生日です.", Shift-JIS).
std::string_view BirthdayTextSuffix();

// "1%2d%2d %s": every year on that month and day.
std::string YearlyEventLine(int month, int day, std::string_view text);
// "2  %2d %s": every month on that day.
std::string MonthlyEventLine(int day, std::string_view text);
// "3    %1d%s": every week on that weekday (0 Monday ... 6 Sunday).
std::string WeeklyEventLine(int weekday, std::string_view text);
// "1%2d%2d %sさんの誕生日です.": a yearly line for the birthday of the named person.
std::string BirthdayEventLine(int month, int day, std::string_view name);

// The lines of the file's bytes as whole lines, without line ends (CR LF or LF), up to a DOS
// end-of-file mark.
std::vector<std::string> RecurringFileLines(std::string_view bytes);

}  // namespace data

// The benchmark data sets: a realistic YOTEIKA.DAT of a given number of lines spread over
// 1990-2030 (one to seven lines on each busy day, composed Japanese texts, in date order), a
// settings table YOTEIKA.TBL and a recurring-event file YOTEIKA.CAL of 100 lines. The same
// size always gives the same bytes.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace bench {

inline constexpr int kFirstYear = 1990;
inline constexpr int kLastYear = 2030;
inline constexpr int kRecurringLines = 100;

// A date of the data set.
struct DataDate {
  int year = 0;
  int month = 0;
  int day = 0;
};

// What a written data set holds, for the benchmarks that need a day of it.
struct DataSetInfo {
  std::filesystem::path dir;
  int lines = 0;
  std::size_t file_bytes = 0;                 // size of YOTEIKA.DAT
  DataDate middle_day;                        // the day of the middle line of the file
  std::vector<std::string> middle_day_lines;  // its stored lines, without line ends
};

// The settings table's bytes.
std::string SettingsTableBytes();
// The recurring-event file's bytes (kRecurringLines lines).
std::string RecurringFileBytes();

// Writes the three files into `dir` (created when missing); false when a file cannot be written.
bool WriteDataSet(const std::filesystem::path& dir, int lines, DataSetInfo& info);

}  // namespace bench

// Finding entries by their text: the schedule file over all years, the recurring-event file and
// the fuzzy plans, each read through its own reader. Full-width and half-width forms of
// letters, digits and katakana match each other.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "data/schedule_line.h"

namespace data {

// The Shift-JIS text in UTF-8 with full-width ASCII letters, digits and signs made half-width
// and half-width katakana (with their voicing marks) made full-width; nullopt when the text is
// not Shift-JIS.
std::optional<std::string> FoldForSearch(std::string_view sjis);

// A needle folded once, matched against any number of texts.
class SearchText {
 public:
  explicit SearchText(std::string_view sjis);
  // False when the needle is empty or not Shift-JIS: it then matches nothing.
  bool Valid() const { return folded_.has_value() && !folded_->empty(); }
  bool FoundIn(std::string_view sjis_text) const;

 private:
  std::optional<std::string> folded_;
};

// The recurring-event kinds by the type digit of their line.
enum class RecurringType { kYearly = 1, kMonthly = 2, kWeekly = 3, kBirthday = 4 };

// One line of the recurring-event file as the search sees it.
struct RecurringLine {
  RecurringType type = RecurringType::kYearly;
  int year = 0;  // birthdays: the year of birth
  int month = 0;
  int day = 0;
  int weekday = 0;           // weekly lines: 0 Monday ... 6 Sunday
  bool reservation = false;  // an execution reservation ("*" in column 7)
  std::string text;          // from column 7 (types 1-3) or 11 (type 4), without the line end
};

// The recurring line, or nullopt for a line of no type (comments, blank lines).
std::optional<RecurringLine> ParseRecurringLine(std::string_view line);

// What a search found.
struct SearchHits {
  std::vector<ScheduleEntry> entries;    // newest first; a day's entries in file order
  std::vector<RecurringLine> recurring;  // in file order
  std::vector<ScheduleEntry> fuzzy;      // the plans (no date: year, month and day are 0)
  bool Empty() const { return entries.empty() && recurring.empty() && fuzzy.empty(); }
};

// Searches the files of the current directory. Secret entries and plans are searched only when
// `secrets` is true, so a search never tells what a secret entry says.
SearchHits SearchFiles(const SearchText& text, bool secrets);

// Only the schedule file, as the main screen's search lists it.
std::vector<ScheduleEntry> SearchSchedule(const SearchText& text, bool secrets);

}  // namespace data

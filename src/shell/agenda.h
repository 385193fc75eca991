// The listings YOTEIKA prints from the shell without taking the terminal: the agenda of a run
// of days and the search hits, as lines for people (in the locale's encoding) or as
// tab-separated rows for scripts (UTF-8). They read the data files through the program's own
// readers, take no lock and write nothing.
#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "calendar/calendar_mode.h"
#include "calendar/dates.h"
#include "data/search.h"
#include "data/settings.h"

namespace shell {

enum class ListFormat { kText, kTsv };

// One line of a listing before it is written out; every text is Shift-JIS.
struct AgendaItem {
  calendar::Date date;  // 0/0/0 for a recurring event or a fuzzy plan of a search
  std::string when;     // how the date reads: the day's date line, or the recurrence rule
  std::string kind;     // "holiday", "entry", "yearly", "monthly", "weekly", "birthday",
                        // "reservation", "fuzzy"
  std::string label;    // the category name or the kind's name as the text listing shows it
  bool notice = false;
  bool secret = false;
  std::string text;      // as shown (with the sentence ending for entries)
  std::string raw_text;  // without the ending, for scripts
  // With KOYOMI on, the day's 暦注 for its date line: "旧11月2日 先勝 冬至 甲子" (old-calendar
  // date, 六曜, 節気 and 雑節, 干支); empty otherwise.
  std::string koyomi;
};

struct AgendaRequest {
  calendar::Date from;
  int days = 1;
  bool reveal = false;  // show secret entries' own texts
};

// The items of each day from `from` for `days` days, in order: the holiday, the entries in
// file order, then the recurring events, birthdays and execution reservations of the day (the
// reservations are listed, never run). `today` decides the tense of the sentence endings.
std::vector<AgendaItem> CollectAgenda(const AgendaRequest& request, const data::Settings& settings,
                                      calendar::Date today);

// The items of a search: schedule entries newest first, then recurring events, then fuzzy
// plans.
std::vector<AgendaItem> CollectSearchHits(const data::SearchHits& hits,
                                          const data::Settings& settings, calendar::Date today);

// Writes the items. Text: a date line before the items of each day (a search puts the date on
// each line), in the locale's encoding; TSV: date, kind, category, flags, text per item, UTF-8.
// A day's 暦注 end its date line, and in TSV are a row of kind "koyomi" before its items.
void WriteAgenda(std::ostream& out, const std::vector<AgendaItem>& items, ListFormat format,
                 bool date_on_each_line);

// The date line of a day: "2026-12-23(水) 令和 8年12月23日", in the calendar's era.
std::string DayLine(calendar::CalendarMode mode, calendar::Date date);

// A date as given on the command line: YYYY-MM-DD, or an era initial, era year, month and day
// separated by dots (R8.12.20, H5.6.9) in the eras of the calendar (only H in the Heisei
// one); nullopt for anything else or a date outside 1901-2099.
std::optional<calendar::Date> ParseDate(std::string_view text, calendar::CalendarMode mode);

}  // namespace shell

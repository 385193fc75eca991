// Dates as the agenda takes them on the command line, against std::chrono's calendar.
#include <gtest/gtest.h>

#include <chrono>

#include "shell/agenda.h"

namespace shell {
namespace {

using calendar::CalendarMode;
using calendar::Date;

// Feeds command-line date texts to ParseDate under a given calendar mode and compares the optional
// Date that comes back. The first test is a table of spellings and limits, in which the mode
// decides which era letters count; the second formats the days of one leap year from chrono's
// calendar and reads them back.
TEST(DateArgumentTest, FormsAndLimits) {
  struct Case {
    const char* text;
    CalendarMode mode;
    // nullopt means the text must be refused; comparing the optionals directly checks refusal and
    // value in one step.
    std::optional<Date> date;
  };
  // An era year is an offset: R8 is 2018 + 8 = 2026 and H5 is 1988 + 5 = 1993. Rows with the same
  // text under both modes, such as H38.12.20, show that the text alone does not decide the result.
  const Case cases[] = {
      {"2026-12-20", CalendarMode::kHeisei, Date{2026, 12, 20}},
      {"2024-02-29", CalendarMode::kModern, Date{2024, 2, 29}},
      {"2023-02-29", CalendarMode::kModern, std::nullopt},
      {"R8.12.20", CalendarMode::kModern, Date{2026, 12, 20}},
      {"r8.12.20", CalendarMode::kModern, Date{2026, 12, 20}},
      {"H5.6.9", CalendarMode::kModern, Date{1993, 6, 9}},
      {"H5.6.9", CalendarMode::kHeisei, Date{1993, 6, 9}},
      {"H38.12.20", CalendarMode::kHeisei, Date{2026, 12, 20}},  // the Heisei calendar runs on
      {"H38.12.20", CalendarMode::kModern, std::nullopt},        // past the end of Heisei
      {"H31.4.30", CalendarMode::kModern, Date{2019, 4, 30}},
      {"R1.5.1", CalendarMode::kModern, Date{2019, 5, 1}},
      {"R1.4.30", CalendarMode::kModern, std::nullopt},
      {"S64.1.7", CalendarMode::kModern, Date{1989, 1, 7}},
      {"R8.12.20", CalendarMode::kHeisei, std::nullopt},  // only Heisei there
      {"M34.1.1", CalendarMode::kModern, Date{1901, 1, 1}},
      {"1900-12-31", CalendarMode::kModern, std::nullopt},
      {"2100-01-01", CalendarMode::kModern, std::nullopt},
      {"2026-13-01", CalendarMode::kModern, std::nullopt},
      {"26-12-20", CalendarMode::kModern, std::nullopt},
      {"2026/12/20", CalendarMode::kModern, std::nullopt},
      {"2026-12-20x", CalendarMode::kModern, std::nullopt},
      {"X1.1.1", CalendarMode::kModern, std::nullopt},
      {"", CalendarMode::kModern, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ParseDate(c.text, c.mode), c.date);
  }
}

TEST(DateArgumentTest, EveryDayOfAYearReadsBackAsChronoHasIt) {
  using namespace std::chrono;
  // The end is excluded, so the loop covers the 366 days from 2024-01-01 to 2024-12-31, 29
  // February among them.
  for (sys_days d = sys_days{year{2024} / 1 / 1}; d < sys_days{year{2025} / 1 / 1}; d += days{1}) {
    const year_month_day ymd{d};
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02u-%02u", static_cast<int>(ymd.year()),
                  static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()));
    const Date expected{static_cast<int>(ymd.year()), static_cast<int>(unsigned(ymd.month())),
                        static_cast<int>(unsigned(ymd.day()))};
    ASSERT_EQ(ParseDate(text, CalendarMode::kModern), expected) << text;
  }
}

}  // namespace
}  // namespace shell

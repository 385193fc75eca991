#include <gtest/gtest.h>

#include <string>

#include "calendar/date_formats.h"
#include "console/encoding.h"
#include "data/settings.h"
#include "support/temp_dir.h"

namespace data {
namespace {

using calendar::CalendarMode;

class CalendarSettingTest : public testing_support::TempDirTest {
 protected:
  // Loads a settings table given in UTF-8 into settings_; the calendar it chooses.
  CalendarMode Load(const std::string& table) {
    WriteFile("YOTEIKA.TBL", console::SjisFromSource(table));
    EXPECT_EQ(LoadSettingsTable(settings_), SettingsLoad::kLoaded);
    return settings_.calendar;
  }
  Settings settings_;
};

TEST_F(CalendarSettingTest, LastTokenOfTheSectionChoosesTheCalendar) {
  const struct {
    const char* table;
    CalendarMode expected;
  } kCases[] = {
      {"WORK 会議\r\n", CalendarMode::kHeisei},
      {"CALENDAR\r\nMODERN\r\n", CalendarMode::kModern},
      {"calendar modern", CalendarMode::kModern},
      {"Calendar\tModern\n", CalendarMode::kModern},
      {"CALENDAR", CalendarMode::kHeisei},
      {"CALENDAR HEISEI", CalendarMode::kHeisei},
      {"CALENDAR MODERN HEISEI", CalendarMode::kHeisei},
      {"CALENDAR HEISEI MODERN", CalendarMode::kModern},
      {"CALENDAR MODERN 会議", CalendarMode::kHeisei},
      {"CALENDAR MODERNS", CalendarMode::kHeisei},
      {"CALENDAR MODER", CalendarMode::kHeisei},
      {"CALENDAR ＭＯＤＥＲＮ", CalendarMode::kHeisei},  // full-width letters are another word
      {"CALENDAR ;MODERN", CalendarMode::kHeisei},       // a comment
      {";CALENDAR ;MODERN", CalendarMode::kHeisei},
      {"MODERN", CalendarMode::kHeisei},  // outside the section
      {"CALENDAR MODERN\x1a", CalendarMode::kModern},
      {"CALENDAR\x1a MODERN", CalendarMode::kHeisei},  // after the end-of-file mark
      {"CALENDAR MODERN WORK 会議 TIMES 5", CalendarMode::kModern},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(Load(c.table), c.expected) << testing::PrintToString(std::string(c.table));
  }
}

TEST_F(CalendarSettingTest, TheKeywordLeavesTheOtherSettingsAsTheyWere) {
  ASSERT_EQ(Load("WORK 会議 CALENDAR MODERN WHEN 朝 TIMES 5"), CalendarMode::kModern);
  const Settings& s = settings_;
  EXPECT_EQ(s.work.count, 1);
  EXPECT_EQ(s.work.items[1], console::SjisFromSource("会議"));
  EXPECT_EQ(s.when.count, kChoiceFixedLast + 1);
  EXPECT_EQ(s.starts_per_day, 5);
  // CALENDAR is a keyword, so it is never taken for a phrase.
  ASSERT_EQ(Load("WORK 会議 CALENDAR"), CalendarMode::kHeisei);
  EXPECT_EQ(settings_.work.count, 1);
}

TEST_F(CalendarSettingTest, EachLoadAndResetStartsFromTheHeiseiCalendar) {
  ASSERT_EQ(Load("CALENDAR MODERN"), CalendarMode::kModern);
  // Taking the keyword out of the file turns the modern calendar off at the next load.
  EXPECT_EQ(Load("TIMES 3"), CalendarMode::kHeisei);
  ASSERT_EQ(Load("CALENDAR MODERN"), CalendarMode::kModern);
  settings_ = Settings{};
  EXPECT_EQ(settings_.calendar, CalendarMode::kHeisei);
}

}  // namespace
}  // namespace data

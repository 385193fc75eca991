#include <gtest/gtest.h>

#include <string>

#include "console/encoding.h"
#include "data/settings.h"
#include "support/temp_dir.h"

namespace data {
namespace {

class KoyomiSettingTest : public testing_support::TempDirTest {
 protected:
  // Loads a settings table given in UTF-8 into settings_; whether the almanac marks are on.
  bool Load(const std::string& table) {
    WriteFile("YOTEIKA.TBL", console::SjisFromSource(table));
    EXPECT_EQ(LoadSettingsTable(settings_), SettingsLoad::kLoaded);
    return settings_.koyomi;
  }
  Settings settings_;
};

TEST_F(KoyomiSettingTest, LastTokenOfTheSectionTurnsTheMarksOn) {
  const struct {
    const char* table;
    bool on;
  } kCases[] = {
      {"WORK 会議\r\n", false},
      {"KOYOMI ON\r\n", true},
      {"koyomi on", true},
      {"Koyomi\r\nOn\r\n", true},
      {"KOYOMI", false},
      {"KOYOMI OFF", false},
      {"KOYOMI ON OFF", false},
      {"KOYOMI OFF ON", true},
      {"KOYOMI ONE", false},
      {"KOYOMI ＯＮ", false},  // full-width letters are another word
      {"KOYOMI ;ON", false},   // a comment
      {"ON", false},           // outside the section
      {"KOYOMI\x1a ON", false},
      {"KOYOMI ON CALENDAR MODERN WORK 会議", true},
  };
  for (const auto& c : kCases)
    EXPECT_EQ(Load(c.table), c.on) << testing::PrintToString(std::string(c.table));
}

TEST_F(KoyomiSettingTest, TheKeywordLeavesTheOtherSettingsAsTheyWere) {
  ASSERT_TRUE(Load("WORK 会議 KOYOMI ON WHEN 朝 CALENDAR MODERN TIMES 5"));
  EXPECT_EQ(settings_.work.count, 1);
  EXPECT_EQ(settings_.when.count, kChoiceFixedLast + 1);
  EXPECT_EQ(settings_.calendar, calendar::CalendarMode::kModern);
  EXPECT_EQ(settings_.starts_per_day, 5);
  // KOYOMI is a keyword, so it never becomes a phrase; ON after another keyword is no switch.
  ASSERT_FALSE(Load("WORK 会議 KOYOMI WORK ON"));
  EXPECT_EQ(settings_.work.count, 2);
  // Taken out of the file, the marks are off at the next load.
  ASSERT_TRUE(Load("KOYOMI ON"));
  EXPECT_FALSE(Load("TIMES 3"));
  EXPECT_FALSE(Settings{}.koyomi);
}

}  // namespace
}  // namespace data

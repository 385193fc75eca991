#include "editing/sentence_ending.h"

#include <gtest/gtest.h>

#include <string>

#include "console/encoding.h"
#include "support/headless.h"

namespace editing {
namespace {

TEST(SentenceEndingTest, ParticlesChooseTheEndingOfEachPair) {
  const struct {
    std::string_view text;
    EndingPair pair;
    std::string_view expected;
  } kCases[] = {
      // No particle: the copula ending of each pair.
      {"会議"_sj, EndingPair::kPresent, "会議です。"_sj},
      {"会議"_sj, EndingPair::kPast, "会議でした。"_sj},
      {"会議"_sj, EndingPair::kNotice, "会議です。"_sj},
      {"会議"_sj, EndingPair::kFuzzy, "会議だそうです。"_sj},
      // Each particle, anywhere in the text: the existence ending of each pair.
      {"三時より会議"_sj, EndingPair::kPresent, "三時より会議あります。"_sj},
      {"駅から"_sj, EndingPair::kPast, "駅からありました。"_sj},
      {"机に"_sj, EndingPair::kNotice, "机にあります。"_sj},
      {"本社で会議"_sj, EndingPair::kFuzzy, "本社で会議ありそうです。"_sj},
      {"でんわ"_sj, EndingPair::kPresent, "でんわあります。"_sj},
      // Several particles, in any order, lead to the same ending.
      {"東京で三時から"_sj, EndingPair::kPast, "東京で三時からありました。"_sj},
      {"駅にてより道"_sj, EndingPair::kFuzzy, "駅にてより道ありそうです。"_sj},
      // The two characters of a two-character particle apart, and look-alikes, are no particle.
      {"よい便り"_sj, EndingPair::kPresent, "よい便りです。"_sj},
      {"かみそら"_sj, EndingPair::kPast, "かみそらでした。"_sj},
      {"デパート"_sj, EndingPair::kPresent, "デパートです。"_sj},
      {"ニ"_sj, EndingPair::kFuzzy, "ニだそうです。"_sj},
      // The test is a byte search: the trail byte of 唐 (0x82) and the half-width ﾅ (0xC5) read as
      // で.
      {"唐ﾅ"_sj, EndingPair::kPresent, "唐ﾅあります。"_sj},
      {""_sj, EndingPair::kPresent, "です。"_sj},
  };
  for (const auto& c : kCases) {
    const std::string utf8 = console::SjisToUtf8(c.text).value_or("?");
    EXPECT_EQ(AppendSentenceEnding(c.text, c.pair), c.expected)
        << utf8 << " pair " << static_cast<int>(c.pair);
    EXPECT_EQ(std::string(c.text) + std::string(SentenceEnding(c.text, c.pair)), c.expected)
        << utf8;
  }
}

using SentenceEndingDayTest = testing_support::HeadlessTest;

TEST_F(SentenceEndingDayTest, DaysBeforeTodayTakeThePastPair) {
  SetNow(1993, 6, 9, 23, 59, 59);
  const struct {
    int year, month, day;
    EndingPair expected;
  } kCases[] = {
      {1993, 6, 8, EndingPair::kPast},     {1993, 6, 9, EndingPair::kPresent},
      {1993, 6, 10, EndingPair::kPresent}, {1993, 5, 31, EndingPair::kPast},
      {1992, 12, 31, EndingPair::kPast},   {1993, 7, 1, EndingPair::kPresent},
      {1994, 1, 1, EndingPair::kPresent},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(PairForDay(ui, c.year, c.month, c.day), c.expected)
        << c.year << "-" << c.month << "-" << c.day;
  }
  // Across the turn of the year on the clock.
  SetNow(1994, 1, 1, 0, 0, 0);
  EXPECT_EQ(PairForDay(ui, 1993, 12, 31), EndingPair::kPast);
  EXPECT_EQ(PairForDay(ui, 1994, 1, 1), EndingPair::kPresent);
}

}  // namespace
}  // namespace editing

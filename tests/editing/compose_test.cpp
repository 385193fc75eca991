#include "editing/compose.h"

#include <gtest/gtest.h>

#include <string>

#include "console/encoding.h"
#include "data/model.h"
#include "data/schedule.h"
#include "data/settings.h"

namespace editing {
namespace {

// UTF-8 test text as the program keeps it.
std::string Sj(std::string_view utf8) { return *console::Utf8ToSjis(utf8); }

// Fills a list from item `first` on and sets its last index.
void Fill(data::PhraseList& list, int first, std::initializer_list<std::string_view> phrases) {
  int i = first;
  for (std::string_view p : phrases) list.items[static_cast<std::size_t>(i++)] = p;
  list.count = i - 1;
}

// "ん" followed by "ⅰ": the bytes 82 93 FA 40 hold 93 FA ("日") across the two characters.
const std::string kStraddle = "\x82\x93\xFA\x40";

class ComposeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    model.settings = data::Settings{};
    data::Settings& s = model.settings;
    Fill(s.work, 1, {Sj("会議"), Sj("あいうえおかきくけ")});
    Fill(s.private_list, 1, {Sj("誕生日会"), kStraddle});
    Fill(s.other, 1, {Sj("散髪")});
    Fill(s.when, 2,
         {Sj("十時"), Sj("五時まで"), Sj("朝より"), Sj("正午から夕方"), Sj("さしすせそたちつて")});
    Fill(s.where, 2, {Sj("本社"), Sj("なにぬねのはひふへ")});
    Fill(s.who, 2, {Sj("田中さん"), Sj("まみむめもやゆよら")});
  }
  void TearDown() override { model.settings = data::Settings{}; }

  data::Model model;
};

TEST_F(ComposeTest, ShapesAndEdgeCases) {
  const struct {
    const char* what_case;
    int category, what, when, where, who, possessive, no_kara;
    std::string expected;  // UTF-8, or raw bytes where noted
  } kCases[] = {
      {"what alone", 0, 1, 0, 0, 0, 0, 0, "会議"},
      {"what alone ignores the flags", 0, 1, 0, 0, 0, 1, 1, "会議"},
      {"typed phrase in slot 0", 0, 0, 0, 0, 0, 0, 0, "キーボード入力"},
      {"companion", 0, 1, 0, 0, 2, 0, 0, "会議が田中さんと"},
      {"companion with every part", 0, 1, 2, 2, 2, 0, 0, "会議が田中さんと十時から本社で"},
      {"where alone takes で", 0, 1, 0, 2, 0, 0, 0, "会議が本社で"},
      {"possessive by 日 without when and where", 1, 1, 0, 0, 2, 0, 0, "田中さんの誕生日会"},
      {"possessive by 日 with when", 1, 1, 2, 0, 2, 0, 0, "田中さんの誕生日会が十時から"},
      {"possessive by flag with where", 0, 1, 0, 2, 2, 1, 0, "田中さんの会議が本社で"},
      {"possessive by flag alone", 0, 1, 0, 0, 2, 1, 0, "田中さんの会議"},
      {"possessive flag without who is companion", 0, 1, 2, 0, 0, 1, 0, "会議が十時から"},
      {"日 without who is companion", 1, 1, 2, 0, 0, 0, 0, "誕生日会が十時から"},
      {"まで gets no から", 0, 1, 3, 0, 0, 0, 0, "会議が五時まで"},
      {"より gets no から", 0, 1, 4, 0, 0, 0, 0, "会議が朝より"},
      {"から inside the phrase", 0, 1, 5, 0, 0, 0, 0, "会議が正午から夕方"},
      {"no-から flag", 0, 1, 2, 2, 2, 0, 1, "会議が田中さんと十時本社で"},
      {"no-から flag in the possessive form", 1, 1, 2, 0, 2, 0, 1, "田中さんの誕生日会が十時"},
      {"other list", 2, 1, 0, 2, 0, 0, 0, "散髪が本社で"},
  };
  for (const auto& c : kCases) {
    std::string out = "left over from an earlier line";
    EXPECT_EQ(ComposeSentence(model, c.category, c.what, c.when, c.where, c.who, c.possessive,
                              c.no_kara, out),
              0);
    EXPECT_EQ(out, Sj(c.expected)) << c.what_case;
  }
}

TEST_F(ComposeTest, OnlyAWholeCharacterCountsAsThe日) {
  // A bytewise search would find 日 across "ん" and "ⅰ" and choose the possessive form.
  std::string out;
  ComposeSentence(model, 1, 2, 0, 0, 2, 0, 0, out);
  EXPECT_EQ(out, kStraddle + Sj("が田中さんと"));
}

TEST_F(ComposeTest, LongestPhrasesGiveEightyTwoBytes) {
  std::string out;
  ComposeSentence(model, 0, 2, 6, 3, 3, 0, 0, out);
  EXPECT_EQ(
      out,
      Sj("あいうえおかきくけがまみむめもやゆよらとさしすせそたちつてからなにぬねのはひふへで"));
  EXPECT_EQ(out.size(), kSentenceBytes);
  ComposeSentence(model, 0, 2, 6, 3, 3, 1, 0, out);
  EXPECT_EQ(
      out,
      Sj("まみむめもやゆよらのあいうえおかきくけがさしすせそたちつてからなにぬねのはひふへで"));
  EXPECT_EQ(out.size(), kSentenceBytes);
  // Every one of them is a text the schedule file takes.
  EXPECT_TRUE(data::IsStorableLine(data::FormatScheduleEntry({1993, 6, 9, 0, 0, 0, out})));
}

TEST_F(ComposeTest, OverlongListItemsAreCutAtACharacterBoundary) {
  // The phrase lists never hold more than 18 bytes; should one do, the text still ends whole:
  // 62 bytes come before the where phrase, and its tenth character would end at byte 83.
  model.settings.where.items[2] = Sj("xあいうえおかきくけこさし");
  std::string out;
  ComposeSentence(model, 0, 2, 6, 2, 3, 0, 0, out);
  EXPECT_EQ(
      out, Sj("あいうえおかきくけがまみむめもやゆよらとさしすせそたちつてからxあいうえおかきくけ"));
  EXPECT_EQ(out.size(), 81u);
}

TEST(ComposeStorablePhraseTest, BlanksBecomeFullWidthAndThePhraseStaysWithinEighteenBytes) {
  const std::string fw = "\x81\x40";
  const struct {
    std::string typed;
    std::string expected;
  } kCases[] = {
      {"abc", "abc"},
      {"a b", "a" + fw + "b"},
      {Sj("会 議"), Sj("会") + fw + Sj("議")},
      {Sj("会　議"), Sj("会　議")},
      {"a\tb", "a" + fw + "b"},
      {std::string(18, ' '), std::string() + fw + fw + fw + fw + fw + fw + fw + fw + fw},
      // 35 bytes after the change: cut before the blank that would be split.
      {"a" + std::string(17, ' '), "a" + fw + fw + fw + fw + fw + fw + fw + fw},
      {"12345678901234567 ", "12345678901234567"},
      {Sj("ｱｲｳ ｴｵ"), Sj("ｱｲｳ") + fw + Sj("ｴｵ")},
  };
  for (const auto& c : kCases) {
    const std::string phrase = StorablePhrase(c.typed);
    EXPECT_EQ(phrase, c.expected) << c.typed;
    EXPECT_LE(phrase.size(), kPhraseBytes);
    EXPECT_TRUE(data::IsStorableLine(data::FormatScheduleEntry({1993, 6, 9, 0, 0, 0, phrase})))
        << c.typed;
  }
}

}  // namespace
}  // namespace editing

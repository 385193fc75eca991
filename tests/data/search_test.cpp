// Search folding: the widths of letters, digits and katakana, checked as UTF-8 results.
#include "data/search.h"

#include <gtest/gtest.h>

#include "console/encoding.h"

namespace data {
namespace {

TEST(SearchFoldTest, WidthsFoldToOneForm) {
  // Half-width kana carry the voiced mark as a character of its own, so two inputs become one
  // output: ｶﾞ is two bytes in Shift-JIS and folds to the single ガ.
  const std::pair<const char*, const char*> cases[] = {
      {"ＡＢＣ１２３", "ABC123"},
      {"abc", "abc"},
      {"ｶﾞｲﾄﾞ", "ガイド"},
      {"ﾊﾟﾋﾟﾌﾟ", "パピプ"},
      {"ｳﾞｧ", "ヴァ"},
      {"ｱﾞ", "ア゛"},  // no voiced ア
      {"ﾞ", "゛"},
      {"ﾂﾞﾃﾞﾄﾞ", "ヅデド"},
      {"ﾁﾞｯﾁ", "ヂッチ"},
      {"　", " "},
      {"漢字かな", "漢字かな"},
      {"ﾎﾟﾝｶﾝ", "ポンカン"},
  };
  for (const auto& [in, folded] : cases) {
    SCOPED_TRACE(in);
    EXPECT_EQ(FoldForSearch(console::SjisFromSource(in)), std::optional<std::string>(folded));
  }
  EXPECT_EQ(FoldForSearch("\x82"), std::nullopt);  // half a character
}

TEST(SearchFoldTest, NeedleMatchesEitherWidth) {
  const SearchText kana(console::SjisFromSource("ガイド"));
  EXPECT_TRUE(kana.FoundIn(console::SjisFromSource("旅行ｶﾞｲﾄﾞ")));
  // ｶｲﾄ folds to カイト; folding evens out the width but does not make カ equal to ガ.
  EXPECT_FALSE(kana.FoundIn(console::SjisFromSource("ｶｲﾄ")));
  const SearchText letters(console::SjisFromSource("ｘｙ"));
  EXPECT_TRUE(letters.FoundIn("axyz"));
  // An empty needle finds nothing, although a plain substring search would report it at position
  // 0.
  EXPECT_FALSE(SearchText("").FoundIn("anything"));
}

TEST(RecurringLineTest, FieldsOfEachType) {
  // 1 is the type, 12 the month and 31 the day; the * before the text sets the reservation flag
  // and is dropped from it.
  const auto yearly = ParseRecurringLine("11231 *backup.sh");
  ASSERT_TRUE(yearly);
  EXPECT_EQ(yearly->type, RecurringType::kYearly);
  EXPECT_EQ(yearly->month, 12);
  EXPECT_EQ(yearly->day, 31);
  EXPECT_TRUE(yearly->reservation);
  EXPECT_EQ(yearly->text, "backup.sh");
  // Month and day are padded with a blank to two columns: 4, 1990, " 1", " 2".
  const auto birthday = ParseRecurringLine("41990 1 2 Hanako");
  ASSERT_TRUE(birthday);
  EXPECT_EQ(birthday->year, 1990);
  EXPECT_EQ(birthday->month, 1);
  EXPECT_EQ(birthday->day, 2);
  EXPECT_EQ(birthday->text, "Hanako");
  EXPECT_EQ(ParseRecurringLine("3    4")->weekday, 4);
  EXPECT_FALSE(ParseRecurringLine("; comment"));
  EXPECT_FALSE(ParseRecurringLine(""));
}

}  // namespace
}  // namespace data

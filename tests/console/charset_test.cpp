/*
 * Runs Charset through its public calls, with expected bytes taken from the iconv helpers rather
 * than from Charset itself. A codeset name first selects a kind, and the resulting object then
 * converts between its own charset, Shift-JIS and UTF-8. Conversions out of Shift-JIS replace what
 * the target lacks, while the others return no value when a character cannot be carried over. The
 * last test reads one EUC-JP character off the front of a byte string.
 */
#include "console/charset.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/encoding.h"
#include "support/iconv_reference.h"

namespace console {
namespace {

using testing_support::Iconv;

std::string Euc(std::string_view utf8) { return testing_support::EucJp(utf8); }
std::string Sjis(std::string_view utf8) { return testing_support::ShiftJis(utf8); }

// Matching covers aliases and differences in case, and a name that is not a known charset falls
// back to UTF-8 instead of kOther. ANSI_X3.4-1968 is glibc's name for plain ASCII, which UTF-8
// contains.
TEST(Charset, CodesetNamesChooseThePath) {
  struct Case {
    const char* codeset;
    CharsetKind kind;
  };
  const Case cases[] = {
      {"SHIFT_JIS", CharsetKind::kShiftJis},
      {"Shift_JIS", CharsetKind::kShiftJis},
      {"SJIS", CharsetKind::kShiftJis},
      {"CP932", CharsetKind::kShiftJis},
      {"WINDOWS-31J", CharsetKind::kShiftJis},
      {"UTF-8", CharsetKind::kUtf8},
      {"utf8", CharsetKind::kUtf8},
      {"ANSI_X3.4-1968", CharsetKind::kUtf8},
      {"", CharsetKind::kUtf8},
      {"NO-SUCH-CHARSET", CharsetKind::kUtf8},
      {"EUC-JP", CharsetKind::kOther},
      {"eucJP", CharsetKind::kOther},
      {"ISO-8859-1", CharsetKind::kOther},
      {"GB18030", CharsetKind::kOther},
      {"EUC-KR", CharsetKind::kOther},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.codeset);
    const Charset charset = Charset::OfCodeset(c.codeset);
    EXPECT_EQ(charset.kind(), c.kind);
    // The name must come back as it was given: "eucJP" is not rewritten to "EUC-JP".
    if (c.kind == CharsetKind::kOther) {
      EXPECT_EQ(charset.name(), c.codeset);
    }
  }
}

// Every conversion agrees with iconv's own where iconv converts the text whole.
TEST(Charset, ConversionsAgreeWithIconv) {
  const Charset euc = Charset::OfCodeset("EUC-JP");
  // A text added here must exist whole in both CP932 and EUC-JP, or the reference has nothing to
  // compare with.
  const std::vector<std::string> texts = {"abc 123",  "予定表",
                                          "ｶﾅｰﾄﾞ",    "平成  ５年(1993)  ６月  ９日(水)",
                                          "■★○※×─│┌", "端末を 80×24 以上にしてください"};
  for (const std::string& utf8 : texts) {
    SCOPED_TRACE(utf8);
    EXPECT_EQ(euc.FromUtf8(utf8), Euc(utf8));
    EXPECT_EQ(euc.FromSjis(Sjis(utf8)), Euc(utf8));
    EXPECT_EQ(euc.ToSjis(Euc(utf8)), Sjis(utf8));
    EXPECT_EQ(Charset::Utf8().FromSjis(Sjis(utf8)), utf8);
    // For a Shift-JIS charset both directions hand the bytes through unchanged.
    EXPECT_EQ(Charset::ShiftJis().FromSjis(Sjis(utf8)), Sjis(utf8));
    EXPECT_EQ(Charset::ShiftJis().ToSjis(Sjis(utf8)), Sjis(utf8));
  }
}

// What a charset lacks becomes a placeholder of its width; the rest of the text stays.
TEST(Charset, MissingCharactersBecomePlaceholdersOfTheirWidth) {
  const Charset euc = Charset::OfCodeset("EUC-JP");
  const Charset latin = Charset::OfCodeset("ISO-8859-1");
  // ① is CP932's own, 0x86A2 a PC-98 line piece, 0xA0 no character at all.
  const std::string sjis = "a" + Sjis("予①") + "\x86\xA2" + Sjis("ｶ×") + "\xA0z";
  // Two-byte characters give the two-column 〓, the stray single byte gives one question mark.
  EXPECT_EQ(euc.FromSjis(sjis), "a" + Euc("予〓〓ｶ×") + "?z");
  // Latin-1 has no 〓, so 予, ① and 0x86A2 become two question marks each and ｶ becomes one; ×
  // exists there.
  EXPECT_EQ(latin.FromSjis(sjis), "a??" "??" "??" "?" + Iconv("ISO-8859-1", "UTF-8", "×") + "?z");
  EXPECT_EQ(Charset::Utf8().FromSjis(sjis), "a予①〓ｶ×?z");
  EXPECT_EQ(latin.FromUtf8("予"), std::nullopt);
}

TEST(Charset, ToSjisRefusesWhatHasNoShiftJisForm) {
  const Charset euc = Charset::OfCodeset("EUC-JP");
  const std::string kanji_0212 = Euc("丂");  // JIS X 0212, three bytes in EUC-JP
  // Makes sure the sample really takes the three-byte form before its refusal is tested.
  ASSERT_EQ(kanji_0212.size(), 3u);
  EXPECT_EQ(euc.ToSjis(kanji_0212), std::nullopt);
  EXPECT_EQ(euc.ToSjis("\xA4"), std::nullopt);      // a lead byte alone
  EXPECT_EQ(euc.ToSjis("\xFF\xFF"), std::nullopt);  // no character
  EXPECT_EQ(euc.ToSjis(""), "");
}

// Incomplete means that more bytes could still finish the character, invalid that none can: 0xA4
// alone may continue, 0xA4 followed by "z" may not. Both report length 0 and no text.
TEST(Charset, FirstCharacterOfEucJpText) {
  using Shape = Charset::FirstCharacter::Shape;
  const Charset euc = Charset::OfCodeset("EUC-JP");
  struct Case {
    std::string bytes;
    Shape shape;
    std::size_t length;
    std::string utf8;
  };
  const Case cases[] = {
      {"a" + Euc("予"), Shape::kComplete, 1, "a"},
      {Euc("予a"), Shape::kComplete, 2, "予"},
      {Euc("予定"), Shape::kComplete, 2, "予"},
      {Euc("ｶﾅ"), Shape::kComplete, 2, "ｶ"},    // SS2 and one byte
      {Euc("丂x"), Shape::kComplete, 3, "丂"},  // SS3 and two bytes
      {Euc("予").substr(0, 1), Shape::kIncomplete, 0, ""},
      {Euc("丂").substr(0, 2), Shape::kIncomplete, 0, ""},
      {"", Shape::kIncomplete, 0, ""},
      {"\xFF" + Euc("予"), Shape::kInvalid, 0, ""},
      {"\xA4z", Shape::kInvalid, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.bytes));
    const Charset::FirstCharacter first = euc.ReadFirstCharacter(c.bytes);
    EXPECT_EQ(first.shape, c.shape);
    EXPECT_EQ(first.length, c.length);
    EXPECT_EQ(first.utf8, c.utf8);
  }
}

}  // namespace
}  // namespace console

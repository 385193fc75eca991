// The Shift-JIS conversions against glibc's iconv (CP932), the reference nobody here wrote:
// every byte and byte pair, every code point, malformed UTF-8, and mixed texts.
#include "console/encoding.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "support/iconv_reference.h"

namespace {

using testing_support::IconvReference;

// A code point as UTF-8, as iconv writes it (from UTF-32).
std::string Utf8Of(std::uint32_t cp) {
  // Static, so the converter is opened once; the code point test calls this over a million times.
  static IconvReference from_utf32("UTF-8", "UTF-32LE");
  // UTF-32LE wants the lowest byte first: 0xE0041 becomes 41 00 0E 00.
  const char utf32[4] = {static_cast<char>(cp & 0xFF), static_cast<char>((cp >> 8) & 0xFF),
                         static_cast<char>((cp >> 16) & 0xFF), static_cast<char>(cp >> 24)};
  // The length is passed because the bytes contain zeros, which would end a C string early.
  // value() throws when there is no result, so callers must skip surrogates.
  return from_utf32(std::string_view(utf32, 4)).value();
}

std::string Hex(const std::string& bytes) {
  std::string out;
  char buf[4];
  for (unsigned char b : bytes) {
    // Two digits, a space and the terminator fill the buffer exactly. The unsigned loop variable
    // matters: a negative char would print as FFFFFF81 and be cut off.
    std::snprintf(buf, sizeof buf, "%02X ", b);
    out += buf;
  }
  return out;
}

// Both sides yield an optional, so a refusal has to match a refusal just as text has to match
// text.
TEST(EncodingAgainstIconvTest, EveryByteAndBytePairFromShiftJis) {
  IconvReference reference("UTF-8", "CP932");
  ASSERT_TRUE(reference.ok());
  int differences = 0;
  for (int first = 0; first < 256; ++first) {
    const std::string single(1, static_cast<char>(first));
    EXPECT_EQ(console::SjisToUtf8(single), reference(single)) << Hex(single);
    // After ten differing pairs this loop no longer runs, but the single-byte checks above it
    // continue.
    for (int second = 0; second < 256 && differences < 10; ++second) {
      const std::string pair = {static_cast<char>(first), static_cast<char>(second)};
      if (console::SjisToUtf8(pair) != reference(pair)) {
        ADD_FAILURE() << Hex(pair);
        ++differences;
      }
    }
  }
}

TEST(EncodingAgainstIconvTest, EveryCodePointToShiftJis) {
  IconvReference reference("CP932", "UTF-8");
  ASSERT_TRUE(reference.ok());
  int differences = 0;
  for (std::uint32_t cp = 0; cp <= 0x10FFFF && differences < 10; ++cp) {
    // Surrogates are not characters and have no valid UTF-8 form.
    if (cp >= 0xD800 && cp <= 0xDFFF) continue;
    const std::string utf8 = Utf8Of(cp);
    if (console::Utf8ToSjis(utf8) != reference(utf8)) {
      ADD_FAILURE() << "U+" << std::hex << cp;
      ++differences;
    }
  }
}

TEST(EncodingAgainstIconvTest, MalformedUtf8IsRefusedAsIconvRefusesIt) {
  IconvReference reference("CP932", "UTF-8");
  // Covers overlong forms (C0 80), encoded surrogates (ED A0 80), values past U+10FFFF (F4 90 80
  // 80), stray continuations, cut-off sequences and wrong trail bytes. The last entry is well
  // formed: it is the tag character U+E0001 followed by "z".
  const std::vector<std::string> cases = {
      "\xC0\x80",         "\xC1\xBF",         "\xE0\x80\x80",     "\xE0\x9F\xBF",
      "\xED\xA0\x80",     "\xED\xBF\xBF",     "\xF0\x80\x80\x80", "\xF0\x8F\xBF\xBF",
      "\xF4\x90\x80\x80", "\xF5\x80\x80\x80", "\x80",             "\xBF",
      "\xE3\x81",         "\xE3",             "\xF0\x9F\x98",     "\xF8\x88\x80\x80\x80",
      "\xFE",             "\xFF",             "a\xE3\x81\x82\xE3", "\xE3\x41\x82",
      "\xC2",             "\xE3\x81\xC2\x80", "a\xF3\xA0\x80",    "\xF3\xA0\x80\x81z",
  };
  for (const std::string& text : cases) {
    EXPECT_EQ(console::Utf8ToSjis(text), reference(text)) << Hex(text);
  }
}

// Texts of a few bytes drawn mostly from the bytes that matter (lead and trail bytes, UTF-8
// leads and continuations, ASCII), in both directions.
TEST(EncodingAgainstIconvTest, MixedTextsConvertAsIconvConvertsThem) {
  IconvReference to_utf8("UTF-8", "CP932");
  IconvReference to_sjis("CP932", "UTF-8");
  // The fixed seed yields the same texts on every run, so a failure can be repeated.
  std::mt19937 random(932);
  const std::vector<unsigned char> interesting = {0x00, 0x0A, 0x20, 0x41, 0x5C, 0x7E, 0x7F,
                                                  0x80, 0x81, 0x82, 0x9F, 0xA0, 0xA1, 0xBF,
                                                  0xC2, 0xDF, 0xE0, 0xE3, 0xED, 0xEF, 0xF0,
                                                  0xF3, 0xF4, 0xFC, 0xFD, 0xFF, 0x40, 0xA0};
  int differences = 0;
  for (int n = 0; n < 40000 && differences < 10; ++n) {
    std::string text;
    const int length = 1 + static_cast<int>(random() % 8);
    for (int i = 0; i < length; ++i) {
      // One byte in four, on average, comes from the full range, the others from the list above.
      const bool any = random() % 4 == 0;
      text += static_cast<char>(any ? random() % 256 : interesting[random() % interesting.size()]);
    }
    // The same bytes go in both directions, although they may be malformed in either encoding;
    // refusals are compared too.
    if (console::SjisToUtf8(text) != to_utf8(text) || console::Utf8ToSjis(text) != to_sjis(text)) {
      ADD_FAILURE() << Hex(text);
      ++differences;
    }
  }
}

TEST(EncodingAgainstIconvTest, TextsRoundTripAndTagCharactersVanish) {
  const std::string utf8 = "予定 ｱｲｳ ①Ⅰ㈱ ─│ \\~ 髙";
  const auto sjis = console::Utf8ToSjis(utf8);
  ASSERT_TRUE(sjis.has_value());
  // Starting from UTF-8 is what makes the round trip exact. CP932 has two codes for some
  // characters, ㈱ among them, so Shift-JIS bytes need not come back the same.
  EXPECT_EQ(console::SjisToUtf8(*sjis), utf8);
  // iconv drops the tag characters (U+E0000 to U+E007F) on the way to CP932.
  EXPECT_EQ(console::Utf8ToSjis("a" + Utf8Of(0xE0041) + "b"), "ab");
  EXPECT_EQ(console::Utf8ToSjis(""), "");
  EXPECT_EQ(console::SjisToUtf8(""), "");
}

}  // namespace

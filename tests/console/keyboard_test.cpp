// Key presses as the command readers take them: full-width letters and digits stand for their
// half-width keys, checked against iconv's CP932 table; every other double-byte character is
// ignored whole by commands.
#include "console/keyboard.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <optional>
#include <string>

#include "console/encoding.h"
#include "support/headless.h"

namespace console {
namespace {

using testing_support::Char;

// The code point of a CP932 double-byte character, as glibc's iconv decodes it; nullopt when it
// is not one.
std::optional<char32_t> DecodeCp932(const std::string& sjis) {
  iconv_t cd = ::iconv_open("UTF-32LE", "CP932");
  if (cd == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
  std::string in = sjis;
  char out[8] = {};
  char* in_ptr = in.data();
  char* out_ptr = out;
  std::size_t in_left = in.size(), out_left = sizeof out;
  const std::size_t done = ::iconv(cd, &in_ptr, &in_left, &out_ptr, &out_left);
  ::iconv_close(cd);
  if (done == static_cast<std::size_t>(-1) || in_left != 0 || sizeof out - out_left != 4)
    return std::nullopt;
  return static_cast<char32_t>(
      static_cast<unsigned char>(out[0]) | static_cast<unsigned char>(out[1]) << 8 |
      static_cast<unsigned char>(out[2]) << 16 | static_cast<unsigned char>(out[3]) << 24);
}

// True for the full-width forms of 0-9, A-Z and a-z (U+FF10-FF19, U+FF21-FF3A, U+FF41-FF5A).
bool IsFullWidthAlphanumeric(char32_t c) {
  return (c >= U'０' && c <= U'９') || (c >= U'Ａ' && c <= U'Ｚ') || (c >= U'ａ' && c <= U'ｚ');
}

TEST(HalfWidthKeyTest, EveryDoubleByteCodeAgreesWithIconv) {
  int mapped = 0;
  for (int lead = 0x81; lead <= 0xFC; ++lead) {
    if (!IsSjisLead(static_cast<unsigned char>(lead))) continue;
    for (int trail = 0x40; trail <= 0xFC; ++trail) {
      const std::string sjis{static_cast<char>(lead), static_cast<char>(trail)};
      const std::optional<char32_t> decoded = DecodeCp932(sjis);
      const std::optional<KeyCode> key = HalfWidthKey(sjis);
      if (decoded && IsFullWidthAlphanumeric(*decoded)) {
        // The full-width forms lie 0xFEE0 above their ASCII characters.
        EXPECT_EQ(key, static_cast<KeyCode>(*decoded - 0xFEE0)) << std::hex << lead << trail;
        ++mapped;
      } else {
        EXPECT_EQ(key, std::nullopt) << std::hex << lead << trail;
      }
    }
  }
  EXPECT_EQ(mapped, 62);
  for (const std::string& other : {std::string("q"), std::string("\x82"), std::string("\xB1")})
    EXPECT_EQ(HalfWidthKey(other), std::nullopt);
}

class ReadKeyDirectTest : public testing_support::HeadlessTest {};

TEST_F(ReadKeyDirectTest, FullWidthLettersComeAsTheirKeysAndOtherDoubleByteCharactersNot) {
  // Kanji whose trail bytes are "q" and "|", full-width punctuation, then the letters.
  keys_.Push({Char("\x88\x71"), Char("\x95\x7c"), Char("\x81\x96"), Char("\x82\x91"),
              Char("\x82\x70"), Char("\x82\x58"), Char("q")});
  EXPECT_EQ(ReadKeyDirect(ui), 'q');  // ｑ
  EXPECT_EQ(ReadKeyDirect(ui), 'Q');  // Ｑ
  EXPECT_EQ(ReadKeyDirect(ui), '9');  // ９
  EXPECT_EQ(ReadKeyDirect(ui), 'q');
  // The press itself keeps the character for text input.
  keys_.Push(Char("\x82\x91"));
  const std::optional<KeyPress> press = ReadKeyPress(ui, std::nullopt);
  ASSERT_TRUE(press.has_value());
  EXPECT_TRUE(press->IsDoubleByte());
  EXPECT_EQ(press->character, "\x82\x91");
  EXPECT_EQ(press->CommandCode(), 'q');
}

}  // namespace
}  // namespace console

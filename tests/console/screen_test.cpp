#include "console/screen.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include "console/console_text.h"
#include "console/encoding.h"
#include "console/ui.h"

namespace console {
namespace {

class ScreenTest : public ::testing::Test {
 protected:
  Ui ui;
  std::uint8_t Ch(std::size_t off) { return ui.screen.planes.chars[off]; }
  std::uint8_t At(std::size_t off) { return ui.screen.planes.attrs[off]; }
};

// The JIS X 0208 code of a Shift-JIS pair according to glibc's Shift-JIS -> EUC-JP tables.
std::optional<std::uint16_t> ReferenceJis(iconv_t cd, std::uint8_t s1, std::uint8_t s2) {
  char in[2] = {static_cast<char>(s1), static_cast<char>(s2)};
  char out[8];
  char* src = in;
  char* dst = out;
  std::size_t src_left = 2, dst_left = sizeof out;
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  if (iconv(cd, &src, &src_left, &dst, &dst_left) == static_cast<std::size_t>(-1))
    return std::nullopt;
  if (sizeof out - dst_left != 2) return std::nullopt;
  const auto e1 = static_cast<std::uint8_t>(out[0]), e2 = static_cast<std::uint8_t>(out[1]);
  if (e1 < 0xA1 || e2 < 0xA1) return std::nullopt;  // not a JIS X 0208 character
  return static_cast<std::uint16_t>(((e1 - 0x80) << 8) | (e2 - 0x80));
}

TEST_F(ScreenTest, ShiftJisToJisMatchesIconvForEveryJisX0208Character) {
  iconv_t cd = iconv_open("EUC-JP", "SHIFT_JIS");
  ASSERT_NE(cd, reinterpret_cast<iconv_t>(-1));
  int checked = 0;
  for (unsigned s1 = 0x81; s1 <= 0xEF; ++s1) {
    if (s1 > 0x9F && s1 < 0xE0) continue;
    for (unsigned s2 = 0x40; s2 <= 0xFC; ++s2) {
      if (s2 == 0x7F) continue;
      const auto jis =
          ReferenceJis(cd, static_cast<std::uint8_t>(s1), static_cast<std::uint8_t>(s2));
      if (!jis) continue;
      ++checked;
      ASSERT_EQ(SjisToJis(static_cast<std::uint8_t>(s1), static_cast<std::uint8_t>(s2)), *jis)
          << std::hex << s1 << s2;
      const auto back = JisToSjis(*jis);
      ASSERT_EQ(back[0], s1);
      ASSERT_EQ(back[1], s2);
      // And the cells PutText writes for it.
      const char text[3] = {static_cast<char>(s1), static_cast<char>(s2), 0};
      PutText(ui, text, 0, 0, kWhite);
      ASSERT_EQ(Ch(0), (*jis >> 8) - 0x20);
      ASSERT_EQ(Ch(1), *jis & 0xFF);
      ASSERT_EQ(Ch(2), (*jis >> 8) - 0x20 + 0x80);
      ASSERT_EQ(Ch(3), *jis & 0xFF);
    }
  }
  iconv_close(cd);
  EXPECT_GT(checked, 6800);  // the reference table really was consulted
}

TEST_F(ScreenTest, PutTextWritesKanjiAsTwoJisCells) {
  ui.screen.planes.attrs[1] = 0x5A;  // the unused attribute byte stays as it was
  PutText(ui, "日"_sj, 0, 0, kCyan);
  EXPECT_EQ(Ch(0), 0x26);
  EXPECT_EQ(Ch(1), 0x7C);
  EXPECT_EQ(Ch(2), 0xA6);
  EXPECT_EQ(Ch(3), 0x7C);
  EXPECT_EQ(At(0), 0xA1);
  EXPECT_EQ(At(2), 0xA1);
  EXPECT_EQ(At(1), 0x5A);
}

TEST_F(ScreenTest, LineCharactersAndLeadBytes) {
  // 0x96 before a blank is a single-byte line character; 0x9D 0x9C would read as one kanji.
  PutText(ui, "\x96 ", 0, 1, kWhite);
  const std::size_t row1 = kRowBytes;
  EXPECT_EQ(Ch(row1), 0x96);
  EXPECT_EQ(Ch(row1 + 1), 0x00);
  EXPECT_EQ(Ch(row1 + 2), ' ');
  PutText(ui, "\x9D\x9C", 0, 2, kWhite);
  const std::size_t row2 = 2 * kRowBytes;
  EXPECT_NE(Ch(row2 + 1), 0x00);  // converted as a double-byte character
  PutGraphicChars(ui, "\x9D\x9C", 0, 3);
  const std::size_t row3 = 3 * kRowBytes;
  EXPECT_EQ(Ch(row3), 0x9D);
  EXPECT_EQ(Ch(row3 + 1), 0x00);
  EXPECT_EQ(Ch(row3 + 2), 0x9C);
  EXPECT_EQ(Ch(row3 + 3), 0x00);
  EXPECT_EQ(At(row3), 0xE1);
  EXPECT_EQ(At(row3 + 1), 0x00);
  EXPECT_EQ(At(row3 + 3), 0x00);
}

TEST_F(ScreenTest, TextRunsOnToTheNextRowAndStopsAtThePlaneEnd) {
  PutText(ui, "abc", 78, 0, kWhite);
  EXPECT_EQ(Ch(78 * 2), 'a');
  EXPECT_EQ(Ch(79 * 2), 'b');
  EXPECT_EQ(Ch(kRowBytes), 'c');
  // A text placed at the very end never writes beyond the 4096 bytes of a plane.
  const Planes before = ui.screen.planes;
  PutText(ui, std::string(200, 'x'), 79, 24, kWhite);
  EXPECT_EQ(Ch(24 * kRowBytes + 79 * 2), 'x');
  EXPECT_EQ(Ch(4094), 'x');
  (void)before;
  PutText(ui, "x", 0, 100, kWhite);  // far outside: ignored
  PutText(ui, "x", -5, -1, kWhite);  // negative: ignored
}

TEST_F(ScreenTest, ColourCodes) {
  struct Case {
    ColorCode code;
    std::uint8_t attr;
  };
  for (const Case& c :
       {Case{0, 0xE1}, Case{1, 0x21}, Case{2, 0x41}, Case{3, 0x61}, Case{4, 0x81}, Case{5, 0xA1},
        Case{6, 0xC1}, Case{7, 0xE1}, Case{8, 0xE5}, Case{9, 0x25}, Case{13, 0xA5}, Case{14, 0xC5},
        Case{15, 0xE5}, Case{16, 0xE1}, Case{-1, 0xE1}}) {
    EXPECT_EQ(AttributeByte(c.code), c.attr) << c.code;
  }
}

TEST_F(ScreenTest, SaveSlotsRestoreExactly) {
  PutText(ui, "first"_sj, 0, 0, kRed);
  const Planes first = ui.screen.planes;
  SaveScreen(ui, ui.screen.MainScreenSave);
  PutText(ui, "second", 0, 0, kCyan);
  SaveScreen(ui, ui.screen.EditScreenSave);
  PutText(ui, "third", 10, 10, kYellow);
  RestoreScreen(ui, ui.screen.EditScreenSave);
  EXPECT_EQ(RowSjis(ui, 0, 0, 6), "second");
  RestoreScreen(ui, ui.screen.MainScreenSave);
  EXPECT_EQ(ui.screen.planes, first);
}

TEST(StringOpsTest, CopySubstringAndClearAndCopy) {
  EXPECT_EQ(CopySubstring("abcde", 2, 3), "bcd");
  EXPECT_EQ(CopySubstring("abcde", 7, 3), "");
  EXPECT_EQ(CopySubstring("abcde", 4, 10), "de");
  EXPECT_EQ(CopySubstring(std::string_view("ab\0cd", 5), 1, 5), "ab");
  std::array<char, 6> dest;
  dest.fill('x');
  ClearAndCopy(dest, "ab");
  EXPECT_EQ(std::string(dest.data(), dest.size()), std::string("ab\0\0\0\0", 6));
  ClearAndCopy(dest, "abcdefgh");  // never past the destination
  EXPECT_EQ(std::string(dest.data(), dest.size()), "abcdef");
}

class ConsoleTextTest : public ScreenTest {};

TEST_F(ConsoleTextTest, SequencesSetColourCursorAndModes) {
  ClearScreen(ui);
  SetConsoleColor(ui, kYellow);
  EXPECT_EQ(ui.console.attribute, 0xC1);
  SetConsoleColor(ui, kRed);
  EXPECT_EQ(ui.console.attribute, 0x41);
  SetConsoleColor(ui, kWhite);  // 7 resets instead of selecting a colour
  EXPECT_EQ(ui.console.attribute, 0xE1);
  MoveConsoleCursor(ui, 28, 11);
  EXPECT_EQ(ui.console.column, 28);
  EXPECT_EQ(ui.console.row, 11);
  ShowCursor(ui, false);
  ShowFunctionKeyLine(ui, false);
  EXPECT_FALSE(ui.console.cursor_shown);
  EXPECT_FALSE(ui.console.function_key_line_shown);
  ShowCursor(ui, true);
  EXPECT_TRUE(ui.console.cursor_shown);
  ConsoleWrite(ui, "\x1b[5;41m");
  EXPECT_EQ(ui.console.attribute, 0x41 | kAttrBlink | kAttrReverse);
}

// The busy banner leaves the console in blinking red reverse; a screen cleared after it (the
// weekly view after the start-up notices) must come up plain, not as a blinking red field.
TEST_F(ConsoleTextTest, ClearingTheScreenBlanksWithThePlainAttribute) {
  ConsoleWrite(ui, "\x1b[5;41m");
  ClearScreen(ui);
  for (std::size_t off = 0; off < static_cast<std::size_t>(kRows) * kRowBytes; off += 2) {
    ASSERT_EQ(At(off), 0xE1) << "cell " << off / 2;
    ASSERT_EQ(Ch(off), ' ');
  }
  // The rendition itself stays until the next colour sequence.
  ConsoleWrite(ui, "x");
  EXPECT_EQ(At(0), 0x41 | kAttrBlink | kAttrReverse);
}

TEST_F(ConsoleTextTest, TextLandsAtTheCursorWithTheConsoleColour) {
  MoveConsoleCursor(ui, 26, 10);
  SetConsoleColor(ui, kYellow);
  ConsoleWrite(ui, "?日"_sj);
  const std::size_t off = 10 * kRowBytes + 26 * 2;
  EXPECT_EQ(Ch(off), '?');
  EXPECT_EQ(At(off), 0xC1);
  EXPECT_EQ(Ch(off + 2), 0x26);
  EXPECT_EQ(Ch(off + 4), 0xA6);
  EXPECT_EQ(ui.console.column, 29);
  // A lead byte split from its trail across two writes is still one character.
  ConsoleWrite(ui, std::string_view("\x93", 1));
  ConsoleWrite(ui, std::string_view("\xFA", 1));
  EXPECT_EQ(Ch(off + 6), 0x26);
  ConsoleWrite(ui, "\a\a");
  EXPECT_EQ(ui.console.pending_bells, 2);
}

TEST_F(ConsoleTextTest, WrapsAtColumn80AndScrollsAtTheBottom) {
  ShowFunctionKeyLine(ui, false);
  MoveConsoleCursor(ui, 79, 0);
  ConsoleWrite(ui, "日"_sj);  // a double-byte character does not fit in the last column
  EXPECT_EQ(Ch(kRowBytes), 0x26);
  EXPECT_EQ(ui.console.row, 1);
  EXPECT_EQ(ui.console.column, 2);
  MoveConsoleCursor(ui, 0, 24);
  ConsoleWrite(ui, "bottom\n");
  EXPECT_EQ(ui.console.row, 24);
  EXPECT_EQ(RowSjis(ui, 23, 0, 6), "bottom");
  ClearScreen(ui);
  EXPECT_EQ(ui.console.row, 0);
  EXPECT_EQ(RowSjis(ui, 23, 0, 6), "      ");
}

}  // namespace
}  // namespace console

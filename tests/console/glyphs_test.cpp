/*
 * Writes characters into the text planes and reads the cells back as glyphs for three kinds of
 * terminal: UTF-8 with narrow ambiguous characters, UTF-8 with wide ones, and Shift-JIS.
 * ClassifyCell decides from the stored bytes whether a cell is a single character, half of a pair
 * or an orphan, and CellGlyph turns that into text, a column count and a flag for absolute
 * placement. ConvertGlyph then carries a finished glyph into another charset without changing its
 * columns.
 */
#include "console/glyphs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "console/encoding.h"
#include "console/screen.h"
#include "console/ui.h"
#include "support/iconv_reference.h"

namespace console {
namespace {

// The first flag selects Shift-JIS output, the second says that ambiguous-width characters take
// two columns.
constexpr GlyphOptions kNarrow{false, false};
constexpr GlyphOptions kWide{false, true};
constexpr GlyphOptions kSjis{true, false};

// The glyph at (0, 0) after writing a Shift-JIS text there.
Glyph GlyphOfText(console::Ui& ui, std::string_view sjis, GlyphOptions options) {
  // Cases in one test share the Ui, so the screen is cleared first; a half left by an earlier case
  // could otherwise pair with the new bytes.
  ui.screen = TextScreenState{};
  PutText(ui, sjis, 0, 0, kWhite);
  return CellGlyph(ui.screen.planes, 0, 0, options);
}

// The glyph at (0, 0) after writing one byte as a single-byte cell.
Glyph GlyphOfByte(console::Ui& ui, std::uint8_t code, GlyphOptions options) {
  ui.screen = TextScreenState{};
  // Codes such as 0x8F are lead bytes in Shift-JIS text, so they are stored by this call instead
  // of PutText. The explicit count also lets a zero byte through.
  PutGraphicChars(ui, std::string(1, static_cast<char>(code)), 0, 0);
  return CellGlyph(ui.screen.planes, 0, 0, options);
}

// The columns a code fills are the same on each terminal, and only the text filling them differs.
// For 0x86A2 a narrow terminal needs "──", two one-column lines, and a wide one needs a single
// "─". A one-byte code has one column, so where box glyphs are wide it falls back to ASCII.
struct Pc98Case {
  // Below 0x100 this is a single-byte cell; above, a Shift-JIS pair with the lead byte on top.
  std::uint16_t code;
  std::string_view narrow;  // ambiguous-width glyphs drawn one column wide
  std::string_view wide;    // ... two columns wide
  std::string_view sjis;    // on a Shift-JIS terminal
};

// Expected glyph of every PC-98-only code, written out independently of the table in the code.
constexpr Pc98Case kPc98Cases[] = {
    {0x8F, "┼", "+", "+"},           {0x90, "┴", "+", "+"},
    {0x91, "┬", "+", "+"},           {0x92, "┤", "+", "+"},
    {0x93, "├", "+", "+"},           {0x95, "─", "-", "-"},
    {0x96, "│", "|", "|"},           {0x98, "┌", "+", "+"},
    {0x99, "┐", "+", "+"},           {0x9A, "└", "+", "+"},
    {0x9B, "┘", "+", "+"},           {0x9C, "╭", "+", "+"},
    {0x9D, "╮", "+", "+"},           {0x9E, "╰", "+", "+"},
    {0x9F, "╯", "+", "+"},           {0x86A2, "──", "─", "\x84\x9F"},
    {0x86A4, "│ ", "│", "\x84\xA0"}, {0x86AE, "┌─", "┌", "\x84\xA1"},
    {0x86B2, "┐ ", "┐", "\x84\xA2"}, {0x86B6, "└─", "└", "\x84\xA4"},
    {0x86BA, "┘ ", "┘", "\x84\xA3"},
};

// Each test draws into planes of its own.
class GlyphsTest : public ::testing::Test {
 protected:
  Ui ui;
};

TEST_F(GlyphsTest, Pc98LineCharactersInEveryTerminalKind) {
  for (const Pc98Case& c : kPc98Cases) {
    SCOPED_TRACE(testing::Message() << std::hex << "code 0x" << c.code);
    Glyph narrow, wide, sjis;
    int cells = 1;
    if (c.code < 0x100) {
      narrow = GlyphOfByte(ui, static_cast<std::uint8_t>(c.code), kNarrow);
      wide = GlyphOfByte(ui, static_cast<std::uint8_t>(c.code), kWide);
      sjis = GlyphOfByte(ui, static_cast<std::uint8_t>(c.code), kSjis);
      EXPECT_EQ(ClassifyCell(ui.screen.planes, 0, 0), CellKind::kSingle);
    } else {
      // 0x86A2 is written as 0x86, then 0xA2.
      const std::string text = {static_cast<char>(c.code >> 8), static_cast<char>(c.code & 0xFF)};
      narrow = GlyphOfText(ui, text, kNarrow);
      wide = GlyphOfText(ui, text, kWide);
      sjis = GlyphOfText(ui, text, kSjis);
      EXPECT_EQ(ClassifyCell(ui.screen.planes, 0, 0), CellKind::kLeftHalf);
      cells = 2;
    }
    EXPECT_EQ(narrow, (Glyph{std::string(c.narrow), cells, false}));
    EXPECT_EQ(wide, (Glyph{std::string(c.wide), cells, false}));
    EXPECT_EQ(sjis, (Glyph{std::string(c.sjis), cells, false}));
  }
}

TEST_F(GlyphsTest, Pc98TableIsSortedAndHoldsOnlyTestedCodes) {
  const auto table = Pc98GlyphTable();
  EXPECT_TRUE(std::is_sorted(
      table.begin(), table.end(),
      [](const Pc98GlyphEntry& a, const Pc98GlyphEntry& b) { return a.code < b.code; }));
  // Equal sizes, the membership check and the lookup check below together prove that both tables
  // hold the same codes.
  EXPECT_EQ(table.size(), std::size(kPc98Cases));
  for (const Pc98GlyphEntry& entry : table) {
    SCOPED_TRACE(testing::Message() << std::hex << "code 0x" << entry.code);
    // Comparing addresses also catches duplicates, which the sort check lets pass: a lookup can
    // return only one of two equal entries.
    EXPECT_EQ(FindPc98Glyph(entry.code), &entry);
    EXPECT_TRUE(std::any_of(std::begin(kPc98Cases), std::end(kPc98Cases),
                            [&](const Pc98Case& c) { return c.code == entry.code; }));
    // A double-byte piece on a Shift-JIS terminal is CP932's own box glyph (glibc iconv agrees).
    if (entry.code >= 0x100) {
      EXPECT_EQ(Utf8ToSjis(entry.box), std::string(entry.sjis));
    }
  }
  // Both codes fall into gaps, 0x94 between 0x93 and 0x95, and 0x86A0 just before 0x86A2, so a
  // lookup that settled for a neighbour would fail here.
  EXPECT_EQ(FindPc98Glyph(0x94), nullptr);
  EXPECT_EQ(FindPc98Glyph(0x86A0), nullptr);
}

// Every PC-98 line glyph of a wide UTF-8 terminal converted to another charset keeps its cells:
// EUC-JP has the box glyphs of JIS X 0208 (placed, as their width is not certain), Latin-1
// gets ASCII lines.
TEST_F(GlyphsTest, Pc98LineCharactersInOtherCharsets) {
  const Charset euc = Charset::OfCodeset("EUC-JP");
  const Charset latin = Charset::OfCodeset("ISO-8859-1");
  for (const Pc98Case& c : kPc98Cases) {
    SCOPED_TRACE(testing::Message() << std::hex << "code 0x" << c.code);
    const int cells = c.code < 0x100 ? 1 : 2;
    const Glyph wide{std::string(c.wide), cells, false};
    const Glyph in_euc = ConvertGlyph(wide, euc);
    EXPECT_EQ(in_euc.cells, cells);
    EXPECT_EQ(in_euc.text, testing_support::Iconv("EUC-JP", "UTF-8", c.wide));
    // One-cell glyphs are already ASCII at this point, and their width is certain. Only the
    // two-cell ones still carry a box character.
    EXPECT_EQ(in_euc.placed, cells == 2);
    const Glyph in_latin = ConvertGlyph(wide, latin);
    EXPECT_EQ(in_latin.cells, cells);
    // Latin-1 has one byte per column, so a two-cell line must come out as two characters.
    EXPECT_EQ(in_latin.text.size(), static_cast<std::size_t>(cells));
    EXPECT_EQ(in_latin.text.find_first_not_of("-|+ "), std::string::npos) << in_latin.text;
    EXPECT_FALSE(in_latin.placed);
  }
}

TEST_F(GlyphsTest, Cp932CharactersRoundTripThroughThePlanes) {
  struct Sample {
    std::string_view utf8;
    bool placed;  // not certainly wide: the presenter places it absolutely
  };
  // The unplaced samples are wide or full-width in Unicode, while the placed ones have ambiguous
  // width. The flag stays set even with kWide, so that option does not make their width count as
  // certain.
  constexpr Sample kSamples[] = {
      {"漢", false}, {"予", false}, {"あ", false}, {"ア", false}, {"ー", false}, {"１", false},
      {"Ａ", false}, {"〒", false}, {"￢", false}, {"＼", false}, {"髙", false}, {"　", false},
      {"■", true},   {"★", true},   {"○", true},   {"※", true},   {"×", true},   {"α", true},
      {"Д", true},   {"①", true},   {"→", true},   {"℃", true},
  };
  for (const Sample& s : kSamples) {
    SCOPED_TRACE(s.utf8);
    const auto sjis = Utf8ToSjis(s.utf8);
    ASSERT_TRUE(sjis.has_value());
    // GlyphOfText looks only at the first cell, so each sample has to be exactly one double-byte
    // character.
    ASSERT_EQ(sjis->size(), 2u);
    EXPECT_EQ(GlyphOfText(ui, *sjis, kNarrow), (Glyph{std::string(s.utf8), 2, s.placed}));
    EXPECT_EQ(GlyphOfText(ui, *sjis, kWide), (Glyph{std::string(s.utf8), 2, s.placed}));
    // Every double-byte character is two columns on a Shift-JIS terminal.
    EXPECT_EQ(GlyphOfText(ui, *sjis, kSjis), (Glyph{*sjis, 2, false}));
    // The right half reports no columns because the glyph at column 0 already covers both.
    EXPECT_EQ(CellGlyph(ui.screen.planes, 1, 0, kNarrow).cells, 0);
  }
}

TEST_F(GlyphsTest, AsciiAndHalfWidthKatakanaAreNarrow) {
  for (int b = 0x20; b <= 0x7E; ++b) {
    const std::string text(1, static_cast<char>(b));
    EXPECT_EQ(GlyphOfByte(ui, static_cast<std::uint8_t>(b), kNarrow), (Glyph{text, 1, false}));
    EXPECT_EQ(GlyphOfByte(ui, static_cast<std::uint8_t>(b), kSjis), (Glyph{text, 1, false}));
  }
  // These bytes are complete characters in Shift-JIS, not lead bytes, so PutText can write them
  // one at a time. In UTF-8 each takes three bytes but still one column.
  for (int b = 0xA1; b <= 0xDF; ++b) {
    SCOPED_TRACE(b);
    const std::string byte(1, static_cast<char>(b));
    const auto utf8 = SjisToUtf8(byte);  // glibc iconv as the reference
    ASSERT_TRUE(utf8.has_value());
    EXPECT_EQ(GlyphOfText(ui, byte, kNarrow), (Glyph{*utf8, 1, false}));
    EXPECT_EQ(GlyphOfText(ui, byte, kWide), (Glyph{*utf8, 1, false}));
    EXPECT_EQ(GlyphOfText(ui, byte, kSjis), (Glyph{byte, 1, false}));
  }
  // The two ends of the range are spelled out, so they do not depend on SjisToUtf8 being right.
  EXPECT_EQ(SingleByteGlyph(0xA1, kNarrow).text, "｡");
  EXPECT_EQ(SingleByteGlyph(0xDF, kNarrow).text, "ﾟ");
}

TEST_F(GlyphsTest, ControlBytesAndBytesWithoutGlyphShowAsQuestionMark) {
  // Includes the gaps between the line codes (0x94, 0x97) and the bytes just outside the katakana
  // range (0xA0, 0xE0).
  std::vector<std::uint8_t> codes = {0x7F, 0x80, 0x8E, 0x94, 0x97, 0xA0, 0xE0, 0xFD, 0xFF};
  // Starts at 1 because a zero byte means an empty cell and shows as a space.
  for (int b = 0x01; b < 0x20; ++b) codes.push_back(static_cast<std::uint8_t>(b));
  for (std::uint8_t code : codes) {
    SCOPED_TRACE(static_cast<int>(code));
    for (GlyphOptions options : {kNarrow, kWide, kSjis})
      EXPECT_EQ(GlyphOfByte(ui, code, options), (Glyph{"?", 1, false}));
  }
  // A zero byte is an empty cell.
  for (GlyphOptions options : {kNarrow, kWide, kSjis})
    EXPECT_EQ(GlyphOfByte(ui, 0x00, options), (Glyph{" ", 1, false}));
}

TEST_F(GlyphsTest, DoubleByteCodesWithoutGlyphShowThePlaceholder) {
  // Left-cell bytes of a pair as the planes would hold them.
  struct Case {
    std::string_view name;
    std::uint8_t first, second;
  };
  // Gives the two bytes that a left cell stores: the JIS row byte less 0x20, then the JIS column
  // byte. 0x81AD is JIS 0x222F, so the cell holds 0x02 and 0x2F.
  const auto cells_of = [](std::uint8_t lead, std::uint8_t trail) {
    const std::uint16_t jis = SjisToJis(lead, trail);
    return std::pair{static_cast<std::uint8_t>((jis >> 8) - 0x20),
                     static_cast<std::uint8_t>(jis & 0xFF)};
  };
  const Case cases[] = {
      {"unassigned in row 2 (0x81AD)", cells_of(0x81, 0xAD).first, cells_of(0x81, 0xAD).second},
      {"unassigned before the kanji (0x8840)", cells_of(0x88, 0x40).first,
       cells_of(0x88, 0x40).second},
      {"PC-98 row 12 outside the table (0x86A0)", cells_of(0x86, 0xA0).first,
       cells_of(0x86, 0xA0).second},
      {"user-defined area, private use in CP932 (0xF040)", cells_of(0xF0, 0x40).first,
       cells_of(0xF0, 0x40).second},
      {"JIS row below 0x21", 0x00, 0x41},
      {"JIS column 0x7F", 0x10, 0x7F},
      {"JIS column 0x20", 0x10, 0x20},
      {"JIS row past Shift-JIS", 0x7F, 0x30},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ui.screen = TextScreenState{};
    auto& chars = ui.screen.planes.chars;
    // The bytes are stored directly because some of these codes cannot be written as Shift-JIS
    // text. A cell takes two bytes; the right half repeats the left one with 0x80 added to the
    // first, so even 0x7F still fits as 0xFF.
    chars[0] = c.first;
    chars[1] = c.second;
    chars[2] = static_cast<std::uint8_t>(c.first + 0x80);
    chars[3] = c.second;
    // Without a valid pair the cell would be an orphan and show a blank, and the placeholder would
    // not be tested at all.
    ASSERT_EQ(ClassifyCell(ui.screen.planes, 0, 0), CellKind::kLeftHalf);
    EXPECT_EQ(CellGlyph(ui.screen.planes, 0, 0, kNarrow), (Glyph{"〓", 2, false}));
    EXPECT_EQ(CellGlyph(ui.screen.planes, 0, 0, kWide), (Glyph{"〓", 2, false}));
    EXPECT_EQ(CellGlyph(ui.screen.planes, 0, 0, kSjis), (Glyph{std::string("〓"_sj), 2, false}));
  }
}

// Each case draws at fixed positions and then inspects one cell. A character drawn at column 79
// leaves its right half at column 0 of the next row; the halves are neighbours in memory, yet
// neither may count as paired.
TEST_F(GlyphsTest, OnlyMatchingHalvesInOneRowMakeAPair) {
  struct Case {
    std::string_view name;
    // A plain function pointer is enough because the lambdas capture nothing and get the Ui passed
    // in.
    void (*draw)(Ui&);
    int column, row;
    CellKind kind;
  };
  const Case cases[] = {
      {"left half", [](Ui& ui) { PutText(ui, "漢"_sj, 10, 3, kWhite); }, 10, 3,
       CellKind::kLeftHalf},
      {"right half", [](Ui& ui) { PutText(ui, "漢"_sj, 10, 3, kWhite); }, 11, 3,
       CellKind::kRightHalf},
      {"right half after its left was overwritten",
       [](Ui& ui) {
         PutText(ui, "漢"_sj, 10, 3, kWhite);
         // Only column 10 is replaced, so the right half in column 11 stays behind without a
         // partner.
         PutText(ui, "a", 10, 3, kWhite);
       },
       11, 3, CellKind::kOrphan},
      {"left half after its right was overwritten",
       [](Ui& ui) {
         PutText(ui, "漢"_sj, 10, 3, kWhite);
         PutText(ui, "a", 11, 3, kWhite);
       },
       10, 3, CellKind::kOrphan},
      {"next character untouched",
       [](Ui& ui) {
         PutText(ui, "漢字"_sj, 10, 3, kWhite);
         // Breaks up the first character only; the second, in columns 12 and 13, must still be
         // recognised as a pair.
         PutText(ui, "x", 10, 3, kWhite);
       },
       13, 3, CellKind::kRightHalf},
      {"left half before a new left half",
       [](Ui& ui) {
         PutText(ui, "漢字"_sj, 10, 3, kWhite);
         // The new character covers columns 11 and 12, the old right half of 漢 and the left half
         // of 字. Column 10 is now a left half followed by another left half.
         PutText(ui, "漢"_sj, 11, 3, kWhite);
       },
       10, 3, CellKind::kOrphan},
      {"right half after a new right half",
       [](Ui& ui) {
         PutText(ui, "漢字"_sj, 10, 3, kWhite);
         // Same drawing as the case before, seen from the other end: column 13 is a right half
         // that follows the right half of a different character.
         PutText(ui, "漢"_sj, 11, 3, kWhite);
       },
       13, 3, CellKind::kOrphan},
      {"same character's halves swapped",
       [](Ui& ui) {
         PutText(ui, "漢"_sj, 10, 3, kWhite);
         auto& chars = ui.screen.planes.chars;
         // Offsets 20 and 22 are the first bytes of columns 10 and 11. The second bytes are equal
         // in both halves, so swapping these two exchanges the halves completely.
         std::swap(chars[3 * kRowBytes + 20], chars[3 * kRowBytes + 22]);
       },
       10, 3, CellKind::kOrphan},
      {"left half at column 79", [](Ui& ui) { PutText(ui, "漢"_sj, 79, 3, kWhite); }, 79, 3,
       CellKind::kOrphan},
      {"right half at column 0", [](Ui& ui) { PutText(ui, "漢"_sj, 79, 3, kWhite); }, 0, 4,
       CellKind::kOrphan},
      {"single byte", [](Ui& ui) { PutText(ui, "ab", 0, 0, kWhite); }, 1, 0, CellKind::kSingle},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ui.screen = TextScreenState{};
    c.draw(ui);
    const Planes& planes = ui.screen.planes;
    EXPECT_EQ(ClassifyCell(planes, c.column, c.row), c.kind);
    const Glyph glyph = CellGlyph(planes, c.column, c.row, kNarrow);
    if (c.kind == CellKind::kOrphan) {
      // An orphan still fills its own column with a blank, so the rest of the row does not shift.
      EXPECT_EQ(glyph, (Glyph{" ", 1, false}));
    } else if (c.kind == CellKind::kRightHalf) {
      EXPECT_EQ(glyph.cells, 0);
    }
  }
}

}  // namespace
}  // namespace console

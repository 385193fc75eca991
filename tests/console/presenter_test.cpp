/*
 * Draws text into screen planes, lets the presenter turn them into terminal output, and feeds that
 * output to a terminal model whose cells are then compared with what should be visible.
 * Expectations are either literal row dumps or the result of a full repaint by a fresh presenter
 * on a terminal full of junk. A presenter remembers what it last sent, so a test that checks diffs
 * must keep one presenter and one model together and feed the model the frames in order. Byte
 * limits and exact strings check that the output is short as well as right.
 */
#include "console/presenter.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "console/encoding.h"
#include "console/screen.h"
#include "console/ui.h"
#include "support/iconv_reference.h"
#include "support/terminal_model.h"

namespace console {
namespace {

using support::TerminalModel;
using support::TerminalModelOptions;

// Pairs the presenter's options with those of the model that reads its output. The two halves must
// describe the same terminal, or the model would place glyphs at other columns than the presenter
// counted on. The name also serves as the key by which Pick and the tests choose an expectation.
struct Mode {
  std::string_view name;
  PresenterOptions presenter;
  TerminalModelOptions terminal;
};

// The two kinds of UTF-8 terminal: ambiguous-width glyphs one or two columns wide.
const Mode kNarrowMode{"narrow", {false, false}, {80, 25, false, false}};
const Mode kWideMode{"wide", {false, true}, {80, 25, true, false}};
const Mode kSjisMode{"shift-jis", {true, false}, {80, 25, false, true}};
// Terminals of other charsets: EUC-JP, and Latin-1, which lacks all Japanese text.
const Mode kEucMode{
    "euc-jp", {false, true, true, Charset::OfCodeset("EUC-JP")}, {80, 25, false, false, "EUC-JP"}};
const Mode kLatinMode{"latin-1",
                      {false, true, true, Charset::OfCodeset("ISO-8859-1")},
                      {80, 25, false, false, "ISO-8859-1"}};
const Mode kUtf8Modes[] = {kNarrowMode, kWideMode};
// A narrow terminal that offers everything the presenter can use: ECH, EL, REP, VPA, and a
// terminal device that returns to the first column on LF.
PresenterOptions AllAbilities(PresenterOptions options) {
  // The argument is a copy, and its charset and width settings pass through untouched, so the same
  // helper serves the narrow and the wide mode.
  options.erase_line = true;
  options.repeat_glyph = true;
  options.vertical_position = true;
  options.newline_returns = true;
  return options;
}
const Mode kNarrowAllMode{
    "narrow, every ability", AllAbilities({false, false}), {80, 25, false, false, nullptr, true}};
const Mode kWideAllMode{
    "wide, every ability", AllAbilities({false, true}), {80, 25, true, false, nullptr, true}};

// A reference to the live planes, not a snapshot: a Frame call sees whatever was drawn up to that
// moment.
const Planes& Screen(Ui& ui) { return ui.screen.planes; }

// The expectation that belongs to a mode.
std::string_view Pick(const Mode& mode, std::string_view narrow, std::string_view wide,
                      std::string_view sjis) {
  // Loops go over copies of the modes, so they are told apart by name and not by address. A name
  // other than "narrow" or "wide" falls through to the Shift-JIS text, and so would "narrow, every
  // ability". Callers that run just the two UTF-8 modes pass an empty third string.
  if (mode.name == kNarrowMode.name) return narrow;
  if (mode.name == kWideMode.name) return wide;
  return sjis;
}

// Feeds output to a model and fails the test on anything the model did not understand.
void FeedChecked(TerminalModel& model, std::string_view bytes) {
  // The model's error list grows over its lifetime. Starting from the old size reports an error
  // once, at the frame that caused it, and not again at later frames.
  const std::size_t known = model.errors().size();
  model.Feed(bytes);
  for (std::size_t i = known; i < model.errors().size(); ++i)
    ADD_FAILURE() << "terminal model: " << model.errors()[i];
}

// A terminal showing junk, as before the program's first frame.
TerminalModel DirtyTerminal(const Mode& mode) {
  // The junk ends with reverse red still in force and the cursor in the middle of the screen, so a
  // first frame that assumes default attributes or a home position fails the comparison.
  TerminalModel model(mode.terminal);
  // The black square is an ambiguous-width glyph, written here as its Shift-JIS or its UTF-8
  // bytes.
  std::string square = mode.terminal.sjis ? "\x81\xA1" : "\xE2\x96\xA0";
  // Another charset may lack the square, as Latin-1 does, so the junk there is a plain letter.
  if (mode.terminal.codeset != nullptr)
    square = testing_support::Iconv(mode.terminal.codeset, "UTF-8", "x");
  // Positions in the sequences count from 1: 3;70 is row 2, column 69 of the model. With squares
  // two columns wide the text takes 3 * 2 + 5 = 11 columns and ends exactly in column 79.
  FeedChecked(model, "\x1b[7;31mjunk junk junk\x1b[3;70H" + square + square + square +
                         " junk\x1b[12;1Hxxxxxxxxxxxxxxxxxxxxx");
  return model;
}

// A fresh presenter's full repaint of the current planes on a terminal showing junk.
TerminalModel Repaint(Ui& ui, const Mode& mode, ConsoleCursor cursor = {}) {
  // A new presenter has no earlier frame to compare with, so its output must set the whole screen.
  // That makes the resulting model the reference for tests that check diffs.
  Presenter presenter(mode.presenter);
  TerminalModel model = DirtyTerminal(mode);
  FeedChecked(model, presenter.Frame(Screen(ui), cursor));
  return model;
}

// Row dumps that differ between two models, for failure messages.
std::string DiffRows(const TerminalModel& a, const TerminalModel& b) {
  // Dumps hold glyphs but no attributes. When two models differ while their dumps agree, the
  // difference lies in colour, reverse, blink or underline, and the fallback text says so.
  std::string out;
  for (int row = 0; row < kRows; ++row) {
    if (a.Dump(row) != b.Dump(row))
      out += "row " + std::to_string(row) + ":\n  [" + a.Dump(row) + "]\n  [" + b.Dump(row) + "]\n";
  }
  return out.empty() ? "(same glyphs, different attributes)" : out;
}

// Expected content of one row, counted from 0. Dumps are UTF-8 whatever the terminal's charset and
// leave off trailing blanks, so a row of blanks is the empty string. On the narrow terminal an
// ambiguous glyph is followed by a blank instead of "~", because it covers one of its two columns.
struct PlacementRow {
  int row;
  std::string narrow;  // model dump: "~" is the right column of a wide glyph
  std::string wide;
  std::string sjis;
};
// A plain function pointer takes lambdas without captures, which is why the drawing code gets its
// Ui as an argument.
struct PlacementCase {
  std::string_view name;
  void (*draw)(Ui&);
  std::vector<PlacementRow> rows;
};

// Dumps start at column 0, so text expected at column 78 needs this many blanks in front of it.
const std::string k78(78, ' ');

// Each test draws into planes of its own.
class PresenterTest : public ::testing::Test {
 protected:
  Ui ui;
};

// A case is drawn once and painted in three modes from the same planes, so differences between the
// expected strings come from the terminal and not from the drawing. Rows that a case doesn't list
// go unchecked.
TEST_F(PresenterTest, EveryGlyphLandsAtItsColumn) {
  const PlacementCase cases[] = {
      {"kanji and kana",
       [](Ui& ui) { PutText(ui, "漢字かなカナ"_sj, 2, 1, kWhite); },
       {{1, "  漢~字~か~な~カ~ナ~", "  漢~字~か~な~カ~ナ~", "  漢~字~か~な~カ~ナ~"}}},
      {"ambiguous symbols are placed absolutely",
       [](Ui& ui) { PutText(ui, "■★○※×a"_sj, 0, 1, kWhite); },
       {{1, "■ ★ ○ ※ × a", "■~★~○~※~×~a", "■~★~○~※~×~a"}}},
      {"Greek, Cyrillic and circled digits",
       [](Ui& ui) { PutText(ui, "αД①b"_sj, 5, 2, kGreen); },
       {{2, "     α Д ① b", "     α~Д~①~b", "     α~Д~①~b"}}},
      {"full-width digits and letters",
       [](Ui& ui) { PutText(ui, "１２Ａ3"_sj, 0, 3, kWhite); },
       {{3, "１~２~Ａ~3", "１~２~Ａ~3", "１~２~Ａ~3"}}},
      {"half-width katakana",
       [](Ui& ui) { PutText(ui, "ｶﾅｰﾄﾞx"_sj, 1, 4, kYellow); },
       {{4, " ｶﾅｰﾄﾞx", " ｶﾅｰﾄﾞx", " ｶﾅｰﾄﾞx"}}},
      {"single-byte line characters",
       [](Ui& ui) {
         // These characters are one column wide in the planes. The narrow terminal has line glyphs
         // of that width; on the other two a line glyph would take two columns and push its
         // neighbours aside, so "+", "-" and "|" are expected instead.
         PutGraphicChars(ui, "\x98\x95\x91\x95\x99", 0, 5);
         PutGraphicChars(ui, "\x93\x95\x8F\x95\x92", 0, 6);
         PutGraphicChars(ui, "\x9A\x95\x90\x95\x9B", 0, 7);
         PutGraphicChars(ui, "\x9C\x9D\x9E\x9F\x96x", 0, 8);
       },
       {{5, "┌─┬─┐", "+-+-+", "+-+-+"},
        {6, "├─┼─┤", "+-+-+", "+-+-+"},
        {7, "└─┴─┘", "+-+-+", "+-+-+"},
        {8, "╭╮╰╯│x", "++++|x", "++++|x"}}},
      {"a box of PC-98 double-byte pieces closes",
       [](Ui& ui) {
         // A piece takes two columns in the planes but its glyph just one on the narrow terminal.
         // The second column must continue the line: the corner gives "┌─", the bar "──" and the
         // right corner "┐" with a blank, together "┌───┐". A vertical bar is followed by a blank
         // instead.
         PutText(ui, "\x86\xAE\x86\xA2\x86\xB2", 0, 5, kWhite);
         PutText(ui, "\x86\xA4  \x86\xA4", 0, 6, kWhite);
         PutText(ui, "\x86\xB6\x86\xA2\x86\xBA|", 0, 7, kWhite);
       },
       {{5, "┌───┐", "┌~─~┐~", "┌~─~┐~"},
        {6, "│   │", "│~  │~", "│~  │~"},
        {7, "└───┘ |", "└~─~┘~|", "└~─~┘~|"}}},
      {"text wraps from column 78 to the next row",
       [](Ui& ui) { PutText(ui, "ab漢c"_sj, 78, 9, kWhite); },
       {{9, k78 + "ab", k78 + "ab", k78 + "ab"}, {10, "漢~c", "漢~c", "漢~c"}}},
      {"an ambiguous glyph in the last two columns",
       [](Ui& ui) { PutText(ui, "■漢x"_sj, 78, 11, kRed); },
       {{11, k78 + "■", k78 + "■~", k78 + "■~"}, {12, "漢~x", "漢~x", "漢~x"}}},
      {"a line piece in the last two columns",
       [](Ui& ui) { PutText(ui, "\x86\xAE", 78, 13, kWhite); },
       {{13, k78 + "┌─", k78 + "┌~", k78 + "┌~"}}},
      {"a kanji split across rows shows as blanks",
       [](Ui& ui) { PutText(ui, "漢x"_sj, 79, 14, kWhite); },
       {{14, "", "", ""}, {15, " x", " x", " x"}}},
      {"the bottom-right corner",
       [](Ui& ui) { PutText(ui, "予z"_sj, 77, 24, kWhite); },
       {{24, std::string(77, ' ') + "予~z", std::string(77, ' ') + "予~z",
         std::string(77, ' ') + "予~z"}}},
  };
  for (const PlacementCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Clears what the previous case drew, since the cases share the fixture's Ui.
    ui.screen = TextScreenState{};
    c.draw(ui);
    for (const Mode& mode : {kNarrowMode, kWideMode, kSjisMode}) {
      SCOPED_TRACE(mode.name);
      const TerminalModel model = Repaint(ui, mode);
      for (const PlacementRow& row : c.rows) {
        EXPECT_EQ(model.Dump(row.row), Pick(mode, row.narrow, row.wide, row.sjis))
            << "row " << row.row;
      }
    }
  }
}

// A terminal of another charset gets the glyphs converted, each at its column: what the charset
// lacks is ASCII of the same width.
TEST_F(PresenterTest, EveryGlyphLandsAtItsColumnInOtherCharsets) {
  // A missing glyph becomes as many "?" as it has columns, which keeps later text in place: six
  // kanji and kana give twelve, five half-width katakana give five. Latin-1 does have "×", but one
  // column wide, so a blank follows it. EUC-JP shows its own two-column mark "〓" for "①".
  struct Row {
    int row;
    std::string euc;  // model dump: "~" is the right column of a wide glyph
    std::string latin;
  };
  struct Case {
    std::string_view name;
    void (*draw)(Ui&);
    std::vector<Row> rows;
  };
  const Case cases[] = {
      {"kanji and kana",
       [](Ui& ui) { PutText(ui, "漢字かなカナ"_sj, 2, 1, kWhite); },
       {{1, "  漢~字~か~な~カ~ナ~", "  ????????????"}}},
      {"ambiguous symbols",
       [](Ui& ui) { PutText(ui, "■★○※×a"_sj, 0, 1, kWhite); },
       {{1, "■~★~○~※~×~a", "????????× a"}}},
      {"what EUC-JP lacks (① is CP932's own)",
       [](Ui& ui) { PutText(ui, "α①b"_sj, 5, 2, kGreen); },
       {{2, "     α~〓~b", "     ????b"}}},
      {"half-width katakana",
       [](Ui& ui) { PutText(ui, "ｶﾅｰﾄﾞx"_sj, 1, 4, kYellow); },
       {{4, " ｶﾅｰﾄﾞx", " ?????x"}}},
      {"single-byte line characters",
       [](Ui& ui) {
         // ASCII is expected even on EUC-JP, whose line glyphs are two columns wide, while these
         // characters have one column each.
         PutGraphicChars(ui, "\x98\x95\x91\x95\x99", 0, 5);
         PutGraphicChars(ui, "\x9C\x9D\x9E\x9F\x96x", 0, 6);
       },
       {{5, "+-+-+", "+-+-+"}, {6, "++++|x", "++++|x"}}},
      {"a box of PC-98 double-byte pieces closes",
       [](Ui& ui) {
         // EUC-JP has two-column line glyphs that fit these pieces. Latin-1 gets ASCII with the
         // horizontal line carried through the second columns: "+-", "--" and "+ " make "+---+".
         PutText(ui, "\x86\xAE\x86\xA2\x86\xB2", 0, 5, kWhite);
         PutText(ui, "\x86\xA4  \x86\xA4", 0, 6, kWhite);
         PutText(ui, "\x86\xB6\x86\xA2\x86\xBA|", 0, 7, kWhite);
       },
       {{5, "┌~─~┐~", "+---+"}, {6, "│~  │~", "|   |"}, {7, "└~─~┘~|", "+---+ |"}}},
      {"text wraps from column 78 to the next row",
       [](Ui& ui) { PutText(ui, "ab漢c"_sj, 78, 9, kWhite); },
       {{9, k78 + "ab", k78 + "ab"}, {10, "漢~c", "??c"}}},
      {"a kanji split across rows shows as blanks",
       [](Ui& ui) { PutText(ui, "漢x"_sj, 79, 14, kWhite); },
       {{14, "", ""}, {15, " x", " x"}}},
      {"the bottom-right corner",
       [](Ui& ui) { PutText(ui, "予z"_sj, 77, 24, kWhite); },
       {{24, std::string(77, ' ') + "予~z", std::string(77, ' ') + "??z"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ui.screen = TextScreenState{};
    c.draw(ui);
    for (const Mode& mode : {kEucMode, kLatinMode}) {
      SCOPED_TRACE(mode.name);
      const TerminalModel model = Repaint(ui, mode);
      for (const Row& row : c.rows) {
        EXPECT_EQ(model.Dump(row.row), mode.name == kEucMode.name ? row.euc : row.latin)
            << "row " << row.row;
      }
    }
  }
}

// Puts one letter per attribute in row 0 and reads the model's cells back. White is expected as
// 39, the terminal's default foreground, and not as 37.
TEST_F(PresenterTest, ColoursAndAttributesReachTheCells) {
  ui.screen = TextScreenState{};
  PutText(ui, "w", 0, 0, kWhite);
  PutText(ui, "b", 1, 0, kBlue);
  PutText(ui, "r", 2, 0, kRed);
  PutText(ui, "m", 3, 0, kMagenta);
  PutText(ui, "g", 4, 0, kGreen);
  PutText(ui, "c", 5, 0, kCyan);
  PutText(ui, "y", 6, 0, kYellow);
  PutText(ui, "漢"_sj, 7, 0, kCyan + kReverse);
  auto& attrs = ui.screen.planes.attrs;
  PutText(ui, "k", 9, 0, kWhite);
  // A cell takes two bytes, so column 9 has its attribute at index 18. The attribute is set after
  // PutText because PutText writes one of its own.
  attrs[18] = 0x01;  // black
  PutText(ui, "u", 10, 0, kWhite);
  attrs[20] = kAttrWhite | kAttrUnderline;
  PutText(ui, "l", 11, 0, kWhite);
  attrs[22] = kAttrRed | kAttrShown | kAttrBlink;
  PutText(ui, "s", 12, 0, kWhite);
  attrs[24] = kAttrRed;  // secret: shown bit clear
  const TerminalModel model = Repaint(ui, kNarrowMode);
  const int expected[] = {39, 34, 31, 35, 32, 36, 33, 36, 36, 30, 39, 31};
  for (int column = 0; column < 12; ++column)
    EXPECT_EQ(model.At(column, 0).foreground, expected[column]) << column;
  // The secret "s" at column 12 turns into a blank and disappears from the dump as a trailing
  // blank; the last check looks at that cell directly.
  EXPECT_EQ(model.Dump(0), "wbrmgcy漢~kul");
  // Both halves of the kanji must be reversed, and the letter right after it must not be.
  EXPECT_TRUE(model.At(7, 0).reverse);
  EXPECT_TRUE(model.At(8, 0).reverse);
  EXPECT_FALSE(model.At(9, 0).reverse);
  EXPECT_TRUE(model.At(10, 0).underline);
  EXPECT_TRUE(model.At(11, 0).blink);
  EXPECT_EQ(model.At(12, 0).glyph, " ");
}

// Changes applied one after another; after each the diff must leave the terminal as a repaint
// would.
struct Step {
  std::string_view name;
  void (*change)(Ui&);
  // Column, row and whether the cursor is shown. The position is compared only for steps that show
  // it.
  ConsoleCursor cursor;
};

// The steps build on one another, so their order is part of the test. "■★漢字" first fills columns
// 20 to 27; writing "漢字" at column 21 then cuts the square and the old kanji at 24 in half, and
// the later steps overwrite halves of the new pair. Moving or removing a step changes which halves
// the ones after it hit.
const Step kSteps[] = {
    {"coloured text",
     [](Ui& ui) {
       PutText(ui, "予定表 YOTEIKA"_sj, 0, 0, kCyan);
       PutText(ui, "■★漢字"_sj, 20, 0, kRed);
       PutText(ui, "ｶﾅ"_sj, 30, 0, kGreen);
     },
     {0, 0, false}},
    {"reverse menu bar",
     [](Ui& ui) {
       // The blanks at the end are reversed too and therefore visible, unlike blanks in the
       // default colours.
       PutText(ui, " 1:日付  2:一覧  3:終了                    "_sj, 0, 24, kCyan + kReverse);
     },
     {3, 24, true}},
    {"reverse goes away",
     [](Ui& ui) { PutText(ui, "  2:一覧 "_sj, 8, 24, kWhite); },
     {3, 24, true}},
    {"kanji shifted by one column",
     [](Ui& ui) { PutText(ui, "漢字"_sj, 21, 0, kRed); },
     {0, 0, false}},
    {"left half overwritten", [](Ui& ui) { PutText(ui, "a", 21, 0, kYellow); }, {22, 0, true}},
    {"right half overwritten", [](Ui& ui) { PutText(ui, "bc", 24, 0, kYellow); }, {22, 0, true}},
    {"ambiguous glyph moved", [](Ui& ui) { PutText(ui, "x■"_sj, 20, 0, kMagenta); }, {0, 5, true}},
    {"kanji over an ambiguous glyph",
     [](Ui& ui) { PutText(ui, "雨"_sj, 21, 0, kWhite); },
     {0, 5, true}},
    {"box of double-byte pieces",
     [](Ui& ui) {
       PutText(ui, "\x86\xAE\x86\xA2\x86\xA2\x86\xB2", 10, 5, kWhite);
       PutText(ui, "\x86\xA4 abc\x86\xA4", 10, 6, kWhite);
       PutText(ui, "\x86\xB6\x86\xA2\x86\xA2\x86\xBA", 10, 7, kWhite);
     },
     {12, 6, true}},
    {"box shifted by one column",
     [](Ui& ui) {
       // The leading blank clears old column 10, and the pieces now start at odd columns, so a new
       // glyph lies over the halves of two old ones. The box then covers columns 11 to 18, and the
       // nine single-byte characters of the next step replace its top row from column 10 on.
       PutText(ui, " \x86\xAE\x86\xA2\x86\xA2\x86\xB2", 10, 5, kWhite);
       PutText(ui, " \x86\xA4 abc\x86\xA4", 10, 6, kWhite);
       PutText(ui, " \x86\xB6\x86\xA2\x86\xA2\x86\xBA", 10, 7, kWhite);
     },
     {13, 6, true}},
    {"single-byte lines over the pieces",
     [](Ui& ui) { PutGraphicChars(ui, "\x98\x95\x95\x95\x95\x95\x95\x95\x99", 10, 5); },
     {13, 6, true}},
    {"blink and underline",
     [](Ui& ui) {
       PutText(ui, "blinkyline", 0, 2, kYellow);
       auto& attrs = ui.screen.planes.attrs;
       // Blink covers columns 0 to 5 and underline 3 to 8, so the row has cells with blink, with
       // both, with underline and, at column 9, with neither.
       for (int c = 0; c < 6; ++c)
         attrs[static_cast<std::size_t>(2 * kRowBytes + c * 2)] |= kAttrBlink;
       for (int c = 3; c < 9; ++c)
         attrs[static_cast<std::size_t>(2 * kRowBytes + c * 2)] |= kAttrUnderline;
     },
     {0, 0, false}},
    {"blink goes away, underline stays",
     [](Ui& ui) {
       auto& attrs = ui.screen.planes.attrs;
       // Columns 3 to 5 go from both attributes to underline alone: ending the blink must not lose
       // the underline.
       for (int c = 0; c < 9; ++c)
         attrs[static_cast<std::size_t>(2 * kRowBytes + c * 2)] &= ~kAttrBlink;
     },
     {0, 0, false}},
    {"secret text",
     [](Ui& ui) {
       PutText(ui, "秘密 secret"_sj, 40, 3, kRed + kReverse);
       auto& attrs = ui.screen.planes.attrs;
       // The text is 4 + 1 + 6 = 11 columns wide, so columns 40 to 50 cover it exactly. The shown
       // bit is cleared after drawing and the reverse attribute stays.
       for (int c = 40; c < 51; ++c)
         attrs[static_cast<std::size_t>(3 * kRowBytes + c * 2)] &= ~kAttrShown;
     },
     {0, 0, false}},
    {"letters", [](Ui& ui) { PutText(ui, "abcdefgh", 60, 20, kWhite); }, {0, 0, false}},
    {"ambiguous glyphs over letters",
     [](Ui& ui) { PutText(ui, "■★"_sj, 60, 20, kRed); },
     {0, 0, false}},
    {"ambiguous glyphs over ambiguous glyphs one column later",
     [](Ui& ui) { PutText(ui, "○※"_sj, 61, 20, kRed); },
     {0, 0, false}},
    {"control bytes",
     [](Ui& ui) { PutGraphicChars(ui, "\x01\x1b[2J\x07\x7f\x0d\x0a", 60, 10); },
     {79, 24, true}},
    {"text wrapping past column 79",
     [](Ui& ui) { PutText(ui, "wrap■予定"_sj, 76, 15, kGreen); },
     {79, 15, true}},
    {"kanji across the row end",
     [](Ui& ui) { PutText(ui, "ab漢"_sj, 78, 16, kWhite); },
     {0, 17, true}},
    {"screen cleared", [](Ui& ui) { ui.screen = TextScreenState{}; }, {0, 0, true}},
    {"full line of kanji",
     [](Ui& ui) {
       PutText(
           ui,
           "日本語日本語日本語日本語日本語日本語日本語日本語日本語日本語日本語日本語日本語日本"_sj,
           0, 12, kBlue);
     },
     {0, 0, false}},
    {"every other cell changed",
     [](Ui& ui) { PutText(ui, "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"_sj, 1, 12, kBlue); },
     {0, 0, false}},
    {"list of marked lines in one column",
     [](Ui& ui) {
       for (int row = 17; row < 22; ++row)
         PutText(ui, "★ジムの日 reverse"_sj, 4, row, row == 19 ? kCyan + kReverse : kCyan);
       PutText(ui, "★"_sj, 78, 17, kYellow);
     },
     {5, 17, true}},
    {"the list blanked, the reverse line blanked in reverse",
     [](Ui& ui) {
       // Row 19 is blanked in reverse, so its cells stay visible and must not end up like the
       // plainly erased rows around it.
       for (int row = 17; row < 22; ++row)
         PutText(ui, "                 ", 4, row, row == 19 ? kReverse : kWhite);
       PutText(ui, "  ", 78, 17, kWhite);
     },
     {4, 18, true}},
    {"long blank run cut by one unchanged letter",
     [](Ui& ui) { PutText(ui, "abcdefghijklmnopqrstuvwxyz", 10, 22, kGreen); },
     {0, 0, false}},
    {"the run blanked around the letter",
     [](Ui& ui) {
       // The alphabet starts at column 10, which puts "m" at column 22. The blanks cover the
       // letters on both sides of it, so the diff meets two runs with an unchanged cell in between
       // that it must not erase.
       PutText(ui, "            ", 10, 22, kWhite);
       PutText(ui, "             ", 23, 22, kWhite);
     },
     {0, 0, false}},
};

TEST_F(PresenterTest, DiffFramesLeaveTheTerminalAsARepaintDoes) {
  for (const Mode& mode :
       {kNarrowMode, kWideMode, kSjisMode, kEucMode, kLatinMode, kNarrowAllMode, kWideAllMode}) {
    SCOPED_TRACE(mode.name);
    ui.screen = TextScreenState{};
    // One presenter and one model live through all steps of a mode, so a cell left wrong by one
    // diff is still wrong when the later ones are compared.
    Presenter presenter(mode.presenter);
    TerminalModel incremental = DirtyTerminal(mode);
    FeedChecked(incremental, presenter.Frame(Screen(ui), {}));
    for (const Step& step : kSteps) {
      SCOPED_TRACE(step.name);
      step.change(ui);
      FeedChecked(incremental, presenter.Frame(Screen(ui), step.cursor));
      const TerminalModel repaint = Repaint(ui, mode, step.cursor);
      // Visible compares attributes as well as glyphs, which a comparison of dumps would miss.
      EXPECT_TRUE(incremental.Visible() == repaint.Visible()) << DiffRows(incremental, repaint);
      EXPECT_EQ(incremental.cursor_visible(), step.cursor.shown);
      EXPECT_EQ(repaint.cursor_visible(), step.cursor.shown);
      // A hidden cursor may stay wherever the last output left it, so its position says nothing.
      if (step.cursor.shown) {
        EXPECT_EQ(incremental.cursor_column(), step.cursor.column);
        EXPECT_EQ(incremental.cursor_row(), step.cursor.row);
        EXPECT_EQ(repaint.cursor_column(), step.cursor.column);
        EXPECT_EQ(repaint.cursor_row(), step.cursor.row);
      }
    }
  }
}

// After an invalidation the next frame must not rely on what was sent before. Without it,
// unchanged planes and an unchanged cursor would give an empty frame, and the junk would stay.
TEST_F(PresenterTest, InvalidateRepaintsOnATerminalShowingJunk) {
  struct Case {
    std::string_view name;
    void (*invalidate)(Presenter&);
  };
  const Case cases[] = {
      {"Invalidate", [](Presenter& p) { p.Invalidate(); }},
      {"SetOptions",
       [](Presenter& p) {
         // These are the options of the narrow mode, which the result is compared with; setting
         // them has to force a complete frame all the same.
         p.SetOptions({false, false});
       }},
      {"TooSmallNotice", [](Presenter& p) { p.TooSmallNotice(40, 10); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ui.screen = TextScreenState{};
    PutText(ui, "予定■ abc"_sj, 3, 4, kRed);
    Presenter presenter;
    // The output is dropped on purpose: the presenter now takes the terminal to show these planes,
    // while the model created below shows junk.
    presenter.Frame(Screen(ui), {1, 1, true});
    c.invalidate(presenter);
    TerminalModel model = DirtyTerminal(kNarrowMode);
    FeedChecked(model, presenter.Frame(Screen(ui), {1, 1, true}));
    EXPECT_TRUE(model.Visible() == Repaint(ui, kNarrowMode).Visible())
        << DiffRows(model, Repaint(ui, kNarrowMode));
    EXPECT_TRUE(model.cursor_visible());
    EXPECT_EQ(model.Dump(4), "   予~定~■  abc");
  }
}

TEST_F(PresenterTest, SmallChangesGiveSmallOutput) {
  for (const Mode& mode : kUtf8Modes) {
    SCOPED_TRACE(mode.name);
    ui.screen = TextScreenState{};
    // The attribute changes from row to row, so a wrong colour carried over from a neighbouring
    // row would matter.
    for (int row = 0; row < kRows; ++row)
      PutText(ui, "予定表 ■ schedule ─ 月火水木金土日 ｶﾅ 1234567890"_sj, 0, row, row % 8);
    Presenter presenter(mode.presenter);
    const ConsoleCursor cursor{10, 20, true};
    presenter.Frame(Screen(ui), cursor);
    // Frame compares with the previous call, so the same planes and cursor must produce nothing at
    // all.
    EXPECT_EQ(presenter.Frame(Screen(ui), cursor), "");

    PutText(ui, "X", 40, 12, kRed + kReverse);
    // The limit covers the whole round trip: moving to the cell, setting its attributes, writing
    // the glyph and returning the cursor to column 10, row 20.
    EXPECT_LT(presenter.Frame(Screen(ui), cursor).size(), 40u);
    PutText(ui, "雨"_sj, 2, 7, kGreen);
    EXPECT_LT(presenter.Frame(Screen(ui), cursor).size(), 40u);
    PutText(ui, "★"_sj, 50, 3, kYellow);
    EXPECT_LT(presenter.Frame(Screen(ui), cursor).size(), 40u);
    // Only the cursor moved. An absolute move counts from 1, so column 11, row 20 is 21;12, eight
    // bytes; a shorter relative move passes too.
    EXPECT_LE(presenter.Frame(Screen(ui), {11, 20, true}).size(),
              std::string_view("\x1b[21;12H").size());
    // Hiding the cursor must send just that, with no move in front of it.
    EXPECT_EQ(presenter.Frame(Screen(ui), {11, 20, false}), "\x1b[?25l");
  }
}

// The lower-left box of the main screen emptied and filled again, as the next day does it:
// blank runs go out as ECH where the terminal has it, marked lines without a repositioning
// of the whole row after each mark.
TEST_F(PresenterTest, ABoxOfMarkedLinesChangesInFewBytes) {
  for (const bool erase : {true, false}) {
    SCOPED_TRACE(erase ? "with ECH" : "without ECH");
    const Mode mode{"narrow", {false, false, erase}, {80, 25, false, false}};
    ui.screen = TextScreenState{};
    for (int row = 17; row < 22; ++row) PutText(ui, "★鈴木さんの誕生日"_sj, 4, row, kCyan);
    Presenter presenter(mode.presenter);
    TerminalModel model(mode.terminal);
    FeedChecked(model, presenter.Frame(Screen(ui), {}));

    // The mark and eight double-width characters take 18 columns, and the blanks cover them
    // exactly.
    for (int row = 17; row < 22; ++row) PutText(ui, "                  ", 4, row, kWhite);
    const std::string blanked = presenter.Frame(Screen(ui), {});
    FeedChecked(model, blanked);
    EXPECT_TRUE(model.Visible() == Repaint(ui, mode).Visible())
        << DiffRows(model, Repaint(ui, mode));
    // "X" is the final byte of ECH. The frame writes nothing but blanks, so an "X" in it can't
    // come from text.
    EXPECT_EQ(blanked.find('X') != std::string::npos, erase) << blanked;
    // A move and an ECH for the first line, a step down and an ECH for each other one.
    if (erase) {
      // Erasing 18 columns, ESC [18X, is five bytes, and three more for a step down make the eight
      // for each following line. The limit comes to 49 bytes.
      EXPECT_LE(blanked.size(), 8u + 4u + 5u + 4u * 8u) << blanked;
    }

    for (int row = 17; row < 20; ++row) PutText(ui, "★ゴミ出し"_sj, 4, row, kGreen);
    const std::string filled = presenter.Frame(Screen(ui), {});
    FeedChecked(model, filled);
    EXPECT_TRUE(model.Visible() == Repaint(ui, mode).Visible())
        << DiffRows(model, Repaint(ui, mode));
    // Per line: a move to the row, the colour once, two blanks, a step back, the mark, a
    // column position and the twelve bytes of the text.
    EXPECT_LE(filled.size(), 3u * 34u) << filled;
  }
}

// What the terminal description offers makes the output shorter: a line of one glyph is the glyph
// and REP, a row blanked to its end EL, the next row's first column LF, a glyph of uncertain
// width is placed with BS BS, and an SGR says only what changes or resets in one sequence.
TEST_F(PresenterTest, WhatTheTerminalOffersShortensTheOutput) {
  // The output must contain the expected part and stay within the byte limit. Finding the part
  // alone would let extra output pass, and the limit alone wouldn't show which ability was used.
  struct Case {
    std::string_view name;
    void (*before)(Ui&);
    void (*after)(Ui&);
    std::string_view expected;  // part of the output
    std::size_t most;           // bytes at most
  };
  // The first case has 76 equal line glyphs: one is sent and REP adds the other 75. Its limit is
  // eight bytes for the move, three for each of the three UTF-8 glyphs and five for ESC [75b, 22
  // in all.
  const Case cases[] = {
      {"a box line is one glyph and a repeat", [](Ui&) {},
       [](Ui& ui) { PutGraphicChars(ui, "\x98" + std::string(76, '\x95') + "\x99", 1, 12); },
       "\xe2\x94\x8c\xe2\x94\x80\x1b[75b\xe2\x94\x90", 8 + 3 + 3 + 5 + 3},
      {"a row blanked to its end", [](Ui& ui) { PutText(ui, "予定があります。"_sj, 30, 5, kWhite); },
       [](Ui& ui) { PutText(ui, std::string(50, ' '), 30, 5, kWhite); }, "\x1b[K", 6 + 3},
      {"the next row from its first column", [](Ui& ui) { PutText(ui, "abc", 77, 7, kWhite); },
       [](Ui& ui) {
         // Only the "d" in column 79 and the "x" below it differ from the previous frame. LF alone
         // joins them, because this terminal returns to the first column on it.
         PutText(ui, "abd", 77, 7, kWhite);
         PutText(ui, "x", 0, 8, kWhite);
       },
       "d\nx", 8 + 1 + 1 + 1},
      {"a glyph of uncertain width over a letter", [](Ui& ui) { PutText(ui, "ab", 10, 3, kWhite); },
       [](Ui& ui) { PutText(ui, "■"_sj, 10, 3, kWhite); }, "  \b\b\xe2\x96\xa0", 6 + 7},
      {"a reset and the colour in one SGR",
       [](Ui& ui) { PutText(ui, "ab", 10, 3, kRed + kReverse); },
       [](Ui& ui) {
         // The "a" is redrawn as it was, so just the "b" goes out. Its cell loses reverse and
         // turns green: the empty first parameter of ESC [;32m counts as 0 and resets, then 32
         // sets the colour, in six bytes.
         PutText(ui, "a", 10, 3, kRed + kReverse);
         PutText(ui, "b", 11, 3, kGreen);
       },
       "\x1b[;32mb", 1 + 6 + 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ui.screen = TextScreenState{};
    c.before(ui);
    Presenter presenter(kNarrowAllMode.presenter);
    TerminalModel model(kNarrowAllMode.terminal);
    FeedChecked(model, presenter.Frame(Screen(ui), {}));
    c.after(ui);
    const std::string out = presenter.Frame(Screen(ui), {});
    FeedChecked(model, out);
    // Short output still has to be right, so the model is compared with a repaint as well.
    EXPECT_TRUE(model.Visible() == Repaint(ui, kNarrowAllMode).Visible())
        << DiffRows(model, Repaint(ui, kNarrowAllMode));
    EXPECT_NE(out.find(c.expected), std::string::npos) << ::testing::PrintToString(out);
    EXPECT_LE(out.size(), c.most) << ::testing::PrintToString(out);
  }
}

// Overwriting one half of a wide glyph leaves the other half without a partner. It must appear as
// one blank, so that the columns after it stay where they were.
TEST_F(PresenterTest, OrphanHalvesShowAsBlanksWithoutShiftingLaterColumns) {
  struct Case {
    std::string_view name;
    std::string_view text;  // written over "漢字かな|" at column 10
    int column;
    std::string_view narrow;
    std::string_view wide;
  };
  const std::string pad(10, ' ');
  // The old text has its kanji and kana at columns 10, 12, 14 and 16 and the bar at 18. "漢" at
  // column 13 replaces the right half of one glyph and the left half of the next, so columns 12
  // and 15 turn blank: "漢~ 漢~ な~|".
  const Case cases[] = {
      {"left half of a kanji", "a", 10, "a 字~か~な~|", "a 字~か~な~|"},
      {"right half of a kanji", "b", 11, " b字~か~な~|", " b字~か~な~|"},
      {"right half of one and left half of the next", "xy", 11, " xy か~な~|", " xy か~な~|"},
      {"a kanji one column later", "漢"_sj, 13, "漢~ 漢~ な~|", "漢~ 漢~ な~|"},
      {"an ambiguous glyph one column later", "■"_sj, 13, "漢~ ■  な~|", "漢~ ■~ な~|"},
      {"a line piece one column later", "\x86\xA2", 13, "漢~ ── な~|", "漢~ ─~ な~|"},
      {"an ambiguous glyph over a right half and a letter", "■"_sj, 17, "漢~字~か~ ■",
       "漢~字~か~ ■~"},
      {"a control byte over a right half", "\x01", 15, "漢~字~ ?な~|", "漢~字~ ?な~|"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const Mode& mode : kUtf8Modes) {
      SCOPED_TRACE(mode.name);
      ui.screen = TextScreenState{};
      PutText(ui, "漢字かな|"_sj, 10, 2, kWhite);
      Presenter presenter(mode.presenter);
      TerminalModel incremental(mode.terminal);
      FeedChecked(incremental, presenter.Frame(Screen(ui), {}));
      PutText(ui, c.text, c.column, 2, kWhite);
      FeedChecked(incremental, presenter.Frame(Screen(ui), {}));
      const std::string expected = pad + std::string(Pick(mode, c.narrow, c.wide, ""));
      // The diff and the repaint are both held against the literal row. Comparing them just with
      // each other would miss a mistake they share.
      EXPECT_EQ(incremental.Dump(2), expected) << "after a diff";
      EXPECT_EQ(Repaint(ui, mode).Dump(2), expected) << "after a repaint";
    }
  }
}

// True when the output holds no control byte other than ESC, BS, CR and LF.
::testing::AssertionResult OnlySafeBytes(std::string_view out) {
  for (std::size_t i = 0; i < out.size(); ++i) {
    // Where char is signed, the bytes of multi-byte text are negative and would count as below
    // 0x20 without this cast.
    const auto b = static_cast<unsigned char>(out[i]);
    if ((b < 0x20 && b != 0x1B && b != '\b' && b != '\r' && b != '\n') || b == 0x7F)
      return ::testing::AssertionFailure() << "byte " << static_cast<int>(b) << " at " << i;
  }
  return ::testing::AssertionSuccess();
}

TEST_F(PresenterTest, ControlBytesInThePlanesAreNeverSentRaw) {
  // Every byte value in every position of both planes, from a fixed pseudo-random sequence.
  std::uint32_t seed = 12345;
  // The seed is captured by reference, so the sequence runs on through rounds and modes, yet a
  // failing run repeats exactly. The value comes from bits 16 to 23 because the low bits of such a
  // generator repeat after short periods.
  const auto next = [&seed] {
    seed = seed * 1103515245u + 12345u;
    return static_cast<std::uint8_t>(seed >> 16);
  };
  for (const Mode& mode : {kNarrowMode, kWideMode, kSjisMode}) {
    SCOPED_TRACE(mode.name);
    // The presenter outlives the rounds, so the second and third frames are diffs between two
    // random screens, which a repaint wouldn't exercise.
    Presenter presenter(mode.presenter);
    TerminalModel model(mode.terminal);
    for (int round = 0; round < 3; ++round) {
      ui.screen = TextScreenState{};
      auto& planes = ui.screen.planes;
      for (std::size_t i = 0; i < kScreenBytes; ++i) {
        planes.chars[i] = next();
        planes.attrs[i] = next();
      }
      // Some pairs that read as double-byte characters, valid or not.
      for (std::size_t i = 0; i + 3 < kScreenBytes; i += 16) {
        // The first cell gets a low byte under 0x80, the next cell the same byte plus 0x80, which
        // still fits in eight bits, and both share the high byte. The loop bound keeps i + 3
        // inside the plane.
        planes.chars[i] = next() & 0x7F;
        planes.chars[i + 2] = planes.chars[i] + 0x80;
        planes.chars[i + 3] = planes.chars[i + 1];
      }
      const std::string frame = presenter.Frame(planes, {5, 5, round == 1});
      EXPECT_TRUE(OnlySafeBytes(frame));
      // ESC is allowed by the byte check, so the model has to catch sequences it doesn't
      // understand.
      FeedChecked(model, frame);
      EXPECT_TRUE(OnlySafeBytes(presenter.FinalText(planes, kRows)));
    }
  }
  ui.screen = TextScreenState{};
  // The length is given because the text holds a zero byte; a plain C string would end before it
  // and lose the "x". Eight control bytes show as "?", the zero byte as a blank.
  PutGraphicChars(ui, std::string("\x01\x07\x08\x09\x0a\x0d\x1b\x7f\x00x", 10), 0, 0);
  EXPECT_EQ(Repaint(ui, kNarrowMode).Dump(0), "???????? x");
}

TEST_F(PresenterTest, FinalTextIsPlainColouredLines) {
  ui.screen = TextScreenState{};
  PutText(ui, "ab", 0, 0, kRed);
  PutText(ui, "c", 0, 1, kWhite);
  // Colour is reset before the line break so that it doesn't carry on into the next line. White
  // needs no sequence, an empty row gives just its line break, and the text closes with a reset.
  EXPECT_EQ(Presenter().FinalText(Screen(ui), 3), "\x1b[0;31mab\x1b[0m\r\nc\r\n\r\n\x1b[0m");

  ui.screen = TextScreenState{};
  PutText(ui, "予定■ x  "_sj, 0, 0, kRed);
  PutText(ui, "ｶﾅ 日"_sj, 2, 1, kCyan + kReverse);
  PutText(ui, "end   "_sj, 10, 1, kWhite);
  for (const Mode& mode : kUtf8Modes) {
    SCOPED_TRACE(mode.name);
    const std::string text = Presenter(mode.presenter).FinalText(Screen(ui), 2);
    EXPECT_TRUE(OnlySafeBytes(text));
    EXPECT_EQ(text.find(" \r\n"), std::string::npos) << "trailing blanks";
    // "H" ends a cursor positioning sequence, and the drawn text has no capital H that could be
    // mistaken for one.
    EXPECT_EQ(text.find('H'), std::string::npos) << "no cursor positioning";
    // Stops the test here if the text is too short, since the subtraction below would wrap around
    // and substr would throw.
    ASSERT_GE(text.size(), 4u);
    EXPECT_EQ(text.substr(text.size() - 4), "\x1b[0m");
    TerminalModel model(mode.terminal);
    FeedChecked(model, text);
    EXPECT_EQ(model.Dump(0), Pick(mode, "予~定~■  x", "予~定~■~ x", ""));
    EXPECT_EQ(model.Dump(1), "  ｶﾅ 日~   end");
    EXPECT_EQ(model.Dump(2), "");
    // Two rows were asked for and both end in a line break, which leaves the cursor at the start
    // of the row below them.
    EXPECT_EQ(model.cursor_row(), 2);
    EXPECT_EQ(model.cursor_column(), 0);
    EXPECT_EQ(model.At(0, 0).foreground, 31);
    EXPECT_EQ(model.At(4, 0).foreground, 31);
    // The kana, the blank between them and the kanji take columns 2 to 6; the blank must be
    // reversed like its neighbours.
    for (int column = 2; column < 7; ++column) {
      EXPECT_TRUE(model.At(column, 1).reverse) << column;
      EXPECT_EQ(model.At(column, 1).foreground, 36) << column;
    }
    EXPECT_FALSE(model.At(10, 1).reverse);
    EXPECT_EQ(model.At(10, 1).foreground, 39);
  }
}

// The notice is in Japanese in the terminal's charset, with the size, and cut at a character one
// column short of the edge, so that it never wraps.
TEST_F(PresenterTest, TooSmallNoticeFitsOnOneLine) {
  struct Case {
    int columns;
    std::string shown;  // what the terminal shows on its first row
  };
  // With 8 columns 7 may be used: "端末を" and a blank. With 30 the limit is 29, and one more
  // character after the 28 columns shown would make 30. That counts "×" as two columns, and the
  // narrow terminal is expected to cut at the same character although it shows "×" in one.
  const Case cases[] = {
      {60, "端末を 80×24 以上にしてください (現在 60×10)"},
      {30, "端末を 80×24 以上にしてくだ"},  // 28 bytes in Shift-JIS
      {8, "端末を"},                        // and a blank
      {1, ""},
  };
  for (const Mode& mode : {kNarrowMode, kWideMode, kSjisMode, kEucMode}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(mode.name) + " " + std::to_string(c.columns));
      Presenter presenter(mode.presenter);
      ui.screen = TextScreenState{};
      PutText(ui, "予定"_sj, 0, 0, kWhite);
      // Shows the cursor first, so that the notice has one to hide.
      presenter.Frame(Screen(ui), {0, 0, true});
      TerminalModelOptions terminal = mode.terminal;
      terminal.columns = c.columns;
      terminal.rows = 10;
      TerminalModel model(terminal);
      // Leaves text on the first row that the notice must remove even where no character of its
      // own fits, as with one column.
      model.Feed("junk");
      FeedChecked(model, presenter.TooSmallNotice(c.columns, 10));
      EXPECT_FALSE(model.cursor_visible());
      std::string shown = model.Dump(0);
      // "×" is one or two columns wide depending on the mode; without the right-column marks a
      // single expected string serves them all.
      std::erase(shown, '~');
      EXPECT_EQ(shown, c.shown);
      EXPECT_EQ(model.Dump(1), "");
      EXPECT_EQ(model.At(c.columns - 1, 0).glyph, " ");
    }
  }
}

// On a terminal of 24 rows the last row of the planes (the function-key line) is left out, and
// the cursor is never placed there; with 25 rows again everything is repainted.
TEST_F(PresenterTest, TwentyFourRowsLeaveOutTheLastRow) {
  for (const Mode& mode : {kNarrowMode, kSjisMode, kEucMode}) {
    SCOPED_TRACE(mode.name);
    ui.screen = TextScreenState{};
    PutText(ui, "上の行 row 23"_sj, 0, 23, kCyan);
    PutText(ui, " ON 設　定 前　月"_sj, 0, 24, kCyan + kReverse);
    PutText(ui, "予z"_sj, 77, 24, kWhite);
    Presenter presenter(mode.presenter);
    // Set before the first frame, so the presenter leaves out row 24 from the start. The model is
    // given the same number of rows below.
    presenter.SetShownRows(kFewestRows);
    TerminalModelOptions options = mode.terminal;
    options.rows = kFewestRows;
    TerminalModel model(options);
    FeedChecked(model, presenter.Frame(Screen(ui), {4, 24, true}));
    EXPECT_EQ(model.Dump(23), "上~の~行~ row 23");
    // Output for a 25th row could scroll this terminal and push the text of row 23 up to here.
    EXPECT_EQ(model.Dump(22), "");
    // The cursor was asked for on row 24, which this terminal doesn't have, so it must be hidden
    // rather than moved to another row.
    EXPECT_FALSE(model.cursor_visible());
    // A change on the last row alone sends nothing; the cursor shows on a row the terminal has.
    PutText(ui, "次"_sj, 18, 24, kYellow);
    EXPECT_EQ(presenter.Frame(Screen(ui), {4, 24, false}), "");
    FeedChecked(model, presenter.Frame(Screen(ui), {3, 23, true}));
    EXPECT_TRUE(model.cursor_visible());
    EXPECT_EQ(model.cursor_row(), 23);
    EXPECT_EQ(model.cursor_column(), 3);
    EXPECT_EQ(model.Dump(23), "上~の~行~ row 23");

    // The new model shows junk and has 25 rows, so a frame holding just the added row would fail
    // the comparison with a repaint.
    presenter.SetShownRows(kRows);
    TerminalModel full = DirtyTerminal(mode);
    FeedChecked(full, presenter.Frame(Screen(ui), {}));
    EXPECT_TRUE(full.Visible() == Repaint(ui, mode).Visible()) << DiffRows(full, Repaint(ui, mode));
  }
}

}  // namespace
}  // namespace console

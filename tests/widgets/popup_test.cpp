/*
 * Feeds scripted key events to the menu key reader and the selection list, and calls the box, the
 * busy banner, the bell and the category colours directly, then compares return codes, cells and
 * colours with fixed expectations. Keys are queued before the call, and a script has to end with a
 * key that finishes the call or with a quit event, which leaves it by exception. Frames are
 * compared as Shift_JIS bytes, where one byte fills one cell, and other rows as UTF-8 text. Screen
 * and console belong to the fixture, so tables that draw repeatedly reset them before each case.
 */
#include "widgets/popup.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "console/console_text.h"
#include "console/encoding.h"
#include "console/keyboard.h"
#include "data/category.h"
#include "support/headless.h"

namespace widgets {
namespace {

using console::PcKey;
using console::TermEvent;
using testing_support::Char;
using testing_support::Enter;
using testing_support::Esc;
using testing_support::Key;
using testing_support::Tab;

const TermEvent kUp = Key(PcKey::Up);
const TermEvent kDown = Key(PcKey::Down);
const TermEvent kLeft = Key(PcKey::Left);
const TermEvent kRight = Key(PcKey::Right);

// Keys that no list or menu reacts to: a letter, a digit, a blank, kanji (one with the trail
// byte 0x5C), a half-width kana and a function key that sends nothing.
std::vector<TermEvent> IgnoredKeys() {
  return {Char("a"),
          Char("7"),
          Char(" "),
          Char(std::string("漢"_sj)),
          Char(std::string("表"_sj)),
          Char(std::string("ｱ"_sj)),
          Key(PcKey::F1)};
}

class PopupTest : public testing_support::HeadlessTest {
 protected:
  void PushAll(const std::vector<TermEvent>& events) {
    for (const auto& e : events) keys_.Push(e);
  }
  // The colour of every cell of the 20-column item at list row i, or -2 when they differ.
  int ItemColour(int column, int row, int i) {
    // Items start two rows below the top, after the frame and the title, and two columns in, after
    // the frame character. With column 30 and row 5, item 1 covers columns 32-51 of row 8.
    const int first = ColourAt(column + 2, row + 2 + i);
    for (int c = column + 2; c < column + 2 + widgets::kListItemWidth; ++c) {
      // A mixed item gets a value that is no colour, so a comparison with one expected colour
      // fails.
      if (ColourAt(c, row + 2 + i) != first) return -2;
    }
    return first;
  }
};

// ---------------------------------------------------------------------------------------------
// ReadMenuKey

using PopupMenuKeyTest = PopupTest;

TEST_F(PopupMenuKeyTest, MapsTheSevenKeysAndIgnoresEveryOtherKey) {
  const struct {
    TermEvent key;
    MenuKey expected;
  } kCases[] = {
      {Enter(), widgets::MenuKey::kReturn},
      {kRight, widgets::MenuKey::kRight},
      {kLeft, widgets::MenuKey::kLeft},
      {Tab(), widgets::MenuKey::kTab},
      {Esc(), widgets::MenuKey::kEsc},
      {kDown, widgets::MenuKey::kDown},
      {kUp, widgets::MenuKey::kUp},
      // The control codes themselves, as a terminal without cursor-key sequences sends them.
      {Char("\x0a"), widgets::MenuKey::kDown},
      {Char("\x0b"), widgets::MenuKey::kUp},
      {Char("\x08"), widgets::MenuKey::kLeft},
      {Char("\x0c"), widgets::MenuKey::kRight},
  };
  for (const auto& c : kCases) {
    // The seven ignored keys come first, so a single call has to drop them all and return only for
    // the eighth. An empty queue afterwards shows that it read exactly that far.
    PushAll(IgnoredKeys());
    keys_.Push(c.key);
    EXPECT_EQ(ReadMenuKey(ui), c.expected) << "expected " << static_cast<int>(c.expected);
    EXPECT_EQ(keys_.Remaining(), 0u);
  }
  // Ignored keys are dropped silently: no bell is pending after all the cases.
  EXPECT_EQ(ui.console.pending_bells, 0);
}

// The ignored letter keeps the call waiting, so the quit event is what ends it, as an exception
// and not as a menu key.
TEST_F(PopupMenuKeyTest, InterruptEndsTheWait) {
  keys_.Push(Char("a"));
  keys_.Push(TermEvent::Quit());
  EXPECT_THROW(ReadMenuKey(ui), console::QuitRequest);
}

// ---------------------------------------------------------------------------------------------
// DrawPopupBox

using PopupBoxTest = PopupTest;

// One blank, twelve two-byte frame characters and one blank: 1 + 24 + 1 = 26 bytes for 26 cells.
// The blanks at both ends belong to the box and carry its colour.
constexpr std::string_view kTopSjis =
    " \x86\xAE\x86\xA2\x86\xA2\x86\xA2\x86\xA2\x86\xA2\x86\xA2\x86\xA2\x86\xA2\x86\xA2\x86\xA2\x86"
    "\xB2 ";
constexpr std::string_view kMiddleSjis = " \x86\xA4                    \x86\xA4 ";
constexpr std::string_view kBottomSjis =
    " \x86\xB6\x86\xA2\x86\xA2\x86\xA2\x86\xA2\x86\xA2\x86\xA2\x86\xA2\x86\xA2\x86\xA2\x86\xA2\x86"
    "\xBA ";

TEST_F(PopupBoxTest, RowsBytesAndColoursForSeveralSizes) {
  // n is the index of the last item, so -1 gives a box with a title row and no items. Column 1
  // puts the box against the left screen edge, and n = 19 at row 0 is the tallest case.
  const struct { int n, column, row; } kCases[] = {{-1, 29, 9}, {0, 10, 3}, {2, 1, 0}, {19, 40, 0}};
  for (const auto& c : kCases) {
    SCOPED_TRACE("n=" + std::to_string(c.n) + " column=" + std::to_string(c.column) +
                 " row=" + std::to_string(c.row));
    // Without a fresh screen the previous box would still stand there and fail the checks for
    // untouched cells.
    ui.screen = console::TextScreenState{};
    DrawPopupBox(ui, console::kBlue, c.n, c.column, c.row);
    // The box begins one cell left of the given column, because of its leading blank.
    const int left = c.column - 1;
    // Below the top come one title row and n + 1 item rows, so the bottom is at row + n + 3: for n
    // = 2 at row 0 that is row 5, and for n = -1 at row 9 it is row 11.
    const int bottom = c.row + c.n + 3;
    EXPECT_EQ(console::RowSjis(ui, c.row, left, 26), kTopSjis);
    for (int r = c.row + 1; r < bottom; ++r)
      EXPECT_EQ(console::RowSjis(ui, r, left, 26), kMiddleSjis) << "row " << r;
    EXPECT_EQ(console::RowSjis(ui, bottom, left, 26), kBottomSjis);
    for (int r = c.row; r <= bottom; ++r) {
      for (int col = left; col < left + 26; ++col) {
        // ASSERT stops at the first wrong cell; with EXPECT a wrong colour would be reported for
        // hundreds of cells.
        ASSERT_EQ(ColourAt(col, r), console::kBlue + console::kReverse) << col << "," << r;
      }
      // Nothing outside the 26 columns.
      if (left > 0) {
        // Skipped when the box touches the left edge, where there is no column to look at.
        EXPECT_EQ(Attr(left - 1, r), console::kAttrWhite);
      }
      EXPECT_EQ(Attr(left + 26, r), console::kAttrWhite);
    }
    if (bottom + 1 < console::kRows) {
      EXPECT_EQ(Row(bottom + 1), std::string(80, ' '));
    }
    if (c.row > 0) {
      EXPECT_EQ(Row(c.row - 1), std::string(80, ' '));
    }
  }
}

TEST_F(PopupBoxTest, ReadsAsABox) {
  DrawPopupBox(ui, 0, 0, 3, 1);
  // The dump covers rows 0 to 5 and drops trailing blanks, so the box's right-hand blank does not
  // appear. The three leading blanks are columns 0 and 1 and the box's own blank at column 2.
  EXPECT_EQ(Dump(0, 5),
            "\n"
            "   ┌──────────┐\n"
            "   │                    │\n"
            "   │                    │\n"
            "   └──────────┘\n"
            "\n");
}

// ---------------------------------------------------------------------------------------------
// SelectFromList

using PopupListTest = PopupTest;

constexpr int kListColumn = 30;
constexpr int kListRow = 5;
constexpr console::ColorCode kListColour = console::kCyan;

// RETURN reports the item's index and right reports 100 plus the index, while esc, tab and left
// report 99, 88 and 77 wherever the cursor is. For "right after wrapping up", up moves from item 0
// to item 2, so the code is 100 + 2 = 102 and item 2 is the one in normal video.
TEST_F(PopupListTest, KeysOnAThreeItemList) {
  const std::vector<std::string> items = {"one", "two", "three"};
  const struct {
    const char* name;
    std::vector<TermEvent> keys;
    int expected;  // the number the list reports
    int cursor;    // the item shown in normal video at the end
  } kCases[] = {
      {"return on the first", {Enter()}, 0, 0},
      {"down once", {kDown, Enter()}, 1, 1},
      {"return on the third", {kDown, kDown, Enter()}, 2, 2},
      {"down on the third wraps to the first", {kDown, kDown, kDown, Enter()}, 0, 0},
      {"up on the first wraps to the third", {kUp, Enter()}, 2, 2},
      {"up twice", {kUp, kUp, Enter()}, 1, 1},
      {"down then up", {kDown, kUp, Enter()}, 0, 0},
      {"right on the first", {kRight}, 100, 0},
      {"right on the third", {kDown, kDown, kRight}, 102, 2},
      {"right after wrapping up", {kUp, kRight}, 102, 2},
      {"esc on the first", {Esc()}, 99, 0},
      {"esc on the second", {kDown, Esc()}, 99, 1},
      {"esc on the third", {kUp, Esc()}, 99, 2},
      {"tab", {kDown, Tab()}, 88, 1},
      {"left", {kDown, kDown, kLeft}, 77, 2},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    ui.screen = console::TextScreenState{};
    // Every key comes after keys the list ignores.
    for (const auto& k : c.keys) {
      // Ignored keys before each real key show that they neither move the cursor nor end the list.
      PushAll(IgnoredKeys());
      keys_.Push(k);
    }
    EXPECT_EQ(SelectFromList(ui, "title", kListColour, items, 2, kListColumn, kListRow).Code(),
              c.expected);
    EXPECT_EQ(keys_.Remaining(), 0u);
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(ItemColour(kListColumn, kListRow, i),
                i == c.cursor ? kListColour : kListColour + console::kReverse)
          << "item " << i;
    }
  }
}

// The last index, not the size of the vector, decides how many items take part. With 0, up and
// down both wrap back to item 0, so right reports the base plus 0.
TEST_F(PopupListTest, LastIndexZeroKeepsTheCursorOnTheOnlyItem) {
  const std::vector<std::string> items = {"only", "hidden"};
  for (const auto& k : {kDown, kUp}) {
    keys_.Push(k);
    keys_.Push(k);
  }
  keys_.Push(kRight);
  EXPECT_EQ(SelectFromList(ui, "t", kListColour, items, 0, kListColumn, kListRow).Code(),
            widgets::kMenuRightBase + 0);
  EXPECT_EQ(Row(kListRow + 2, kListColumn + 2, 20), "[only              ]");
  EXPECT_EQ(ItemColour(kListColumn, kListRow, 0), kListColour);
  // The box has one item row: its bottom follows at once, and the second item is not shown.
  EXPECT_EQ(console::RowSjis(ui, kListRow + 3, kListColumn - 1, 26), kBottomSjis);
  EXPECT_EQ(Row(kListRow + 4), std::string(80, ' '));
}

// The items fill rows 2 to 21 and the bottom frame lands on 0 + 19 + 3 = 22, which leaves row 23
// untouched.
TEST_F(PopupListTest, TwentyItemsAtRowZeroEndOnRow22) {
  std::vector<std::string> items;
  for (int i = 0; i < 20; ++i) items.push_back("item" + std::to_string(i));
  keys_.Push(Esc());
  EXPECT_EQ(SelectFromList(ui, "title", kListColour, items, 19, 10, 0).Code(),
            static_cast<int>(widgets::MenuKey::kEsc));
  EXPECT_EQ(console::RowSjis(ui, 0, 9, 26), kTopSjis);
  EXPECT_EQ(Row(1, 9, 26), " │title               │ ");
  for (int i = 0; i < 20; ++i) {
    // Large enough for the UTF-8 form: two frame characters of three bytes, two blanks, two
    // brackets and 18 bytes of item make 28, plus the closing zero.
    char expected[32];
    std::snprintf(expected, sizeof expected, " │[%-18s]│ ",
                  items[static_cast<std::size_t>(i)].c_str());
    EXPECT_EQ(Row(2 + i, 9, 26), expected) << "item " << i;
  }
  EXPECT_EQ(console::RowSjis(ui, 22, 9, 26), kBottomSjis);
  EXPECT_EQ(Row(23), std::string(80, ' '));
  EXPECT_EQ(Attr(9, 23), console::kAttrWhite);
}

TEST_F(PopupListTest, TitleAndItemsInReverseVideoTheCursorItemInNormalVideo) {
  const std::vector<std::string> items = {"a", "b", "c", "d"};
  keys_.Push(kDown);
  keys_.Push(kDown);
  // Thrown out of the waiting list, so the screen is checked as it looks during the selection,
  // with the cursor on item 2 after two downs.
  keys_.Push(TermEvent::Quit());  // stop while the list waits, to look at the screen
  EXPECT_THROW(SelectFromList(ui, "TITLE", kListColour, items, 3, kListColumn, kListRow).Code(),
               console::QuitRequest);
  EXPECT_EQ(Row(kListRow + 1, kListColumn + 2, 5), "TITLE");
  for (int c = kListColumn + 2; c < kListColumn + 7; ++c) {
    EXPECT_EQ(ColourAt(c, kListRow + 1), kListColour + console::kReverse);
  }
  EXPECT_EQ(ItemColour(kListColumn, kListRow, 0), kListColour + console::kReverse);
  EXPECT_EQ(ItemColour(kListColumn, kListRow, 1), kListColour + console::kReverse);
  EXPECT_EQ(ItemColour(kListColumn, kListRow, 2), kListColour);
  EXPECT_EQ(ItemColour(kListColumn, kListRow, 3), kListColour + console::kReverse);
  // The frame around the items stays in reverse video.
  EXPECT_EQ(ColourAt(kListColumn - 1, kListRow + 4), kListColour + console::kReverse);
  // This is the cursor item's own row, 2 + 2 below the top. Normal video covers just its 20 cells,
  // columns 32-51, and ends before the frame at 52.
  EXPECT_EQ(ColourAt(kListColumn + 22, kListRow + 4), kListColour + console::kReverse);
}

// The width of 18 counts Shift_JIS bytes, so it agrees with the cells on screen. It is a minimum,
// not a limit: a longer item is printed whole.
TEST_F(PopupListTest, ItemsArePaddedByBytesLikePrintfAndLongItemsAreNotCut) {
  const std::vector<std::string> items = {
      "",
      "x",
      std::string("予定"_sj),                      // 4 bytes: 14 blanks follow
      std::string("ちょうど九文字です"_sj),        // exactly 18 bytes
      std::string("ｶﾀｶﾅ"_sj),                      // half-width kana: one byte each
      std::string("とても長い予定の項目です"_sj),  // 24 bytes: runs past the box
  };
  keys_.Push(Esc());
  SelectFromList(ui, "", 0, items, static_cast<int>(items.size()) - 1, kListColumn, kListRow)
      .Code();
  for (std::size_t i = 0; i < items.size(); ++i) {
    char expected[64];
    // snprintf returns the length of the text, which is also the number of cells to compare: 20
    // for items of up to 18 bytes, and 1 + 24 + 1 = 26 for the last one, which overwrites the
    // right frame.
    const int n = std::snprintf(expected, sizeof expected, "[%-18s]", items[i].c_str());
    EXPECT_EQ(console::RowSjis(ui, kListRow + 2 + static_cast<int>(i), kListColumn + 2, n),
              expected)
        << "item " << i;
  }
  EXPECT_EQ(Row(kListRow + 7, kListColumn + 2, 26), "[とても長い予定の項目です]");
}

TEST_F(PopupListTest, ArraysOfStringViewsAndTheLastIndexLimitedToTheItems) {
  keys_.Push(kUp);
  keys_.Push(Enter());
  // Last index 5 on two items: the list shows the two, and ↑ wraps to the second.
  EXPECT_EQ(
      SelectFromList(ui, "t", kListColour, {"first"_sj, "second"_sj}, 5, kListColumn, kListRow)
          .Code(),
      1);
  // With the last index cut from 5 to 1 the bottom frame stands at row 5 + 1 + 3 = 9, which is
  // kListRow + 4.
  EXPECT_EQ(console::RowSjis(ui, kListRow + 4, kListColumn - 1, 26), kBottomSjis);

  const std::array<std::string_view, 3> menu = {"a", "b", "c"};
  keys_.Push(kDown);
  keys_.Push(kRight);
  // One step down and then right gives 100 + 1; the list accepts a std::array as well as a vector
  // or a braced list.
  EXPECT_EQ(SelectFromList(ui, "t", kListColour, menu, 2, kListColumn, kListRow).Code(), 101);
}

// The first call ends on item 1. The second gets RETURN alone and reports 0, so no cursor position
// is carried over between calls.
TEST_F(PopupListTest, EveryCallStartsOnTheFirstItem) {
  const std::vector<std::string> items = {"a", "b", "c"};
  keys_.Push(kDown);
  keys_.Push(Enter());
  EXPECT_EQ(SelectFromList(ui, "t", kListColour, items, 2, kListColumn, kListRow).Code(), 1);
  keys_.Push(Enter());
  EXPECT_EQ(SelectFromList(ui, "t", kListColour, items, 2, kListColumn, kListRow).Code(), 0);
}

// ---------------------------------------------------------------------------------------------
// ShowBusyBanner

using PopupBannerTest = PopupTest;

// Kind 3 stands at row 18, the other kinds at row 9. Each text is 12 cells wide and starts at
// column 34.
TEST_F(PopupBannerTest, TextRowAndBlinkingRedAttributeForEachKind) {
  const struct {
    int kind;
    const char* text;
    int row;
  } kCases[] = {
      {0, "書き込み中！", 9},  {1, "削  除  中！", 9}, {2, "書き込み中！", 9},
      {3, "検　索  中！", 18}, {4, "削  除  中！", 9}, {5, "書き込み中！", 9},
      {6, "書き込み中！", 9},
  };
  constexpr std::uint8_t kBlinkingRed =
      console::kAttrShown | console::kAttrBlink | console::kAttrReverse | console::kAttrRed;
  for (const auto& c : kCases) {
    SCOPED_TRACE("kind " + std::to_string(c.kind));
    ui.screen = console::TextScreenState{};
    // The banner leaves its blinking red attribute in the console, so without this reset the next
    // case would begin with it already set.
    ui.console = console::ConsoleState{};
    ShowBusyBanner(ui, c.kind);
    // The box: columns 28-53, rows row to row + 2, red reverse video.
    EXPECT_EQ(console::RowSjis(ui, c.row, 28, 26), kTopSjis);
    EXPECT_EQ(console::RowSjis(ui, c.row + 2, 28, 26), kBottomSjis);
    // The row adds up to the box width: 1 blank, 2 frame, 3 blanks, 12 text, 5 blanks, 2 frame and
    // 1 blank make 26 cells.
    EXPECT_EQ(Row(c.row + 1, 28, 26), std::string(" │   ") + c.text + "     │ ");
    for (int col = 28; col < 54; ++col) {
      // Only the 12 text cells, columns 34-45, blink; the blanks beside them keep the plain
      // reverse red of the box.
      const bool text_cell = col >= 34 && col < 46;
      if (text_cell) {
        EXPECT_EQ(Attr(col, c.row + 1), kBlinkingRed) << "column " << col;
      } else {
        EXPECT_EQ(ColourAt(col, c.row + 1), console::kRed + console::kReverse) << "column " << col;
      }
    }
    EXPECT_EQ(Row(c.row + 3), std::string(80, ' '));
    // The console keeps the rendition; the cursor stands after the text.
    EXPECT_EQ(ui.console.attribute, kBlinkingRed);
    EXPECT_EQ(ui.console.row, c.row + 1);
    EXPECT_EQ(ui.console.column, 46);
  }
}

// Covers a negative kind, the first number past the table and a large one. All of them get the box
// at row 9.
TEST_F(PopupBannerTest, UnknownKindDrawsTheBoxButPrintsNothing) {
  for (int kind : {-1, 7, 99}) {
    SCOPED_TRACE("kind " + std::to_string(kind));
    ui.screen = console::TextScreenState{};
    ui.console = console::ConsoleState{};
    ShowBusyBanner(ui, kind);
    EXPECT_EQ(console::RowSjis(ui, 9, 28, 26), kTopSjis);
    EXPECT_EQ(console::RowSjis(ui, 10, 28, 26), kMiddleSjis);
    for (int col = 28; col < 54; ++col)
      EXPECT_EQ(ColourAt(col, 10), console::kRed + console::kReverse);
    // The colour is not switched when there is no text to print, but the cursor has already been
    // moved to where the text would start.
    EXPECT_EQ(ui.console.attribute, console::kAttrWhite);
    EXPECT_EQ(ui.console.row, 10);
    EXPECT_EQ(ui.console.column, 34);
  }
}

// ---------------------------------------------------------------------------------------------
// Beep and data::CategoryColour

using PopupSharedTest = PopupTest;

// Only categories 0 to 2 have a colour of their own; other numbers, negative ones included, give
// 0.
TEST_F(PopupSharedTest, CategoryColours) {
  const struct {
    int category;
    console::ColorCode colour;
  } kCases[] = {{0, 3}, {1, 4}, {2, 6}, {3, 0}, {5, 0}, {-1, 0}, {9, 0}};  // magenta, green, yellow
  for (const auto& c : kCases)
    EXPECT_EQ(data::CategoryColour(c.category), c.colour) << "category " << c.category;
}

TEST_F(PopupSharedTest, BeepRingsTheBellWithoutTouchingTheScreen) {
  // A copy of the planes, so the later comparison is with the contents before the beeps. Two calls
  // leave two bells pending, so they are counted and not merged.
  const auto before = ui.screen.planes;
  Beep(ui);
  Beep(ui);
  EXPECT_EQ(ui.console.pending_bells, 2);
  EXPECT_TRUE(ui.screen.planes == before);
}

}  // namespace
}  // namespace widgets

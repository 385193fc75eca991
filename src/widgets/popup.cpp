/*
 * Draws reverse-video boxes and runs the lists that the user chooses from in them. SelectFromList
 * draws the box, title and items, then loops on ReadMenuKey, repainting just the items the cursor
 * leaves and enters, until a key ends the choice. Its other overloads turn their items into a span
 * of string views and pass them on, and AskConfirmation calls it with fixed items. ShowBusyBanner
 * uses the same box but reads no key and returns with the banner still on screen.
 */
#include "widgets/popup.h"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "console/console_text.h"
#include "console/encoding.h"
#include "console/keyboard.h"
#include "console/ui.h"
#include "widgets/line_chars.h"

namespace widgets {

namespace {

using namespace widgets::pieces;
// Ten two-column pieces span the same 20 columns as kBoxInside, and an item's 18 columns plus its
// brackets fill them too, so these three constants have to change together.
constexpr int kBoxLines = 10;   // horizontal pieces in the top and bottom rows
constexpr int kBoxInside = 20;  // blank columns between the vertical pieces
constexpr int kItemText = 18;   // columns of an item between its brackets

// Banner placement: the box stands at columns 28-53; the text starts at column 34.
constexpr int kBannerBoxColumn = 29;
constexpr int kBannerTextColumn = 34;
constexpr int kBannerRow = 9;
constexpr int kBannerSearchRow = 18;
constexpr std::string_view kBannerRendition = "\x1b[5;41m";

// The confirmation list stands right of the lists it confirms.
constexpr int kConfirmColumn = 51;
constexpr int kConfirmRow = 12;

// An item as "[%-18s]" prints it: padded with blanks to 18 bytes, never cut.
std::string FormatItem(std::string_view item) {
  item = item.substr(0, item.find('\0'));  // %s ends at a zero byte
  std::string out = "[";
  out += item;
  // The size test also guards the unsigned subtraction, which would wrap to a huge count for an
  // item over 18 bytes.
  if (item.size() < static_cast<std::size_t>(kItemText)) out.append(kItemText - item.size(), ' ');
  out += ']';
  return out;
}

// The banner text of a kind; empty for a kind that has none.
std::string_view BannerText(int kind) {
  switch (kind) {
    case 0:
    case 2:
    case 5:
    case 6:
      return "書き込み中！"_sj;
    case 1:
    case 4:
      return "削  除  中！"_sj;
    case 3:
      return "検　索  中！"_sj;
    default:
      return {};
  }
}

}  // namespace

void DrawPopupBox(console::Ui& ui, console::ColorCode colour, int n, int column, int row) {
  const console::ColorCode reverse = colour + console::kReverse;
  // Each row has a blank on either side of the box.
  static const std::string kTop = " " + PieceTop(kBoxLines) + " ";
  static const std::string kBottom = " " + PieceBottom(kBoxLines) + " ";
  static const std::string kMiddle = " " + PieceRow(std::string(kBoxInside, ' ')) + " ";
  console::PutText(ui, kTop, column - 1, row, reverse);
  // For a list, n is the last item index, and the n + 2 inside rows hold the title and items 0 to
  // n. With n = 1 at row 12 the edges fall on rows 12 and 16; the banner's n = -1 leaves a single
  // inside row for its text.
  for (int r = row + 1; r <= row + n + 2; ++r)
    console::PutText(ui, kMiddle, column - 1, r, reverse);
  console::PutText(ui, kBottom, column - 1, row + n + 3, reverse);
}

ListChoice SelectFromList(console::Ui& ui, std::string_view title, console::ColorCode colour,
                          std::span<const std::string_view> items, int last, int column, int row) {
  // With no items last becomes -1: the box shows the title alone, ↑ and ↓ do nothing, and RETURN
  // or → still reports index 0.
  last = std::min({last, static_cast<int>(items.size()) - 1, kMaxListItems - 1});
  const console::ColorCode reverse = colour + console::kReverse;
  const int item_column = column + 2;
  auto draw_item = [&](int i, console::ColorCode c) {
    console::PutText(ui, FormatItem(items[static_cast<std::size_t>(i)]), item_column, row + 2 + i,
                     c);
  };

  DrawPopupBox(ui, colour, last, column, row);
  console::PutText(ui, title, item_column, row + 1, reverse);
  for (int i = 0; i <= last; ++i) draw_item(i, reverse);
  int cursor = 0;
  // The cursor item stands out by being drawn without reverse.
  if (last >= 0) draw_item(cursor, colour);

  for (;;) {
    const MenuKey key = ReadMenuKey(ui);
    switch (key) {
      case MenuKey::kLeft:
      case MenuKey::kTab:
      case MenuKey::kEsc:
        return {key, 0};
      case MenuKey::kRight:
      case MenuKey::kReturn:
        return {key, cursor};
      case MenuKey::kDown:
      case MenuKey::kUp:
        if (last < 0) break;
        draw_item(cursor, reverse);
        // kDown is 1 and kUp is -1, so the key's value is the step. With last = 1, ↓ from item 1
        // reaches 2 and wraps to 0, and ↑ from item 0 reaches -1 and wraps to 1.
        cursor += static_cast<int>(key);
        if (cursor > last) cursor = 0;
        if (cursor < 0) cursor = last;
        draw_item(cursor, colour);
        break;
      default:
        break;
    }
  }
}

ListChoice SelectFromList(console::Ui& ui, std::string_view title, console::ColorCode colour,
                          std::span<const std::string> items, int last, int column, int row) {
  // The views point into the caller's strings, which stay alive because the selection finishes
  // inside this call.
  const std::vector<std::string_view> views(items.begin(), items.end());
  return SelectFromList(ui, title, colour, std::span<const std::string_view>(views), last, column,
                        row);
}

ListChoice SelectFromList(console::Ui& ui, std::string_view title, console::ColorCode colour,
                          std::initializer_list<std::string_view> items, int last, int column,
                          int row) {
  return SelectFromList(ui, title, colour,
                        std::span<const std::string_view>(items.begin(), items.size()), last,
                        column, row);
}

ListChoice AskConfirmation(console::Ui& ui, std::string_view title) {
  // SelectFromList discards no keys itself and starts its cursor on はい, so a leftover RETURN would
  // confirm at once.
  console::FlushKeyboard(ui);
  return SelectFromList(ui, title, console::kYellow, {"はい"_sj, "いいえ"_sj}, 1, kConfirmColumn,
                        kConfirmRow);
}

MenuKey ReadMenuKey(console::Ui& ui) {
  struct KeyOfCode {
    console::KeyCode code;
    MenuKey key;
  };
  // A code missing from this table is skipped by the loop below, so a new list key needs a row
  // here and a case in SelectFromList.
  static constexpr std::array<KeyOfCode, 7> kKeys = {{{console::kKeyReturn, MenuKey::kReturn},
                                                      {console::kKeyRight, MenuKey::kRight},
                                                      {console::kKeyLeft, MenuKey::kLeft},
                                                      {console::kKeyTab, MenuKey::kTab},
                                                      {console::kKeyEsc, MenuKey::kEsc},
                                                      {console::kKeyDown, MenuKey::kDown},
                                                      {console::kKeyUp, MenuKey::kUp}}};
  for (;;) {
    const console::KeyCode code = console::ReadKeyDirect(ui);
    for (const KeyOfCode& k : kKeys) {
      if (k.code == code) return k.key;
    }
  }
}

void ShowBusyBanner(console::Ui& ui, int kind) {
  const int row = kind == kBusySearching ? kBannerSearchRow : kBannerRow;
  DrawPopupBox(ui, console::kRed, -1, kBannerBoxColumn, row);
  console::MoveConsoleCursor(ui, kBannerTextColumn, row + 1);
  const std::string_view text = BannerText(kind);
  // The box is already drawn by now, so such a kind leaves it on screen without text.
  if (text.empty()) return;  // an unknown kind prints nothing
  console::ConsoleWrite(ui, std::string(kBannerRendition) + std::string(text));
}

void Beep(console::Ui& ui) { console::ConsoleWrite(ui, "\a"); }

}  // namespace widgets

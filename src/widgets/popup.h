// Small pieces every dialog and screen shares: the reverse-video pop-up box, the list that the
// user moves through with the cursor keys, its key reader, the blinking "busy" banner shown
// while a file is written, deleted or searched, the console bell and the category colours.
// None of these saves or restores the screen: the caller restores its saved screen before it
// shows the next list.
#pragma once

#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

#include "console/screen.h"
#include "console/ui.h"

namespace widgets {

// The keys the lists react to, with the numbers the menus have always given them.
enum class MenuKey : int {
  kReturn = 0,
  kRight = 66,
  kLeft = 77,
  kTab = 88,
  kEsc = 99,
  kDown = 1,  // ReadMenuKey only
  kUp = -1,   // ReadMenuKey only
};

// → in a list is reported as this plus the cursor index.
inline constexpr int kMenuRightBase = 100;

// How a list selection ended: RETURN or → on the item at `index`, or ←, TAB or ESC.
struct ListChoice {
  MenuKey key = MenuKey::kEsc;
  int index = 0;  // the cursor item for kReturn and kRight

  constexpr bool Is(MenuKey k) const { return key == k; }
  // The item for RETURN and →, else the key's number (77, 88 or 99).
  constexpr int Item() const {
    return key == MenuKey::kReturn || key == MenuKey::kRight ? index : static_cast<int>(key);
  }
  // The number a list reports: the index for RETURN, kMenuRightBase + index for →, else the
  // key's number.
  constexpr int Code() const {
    if (key == MenuKey::kReturn) return index;
    if (key == MenuKey::kRight) return kMenuRightBase + index;
    return static_cast<int>(key);
  }
  // The yes of a confirmation list whose first item is "はい": RETURN on that item, or TAB.
  constexpr bool IsYes() const { return Code() == 0 || key == MenuKey::kTab; }
  bool operator==(const ListChoice&) const = default;
};

// A list shows at most this many items (last index 0-19).
inline constexpr int kMaxListItems = 20;
// Width of one formatted list item, "[%-18s]".
inline constexpr int kListItemWidth = 20;

// Kinds of the busy banner.
inline constexpr int kBusyWriting = 0;    // also kinds 2, 5 and 6
inline constexpr int kBusyDeleting = 1;   // also kind 4
inline constexpr int kBusySearching = 3;  // shown lower on the screen (row 18)

// Draws the 26-column reverse-video box of n + 4 rows whose blank inside starts at column + 2;
// it covers columns column - 1 to column + 24 and rows row to row + n + 3.
void DrawPopupBox(console::Ui& ui, console::ColorCode colour, int n, int column, int row);

// Shows the title and the items 0 to last in a box and lets the user move the cursor with ↑ and
// ↓ (wrapping); returns RETURN or → with the cursor index, or ←, TAB or ESC. The last index is
// limited to the items given and to 20 items. Items longer than 18 bytes are not cut (they run past
// the box).
ListChoice SelectFromList(console::Ui& ui, std::string_view title, console::ColorCode colour,
                          std::span<const std::string> items, int last, int column, int row);
ListChoice SelectFromList(console::Ui& ui, std::string_view title, console::ColorCode colour,
                          std::span<const std::string_view> items, int last, int column, int row);
ListChoice SelectFromList(console::Ui& ui, std::string_view title, console::ColorCode colour,
                          std::initializer_list<std::string_view> items, int last, int column,
                          int row);

// The "はい"/"いいえ" list that confirms a write or a deletion, in yellow at column 51, row 12.
// Keys typed before it shows are discarded first: a key meant for the lists before it (a RETURN
// sent twice, a paste) must not answer it.
ListChoice AskConfirmation(console::Ui& ui, std::string_view title);

// Reads keys without clock or flush until one of RETURN, →, ←, TAB, ESC, ↓ or ↑ comes, and
// returns its code; every other key (double-byte characters included) is ignored.
MenuKey ReadMenuKey(console::Ui& ui);

// Shows the blinking red "writing", "deleting" or "searching" banner of the kind; the console
// keeps the blinking red rendition until the next console colour sequence.
void ShowBusyBanner(console::Ui& ui, int kind);

// Rings the console bell.
void Beep(console::Ui& ui);

}  // namespace widgets

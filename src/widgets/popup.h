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

// What ReadMenuKey and SelectFromList return.
using MenuKeyResult = int;
inline constexpr MenuKeyResult kMenuReturn = 0;  // RETURN (SelectFromList: the cursor index)
inline constexpr MenuKeyResult kMenuRight = 66;  // → (SelectFromList: kMenuRightBase + index)
inline constexpr MenuKeyResult kMenuLeft = 77;   // ←
inline constexpr MenuKeyResult kMenuTab = 88;    // TAB
inline constexpr MenuKeyResult kMenuEsc = 99;    // ESC
inline constexpr MenuKeyResult kMenuDown = 1;    // ↓ (ReadMenuKey only)
inline constexpr MenuKeyResult kMenuUp = -1;     // ↑ (ReadMenuKey only)
inline constexpr MenuKeyResult kMenuRightBase = 100;  // → in a list: 100 + the cursor index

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
// ↓ (wrapping); returns the cursor index for RETURN, kMenuRightBase + index for →, and kMenuLeft,
// kMenuTab or kMenuEsc for those keys. The last index is limited to the items given and to 20
// items. Items longer than 18 bytes are not cut (they run past the box).
MenuKeyResult SelectFromList(console::Ui& ui, std::string_view title, console::ColorCode colour,
                             std::span<const std::string> items, int last, int column, int row);
MenuKeyResult SelectFromList(console::Ui& ui, std::string_view title, console::ColorCode colour,
                             std::span<const std::string_view> items, int last, int column,
                             int row);
MenuKeyResult SelectFromList(console::Ui& ui, std::string_view title, console::ColorCode colour,
                             std::initializer_list<std::string_view> items, int last, int column,
                             int row);

// Reads keys without clock or flush until one of RETURN, →, ←, TAB, ESC, ↓ or ↑ comes, and
// returns its code; every other key (double-byte characters included) is ignored.
MenuKeyResult ReadMenuKey(console::Ui& ui);

// Shows the blinking red "writing", "deleting" or "searching" banner of the kind; the console
// keeps the blinking red rendition until the next console colour sequence.
void ShowBusyBanner(console::Ui& ui, int kind);

// Rings the console bell.
void Beep(console::Ui& ui);

}  // namespace widgets

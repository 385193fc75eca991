/*
 * Rings the bell by writing a BEL character to the console, and maps category numbers to colours
 * through a switch.
 */
#include "editing/popup.h"

#include "console/console_text.h"

namespace editing {

void Beep() { console::ConsoleWrite("\a"); }

console::ColorCode CategoryColour(int category) {
  switch (category) {
    case kCategoryWork:
      return console::kMagenta;
    case kCategoryPrivate:
      return console::kGreen;
    case kCategoryOther:
      return console::kYellow;
    default:
      return 0;
  }
}

}  // namespace editing

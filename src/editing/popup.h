// Small pieces every screen shares: the console bell and the colour of an entry category.
#pragma once

#include "console/screen.h"

namespace editing {

// Category numbers of the schedule entries.
inline constexpr int kCategoryWork = 0;
inline constexpr int kCategoryPrivate = 1;
inline constexpr int kCategoryOther = 2;

// Rings the console bell.
void Beep();
// Colour of a category: work magenta, private green, other yellow, anything else 0.
console::ColorCode CategoryColour(int category);

}  // namespace editing

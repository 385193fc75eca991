// The categories of the schedule entries and the colours they are shown in.
#pragma once

#include "console/screen.h"

namespace data {

// Category numbers of the schedule entries.
inline constexpr int kCategoryWork = 0;
inline constexpr int kCategoryPrivate = 1;
inline constexpr int kCategoryOther = 2;

// Colour of a category: work magenta, private green, other yellow, anything else 0.
console::ColorCode CategoryColour(int category);

}  // namespace data

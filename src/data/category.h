// The categories of the schedule entries and the fuzzy plans, and the colour each is shown in.
#pragma once

#include "console/screen.h"

namespace data {

// Category numbers of the schedule entries.
inline constexpr int kCategoryWork = 0;
inline constexpr int kCategoryPrivate = 1;
inline constexpr int kCategoryOther = 2;

// Colour of a category: work magenta, private green, other yellow, anything else 0.
constexpr console::ColorCode CategoryColour(int category) {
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

}  // namespace data

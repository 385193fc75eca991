// The categories of the schedule entries and the fuzzy plans, and the colour each is shown in.
#pragma once

#include <string_view>

#include "console/encoding.h"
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

// The names of the categories ("仕事", "プライベート", "その他"), Shift-JIS; any other number
// reads as "その他", as the views show it.
inline std::string_view CategoryName(int category) {
  using console::operator""_sj;
  switch (category) {
    case kCategoryWork:
      return "仕事"_sj;
    case kCategoryPrivate:
      return "プライベート"_sj;
    default:
      return "その他"_sj;
  }
}

}  // namespace data

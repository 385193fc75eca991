/*
 * Maps a schedule category number to its display colour; any number outside the three known ones
 * gives 0.
 */
#include "data/category.h"

namespace data {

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

}  // namespace data

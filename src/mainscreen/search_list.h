// S on the main screen: the search of YOTEIKA.DAT by a text, with the hits in a list to choose
// a day from.
#pragma once

#include <optional>

#include "calendar/dates.h"
#include "console/ui.h"
#include "data/model.h"

namespace mainscreen {

// Hits shown at once in the list box.
inline constexpr int kSearchHitsPerPage = 16;

// Asks for a text in the line input box and lists the entries that contain it (full-width and
// half-width forms alike; secret entries are not searched), newest first, with PageUp/PageDown
// (ROLL UP/ROLL DOWN, B/N) through the pages. Returns the date of the hit chosen with RETURN;
// nullopt for ESC, an empty text, or no hit (which beeps). Leaves its drawing on the screen for
// the caller to restore.
std::optional<calendar::Date> SearchEntries(console::Ui& ui, data::Model& model);

}  // namespace mainscreen

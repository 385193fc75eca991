// What an editor, a line operation or an editing menu reports to the screen that opened it.
#pragma once

#include "calendar/dates.h"
#include "console/screen.h"
#include "data/schedule_store.h"

namespace editing {

// The day an editor, a line operation or an editing menu works on: its date, its Monday-first
// weekday and its marker colour (0 when it has no entries).
struct EditedDay {
  calendar::Date date;
  int weekday_index = 0;
  console::ColorCode marker = 0;
};

struct EditOutcome {
  enum class Kind {
    kMarker,   // the day's marker colour: as passed in when the user left, or as the edit left it
    kNothing,  // nothing was done (99)
    kChanged,  // the schedule file was changed; the month is to be reloaded (55)
    kFailed,   // the rewrite failed; the file is as it was (1)
    kLineDeleted,  // one line was deleted: the caller always redraws (9)
  };

  Kind kind = Kind::kNothing;
  console::ColorCode marker = 0;  // for kMarker

  static constexpr EditOutcome Marker(console::ColorCode colour) { return {Kind::kMarker, colour}; }
  static constexpr EditOutcome Of(data::EditResult result) {
    switch (result) {
      case data::EditResult::kChanged:
        return {Kind::kChanged, 0};
      case data::EditResult::kFailed:
        return {Kind::kFailed, 0};
      case data::EditResult::kNothing:
        break;
    }
    return {Kind::kNothing, 0};
  }

  // The number the editors report it as: the marker colour, or 99, 55, 1 and 9.
  constexpr int Code() const {
    switch (kind) {
      case Kind::kMarker:
        return marker;
      case Kind::kNothing:
        return static_cast<int>(data::EditResult::kNothing);
      case Kind::kChanged:
        return static_cast<int>(data::EditResult::kChanged);
      case Kind::kFailed:
        return static_cast<int>(data::EditResult::kFailed);
      case Kind::kLineDeleted:
        return kLineDeletedCode;
    }
    return 0;
  }

  bool Is(data::EditResult result) const { return Code() == static_cast<int>(result); }
  bool operator==(const EditOutcome&) const = default;

  static constexpr int kLineDeletedCode = 9;
};

}  // namespace editing

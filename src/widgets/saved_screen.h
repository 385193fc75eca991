// A scoped save of the screen planes: a screen that opens another one over itself saves its
// planes into a slot and gets them back when the other one is done.
#pragma once

#include <exception>

#include "console/screen.h"
#include "console/ui.h"

namespace widgets {

class SavedScreen {
 public:
  // Saves the planes into the slot.
  SavedScreen(console::Ui& ui, console::ScreenSaveSlot& slot)
      : ui_(ui), slot_(slot), exceptions_(std::uncaught_exceptions()) {
    console::SaveScreen(ui_, slot_);
  }
  // Puts the saved planes back, except while an exception unwinds past it: the program is then
  // ending (or a test stopped a screen), and what that screen drew stays as it was.
  ~SavedScreen() {
    if (std::uncaught_exceptions() == exceptions_) console::RestoreScreen(ui_, slot_);
  }
  SavedScreen(const SavedScreen&) = delete;
  SavedScreen& operator=(const SavedScreen&) = delete;

 private:
  console::Ui& ui_;
  console::ScreenSaveSlot& slot_;
  int exceptions_;
};

}  // namespace widgets

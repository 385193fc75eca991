#include "widgets/saved_screen.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "console/screen.h"
#include "console/ui.h"

namespace widgets {
namespace {

// What a screen drawn over the saved one leaves behind, on each way out of the scope.
TEST(SavedScreenTest, PutsThePlanesBackUnlessAnExceptionUnwinds) {
  console::Ui ui;
  console::PutText(ui, "below", 0, 0, console::kWhite);
  const console::Planes below = ui.screen.planes;

  {
    SavedScreen saved(ui, ui.screen.MainScreenSave);
    EXPECT_TRUE(ui.screen.MainScreenSave.planes == below);
    console::PutText(ui, "over", 0, 5, console::kRed);
  }
  EXPECT_TRUE(ui.screen.planes == below) << "a normal end restores the planes";

  console::Planes drawn;
  try {
    SavedScreen saved(ui, ui.screen.MainScreenSave);
    console::PutText(ui, "over", 0, 5, console::kRed);
    drawn = ui.screen.planes;
    throw std::runtime_error("the program ends");
  } catch (const std::runtime_error&) {
  }
  EXPECT_TRUE(ui.screen.planes == drawn) << "an exception leaves what was drawn";

  // Inside a handler of another exception, a scope of its own still restores at its end.
  try {
    throw std::runtime_error("outer");
  } catch (const std::runtime_error&) {
    {
      SavedScreen saved(ui, ui.screen.EditScreenSave);
      console::PutText(ui, "again", 0, 7, console::kGreen);
    }
    EXPECT_TRUE(ui.screen.planes == drawn);
  }
}

}  // namespace
}  // namespace widgets

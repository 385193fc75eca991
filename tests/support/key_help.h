// Screen tests of the key help: a headless terminal that keeps the planes at every key taken,
// and readers of the help's entry rows from those planes.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <span>
#include <string>
#include <vector>

#include "console/encoding.h"
#include "console/keyboard.h"
#include "support/headless.h"
#include "widgets/commands.h"
#include "widgets/help_screen.h"

namespace testing_support {

// One entry row of the key help as the screen showed it (UTF-8, trailing blanks dropped).
struct ShownHelpRow {
  std::string keys;
  std::string label;
  bool operator==(const ShownHelpRow&) const = default;
};

class KeyHelpTest : public HeadlessTest {
 protected:
  // The keys are taken through the recorder, and the function keys are those the program
  // installs while it runs.
  void SetUp() override;

  // True when the planes show a page of the key help.
  bool IsHelpPage(const console::Planes& planes);
  // The entry rows of every help page among the planes, in order.
  std::vector<ShownHelpRow> HelpRowsShown(const std::vector<console::Planes>& seen);
  // The planes of the help pages among those seen, in order.
  std::vector<console::Planes> HelpPages(const std::vector<console::Planes>& seen);

  // Expects every binding of the table among the rows shown, with the keys the table in force
  // gives it and its label.
  template <typename Command, typename Handler>
  void ExpectEveryBindingShown(std::span<const widgets::Binding<Command, Handler>> table,
                               const std::vector<ShownHelpRow>& shown) {
    for (const widgets::Binding<Command, Handler>& binding : table) {
      const ShownHelpRow expected{
          console::SjisToUtf8(widgets::HelpKeyNames(ui.keyboard.installed, binding.keys))
              .value_or("?"),
          std::string(binding.label)};
      EXPECT_FALSE(expected.label.empty()) << "command " << static_cast<int>(binding.command);
      EXPECT_NE(std::find(shown.begin(), shown.end(), expected), shown.end())
          << "command " << static_cast<int>(binding.command) << ": " << expected.keys << " | "
          << expected.label;
    }
  }

  PlanesAtEachKey recorder_{keys_, ui};
};

}  // namespace testing_support

/*
 * Finds the key help among recorded screens and reads its entries. Row reads only the live screen,
 * so the readers put recorded planes there for a while and restore the current ones before
 * returning.
 */
#include "support/key_help.h"

namespace testing_support {
namespace {

// The text without its trailing blanks.
std::string Trimmed(std::string text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

}  // namespace

void KeyHelpTest::SetUp() {
  HeadlessTest::SetUp();
  recorder_.ClearSeen();
  // Must follow the base SetUp, which assigns a new Ui and would drop a recorder set earlier.
  ui.keyboard.source = &recorder_;
  console::SetFunctionKeys(ui, console::MakeCommandKeyTable(console::PlatformKeyTable()));
}

bool KeyHelpTest::IsHelpPage(const console::Planes& planes) {
  const console::Planes now = ui.screen.planes;
  ui.screen.planes = planes;
  // Nine columns hold the title: one blank plus four double-width characters.
  const bool help = Row(0, 2, 9) == " キー一覧";
  ui.screen.planes = now;
  return help;
}

std::vector<console::Planes> KeyHelpTest::HelpPages(const std::vector<console::Planes>& seen) {
  std::vector<console::Planes> pages;
  for (const console::Planes& planes : seen) {
    if (IsHelpPage(planes)) pages.push_back(planes);
  }
  return pages;
}

std::vector<ShownHelpRow> KeyHelpTest::HelpRowsShown(const std::vector<console::Planes>& seen) {
  const console::Planes now = ui.screen.planes;
  std::vector<ShownHelpRow> rows;
  for (const console::Planes& page : HelpPages(seen)) {
    ui.screen.planes = page;
    for (int row = widgets::kHelpFirstEntryRow;
         row < widgets::kHelpFirstEntryRow + widgets::kHelpRowsPerPage; ++row) {
      ShownHelpRow shown{Trimmed(Row(row, widgets::kHelpKeysColumn, widgets::kHelpKeysWidth)),
                         Trimmed(Row(row, widgets::kHelpLabelColumn, widgets::kHelpLabelWidth))};
      // Unfilled rows of a page are skipped, but a row with only keys or only a label is kept.
      if (!shown.keys.empty() || !shown.label.empty()) rows.push_back(shown);
    }
  }
  ui.screen.planes = now;
  return rows;
}

}  // namespace testing_support

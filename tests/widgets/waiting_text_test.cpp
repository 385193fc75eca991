// The version and "Waiting" text the screens show when LoadSettingsTable reports
// SettingsLoad::kLoaded, and nothing when there is no table.
#include <gtest/gtest.h>

#include <string>

#include "console/console_text.h"
#include "console/screen.h"
#include "data/settings.h"
#include "support/headless.h"
#include "widgets/layout.h"

namespace data {
namespace {

// Checks the version and waiting lines by loading settings, drawing into a fresh in-memory text
// screen, and reading back its characters and attributes.
class WaitingTextTest : public testing_support::HeadlessTest {};

TEST_F(WaitingTextTest, ShowsTheWaitingTextWhenTheFileOpens) {
  // An empty file is enough for kLoaded, as the result depends on the file being there, not on its
  // contents.
  WriteFile("YOTEIKA.TBL", "");
  ui.screen = console::TextScreenState{};
  Settings settings;
  ASSERT_EQ(LoadSettingsTable(settings), SettingsLoad::kLoaded);
  widgets::ShowWaitingText(ui);
  EXPECT_EQ(console::RowSjis(ui, 11),
            std::string(30, ' ') + "YOTEIKA Ver 3.15" + std::string(34, ' '));
  // Each \xA5 is one single-byte Shift-JIS character, so the row is 30 + 14 + 36 = 80 columns.
  EXPECT_EQ(console::RowSjis(ui, 12),
            std::string(30, ' ') + "  Waiting\xA5\xA5\xA5\xA5\xA5" + std::string(36, ' '));
  const auto& attrs = ui.screen.planes.attrs;
  auto attr = [&attrs](int column, int row) {
    // A row takes 160 bytes, two for each of 80 columns, so column 30 of row 11 is at 1760 + 60 =
    // 1820.
    return attrs[static_cast<std::size_t>(row * 160 + column * 2)];
  };
  for (int c = 30; c < 46; ++c) EXPECT_EQ(attr(c, 11), console::AttributeByte(5)) << c;
  for (int c = 30; c < 44; ++c) EXPECT_EQ(attr(c, 12), console::AttributeByte(5)) << c;
  EXPECT_EQ(attr(29, 11), console::AttributeByte(console::kWhite));
  EXPECT_EQ(attr(44, 12), console::AttributeByte(console::kWhite));
}

TEST_F(WaitingTextTest, NothingIsShownWithoutATable) {
  ui.screen = console::TextScreenState{};
  // A copy, not a reference, so that drawing could not change both sides of the comparison.
  const console::Planes blank = ui.screen.planes;
  Settings settings;
  if (LoadSettingsTable(settings) == SettingsLoad::kLoaded) widgets::ShowWaitingText(ui);
  EXPECT_TRUE(ui.screen.planes == blank) << "nothing is shown without a file";
}

}  // namespace
}  // namespace data

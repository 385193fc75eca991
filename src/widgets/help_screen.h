// The key help a screen shows on "?": one row per entry of the screen's key table, with the PC
// keys and the PC-98 keys that give the command and the command's name, in a box over the
// screen (rows 0-23, so it stays clear of the last row); any key closes it.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "console/encoding.h"
#include "console/keyboard.h"
#include "console/ui.h"
#include "widgets/commands.h"

namespace widgets {

// The key that opens the key help on the screens whose tables leave it free.
inline constexpr console::KeyCode kKeyHelp = '?';

// One row of the key help: the keys and the command's name, both Shift-JIS.
struct HelpRow {
  std::string keys;
  std::string label;
};

// Entry rows one page of the help holds; a longer list is shown a page at a time.
inline constexpr int kHelpRowsPerPage = 19;
// Columns of the keys and of the name on an entry row, and their widths.
inline constexpr int kHelpKeysColumn = 2;
inline constexpr int kHelpKeysWidth = 50;
inline constexpr int kHelpLabelColumn = 54;
inline constexpr int kHelpLabelWidth = 24;
// The row of the first entry.
inline constexpr int kHelpFirstEntryRow = 3;

// The keys that give the codes of the set, as the help names them (Shift-JIS): first the keys
// whose entry in the function-key table sends one of the codes, as "PC key / PC-98 key" (one
// name where both are the same, "Shift+F1-F6 / SHIFT+f･1-f･6" for neighbouring function keys
// that send the same), then the keys typed as they are (RETURN, ESC, TAB, BS, space, CTRL+¥,
// letters and symbols; a letter taken in both cases is named in upper case). Kana codes are
// not named.
std::string HelpKeyNames(const console::FunctionKeyTable& installed, const KeySet& keys);

// Appends a row for every entry of the table, in its order, with the keys as the table in force
// names them.
template <typename Command, typename Handler>
void AppendHelpRows(std::vector<HelpRow>& rows, const console::FunctionKeyTable& installed,
                    std::span<const Binding<Command, Handler>> table) {
  for (const Binding<Command, Handler>& binding : table) {
    rows.push_back({HelpKeyNames(installed, binding.keys), console::SjisFromSource(binding.label)});
  }
}

// Shows the rows under the screen's name (Shift-JIS) in a box, a page at a time: on a page
// with more to follow ESC closes the help and any other key shows the next page; on the last
// page any key closes it. The screen is then as it was, byte for byte.
void ShowKeyHelp(console::Ui& ui, std::string_view screen_name, std::span<const HelpRow> rows);

}  // namespace widgets

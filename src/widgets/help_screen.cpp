#include "widgets/help_screen.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>

#include "console/screen.h"
#include "widgets/line_chars.h"
#include "widgets/saved_screen.h"

namespace widgets {
namespace {

constexpr int kTitleColumn = 2;
constexpr int kHeaderRow = 1;
constexpr int kRuleRow = 2;
constexpr int kFooterRow = 22;
constexpr int kBottomRow = 23;
constexpr int kPageColumn = 70;
constexpr int kLastColumn = console::kColumns - 1;
// The function keys and the shifted function keys: two rows of ten neighbouring keys.
constexpr int kFunctionKeyRow = 10;
constexpr int kFunctionKeys = 2 * kFunctionKeyRow;

constexpr console::ColorCode kTitleColour = console::kCyan;
constexpr console::ColorCode kKeysColour = console::kYellow;
constexpr console::ColorCode kLabelColour = console::kWhite;

// What follows the last "+" of a key name ("F6" of "Shift+F6"), for the end of a range.
std::string_view WithoutModifier(std::string_view name) {
  const std::size_t plus = name.rfind('+');
  return plus == std::string_view::npos ? name : name.substr(plus + 1);
}

// "PC / PC-98" of one key, or of the keys first to last of one row of function keys.
std::string NameOfKeys(int first, int last) {
  const console::KeyNames a = console::NamesOf(static_cast<console::PcKey>(first));
  if (first == last) {
    if (a.pc == a.pc98) return std::string(a.pc);
    return std::string(a.pc) + " / " + std::string(a.pc98);
  }
  const console::KeyNames b = console::NamesOf(static_cast<console::PcKey>(last));
  return std::string(a.pc) + "-" + std::string(WithoutModifier(b.pc)) + " / " +
         std::string(a.pc98) + "-" + std::string(WithoutModifier(b.pc98));
}

// The code a key's entry sends when it sends exactly one code of the set, else -1.
int SentCode(const console::FunctionKeyTable& installed, int key, const KeySet& keys) {
  const std::string_view sends = installed.Sends(key);
  if (sends.size() != 1) return -1;
  const console::KeyCode code = static_cast<unsigned char>(sends[0]);
  return keys.Contains(code) ? code : -1;
}

// The name of a key typed as it is that gives the code (source text), or "" when the help does
// not name it.
std::string TypedKeyName(console::KeyCode code, const KeySet& keys) {
  switch (code) {
    case console::kKeyLeft:
      return "Backspace / BS";
    case console::kKeyTab:
      return "Tab / TAB";
    case console::kKeyReturn:
      return "Enter / RETURN";
    case console::kKeyEsc:
      return "Esc / ESC";
    case kKeyCtrlYen:
      return "Ctrl+\\ / CTRL+￥";
    case ' ':
      return "Space / SPACE";
    default:
      break;
  }
  if (code <= ' ' || code >= 0x7F) return {};
  // A lower-case letter whose upper case the set also takes is named by the upper case.
  if (code >= 'a' && code <= 'z' && keys.Contains(code - 'a' + 'A')) return {};
  return std::string(1, static_cast<char>(code));
}

// The text cut to the width at a character boundary.
std::string CutTo(std::string_view sjis, int width) {
  return std::string(sjis.substr(0, console::SjisCutLength(sjis, static_cast<std::size_t>(width))));
}

// The frame of the box over rows 0-23 with a blank inside and the rule under the header.
void DrawHelpFrame(console::Ui& ui) {
  using namespace single_line;
  PutLineRow(ui, RuleLine(kRoundTopLeft, kHorizontal, {}, kRoundTopRight), 0);
  const std::string blanks(static_cast<std::size_t>(console::kColumns - 2), ' ');
  for (int row = 1; row < kBottomRow; ++row) {
    PutLineChar(ui, kVertical, 0, row);
    console::PutText(ui, blanks, 1, row, console::kWhite);
    PutLineChar(ui, kVertical, kLastColumn, row);
  }
  PutLineRow(ui, RuleLine(kTeeRight, kHorizontal, {}, kTeeLeft), kRuleRow);
  PutLineRow(ui, RuleLine(kRoundBottomLeft, kHorizontal, {}, kRoundBottomRight), kBottomRow);
}

// One page of the help: the frame, the title, the header, the page's rows and the footer.
void DrawHelpPage(console::Ui& ui, std::string_view screen_name, std::span<const HelpRow> rows,
                  int page, int pages) {
  DrawHelpFrame(ui);
  const std::string title = std::string(" キー一覧　"_sj) + std::string(screen_name) + " ";
  console::PutText(ui, CutTo(title, kPageColumn - kTitleColumn), kTitleColumn, 0, kTitleColour);
  console::PutText(ui, "PC のキー / PC-98 のキー"_sj, kHelpKeysColumn, kHeaderRow, kTitleColour);
  console::PutText(ui, "機　能"_sj, kHelpLabelColumn, kHeaderRow, kTitleColour);

  const std::size_t first = static_cast<std::size_t>(page) * kHelpRowsPerPage;
  const std::size_t end = std::min(rows.size(), first + kHelpRowsPerPage);
  for (std::size_t i = first; i < end; ++i) {
    const int row = kHelpFirstEntryRow + static_cast<int>(i - first);
    console::PutText(ui, CutTo(rows[i].keys, kHelpKeysWidth), kHelpKeysColumn, row, kKeysColour);
    console::PutText(ui, CutTo(rows[i].label, kHelpLabelWidth), kHelpLabelColumn, row,
                     kLabelColour);
  }

  const bool last_page = page + 1 >= pages;
  console::PutText(
      ui, last_page ? "どれかキーを押すと戻ります"_sj : "ESC：戻る　ほかのキー：次のページ"_sj,
      kHelpKeysColumn, kFooterRow, kTitleColour);
  if (pages > 1) {
    char numbers[32];
    std::snprintf(numbers, sizeof numbers, "(%d/%d)", page + 1, pages);
    console::PutText(ui, numbers, kPageColumn, kFooterRow, kTitleColour);
  }
}

}  // namespace

std::string HelpKeyNames(const console::FunctionKeyTable& installed, const KeySet& keys) {
  std::string names;
  const auto add = [&names](const std::string& name) {
    if (name.empty()) return;
    if (!names.empty()) names += ", ";
    names += name;
  };
  for (int key = 0; key < console::kPcKeyCount;) {
    const int code = SentCode(installed, key, keys);
    if (code < 0) {
      ++key;
      continue;
    }
    // Neighbours in the same row of function keys that send the same code make one range.
    int last = key;
    if (key < kFunctionKeys) {
      const int row_end = (key / kFunctionKeyRow + 1) * kFunctionKeyRow - 1;
      while (last < row_end && SentCode(installed, last + 1, keys) == code) ++last;
    }
    add(NameOfKeys(key, last));
    key = last + 1;
  }
  for (const console::KeyCode code : keys.Codes()) add(TypedKeyName(code, keys));
  return console::SjisFromSource(names);
}

void ShowKeyHelp(console::Ui& ui, std::string_view screen_name, std::span<const HelpRow> rows) {
  console::ScreenSaveSlot below;
  SavedScreen saved(ui, below);
  const int pages =
      std::max(1, static_cast<int>((rows.size() + kHelpRowsPerPage - 1) / kHelpRowsPerPage));
  for (int page = 0;; ++page) {
    DrawHelpPage(ui, screen_name, rows, page, pages);
    const console::KeyCode key = console::ReadKeyDirect(ui);
    if (page + 1 >= pages || key == console::kKeyEsc) return;
  }
}

}  // namespace widgets

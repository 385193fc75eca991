/*
 * Asks for a search text, looks it up in the schedule and lets the user pick one hit from a paged
 * box. The picked hit's date goes back to the caller; an empty result means that nothing was
 * entered, nothing was found or the list was left with Esc. The list keeps a single cursor index
 * over all hits, and both the page and the screen row are derived from it by dividing by the page
 * size.
 */
#include "mainscreen/search_list.h"

#include <cstdio>
#include <string>
#include <vector>

#include "console/encoding.h"
#include "console/keyboard.h"
#include "console/screen.h"
#include "data/category.h"
#include "data/search.h"
#include "widgets/key_wait.h"
#include "widgets/line_chars.h"
#include "widgets/line_input.h"
#include "widgets/popup.h"

namespace mainscreen {
namespace {

using console::PutText;

constexpr console::ColorCode kBoxColour = console::kCyan;
constexpr int kBoxColumn = 2;
constexpr int kBoxTopRow = 3;
constexpr int kBoxPieces = 36;  // 76 columns: columns 2 to 77
constexpr int kInsideColumn = kBoxColumn + 2;
constexpr int kInsideColumns = kBoxPieces * 2;
constexpr int kTitleRow = kBoxTopRow + 1;
constexpr int kFirstHitRow = kTitleRow + 1;
constexpr int kMarkColumn = kInsideColumn + 15;
constexpr int kTextColumn = kMarkColumn + 3;
// The text spans columns 22 to 75, so 4 + 72 - 22 = 54 bytes, counting one column per Shift-JIS
// byte.
constexpr std::size_t kTextBytes = kInsideColumn + kInsideColumns - kTextColumn;

bool IsPreviousPage(console::KeyCode key) { return key == 'b' || key == 'B'; }
bool IsNextPage(console::KeyCode key) { return key == 'n' || key == 'N'; }

// "2026/12/14(月)": the hit's date, 14 columns.
std::string HitDate(const data::ScheduleEntry& entry) {
  char date[16];
  std::snprintf(date, sizeof date, "%4d/%2d/%2d(", entry.year, entry.month, entry.day);
  return date +
         std::string(
             calendar::WeekdayName(calendar::WeekdayIndex(entry.year, entry.month, entry.day))) +
         ")";
}

// Needs at least one hit, because Run takes remainders by the count and indexes the list. It keeps
// references to ui and model, which must outlive it, but owns the text and the hits.
class HitList {
 public:
  HitList(console::Ui& ui, const data::Model& model, std::string_view text,
          std::vector<data::ScheduleEntry> hits)
      : ui(ui), model(model), text_(text), hits_(std::move(hits)) {}

  std::optional<calendar::Date> Run() {
    int cursor = 0;
    DrawPage(cursor);
    for (;;) {
      const console::KeyCode key = widgets::WaitKey(ui, model);
      const int count = static_cast<int>(hits_.size());
      int moved = cursor;
      if (key == console::kKeyReturn) {
        const data::ScheduleEntry& hit = hits_[static_cast<std::size_t>(cursor)];
        return calendar::Date{hit.year, hit.month, hit.day};
      } else if (key == console::kKeyEsc) {
        return std::nullopt;
      } else if (key == console::kKeyDown) {
        moved = (cursor + 1) % count;
      } else if (key == console::kKeyUp) {
        // Adding count before the step keeps the operand from going negative: with 5 hits, cursor
        // 0 moves to (0 + 5 - 1) % 5 = 4.
        moved = (cursor + count - 1) % count;
      } else if (IsNextPage(key)) {
        // Goes to the first hit of the next page; on the last page that index lies past the end
        // and is clamped to the last hit.
        moved = std::min(count - 1, (cursor / kSearchHitsPerPage + 1) * kSearchHitsPerPage);
      } else if (IsPreviousPage(key)) {
        // Goes to the first hit of the previous page; on the first page the product is negative
        // and becomes 0.
        moved = std::max(0, (cursor / kSearchHitsPerPage - 1) * kSearchHitsPerPage);
      }
      // Unhandled keys and moves that lead nowhere, such as Down with a single hit, cause no
      // redraw.
      if (moved == cursor) continue;
      if (moved / kSearchHitsPerPage != cursor / kSearchHitsPerPage) {
        DrawPage(moved);
      } else {
        // Within a page only two rows change: the old one loses its highlight and the new one
        // gains it.
        DrawHit(cursor, false);
        DrawHit(moved, true);
      }
      cursor = moved;
    }
  }

 private:
  // Rounds up, so a partly filled last page counts as a page.
  int Pages() const {
    return (static_cast<int>(hits_.size()) + kSearchHitsPerPage - 1) / kSearchHitsPerPage;
  }

  void DrawPage(int cursor) {
    const console::ColorCode reverse = kBoxColour + console::kReverse;
    PutText(ui, widgets::PieceTop(kBoxPieces), kBoxColumn, kBoxTopRow, reverse);
    const std::string blank = widgets::PieceRow(std::string(kInsideColumns, ' '));
    for (int row = kTitleRow; row < kFirstHitRow + kSearchHitsPerPage; ++row)
      PutText(ui, blank, kBoxColumn, row, reverse);
    PutText(ui, widgets::PieceBottom(kBoxPieces), kBoxColumn, kFirstHitRow + kSearchHitsPerPage,
            reverse);
    const int page = cursor / kSearchHitsPerPage;
    std::string title = std::string("検索："_sj) + text_ + "  " + std::to_string(hits_.size()) +
                        std::string("件"_sj);
    if (Pages() > 1)
      title += "  (" + std::to_string(page + 1) + "/" + std::to_string(Pages()) + ")";
    PutText(ui, title, kInsideColumn, kTitleRow, reverse);
    // Draws only this page's slice; on a short last page the remaining rows stay blank from the
    // loop above.
    for (int i = page * kSearchHitsPerPage;
         i < std::min<int>(static_cast<int>(hits_.size()), (page + 1) * kSearchHitsPerPage); ++i)
      DrawHit(i, i == cursor);
  }

  void DrawHit(int index, bool selected) {
    const data::ScheduleEntry& hit = hits_[static_cast<std::size_t>(index)];
    const int row = kFirstHitRow + index % kSearchHitsPerPage;
    const console::ColorCode colour = selected ? kBoxColour : kBoxColour + console::kReverse;
    std::string line = HitDate(hit) + " ";
    // Pads to the 18 columns before the text, leaving room for the mark. The subtraction is
    // unsigned, so the date and its blank must not exceed 18 bytes.
    line.append(static_cast<std::size_t>(kTextColumn - kInsideColumn) - line.size(), ' ');
    // A plain cut at 54 bytes could split a double-byte character, hence the length from
    // SjisCutLength.
    line += hit.text.substr(0, console::SjisCutLength(hit.text, kTextBytes));
    // Filling up to 72 columns makes the row's colour reach the box's right border; the min keeps
    // the unsigned difference from wrapping.
    line.append(static_cast<std::size_t>(kInsideColumns) -
                    std::min<std::size_t>(line.size(), kInsideColumns),
                ' ');
    PutText(ui, line, kInsideColumn, row, colour);
    // Drawn after the line, whose padding blanks would otherwise overwrite the mark.
    PutText(ui, "■"_sj, kMarkColumn, row, data::CategoryColour(hit.category));
  }

  console::Ui& ui;
  const data::Model& model;
  std::string text_;
  std::vector<data::ScheduleEntry> hits_;
};

}  // namespace

std::optional<calendar::Date> SearchEntries(console::Ui& ui, data::Model& model) {
  std::string text;
  if (widgets::InputLine(ui, widgets::kInputWithSwitch, text) == 0) return std::nullopt;
  std::vector<data::ScheduleEntry> hits = data::SearchSchedule(data::SearchText(text), false);
  // Returning here also upholds HitList's need for at least one hit.
  if (hits.empty()) {
    widgets::Beep(ui);
    return std::nullopt;
  }
  return HitList(ui, model, text, std::move(hits)).Run();
}

}  // namespace mainscreen

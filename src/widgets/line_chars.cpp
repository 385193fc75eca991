/*
 * Builds rules and box edges as byte strings and writes line characters to the screen. RuleLine
 * and the Piece functions only return bytes for a caller to place, while the Put functions write
 * at once, either as text through PutLineChar or as graphic cells.
 */
#include "widgets/line_chars.h"

namespace widgets {

std::string RepeatPiece(std::string_view piece, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += piece;
  return out;
}

std::string RuleLine(char left, char joint, std::span<const int> joints, char right) {
  std::string line(console::kColumns, single_line::kHorizontal);
  // The ends are set after the joints, so a joint in the first or last column gives way to them.
  // Each joint indexes the string directly and must be a screen column.
  for (int column : joints) line[static_cast<std::size_t>(column)] = joint;
  line.front() = left;
  line.back() = right;
  return line;
}

void PutLineRow(console::Ui& ui, std::string_view line, int row) {
  for (std::size_t c = 0; c < line.size(); ++c) PutLineChar(ui, line[c], static_cast<int>(c), row);
}

std::string PieceTop(int n) {
  return std::string(pieces::kTopLeft) + RepeatPiece(pieces::kHorizontal, n) +
         std::string(pieces::kTopRight);
}

std::string PieceBottom(int n) {
  return std::string(pieces::kBottomLeft) + RepeatPiece(pieces::kHorizontal, n) +
         std::string(pieces::kBottomRight);
}

std::string PieceRow(std::string_view inside) {
  return std::string(pieces::kVertical) + std::string(inside) + std::string(pieces::kVertical);
}

void PutLineChar(console::Ui& ui, char ch, int column, int row) {
  console::PutText(ui, std::string_view(&ch, 1), column, row, console::kWhite);
}

void PutLineRun(console::Ui& ui, char ch, int from, int to, int row) {
  for (int c = from; c <= to; ++c) PutLineChar(ui, ch, c, row);
}

void PutGraphicLineChar(console::Ui& ui, char ch, int column, int row) {
  console::PutGraphicChars(ui, std::string(1, ch), column, row);
}

void PutGraphicLineRun(console::Ui& ui, char ch, int from, int to, int row) {
  // An empty run stops here, since a negative length cast to size_t would become a huge string
  // size.
  if (to >= from)
    console::PutGraphicChars(ui, std::string(static_cast<std::size_t>(to - from + 1), ch), from,
                             row);
}

}  // namespace widgets

// The PC-98 line characters every frame, grid and box is drawn with, and the small writers that
// keep them single cells. The single-byte codes 0x8F-0x9F are also Shift-JIS lead bytes, so each
// is written on its own; the double-byte pieces (0x86xx) are not CP932 text.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "console/ui.h"

namespace widgets {

// Single-byte line characters.
namespace single_line {
inline constexpr char kCross = '\x8F';
inline constexpr char kTeeUp = '\x90';
inline constexpr char kTeeDown = '\x91';
inline constexpr char kTeeLeft = '\x92';
inline constexpr char kTeeRight = '\x93';
inline constexpr char kHorizontal = '\x95';
inline constexpr char kVertical = '\x96';
inline constexpr char kTopLeft = '\x98';
inline constexpr char kTopRight = '\x99';
inline constexpr char kBottomLeft = '\x9A';
inline constexpr char kBottomRight = '\x9B';
inline constexpr char kRoundTopLeft = '\x9C';
inline constexpr char kRoundTopRight = '\x9D';
inline constexpr char kRoundBottomLeft = '\x9E';
inline constexpr char kRoundBottomRight = '\x9F';
}  // namespace single_line

// Double-byte line pieces of the pop-up boxes and dialogs.
namespace pieces {
inline constexpr std::string_view kHorizontal = "\x86\xA2";
inline constexpr std::string_view kVertical = "\x86\xA4";
inline constexpr std::string_view kTopLeft = "\x86\xAE";
inline constexpr std::string_view kTopRight = "\x86\xB2";
inline constexpr std::string_view kBottomLeft = "\x86\xB6";
inline constexpr std::string_view kBottomRight = "\x86\xBA";
}  // namespace pieces

// The piece n times over.
std::string RepeatPiece(std::string_view piece, int n);
// The top and bottom edges of a box of double-byte pieces with n horizontal pieces between its
// corners, and a row of its inside between two vertical pieces.
std::string PieceTop(int n);
std::string PieceBottom(int n);
std::string PieceRow(std::string_view inside);

// A rule across the screen: `left`, horizontal lines, `joint` at each of the columns `joints`,
// and `right` in the last column.
std::string RuleLine(char left, char joint, std::span<const int> joints, char right);
// Writes a row of line characters from column 0, each as PutLineChar does.
void PutLineRow(console::Ui& ui, std::string_view line, int row);

// One line character as its own cell in white, written as text (the attribute's second byte is
// left as it was).
void PutLineChar(console::Ui& ui, char ch, int column, int row);
// Line characters from column `from` to `to` of a row, each written as PutLineChar does.
void PutLineRun(console::Ui& ui, char ch, int from, int to, int row);

// One line character as a graphic cell (both attribute bytes set, as PutGraphicChars does).
void PutGraphicLineChar(console::Ui& ui, char ch, int column, int row);
// Graphic line characters from column `from` to `to` of a row.
void PutGraphicLineRun(console::Ui& ui, char ch, int from, int to, int row);

}  // namespace widgets

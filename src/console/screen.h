// The text screen: two planes of 4096 bytes (characters and attributes), the writers that
// fill them, the two save slots, and the console sequences that clear, colour and place text.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace console {

struct Ui;

using ColorCode = int;

inline constexpr int kColumns = 80;
inline constexpr int kRows = 25;
inline constexpr int kRowBytes = 160;
inline constexpr std::size_t kPlaneBytes = 4096;
inline constexpr std::size_t kScreenBytes = kRows * kRowBytes;  // 4000

// Colour codes the screens use by name.
inline constexpr ColorCode kBlue = 1;
inline constexpr ColorCode kRed = 2;
inline constexpr ColorCode kMagenta = 3;
inline constexpr ColorCode kGreen = 4;
inline constexpr ColorCode kCyan = 5;
inline constexpr ColorCode kYellow = 6;
inline constexpr ColorCode kWhite = 7;
inline constexpr ColorCode kReverse = 8;  // added to a colour for its reverse-video form

// Attribute byte bits: shown, blink, reverse, and the colour in bits 5-7 (blue, red, green).
inline constexpr std::uint8_t kAttrShown = 0x01;
inline constexpr std::uint8_t kAttrBlink = 0x02;
inline constexpr std::uint8_t kAttrReverse = 0x04;
inline constexpr std::uint8_t kAttrUnderline = 0x08;
inline constexpr std::uint8_t kAttrBlue = 0x20;
inline constexpr std::uint8_t kAttrRed = 0x40;
inline constexpr std::uint8_t kAttrGreen = 0x80;
inline constexpr std::uint8_t kAttrWhite = 0xE1;

struct Planes {
  std::array<std::uint8_t, kPlaneBytes> chars{};
  std::array<std::uint8_t, kPlaneBytes> attrs{};
  bool operator==(const Planes&) const = default;
};

// One saved copy of both planes.
struct ScreenSaveSlot {
  Planes planes;
};

// Blank screen: every cell a blank in white, as after power-on; the bytes past 4000 are zero.
Planes BlankPlanes();

// The text screen and its two save slots.
struct TextScreenState {
  Planes planes = BlankPlanes();
  ScreenSaveSlot MainScreenSave;
  ScreenSaveSlot EditScreenSave;
};

// The attribute byte of a colour code (unknown codes give white).
std::uint8_t AttributeByte(ColorCode color);

// The JIS X 0208 code of a Shift-JIS lead/trail pair, by the standard rule.
std::uint16_t SjisToJis(std::uint8_t lead, std::uint8_t trail);
// The Shift-JIS pair of a JIS X 0208 code (inverse of SjisToJis).
std::array<std::uint8_t, 2> JisToSjis(std::uint16_t jis);

// Writes a Shift-JIS text (up to its first zero byte) from (column, row) on; the text is not
// clipped and runs on to the next row, but never past the 4096 bytes of a plane.
void PutText(Ui& ui, std::string_view text, int column, int row, ColorCode color);
// Writes every byte as one single-byte cell in white (for pairs of line characters).
void PutGraphicChars(Ui& ui, std::string_view text, int column, int row);

void SaveScreen(Ui& ui, ScreenSaveSlot& slot);
void RestoreScreen(Ui& ui, const ScreenSaveSlot& slot);

// Console sequences (the console text layer interprets them into the same planes).
void ClearScreen(Ui& ui);
void SetConsoleColor(Ui& ui, ColorCode color);
void MoveConsoleCursor(Ui& ui, int column, int row);
void ShowCursor(Ui& ui, bool on);
void ShowFunctionKeyLine(Ui& ui, bool on);

// The n bytes of source from the 1-based position, ending early at the source's end or zero byte.
std::string CopySubstring(std::string_view source, int position, int n);
// Zero-fills the destination, then copies the source (up to its zero byte) into it.
void ClearAndCopy(std::span<char> destination, std::string_view source);

// Row text of the character plane for tests and dumps: single-byte cells as their byte,
// double-byte cells converted back to one Shift-JIS pair.
std::string RowSjis(Ui& ui, int row, int column = 0, int width = kColumns);

}  // namespace console

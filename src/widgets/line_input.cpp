#include "widgets/line_input.h"

#include <optional>
#include <vector>

#include "console/console_text.h"
#include "console/keyboard.h"
#include "console/outside.h"
#include "console/screen.h"
#include "console/ui.h"
#include "data/files.h"
#include "widgets/line_chars.h"

namespace widgets {
namespace {

using console::KeyCode;
using console::kKeyEsc;
using console::kKeyReturn;
using console::kWhite;
using console::kYellow;

constexpr int kBoxColumn = 26;
constexpr int kBoxTopRow = 10;
constexpr int kPromptColumn = 28;
constexpr int kBoxPieces = 12;  // double-byte line pieces between the corners

constexpr KeyCode kKeyBackspace = 0x08;  // the console's erase code, also sent by ←

// Draws the yellow frame and the "?" prompt, leaving the console cursor after the prompt.
void DrawInputBox(console::Ui& ui) {
  SetConsoleColor(ui, kYellow);
  MoveConsoleCursor(ui, kBoxColumn, kBoxTopRow);
  ConsoleWrite(ui, PieceTop(kBoxPieces));
  MoveConsoleCursor(ui, kBoxColumn, kBoxTopRow + 1);
  ConsoleWrite(ui, PieceRow(std::string(kBoxPieces * 2, ' ')));
  MoveConsoleCursor(ui, kBoxColumn, kBoxTopRow + 2);
  ConsoleWrite(ui, PieceBottom(kBoxPieces));
  ShowCursor(ui, true);
  SetConsoleColor(ui, kWhite);
  MoveConsoleCursor(ui, kPromptColumn, kBoxTopRow + 1);
  ConsoleWrite(ui, "?");
}

// True for a single-byte code the line takes as a character.
bool IsLineCharacter(KeyCode code) {
  return (code >= 0x20 && code <= 0x7E) || (code >= 0xA1 && code <= 0xDF);
}

// The typed line, character by character, as the console echoes and erases it.
class LineEditor {
 public:
  explicit LineEditor(console::Ui& ui) : ui(ui) {}

  // Reads keys until RETURN and gives back the line.
  std::string Read() {
    for (;;) {
      auto press = ReadKeyPress(ui, std::nullopt);
      if (!press) continue;
      if (press->IsDoubleByte()) {
        Append(press->character);
      } else if (press->code == kKeyReturn) {
        return line_;
      } else if (press->code == kKeyBackspace) {
        EraseLast();
      } else if (press->code == kKeyEsc) {
        while (!widths_.empty()) EraseLast();
      } else if (IsLineCharacter(press->code)) {
        Append(std::string(1, static_cast<char>(press->code)));
      }
    }
  }

 private:
  // Keeps and echoes one character, or beeps when it would not fit.
  void Append(const std::string& character) {
    if (line_.size() + character.size() > kInputLineBytes) {
      ConsoleWrite(ui, "\a");
      return;
    }
    line_ += character;
    widths_.push_back(character.size());
    ConsoleWrite(ui, character);
  }

  // Removes the last character and blanks its cells.
  void EraseLast() {
    if (widths_.empty()) return;
    const std::size_t width = widths_.back();
    widths_.pop_back();
    line_.resize(line_.size() - width);
    const std::string back(width, '\b');
    ConsoleWrite(ui, back + std::string(width, ' ') + back);
  }

  console::Ui& ui;
  std::string line_;
  std::vector<std::size_t> widths_;
};

// Runs the input-method switch program once, when it is in the current directory.
void RunInputMethodSwitch(console::Ui& ui, const std::optional<std::string>& program) {
  if (program) RunCommandLine(ui, "./" + *program);
}

}  // namespace

int InputLine(console::Ui& ui, int mode, std::string& destination) {
  DrawInputBox(ui);
  std::optional<std::string> input_switch =
      mode == kInputWithSwitch ? data::FindFileNoCase("fepsw.com") : std::nullopt;
  if (input_switch && !console::MayRunProgramFile(*input_switch)) input_switch.reset();
  RunInputMethodSwitch(ui, input_switch);
  std::string line;
  try {
    line = LineEditor(ui).Read();
  } catch (const console::QuitRequest&) {
    // The program is ending: the input method still goes back off.
    RunInputMethodSwitch(ui, input_switch);
    ShowCursor(ui, false);
    throw;
  }
  RunInputMethodSwitch(ui, input_switch);
  ShowCursor(ui, false);
  if (line.empty()) return 0;
  destination = console::CopySubstring(line, 1, static_cast<int>(kInputLineBytes));
  return 1;
}

}  // namespace widgets

#include "widgets/settings_editor.h"

#include <langinfo.h>

#include <algorithm>
#include <string>
#include <string_view>

#include "console/console_text.h"
#include "console/encoding.h"
#include "console/keyboard.h"
#include "console/outside.h"
#include "console/screen.h"
#include "console/ui.h"
#include "data/model.h"
#include "data/settings.h"
#include "data/settings_edit.h"
#include "widgets/layout.h"
#include "widgets/line_chars.h"

namespace widgets {
namespace {

constexpr int kNoticeTopRow = 10;
constexpr int kScreenColumns = 80;

// The character set the terminal shows and the editor writes: the locale's, a C/POSIX locale
// (plain ASCII) taken as UTF-8.
std::string EditorCodeset() {
  const std::string_view codeset = ::nl_langinfo(CODESET);
  if (codeset.empty() || codeset == "ANSI_X3.4-1968" || codeset == "ASCII" || codeset == "US-ASCII")
    return "UTF-8";
  return std::string(codeset);
}

// The notice for a refused or failed write; empty when there is nothing to tell.
std::string_view NoticeFor(data::TableEditResult result) {
  switch (result) {
    case data::TableEditResult::kNoShiftJisForm:
      return "Shift-JISにない文字は書き込めません."_sj;
    case data::TableEditResult::kChangedMeanwhile:
      return "編集中にYOTEIKA.TBLが変わったので書き込みません."_sj;
    case data::TableEditResult::kWriteFailed:
      return "YOTEIKA.TBLに書き込めません."_sj;
    default:
      return {};
  }
}

// Shows the notice and the key prompt in a yellow box and waits for any key.
void ShowNotice(console::Ui& ui, std::string_view notice) {
  const std::string_view prompt = "どれかキーを押して下さい....."_sj;
  const std::size_t inside = std::max(notice.size(), prompt.size()) + 2;
  const int pieces = static_cast<int>((inside + 1) / 2);
  const int column = (kScreenColumns - (pieces + 2) * 2) / 2;
  const auto padded = [pieces](std::string_view text) {
    std::string row = " " + std::string(text);
    row.resize(static_cast<std::size_t>(pieces) * 2, ' ');
    return PieceRow(row);
  };
  SetConsoleColor(ui, console::kYellow);
  MoveConsoleCursor(ui, column, kNoticeTopRow);
  ConsoleWrite(ui, PieceTop(pieces));
  MoveConsoleCursor(ui, column, kNoticeTopRow + 1);
  ConsoleWrite(ui, padded(notice));
  MoveConsoleCursor(ui, column, kNoticeTopRow + 2);
  ConsoleWrite(ui, padded(prompt));
  MoveConsoleCursor(ui, column, kNoticeTopRow + 3);
  ConsoleWrite(ui, PieceBottom(pieces));
  SetConsoleColor(ui, console::kWhite);
  while (!ReadKeyPress(ui, std::nullopt)) {
  }
}

}  // namespace

// Runs the editor on a copy of the settings table and takes the edited table into use.
void EditSettingsTable(console::Ui& ui, data::Model& model) {
  ClearScreen(ui);
  ShowFunctionKeyLine(ui, true);
  {
    data::SettingsTableCopy copy(EditorCodeset());
    if (copy.Ready()) {
      const int status = RunCommandLine(
          ui,
          data::EditorCommandFor(model.settings.editor_command, data::QuoteForShell(copy.Path())));
      const std::string_view notice = NoticeFor(copy.Finish(status, model.Writes()));
      if (!notice.empty()) ShowNotice(ui, notice);
    } else {
      // Without a copy the editor gets the command as it stands.
      RunCommandLine(ui, model.settings.editor_command);
    }
  }
  // A missing table is not reported.
  if (data::LoadSettingsTable(model.settings) == data::SettingsLoad::kLoaded) ShowWaitingText(ui);
  ShowCursor(ui, false);
  ShowFunctionKeyLine(ui, false);
}

}  // namespace widgets

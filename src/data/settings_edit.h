// The settings table handed to the user's editor: a private copy in the terminal's encoding,
// the editor command pointed at it, and the edited copy taken back into YOTEIKA.TBL as
// Shift-JIS with CR LF line ends.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "data/files.h"

namespace data {

// The table's text in the editor's character set (a codeset name iconv knows): unchanged for a
// Shift-JIS codeset, else converted from CP932 character by character, where a character that
// has no form in the codeset keeps its bytes. Line ends stay as they are.
std::string TableTextForEditor(std::string_view sjis, std::string_view codeset);

// The editor's text back in Shift-JIS with CR LF line ends; nullopt when a character has no
// Shift-JIS form or is not valid in the codeset. Shift-JIS text passes unchanged but for the
// line ends.
std::optional<std::string> TableTextFromEditor(std::string_view text, std::string_view codeset);

// The text with each LF that has no CR before it written as CR LF.
std::string WithCrLfLineEnds(std::string_view text);

// The word as one /bin/sh word: in single quotes, a quote inside written as '\''.
std::string QuoteForShell(std::string_view word);

// The editor command that opens the copy: every whole word that names the table ("YOTEIKA.TBL"
// in any case, bounded by the ends of the command, blanks or the shell's ; & | < > ( ) ) is
// replaced by the quoted path; a command that names no file gets it as its last argument.
std::string EditorCommandFor(std::string_view command, std::string_view quoted_path);

// What became of the table after the editor.
enum class TableEditResult {
  kUnchanged,         // the editor failed, or the copy is as it was handed over
  kWritten,           // YOTEIKA.TBL holds the edited text
  kNoShiftJisForm,    // refused: the text has a character without a Shift-JIS form
  kChangedMeanwhile,  // refused: the table itself changed while the editor ran
  kWriteFailed,       // the write failed; the table is as it was
};

// What to write: the result and, for kWritten, the table's new content.
struct TableEditDecision {
  TableEditResult result = TableEditResult::kUnchanged;
  std::string content;
};

// Decides on the edited copy: only an editor that ended with status 0 and changed the copy has
// its text converted back; a text that converts to the table as it was needs no write.
// `table` is the table when it was copied (nullopt: there was none), `copy_after` the copy
// after the editor (nullopt: gone or unreadable).
TableEditDecision DecideTableEdit(int status, const std::optional<std::string>& table,
                                  std::string_view copy_before,
                                  const std::optional<std::string>& copy_after,
                                  std::string_view codeset);

// The copy of the settings table for one run of the editor: the file YOTEIKA.TBL (mode 0600) in
// a private temporary directory of its own (mode 0700), which is removed with everything the
// editor left in it when the object goes.
class SettingsTableCopy {
 public:
  // Reads the table of the current directory (a missing one is an empty text) and writes the
  // copy in the codeset; Ready() tells whether that worked.
  explicit SettingsTableCopy(std::string_view codeset);
  ~SettingsTableCopy();
  SettingsTableCopy(const SettingsTableCopy&) = delete;
  SettingsTableCopy& operator=(const SettingsTableCopy&) = delete;

  bool Ready() const { return !path_.empty(); }
  // The copy's path (empty when not ready).
  const std::string& Path() const { return path_; }

  // Takes the edited copy back after the editor ended with `status`: writes the table
  // atomically when DecideTableEdit says so, under the directory lock and only while the table
  // is still as it was copied.
  TableEditResult Finish(int status, const WriteAccess& access = {});

 private:
  std::string codeset_;
  std::optional<std::string> table_;  // the table as copied (nullopt: there was none)
  std::string copy_text_;             // the copy as handed to the editor
  std::string directory_;             // the private directory (empty: none made)
  std::string path_;
};

}  // namespace data

// Texts between iCalendar (UTF-8) and the data files (Shift-JIS): what an imported summary
// becomes so that it fits a line of YOTEIKA.DAT, YOTEIKA.CAL or YOTEIKA.fzy, and the exported
// texts in UTF-8.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace ical {

// The longest text an imported line gets, in Shift-JIS bytes (the schedule file's limit).
inline constexpr std::size_t kImportedTextBytes = 82;

// True when the bytes are well-formed UTF-8 (no overlong forms, no surrogates, at most U+10FFFF).
bool IsUtf8(std::string_view bytes);

// Where the imported text goes: the schedule and fuzzy files take no white space at all; a
// recurring line keeps its half-width blanks.
enum class TextTarget { kNoBlanks, kBlanksKept };

// An imported text and what had to change to make it fit.
struct ImportedText {
  std::string sjis;
  bool blanks = false;    // white space became full-width blanks
  bool replaced = false;  // characters without a Shift-JIS form (or control characters) became 〓
  bool star = false;  // a leading "*" became "＊", so the line is never an execution reservation
  bool cut = false;   // the text was cut at a character boundary to kImportedTextBytes
};

// The UTF-8 text (valid UTF-8 expected; an invalid byte counts as a character without a
// Shift-JIS form) after the Shift-JIS prefix, as a line's text.
ImportedText ImportText(std::string_view prefix_sjis, std::string_view utf8, TextTarget target);

// A Shift-JIS text of a data file in UTF-8; a byte sequence that is no Shift-JIS character,
// or a control byte becomes "〓".
std::string Utf8OfSjis(std::string_view sjis);

}  // namespace ical

// The fuzzy file YOTEIKA.fzy: plans without a date, one "%1d %1d %1d %s" line each (category,
// secret flag, notice flag, text), at most seven, in the user's order, until the user registers
// them into a day of the schedule file.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "data/files.h"

namespace data {

inline constexpr std::string_view kFuzzyFileName = "YOTEIKA.fzy";
inline constexpr int kMaxFuzzyPlans = 7;

// What the readers see of the fuzzy file.
//
// The file is split at LF (a CR before it belongs to the line end). A plan is a line of three
// digits and a text: the rest of the line, trailing blanks removed (a text may hold blanks);
// a line with a NUL or a CR inside is none. A file edited by hand may hold more than seven
// plans and lines that are not plans. Readers see only the first seven plans, but every other
// line is the user's data: a write keeps it byte for byte at its place among the plans, so no
// write loses it (a plan removed from the first seven lets the next one move up). The lines
// after the seventh plan are also listed in beyond_seven (for the search).
struct FuzzyFile {
  std::vector<std::string> lines;  // the plans, re-formatted with "%1d %1d %1d %s", at most 7
  std::vector<std::string>
      beyond_seven;                  // non-blank lines after the seventh plan, without line ends
  std::size_t unreadable = 0;        // non-blank lines that are not plans
  std::size_t first_unreadable = 0;  // the 1-based number of the first of them (0: none)
};

// The fuzzy file as this process last read or wrote it, so that a write can tell whether another
// program changed the file since the plans it writes were read.
struct FuzzySeen {
  SeenVersion version;
};

// What WriteFuzzyFile did.
enum class FuzzyWriteResult {
  kOk,
  kConflict,  // the file changed on disk since it was read: nothing written (the caller beeps)
  kFailed,    // the file could not be read or written: it stays as it was
};

// One plan line as "%1d %1d %1d %s" writes it.
std::string FormatFuzzyLine(int category, int secret, int notice, std::string_view text);

// The plan on one line read with "%1d %1d %1d %s" (white space around the fields, a single digit
// per flag, the text the rest of the line without its trailing white space), re-formatted;
// empty when the line does not fit the format (also for a NUL or a CR inside the line).
std::string ParseFuzzyLine(std::string_view line);

// The plans of a file's content: LF or CR LF line ends, a last line without its line end, blank
// lines, malformed lines (skipped) and texts of any length are all read safely.
FuzzyFile ParseFuzzyFile(std::string_view content);

// Reads the fuzzy file (its name matched without regard to case); a missing or unreadable file
// has no plans. The content read is remembered in `seen` for WriteFuzzyFile.
FuzzyFile ReadFuzzyFile(FuzzySeen& seen);

// The plans of the first seven that a write takes out (index 0 for plan 1).
using RemovedPlans = std::vector<int>;

// The new content of the fuzzy file `content`: the first seven plans not removed take the given
// lines in order (each unchanged and followed by CR LF), a plan left without a line goes, and
// lines beyond those go after the last of the seven (at the end of a file without plans). At
// most seven plans are written. Every other line stays byte for byte where it stood.
std::string ComposeFuzzyFile(std::string_view content, const std::vector<std::string>& lines,
                             const RemovedPlans& removed = {});

// Replaces the fuzzy file with ComposeFuzzyFile of its content. The file is created under the
// canonical name when it does not exist. The new content replaces the old file in one step,
// under the directory lock; on failure (also when the existing file cannot be read) the old file
// stays as it was and kFailed is returned. When the file has changed on disk since `seen` last
// read it (another program wrote it), nothing is written and kConflict is returned.
FuzzyWriteResult WriteFuzzyFile(FuzzySeen& seen, const std::vector<std::string>& lines,
                                const WriteAccess& access = {});
FuzzyWriteResult WriteFuzzyFile(FuzzySeen& seen, const std::vector<std::string>& lines,
                                const RemovedPlans& removed, const WriteAccess& access = {});

// The fuzzy file's content as the readers take it (a registration that a killed program left
// half done counts as done); nullopt when there is none or it cannot be read. Also what a write
// compares with `seen`.
std::optional<std::string> ReadFuzzyContent();

// The number of plans the readers see (0-7); an empty file counts as a missing one. Reads the
// file as ReadFuzzyFile does.
int CountFuzzyLines(FuzzySeen& seen);

// The schedule line of a plan registered into a day: "%4d %2d %2d %s" with the fuzzy line.
std::string FuzzyToScheduleLine(std::string_view fuzzy_line, int year, int month, int day);

}  // namespace data

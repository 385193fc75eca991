#include "data/settings_edit.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "console/charset.h"
#include "console/encoding.h"
#include "console/outside.h"

namespace data {
namespace {

constexpr std::string_view kTableName = "YOTEIKA.TBL";
constexpr std::string_view kCopyDirectoryPattern = "yoteika-XXXXXX";
constexpr std::string_view kSjisCodeset = "CP932";
constexpr mode_t kCopyMode = 0600;
constexpr mode_t kDirectoryMode = 0700;

// ASCII upper case of one byte; other bytes stay as they are.
char AsciiUpper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// True when the text starts with the upper-case word, ignoring ASCII case.
bool StartsWithIgnoringCase(std::string_view text, std::string_view word) {
  if (text.size() < word.size()) return false;
  for (std::size_t i = 0; i < word.size(); ++i) {
    if (AsciiUpper(text[i]) != word[i]) return false;
  }
  return true;
}

// True for the single-byte characters that end a word of a shell command.
bool IsWordBoundary(char c) {
  constexpr std::string_view kBoundaries = " \t;&|<>()";
  return kBoundaries.find(c) != std::string_view::npos;
}

// The current table: its content, or nullopt when there is none (or it cannot be read).
std::optional<std::string> CurrentTable() {
  const auto name = FindFileNoCase(kTableName);
  if (!name) return std::nullopt;
  return ReadWholeFile(*name);
}

// A private directory of our own under the temporary directory (TMPDIR, else /tmp); empty
// when none could be made.
std::string MakePrivateDirectory() {
  std::error_code ec;
  std::filesystem::path base = std::filesystem::temp_directory_path(ec);
  if (ec) base = "/tmp";
  std::string pattern = (base / kCopyDirectoryPattern).string();
  if (::mkdtemp(pattern.data()) == nullptr) return {};
  // Writable for editors that save through a new file and a rename, whatever the umask.
  ::chmod(pattern.c_str(), kDirectoryMode);
  return pattern;
}

}  // namespace

std::string TableTextForEditor(std::string_view sjis, std::string_view codeset) {
  if (console::IsShiftJisCodeset(codeset)) return std::string(sjis);
  console::IconvConverter converter{std::string(codeset), std::string(kSjisCodeset)};
  if (!converter.ok()) return std::string(sjis);
  std::string out;
  out.reserve(sjis.size() * 3 / 2);
  for (std::size_t i = 0; i < sjis.size();) {
    const std::string_view piece = sjis.substr(i, console::SjisCharacterLength(sjis, i));
    if (auto converted = converter.Whole(piece)) {
      out += *converted;
    } else {
      out += piece;
    }
    i += piece.size();
  }
  return out;
}

std::optional<std::string> TableTextFromEditor(std::string_view text, std::string_view codeset) {
  if (console::IsShiftJisCodeset(codeset)) return WithCrLfLineEnds(text);
  console::IconvConverter converter{std::string(kSjisCodeset), std::string(codeset)};
  // A codeset iconv does not know was not converted on the way out either.
  if (!converter.ok()) return WithCrLfLineEnds(text);
  auto sjis = converter.Whole(text);
  if (!sjis) return std::nullopt;
  return WithCrLfLineEnds(*sjis);
}

std::string WithCrLfLineEnds(std::string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 16);
  for (std::size_t i = 0; i < text.size(); ++i) {
    // CR and LF are never the trail byte of a double-byte character.
    if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) out.push_back('\r');
    out.push_back(text[i]);
  }
  return out;
}

std::string QuoteForShell(std::string_view word) {
  std::string out = "'";
  for (char c : word) {
    if (c == '\'') {
      out += "'\\''";
    } else {
      out.push_back(c);
    }
  }
  out.push_back('\'');
  return out;
}

std::string EditorCommandFor(std::string_view command, std::string_view quoted_path) {
  std::string out;
  bool named = false;
  bool after_boundary = true;  // the start of the command bounds a word
  for (std::size_t i = 0; i < command.size();) {
    const std::string_view rest = command.substr(i);
    if (after_boundary && StartsWithIgnoringCase(rest, kTableName) &&
        (rest.size() == kTableName.size() || IsWordBoundary(rest[kTableName.size()]))) {
      out += quoted_path;
      named = true;
      i += kTableName.size();
      after_boundary = false;
      continue;
    }
    // Walks by characters, so a trail byte never counts as a boundary or starts a word.
    const std::size_t n = console::SjisCharacterLength(command, i);
    after_boundary = n == 1 && IsWordBoundary(command[i]);
    out += command.substr(i, n);
    i += n;
  }
  if (!named) {
    out.push_back(' ');
    out += quoted_path;
  }
  return out;
}

TableEditDecision DecideTableEdit(int status, const std::optional<std::string>& table,
                                  std::string_view copy_before,
                                  const std::optional<std::string>& copy_after,
                                  std::string_view codeset) {
  if (status != 0 || !copy_after || *copy_after == copy_before) return {};
  auto sjis = TableTextFromEditor(*copy_after, codeset);
  if (!sjis) return {TableEditResult::kNoShiftJisForm, {}};
  if (table && *sjis == *table) return {};
  return {TableEditResult::kWritten, std::move(*sjis)};
}

SettingsTableCopy::SettingsTableCopy(std::string_view codeset) : codeset_(codeset) {
  if (FindFileNoCase(kTableName)) {
    table_ = CurrentTable();
    if (!table_) return;  // a table that cannot be read is not handed over
  }
  copy_text_ = TableTextForEditor(table_.value_or(std::string()), codeset_);
  directory_ = MakePrivateDirectory();
  if (directory_.empty()) return;
  const std::string path = directory_ + "/" + std::string(kTableName);
  const int fd =
      ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, kCopyMode);
  if (fd < 0) return;
  // The umask may have taken the write bit; the editor must be able to save.
  bool ok = ::fchmod(fd, kCopyMode) == 0 && WriteAll(fd, copy_text_);
  if (::close(fd) != 0) ok = false;
  if (ok) path_ = path;
}

SettingsTableCopy::~SettingsTableCopy() {
  if (directory_.empty()) return;
  std::error_code ec;
  std::filesystem::remove_all(directory_, ec);
}

TableEditResult SettingsTableCopy::Finish(int status, const WriteAccess& access) {
  if (!Ready()) return TableEditResult::kUnchanged;
  TableEditDecision decision =
      DecideTableEdit(status, table_, copy_text_, ReadWholeFile(path_), codeset_);
  if (decision.result != TableEditResult::kWritten) return decision.result;
  const WriteScope scope(access);
  // Another program (or the editor command itself) may have written the table meanwhile.
  if (CurrentTable() != table_) return TableEditResult::kChangedMeanwhile;
  if (!WriteFileAtomically(DataFileName(kTableName), decision.content, scope.Access()))
    return TableEditResult::kWriteFailed;
  return TableEditResult::kWritten;
}

}  // namespace data

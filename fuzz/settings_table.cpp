// The settings table YOTEIKA.TBL. The input is the file's bytes after one control byte: when its
// high bit is set the file starts with blanks up to a little before the loader's 64 KiB read
// chunk, so tokens straddle the chunk boundary. Checked: every list stays within its slots and
// keeps its fixed items, every kept text fits its limit and the token rules, the numbers stay in
// the 16-bit range, and the settings written back as a table load to the same settings.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "data/settings.h"
#include "support/fuzz_support.h"

namespace {

using data::PhraseList;
using fuzzing::Printable;

constexpr std::size_t kChunkBytes = 64 * 1024;  // the loader's read chunk

constexpr std::array<std::string_view, 10> kKeywords = {
    "EDITOR", "WHEN", "WHERE", "WHO", "WORK", "PRIVATE", "ETC", "SECRET", "TIMES", "MOJISIZE"};

bool IsTokenByte(char c) {
  return c != ' ' && c != '\t' && c != '\n' && c != '\r' && c != '\v' && c != '\f' && c != '\0' &&
         c != '\x1A';
}

bool IsKeyword(std::string_view word) {
  std::string upper(word);
  for (char& c : upper) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return std::find(kKeywords.begin(), kKeywords.end(), upper) != kKeywords.end();
}

// Checks one list against its slots, its fixed items and the item rules.
void CheckList(const PhraseList& list, const PhraseList& initial, const char* name) {
  FUZZ_CHECK(list.count >= initial.count && list.count <= data::kPhraseCountLimit,
             std::string(name) + " count " + std::to_string(list.count));
  for (int i = 0; i <= initial.count; ++i) {
    FUZZ_CHECK(
        list.items[static_cast<std::size_t>(i)] == initial.items[static_cast<std::size_t>(i)],
        std::string(name) + ": a fixed item changed");
  }
  for (int i = initial.count + 1; i < data::kPhraseSlots; ++i) {
    const std::string& item = list.items[static_cast<std::size_t>(i)];
    if (i > list.count) {
      FUZZ_CHECK(item.empty(),
                 std::string(name) + ": a slot after the last item holds " + Printable(item));
      continue;
    }
    FUZZ_CHECK(!item.empty() && item.size() <= data::kPhraseBytes,
               std::string(name) + ": " + Printable(item));
    FUZZ_CHECK(std::all_of(item.begin(), item.end(), IsTokenByte),
               std::string(name) + ": " + Printable(item));
    FUZZ_CHECK(item.front() != ';' && !IsKeyword(item), std::string(name) + ": " + Printable(item));
  }
}

// A text without separators, NUL or the end-of-file mark, so it stays one token.
bool IsOneToken(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), IsTokenByte);
}

// The settings as a table file that sets every one of them.
std::string AsTable(const data::Settings& s, const data::Settings& initial) {
  std::string out;
  auto list = [&](std::string_view keyword, const PhraseList& l, int fixed_last) {
    out += keyword;
    for (int i = fixed_last + 1; i <= l.count; ++i)
      out += " " + l.items[static_cast<std::size_t>(i)];
    out += "\r\n";
  };
  list("WHEN", s.when, data::kChoiceFixedLast);
  list("WHERE", s.where, data::kChoiceFixedLast);
  list("WHO", s.who, data::kChoiceFixedLast);
  list("WORK", s.work, data::kCategoryFixedLast);
  list("PRIVATE", s.private_list, data::kCategoryFixedLast);
  list("ETC", s.other, data::kCategoryFixedLast);
  // The initial editor command holds a blank; a table never sets it, so it is left out.
  if (s.editor_command != initial.editor_command) out += "EDITOR " + s.editor_command + "\r\n";
  out += "SECRET " + s.secret_text + "\r\n";
  out += "TIMES " + std::to_string(s.starts_per_day) + "\r\nMOJISIZE " +
         std::to_string(s.character_size) + "\r\n";
  return out;
}

// Resets the settings, loads the table file with the given bytes and checks the result.
data::Settings Load(std::string_view file) {
  fuzzing::WriteScratchFile("YOTEIKA.TBL", file);
  data::Settings s;
  FUZZ_CHECK(data::LoadSettingsTable(s) == data::SettingsLoad::kLoaded,
             "the table was written but not loaded");
  const data::PhraseList choice = data::InitialChoiceList();
  const data::PhraseList category = data::InitialCategoryList();
  CheckList(s.when, choice, "WHEN");
  CheckList(s.where, choice, "WHERE");
  CheckList(s.who, choice, "WHO");
  CheckList(s.work, category, "WORK");
  CheckList(s.private_list, category, "PRIVATE");
  CheckList(s.other, category, "ETC");
  const data::Settings initial;
  FUZZ_CHECK(
      s.editor_command == initial.editor_command ||
          (IsOneToken(s.editor_command) && s.editor_command.size() <= data::kEditorCommandBytes),
      Printable(s.editor_command));
  FUZZ_CHECK(s.secret_text == initial.secret_text ||
                 (IsOneToken(s.secret_text) && s.secret_text.size() <= data::kSecretTextBytes),
             Printable(s.secret_text));
  FUZZ_CHECK(s.starts_per_day >= -32768 && s.starts_per_day <= 32767,
             std::to_string(s.starts_per_day));
  FUZZ_CHECK(s.character_size >= -32768 && s.character_size <= 32767,
             std::to_string(s.character_size));
  return s;
}

bool SameSettings(const data::Settings& a, const data::Settings& b) {
  auto same = [](const PhraseList& x, const PhraseList& y) {
    return x.count == y.count && x.items == y.items;
  };
  return same(a.when, b.when) && same(a.where, b.where) && same(a.who, b.who) &&
         same(a.work, b.work) && same(a.private_list, b.private_list) && same(a.other, b.other) &&
         a.editor_command == b.editor_command && a.secret_text == b.secret_text &&
         a.starts_per_day == b.starts_per_day && a.character_size == b.character_size;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzing::EnterScratchDirectory();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  std::string file;
  if ((data[0] & 0x80) != 0) file.assign(kChunkBytes - (data[0] & 0x7F), ' ');
  file.append(reinterpret_cast<const char*>(data) + 1, size - 1);

  const data::Settings first = Load(file);
  const std::string table = AsTable(first, data::Settings{});
  const data::Settings again = Load(table);
  FUZZ_CHECK(SameSettings(first, again),
             "the settings written back load differently: " + Printable(table));
  return 0;
}

// The settings table loader.
//
// The file is a stream of tokens separated by white space (blank, tab, CR, LF, and the vertical
// tab and form feed that "%s" also skips); a full-width blank is part of a token. Limits the
// file itself does not guard, and how they are kept here:
// - the file is read in chunks, so a file of any size and tokens of any length are safe; only
//   the first kTokenBytes (65) bytes of a token are used, cut at a Shift-JIS character boundary;
// - a NUL byte ends the token's text (the rest of that token is dropped, and a token that
//   starts with NUL is empty and skipped);
// - a Ctrl+Z (0x1A) byte ends the file, as text-mode reading on MS-DOS does, so the end-of-file
//   mark that DOS editors append never becomes a phrase;
// - an editor command longer than 15 bytes and a secret text longer than 49 bytes are cut at a
//   Shift-JIS character boundary, so a double-byte character is never split there;
// - phrase items are the 18-byte short form, cut without regard to characters (an item may end
//   in a lone lead byte, which the list boxes show as it is);
// - TIMES and MOJISIZE values beyond the 16-bit range are clamped to it;
// - the last token of the CALENDAR section chooses the calendar: MODERN (in any case) the modern
//   eras and holidays, anything else the Heisei calendar;
// - the last token of the KOYOMI section turns the almanac marks on: ON (in any case), anything
//   else leaves them off.
#include "data/settings.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <string_view>
#include <vector>

#include "data/files.h"

namespace data {
namespace {

constexpr std::string_view kTableFileName = "Yoteika.tbl";
constexpr std::size_t kReadChunkBytes = 64 * 1024;
constexpr char kEndOfFileMark = '\x1A';

enum class Section {
  kNone,
  kEditor,
  kWhen,
  kWhere,
  kWho,
  kWork,
  kPrivate,
  kOther,
  kSecret,
  kTimes,
  kMojisize,
  kCalendar,
  kKoyomi
};

struct Keyword {
  std::string_view name;
  Section section;
};
constexpr std::array<Keyword, 12> kKeywords = {{{"EDITOR", Section::kEditor},
                                                {"WHEN", Section::kWhen},
                                                {"WHERE", Section::kWhere},
                                                {"WHO", Section::kWho},
                                                {"WORK", Section::kWork},
                                                {"PRIVATE", Section::kPrivate},
                                                {"ETC", Section::kOther},
                                                {"SECRET", Section::kSecret},
                                                {"TIMES", Section::kTimes},
                                                {"MOJISIZE", Section::kMojisize},
                                                {"CALENDAR", Section::kCalendar},
                                                {"KOYOMI", Section::kKoyomi}}};

// True for the bytes that separate tokens.
bool IsTokenSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// ASCII upper case of one byte; other bytes stay as they are.
char AsciiUpper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// True when the word equals the upper-case name, ignoring ASCII case.
bool EqualsIgnoringCase(std::string_view word, std::string_view name) {
  return word.size() == name.size() &&
         std::equal(word.begin(), word.end(), name.begin(),
                    [](char a, char b) { return AsciiUpper(a) == b; });
}

// True when the word is a keyword (ignoring ASCII case); then sets the section it starts.
bool FindKeyword(std::string_view word, Section& section) {
  for (const Keyword& k : kKeywords) {
    if (EqualsIgnoringCase(word, k.name)) {
      section = k.section;
      return true;
    }
  }
  return false;
}

// The standard decimal conversion (leading blanks, optional sign, digits up to the first other
// character, 0 without digits), clamped to the 16-bit signed range.
int DecimalValue(std::string_view text) {
  constexpr long long kMin = std::numeric_limits<std::int16_t>::min();
  constexpr long long kMax = std::numeric_limits<std::int16_t>::max();
  std::size_t i = 0;
  while (i < text.size() && IsTokenSpace(text[i])) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  long long value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    value = std::min(value * 10 + (text[i] - '0'), kMax + 1);  // saturates well below overflow
  }
  if (negative) value = -value;
  return static_cast<int>(std::clamp(value, kMin, kMax));
}

// Adds an item after the last valid one unless the list is full.
void AddPhrase(PhraseList& list, std::string_view item) {
  if (list.count >= kPhraseCountLimit) return;
  ++list.count;
  list.items[static_cast<std::size_t>(list.count)] = std::string(item);
}

// The phrase list a section fills, or nullptr for a section of another kind.
// clang-format off
PhraseList* PhraseListOf(Settings& s, Section section) {
  switch (section) {
    case Section::kWhen: return &s.when;
    case Section::kWhere: return &s.where;
    case Section::kWho: return &s.who;
    case Section::kWork: return &s.work;
    case Section::kPrivate: return &s.private_list;
    case Section::kOther: return &s.other;
    default: return nullptr;
  }
}
// clang-format on

// Acts on one token of the file in the current section.
void HandleToken(Settings& s, Section& section, std::string_view token) {
  if (token.empty()) return;
  const std::string_view short_form = token.substr(0, kPhraseBytes);
  if (short_form.front() == ';') return;
  if (FindKeyword(short_form, section)) return;
  if (PhraseList* list = PhraseListOf(s, section)) {
    AddPhrase(*list, short_form);
    return;
  }
  switch (section) {
    case Section::kEditor:
      s.editor_command = std::string(
          short_form.substr(0, console::SjisCutLength(short_form, kEditorCommandBytes)));
      break;
    case Section::kSecret:
      s.secret_text = std::string(token.substr(0, console::SjisCutLength(token, kSecretTextBytes)));
      break;
    case Section::kTimes:
      s.starts_per_day = DecimalValue(token);
      break;
    case Section::kMojisize:
      s.character_size = DecimalValue(token);
      break;
    case Section::kCalendar:
      s.calendar = EqualsIgnoringCase(token, "MODERN") ? calendar::CalendarMode::kModern
                                                       : calendar::CalendarMode::kHeisei;
      break;
    case Section::kKoyomi:
      s.koyomi = EqualsIgnoringCase(token, "ON");
      break;
    default:  // kNone
      break;
  }
}

// Splits the stream into tokens and hands each to HandleToken; stops at end of file, a read
// error or the end-of-file mark.
void ReadTokens(std::FILE* file, Settings& s) {
  // One byte past kTokenBytes is kept so the character-boundary cut can see a trail byte.
  constexpr std::size_t kKeptBytes = kTokenBytes + 1;
  std::vector<char> chunk(kReadChunkBytes);
  std::string token;
  token.reserve(kKeptBytes);
  bool in_token = false;
  bool token_closed = false;  // a NUL byte ended the token's text
  Section section = Section::kNone;
  auto finish_token = [&] {
    if (in_token) {
      const std::string_view text(token);
      HandleToken(s, section, text.substr(0, console::SjisCutLength(text, kTokenBytes)));
    }
    token.clear();
    in_token = false;
    token_closed = false;
  };
  for (;;) {
    const std::size_t got = std::fread(chunk.data(), 1, chunk.size(), file);
    if (got == 0) break;
    for (std::size_t i = 0; i < got; ++i) {
      const char c = chunk[i];
      if (c == kEndOfFileMark) {
        finish_token();
        return;
      }
      if (IsTokenSpace(c)) {
        finish_token();
        continue;
      }
      in_token = true;
      if (c == '\0') token_closed = true;
      if (!token_closed && token.size() < kKeptBytes) token.push_back(c);
    }
  }
  finish_token();
}

}  // namespace

PhraseList InitialChoiceList() {
  PhraseList list;
  list.items[0] = std::string("指定なし"_sj);
  list.items[1] = std::string("キーボード入力"_sj);
  list.count = kChoiceFixedLast;
  return list;
}

PhraseList InitialCategoryList() {
  PhraseList list;
  list.items[0] = std::string("キーボード入力"_sj);
  list.count = kCategoryFixedLast;
  return list;
}

const PhraseList& Settings::Category(int category) const {
  if (category == 0) return work;
  if (category == 1) return private_list;
  return other;
}

SettingsLoad LoadSettingsTable(Settings& s) {
  // Back to the fixed items only, the slots after them cleared.
  s.when = s.where = s.who = InitialChoiceList();
  s.work = s.private_list = s.other = InitialCategoryList();
  // The Heisei calendar unless this file chooses the modern one.
  s.calendar = calendar::CalendarMode::kHeisei;
  // The almanac marks are off unless this file turns them on.
  s.koyomi = false;

  const auto name = FindFileNoCase(kTableFileName);
  if (!name) return SettingsLoad::kMissing;
  std::FILE* file = OpenRegularStream(*name);
  if (file == nullptr) return SettingsLoad::kMissing;
  ReadTokens(file, s);
  std::fclose(file);
  return SettingsLoad::kLoaded;
}

}  // namespace data

// Text search over the data files. Texts are compared in a folded UTF-8 form, so ＡＢＣ finds
// ABC, ｶﾞｲﾄﾞ finds ガイド and the other way round.
#include "data/search.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "console/encoding.h"
#include "data/files.h"
#include "data/fuzzy.h"
#include "data/recurring_events.h"
#include "data/recurring_format.h"
#include "data/schedule_file.h"

namespace data {
namespace {

// FoldForSearch tests each code point against these ranges, both ends included. The ranges do not
// overlap, so the order of its tests does not matter.
constexpr char32_t kFullWidthFirst = 0xFF01;  // ！
constexpr char32_t kFullWidthLast = 0xFF5E;   // ～
// The full-width block follows ASCII order, so one subtraction serves every sign: Ａ is 0xFF21, and
// 0xFF21 - 0xFEE0 = 0x41, which is A.
constexpr char32_t kFullWidthOffset = 0xFF01 - 0x21;
constexpr char32_t kIdeographicSpace = 0x3000;
constexpr char32_t kHalfKanaFirst = 0xFF61;   // ｡
constexpr char32_t kHalfKanaLast = 0xFF9F;    // ﾟ
constexpr char32_t kHalfVoiced = 0xFF9E;      // ﾞ
constexpr char32_t kHalfSemiVoiced = 0xFF9F;  // ﾟ

// The full-width forms of U+FF61 ... U+FF9F in order.
constexpr std::u32string_view kFullKana =
    U"。「」、・ヲァィゥェォャュョッーアイウエオカキクケコサシスセソタチツテトナニヌネノハヒフヘホ"
    U"マミムメモヤユヨラリルレロワン゛゜";

// The lead byte gives the number of continuation bytes, and each of those adds six bits: E3 82 AC
// gives 3, then 0xC2, then 0x30AC (ガ). Malformed UTF-8 is not detected, so the input has to be
// well formed, as converter output is.
std::u32string Decode(std::string_view utf8) {
  std::u32string out;
  for (std::size_t i = 0; i < utf8.size();) {
    const auto b = static_cast<unsigned char>(utf8[i]);
    int extra = b < 0x80 ? 0 : b < 0xE0 ? 1 : b < 0xF0 ? 2 : 3;
    char32_t cp = extra == 0 ? b : extra == 1 ? (b & 0x1F) : extra == 2 ? (b & 0x0F) : (b & 0x07);
    ++i;
    // The size check ends a sequence cut off by the end of the text without reading past it.
    for (; extra > 0 && i < utf8.size(); --extra, ++i)
      cp = (cp << 6) | (static_cast<unsigned char>(utf8[i]) & 0x3F);
    out.push_back(cp);
  }
  return out;
}

void Encode(char32_t cp, std::string& out) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

// The kana with a voicing mark joined to it, or 0 when the two do not combine.
char32_t Voiced(char32_t kana, char32_t mark) {
  // From カ to チ, plain and voiced kana alternate. The small ッ at 0x30C3 breaks that rhythm, so ツ
  // to ト need a range of their own.
  constexpr char32_t kKa = 0x30AB, kChi = 0x30C1, kTsu = 0x30C4, kTo = 0x30C8;
  constexpr char32_t kHa = 0x30CF, kHo = 0x30DB, kU = 0x30A6, kVu = 0x30F4;
  if (mark == kHalfVoiced) {
    if (kana == kU) return kVu;
    if (kana >= kKa && kana <= kChi && (kana - kKa) % 2 == 0) return kana + 1;
    if (kana >= kTsu && kana <= kTo && (kana - kTsu) % 2 == 0) return kana + 1;
    // The ハ row runs in threes, plain, voiced, semi-voiced: ハ 0x30CF, バ 0x30D0, パ 0x30D1. Only a
    // remainder of 0 is a plain kana that can take a mark.
    if (kana >= kHa && kana <= kHo && (kana - kHa) % 3 == 0) return kana + 1;
  } else if (mark == kHalfSemiVoiced) {
    if (kana >= kHa && kana <= kHo && (kana - kHa) % 3 == 0) return kana + 2;
  }
  return 0;
}

}  // namespace

// Works on code points, because joining a mark means changing the character already written.
// Letter case is left alone, so abc does not find ABC.
std::optional<std::string> FoldForSearch(std::string_view sjis) {
  const std::optional<std::string> utf8 = console::SjisToUtf8(sjis);
  if (!utf8) return std::nullopt;
  std::u32string folded;
  for (char32_t cp : Decode(*utf8)) {
    if (cp >= kFullWidthFirst && cp <= kFullWidthLast) {
      cp -= kFullWidthOffset;
    } else if (cp == kIdeographicSpace) {
      cp = U' ';
    } else if (cp >= kHalfKanaFirst && cp <= kHalfKanaLast) {
      // The kana before the mark is already full-width here, so ｶﾞ first gives カ and then becomes
      // ガ. A mark that opens the text or does not combine falls through to the table and stays as
      // a separate ゛ or ゜.
      if ((cp == kHalfVoiced || cp == kHalfSemiVoiced) && !folded.empty()) {
        if (const char32_t joined = Voiced(folded.back(), cp)) {
          folded.back() = joined;
          continue;
        }
      }
      // The table needs exactly 63 entries to cover the range: ｱ is 0xFF71, index 16, which is ア.
      cp = kFullKana[cp - kHalfKanaFirst];
    }
    folded.push_back(cp);
  }
  std::string out;
  for (char32_t cp : folded) Encode(cp, out);
  return out;
}

SearchText::SearchText(std::string_view sjis) : folded_(FoldForSearch(sjis)) {}

// Both sides go through the same fold. Comparing in UTF-8 keeps a match on character boundaries,
// whereas in Shift-JIS a trail byte could pass for a letter.
bool SearchText::FoundIn(std::string_view sjis_text) const {
  if (!Valid()) return false;
  const std::optional<std::string> text = FoldForSearch(sjis_text);
  return text && text->find(*folded_) != std::string::npos;
}

std::optional<RecurringLine> ParseRecurringLine(std::string_view line) {
  // This check also keeps the cast below within the values of RecurringType.
  if (line.empty() || line[0] < '1' || line[0] > '4') return std::nullopt;
  RecurringLine out;
  out.type = static_cast<RecurringType>(line[0] - '0');
  const std::size_t nul = line.find('\0');
  if (nul != std::string_view::npos) line = line.substr(0, nul);
  // Birthday lines carry a four-digit year in columns 2 to 5, which moves month, day and text
  // further right than in the other types.
  if (out.type == RecurringType::kBirthday) {
    out.year = RecurringField(line, 2, 4);
    out.month = RecurringField(line, 6, 2);
    out.day = RecurringField(line, 8, 2);
    // Columns count from 1 and string offsets from 0. A line too short to reach the text column
    // keeps an empty text, which no valid needle matches.
    if (line.size() >= static_cast<std::size_t>(kBirthdayTextColumn))
      out.text = std::string(line.substr(kBirthdayTextColumn - 1));
    return out;
  }
  out.month = RecurringField(line, 2, 2);
  out.day = RecurringField(line, 4, 2);
  out.weekday = RecurringField(line, 6, 1);
  if (line.size() >= static_cast<std::size_t>(kEventTextColumn)) {
    std::string_view text = line.substr(kEventTextColumn - 1);
    out.reservation = !text.empty() && text[0] == kReservationMark;
    // The mark is kept as a flag only, so a search for it does not hit every reservation.
    if (out.reservation) text.remove_prefix(1);
    out.text = std::string(text);
  }
  return out;
}

std::vector<ScheduleEntry> SearchSchedule(const SearchText& text, bool secrets) {
  std::vector<ScheduleEntry> hits;
  if (!text.Valid()) return hits;
  ScheduleFileReader reader(ScheduleFileReader::kReadOnly);
  for (ScheduleEntry entry; reader.Next(entry);) {
    if (!HasCalendarDay(entry)) continue;  // a day its month does not have shows nowhere
    // Tested before the text, so a hidden entry never influences the result.
    if (entry.secret != 0 && !secrets) continue;
    if (text.FoundIn(entry.text)) hits.push_back(entry);
  }
  // The file is in ascending date order: newest day first, a day's lines as the user put them.
  std::stable_sort(hits.begin(), hits.end(), [](const ScheduleEntry& a, const ScheduleEntry& b) {
    // The operands stay strict: entries of the same day compare as equal, and the stable sort then
    // leaves them in file order.
    return std::tie(a.year, a.month, a.day) > std::tie(b.year, b.month, b.day);
  });
  return hits;
}

SearchHits SearchFiles(const SearchText& text, bool secrets) {
  SearchHits hits;
  if (!text.Valid()) return hits;
  hits.entries = SearchSchedule(text, secrets);
  // A missing or unreadable file just leaves this list empty, and the search goes on.
  // RecurringLine has no secret flag, so `secrets` plays no part here.
  if (const auto name = FindFileNoCase(kRecurringFileName)) {
    if (const auto content = ReadWholeFile(*name)) {
      for (const std::string& line : RecurringFileLines(*content)) {
        std::optional<RecurringLine> parsed = ParseRecurringLine(line);
        if (parsed && text.FoundIn(parsed->text)) hits.recurring.push_back(std::move(*parsed));
      }
    }
  }
  FuzzySeen seen;
  const FuzzyFile fuzzy = ReadFuzzyFile(seen);
  std::vector<std::string> plans = fuzzy.lines;
  // These lines pass through ParseFuzzyLine first, so that the fixed offsets below fit both
  // groups.
  for (const std::string& line : fuzzy.beyond_seven) plans.push_back(ParseFuzzyLine(line));
  for (const std::string& plan : plans) {
    // "%1d %1d %1d %s" as the fuzzy reader re-formats it: category, secret, notice, text.
    if (plan.size() < 7) continue;
    ScheduleEntry entry;
    // For "1 0 2 abc" this gives category 1, secret 0, notice 2 and the text "abc" from offset 6.
    entry.category = plan[0] - '0';
    entry.secret = plan[2] - '0';
    entry.notice = plan[4] - '0';
    entry.text = plan.substr(6);
    if (entry.secret != 0 && !secrets) continue;
    if (text.FoundIn(entry.text)) hits.fuzzy.push_back(std::move(entry));
  }
  return hits;
}

}  // namespace data

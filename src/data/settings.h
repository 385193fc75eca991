// The settings table YOTEIKA.TBL and the Settings record it fills: six phrase lists, the editor
// command, the secret text, the starts per day, the character size and the calendar the dates
// are shown in (the CALENDAR keyword), and whether the screens show the almanac (KOYOMI).
#pragma once

#include <array>
#include <cstddef>
#include <string>

#include "calendar/calendar_mode.h"
#include "console/encoding.h"

namespace data {

inline constexpr int kPhraseSlots = 20;                     // item slots 0..19
inline constexpr int kPhraseCountLimit = kPhraseSlots - 1;  // highest index the count reaches
inline constexpr std::size_t kPhraseBytes = 18;
inline constexpr std::size_t kEditorCommandBytes = 15;
inline constexpr std::size_t kSecretTextBytes = 49;
inline constexpr std::size_t kTokenBytes = 65;  // longest token the loader takes

// The index of the last fixed item of a list.
inline constexpr int kChoiceFixedLast = 1;  // when, where, who: "指定なし", "キーボード入力"
inline constexpr int kCategoryFixedLast = 0;  // work, private, other: "キーボード入力"

// What LoadSettingsTable found. kLoaded: the file was opened and read; the caller then shows
// "YOTEIKA Ver 3.15" and "  Waiting･････" (the wait the loading stood for). kMissing: no file
// could be opened.
enum class SettingsLoad { kLoaded = 0, kMissing = 1 };

// Item slots and the index of the last valid item (not the number of items).
struct PhraseList {
  std::array<std::string, kPhraseSlots> items;
  int count = 0;
};

// A list holding only its fixed items 0 "指定なし" and 1 "キーボード入力" (count 1).
PhraseList InitialChoiceList();
// A list holding only its fixed item 0 "キーボード入力" (count 0).
PhraseList InitialCategoryList();

// The settings; every text is Shift-JIS.
struct Settings {
  PhraseList when = InitialChoiceList();
  PhraseList where = InitialChoiceList();
  PhraseList who = InitialChoiceList();
  PhraseList work = InitialCategoryList();          // category 0
  PhraseList private_list = InitialCategoryList();  // category 1
  PhraseList other = InitialCategoryList();         // category 2
  std::string editor_command = "vz yoteika.tbl";
  std::string secret_text = std::string("シークレットです。"_sj);
  int starts_per_day = 3;  // 16-bit range
  int character_size = 0;  // 16-bit range; stored, not used
  calendar::CalendarMode calendar = calendar::CalendarMode::kHeisei;
  bool koyomi = false;  // 暦注 (old-calendar date, 六曜, 節気, 雑節) on the screens and the agenda

  // The what-list of a category: 0 work, 1 private, anything else other.
  const PhraseList& Category(int category) const;
};

// Reads the settings table of the current directory (any case spelling of "Yoteika.tbl") into
// the settings. The six lists are rebuilt from their fixed items; the other settings change only
// where the file sets them. The calendar is the Heisei one unless the file's CALENDAR section
// ends in MODERN; the almanac marks are off unless its KOYOMI section ends in ON. A Settings{}
// holds every initial value.
SettingsLoad LoadSettingsTable(Settings& settings);

}  // namespace data

// The settings table YOTEIKA.TBL and the process-wide Settings record it fills: six phrase
// lists, the editor command, the secret text, the starts per day and the character size; the
// CALENDAR keyword sets the process-wide calendar choice of calendar/date_formats.h.
#pragma once

#include <array>
#include <cstddef>
#include <string>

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

// Results of LoadSettingsTable.
inline constexpr int kSettingsLoaded = 0;
inline constexpr int kSettingsMissing = 1;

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

  // The what-list of a category: 0 work, 1 private, anything else other.
  const PhraseList& Category(int category) const;
};

// The process-wide record.
Settings& CurrentSettings();

// Puts every setting back to its initial value, the Heisei calendar included (start-up and tests).
void ResetSettings();

// Reads the settings table of the current directory (any case spelling of "Yoteika.tbl").
// The six lists are rebuilt from their fixed items; the other settings change only where the
// file sets them. The calendar (calendar::CalendarMode) is the Heisei one unless the file's
// CALENDAR section ends in MODERN. Returns kSettingsLoaded, or kSettingsMissing when the file
// cannot be read.
int LoadSettingsTable();

}  // namespace data

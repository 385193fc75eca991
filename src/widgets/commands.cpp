#include "widgets/commands.h"

namespace widgets {
namespace {

// True when no letter and no kana code of the table is given twice, so every code means one letter.
constexpr bool LettersAndCodesAreDistinct() {
  for (std::size_t i = 0; i < kCommandLetters.size(); ++i) {
    for (std::size_t j = i + 1; j < kCommandLetters.size(); ++j) {
      if (kCommandLetters[i].letter == kCommandLetters[j].letter) return false;
      if (kCommandLetters[i].kana == kCommandLetters[j].kana) return false;
    }
  }
  return true;
}

// True when every kana code is a half-width katakana code (0xA6-0xDF) and every letter is an
// upper-case letter or the symbol '|', so Letter() gives its two cases.
constexpr bool CodesAreKanaAndLettersUpperCase() {
  for (const CommandLetter& entry : kCommandLetters) {
    if (entry.kana < 0xA6 || entry.kana > 0xDF) return false;
    if ((entry.letter < 'A' || entry.letter > 'Z') && entry.letter != '|') return false;
  }
  return true;
}

static_assert(LettersAndCodesAreDistinct());
static_assert(CodesAreKanaAndLettersUpperCase());

}  // namespace
}  // namespace widgets

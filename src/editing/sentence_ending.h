// The polite sentence endings that turn an entry text into a finished Japanese sentence: an
// existence ending after a text that names a place or a time ("より", "から", "に", "で"), a
// copula ending otherwise, each in the tense or mood of the view that shows it.
#pragma once

#include <string>
#include <string_view>

#include "console/ui.h"

namespace editing {

// The pairs of endings, one per use.
enum class EndingPair {
  kPresent,  // a day today or later: "あります。" / "です。"
  kPast,     // a day before today: "ありました。" / "でした。"
  kNotice,   // the advance notices: "あります。" / "です。"
  kFuzzy,    // the fuzzy plans: "ありそうです。" / "だそうです。"
};

// True when the text holds the Shift-JIS bytes of "より", "から", "に" or "で" anywhere (a plain
// byte search, as the texts are compared everywhere in the program).
bool TakesExistenceEnding(std::string_view sjis_text);

// The Shift-JIS ending the text takes from the pair.
std::string_view SentenceEnding(std::string_view sjis_text, EndingPair pair);

// The text with its ending appended directly, without a blank.
std::string AppendSentenceEnding(std::string_view sjis_text, EndingPair pair);

// The pair of a day view: past when the day lies before today's date on the clock in use.
EndingPair PairForDay(console::Ui& ui, int year, int month, int day);

}  // namespace editing

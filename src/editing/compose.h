// Sentence composition: the chosen phrases (what, when, where, who) joined with Japanese
// particles into the one text that an entry stores.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "data/model.h"

namespace editing {

// Longest composed text: four phrases of 18 bytes and the particles が, と, から and で.
inline constexpr std::size_t kSentenceBytes = 82;
// Longest phrase, typed or chosen.
inline constexpr std::size_t kPhraseBytes = 18;

// Composes the entry text from the phrase lists of the current settings: WHAT (the category's
// list), WHEN, WHERE and WHO (0 = nothing chosen for the last three), in the companion form
// "WHAT が [WHO と] [WHEN [から]] [WHERE で]" or the possessive form "WHO の WHAT [が ...]" (chosen
// by the flag or by a "日" in WHAT when a WHO is given). Returns 0.
int ComposeSentence(data::Model& model, int category, int what, int when, int where, int who,
                    int possessive, int no_kara, std::string& destination);

// The phrase a typed line becomes before it is stored in a list slot. A half-width blank (or any
// other control byte) would split the stored line into two words, which the file format cannot
// read back, so each one is replaced by a full-width blank; the result is then cut at a
// character boundary to 18 bytes, so a phrase never grows past the limit of a list item.
std::string StorablePhrase(std::string_view typed);

}  // namespace editing

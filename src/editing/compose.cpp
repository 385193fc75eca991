#include "editing/compose.h"

#include "console/encoding.h"
#include "data/model.h"
#include "data/settings.h"

namespace editing {
namespace {

// The text of a list item; an index outside the slots has none.
std::string_view Item(const data::PhraseList& list, int index) {
  if (index < 0 || index >= data::kPhraseSlots) return {};
  return list.items[static_cast<std::size_t>(index)];
}

// True when a double-byte character (a lead and a trail byte) starts at byte i.
bool IsDoubleByteAt(std::string_view text, std::size_t i) {
  return i + 1 < text.size() && console::IsSjisLead(static_cast<unsigned char>(text[i])) &&
         console::IsSjisTrail(static_cast<unsigned char>(text[i + 1]));
}

// True when the text holds the double-byte character as a whole character, walking the text
// character by character so that a trail byte and the next lead byte never count.
bool ContainsCharacter(std::string_view text, std::string_view character) {
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t n = IsDoubleByteAt(text, i) ? 2 : 1;
    if (text.substr(i, n) == character) return true;
    i += n;
  }
  return false;
}

// True when the when phrase already says where the time starts or ends (a plain byte search).
bool HasTimeParticle(std::string_view when) {
  return when.find("より"_sj) != std::string_view::npos ||
         when.find("から"_sj) != std::string_view::npos ||
         when.find("まで"_sj) != std::string_view::npos;
}

}  // namespace

int ComposeSentence(data::Model& model, int category, int what, int when, int where, int who,
                    int possessive, int no_kara, std::string& destination) {
  const data::Settings& s = model.settings;
  const std::string_view what_text = Item(s.Category(category), what);
  destination.assign(what_text);
  if (when == 0 && where == 0 && who == 0) return 0;

  const bool possessive_form =
      who != 0 && (possessive == 1 || ContainsCharacter(what_text, "日"_sj));
  if (possessive_form) {
    destination.assign(Item(s.who, who));
    destination += "の"_sj;
    destination += what_text;
  }
  if (!possessive_form || when != 0 || where != 0) destination += "が"_sj;
  if (!possessive_form && who != 0) {
    destination += Item(s.who, who);
    destination += "と"_sj;
  }
  if (when != 0) {
    const std::string_view when_text = Item(s.when, when);
    destination += when_text;
    if (no_kara == 0 && !HasTimeParticle(when_text)) destination += "から"_sj;
  }
  if (where != 0) {
    destination += Item(s.where, where);
    destination += "で"_sj;
  }
  // Phrases of at most 18 bytes never pass 82 bytes; the cut only guards longer list items.
  destination.resize(console::SjisCutLength(destination, kSentenceBytes));
  return 0;
}

std::string StorablePhrase(std::string_view typed) {
  static const std::string_view kFullWidthBlank = "\x81\x40";
  std::string out;
  for (std::size_t i = 0; i < typed.size();) {
    const auto b = static_cast<unsigned char>(typed[i]);
    if (IsDoubleByteAt(typed, i)) {
      out.append(typed.substr(i, 2));
      i += 2;
      continue;
    }
    if (b <= 0x20 || b == 0x7F) {
      out += kFullWidthBlank;
    } else {
      out.push_back(static_cast<char>(b));
    }
    ++i;
  }
  out.resize(console::SjisCutLength(out, kPhraseBytes));
  return out;
}

}  // namespace editing

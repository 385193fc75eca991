/*
 * Chooses an ending in two independent steps: the particles in the text decide between existence
 * and copula, and the pair decides tense or mood. AppendSentenceEnding relies on SentenceEnding
 * for both, while PairForDay supplies the pair for a dated view. No state is kept between calls.
 */
#include "editing/sentence_ending.h"

#include <array>
#include <cstdint>

#include "calendar/dates.h"
#include "console/clock.h"
#include "console/encoding.h"
#include "console/ui.h"

namespace editing {

namespace {

// The existence and copula endings of one pair.
struct Endings {
  std::string_view existence;
  std::string_view copula;
};

Endings EndingsOf(EndingPair pair) {
  switch (pair) {
    case EndingPair::kPast:
      return {"ありました。"_sj, "でした。"_sj};
    case EndingPair::kFuzzy:
      return {"ありそうです。"_sj, "だそうです。"_sj};
    case EndingPair::kPresent:
    case EndingPair::kNotice:
      break;
  }
  // The present and notice pairs share these endings, so both leave the switch to reach this line.
  return {"あります。"_sj, "です。"_sj};
}

// The day's serial as the views compare days: the month's first-day serial plus the day.
std::uint32_t DayKey(int year, int month, int day) {
  // Both sides of a comparison carry the same one-day offset from adding a 1-based day, so their
  // order is unaffected.
  return calendar::FirstDaySerial(year, month) + static_cast<std::uint32_t>(day);
}

}  // namespace

bool TakesExistenceEnding(std::string_view sjis_text) {
  const std::array<std::string_view, 4> particles = {"より"_sj, "から"_sj, "に"_sj, "で"_sj};
  for (const auto particle : particles) {
    // A match anywhere is enough, not just at the end: "電話で相談" takes the existence ending through
    // its "で".
    if (sjis_text.find(particle) != std::string_view::npos) return true;
  }
  return false;
}

std::string_view SentenceEnding(std::string_view sjis_text, EndingPair pair) {
  const Endings endings = EndingsOf(pair);
  return TakesExistenceEnding(sjis_text) ? endings.existence : endings.copula;
}

std::string AppendSentenceEnding(std::string_view sjis_text, EndingPair pair) {
  std::string sentence(sjis_text);
  sentence += SentenceEnding(sjis_text, pair);
  return sentence;
}

EndingPair PairForDay(console::Ui& ui, int year, int month, int day) {
  int today_year = 0, today_month = 0, today_day = 0;
  console::GetToday(ui, today_year, today_month, today_day);
  // The comparison is strict, so today itself still gets the present pair.
  return DayKey(year, month, day) < DayKey(today_year, today_month, today_day)
             ? EndingPair::kPast
             : EndingPair::kPresent;
}

}  // namespace editing

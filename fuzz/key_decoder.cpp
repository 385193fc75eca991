// The key decoder: terminal bytes and the time they arrive at in, key events out. The input is
// one byte choosing the terminal's key strings, the text encoding and the erase character, then
// reads: a header byte (length in the low five bits, the pause before the read in the high
// three) and that many bytes. The reads are fed as the terminal loop feeds them, waking at the
// decoder's deadline during a pause. Checked: every event is a known key or one whole
// character; there are never more events than bytes; after Next finds nothing the deadline
// is in the future (the loop never spins); a second later nothing waits on an ESC; and without
// pauses the events do not depend on how the bytes were split into reads.
#include "console/key_decoder.h"

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "console/encoding.h"
#include "support/fuzz_support.h"

namespace {

using console::KeyDecoder;
using console::TermEvent;
using console::TerminfoKeys;
using fuzzing::Printable;
using Clock = KeyDecoder::Clock;
using std::chrono::milliseconds;

// The key strings of xterm-256color and of the linux console (infocmp), and none at all.
TerminfoKeys TerminalKeys(int which) {
  TerminfoKeys k;
  if (which == 0) {
    k.kf = {"\x1bOP",   "\x1bOQ",   "\x1bOR",   "\x1bOS",   "\x1b[15~",
            "\x1b[17~", "\x1b[18~", "\x1b[19~", "\x1b[20~", "\x1b[21~"};
    k.kf11 = "\x1b[23~";
    k.khome = "\x1bOH";
    k.kend = "\x1bOF";
    k.kcuu1 = "\x1bOA";
    k.kcud1 = "\x1bOB";
    k.kcub1 = "\x1bOD";
    k.kcuf1 = "\x1bOC";
  } else if (which == 1) {
    k.kf = {"\x1b[[A",  "\x1b[[B",  "\x1b[[C",  "\x1b[[D",  "\x1b[[E",
            "\x1b[17~", "\x1b[18~", "\x1b[19~", "\x1b[20~", "\x1b[21~"};
    k.kf11 = "\x1b[23~";
    k.khome = "\x1b[1~";
    k.kend = "\x1b[4~";
    k.kcuu1 = "\x1b[A";
    k.kcud1 = "\x1b[B";
    k.kcub1 = "\x1b[D";
    k.kcuf1 = "\x1b[C";
  } else {
    return k;
  }
  k.kpp = "\x1b[5~";
  k.knp = "\x1b[6~";
  k.kich1 = "\x1b[2~";
  k.kdch1 = "\x1b[3~";
  return k;
}

constexpr std::array<milliseconds, 8> kPauses = {
    milliseconds(0),  milliseconds(1),  milliseconds(10),  milliseconds(49),
    milliseconds(50), milliseconds(51), milliseconds(200), milliseconds(1000)};

struct Read {
  milliseconds pause;
  std::string bytes;
};

// Checks one event: a known key, Ctrl+C, or one whole character.
void CheckEvent(const TermEvent& e, console::TextEncoding encoding) {
  switch (e.kind) {
    case TermEvent::Kind::Key:
      FUZZ_CHECK(static_cast<int>(e.key) < console::kPcKeyCount && e.text.empty(),
                 "key " + std::to_string(static_cast<int>(e.key)));
      return;
    case TermEvent::Kind::Interrupt:
      FUZZ_CHECK(e.text.empty(), "interrupt with text");
      return;
    case TermEvent::Kind::Text:
      break;
  }
  const std::string& t = e.text;
  FUZZ_CHECK(t.size() == 1 || t.size() == 2,
             "character of " + std::to_string(t.size()) + " bytes: " + Printable(t));
  const auto b0 = static_cast<unsigned char>(t[0]);
  if (t.size() == 1) {
    FUZZ_CHECK(b0 < 0x80 || (b0 >= 0xA1 && b0 <= 0xDF), "single byte " + Printable(t));
    FUZZ_CHECK(b0 != 0x03, "Ctrl+C as text");
    return;
  }
  FUZZ_CHECK(console::IsSjisLead(b0) && console::IsSjisTrail(static_cast<unsigned char>(t[1])),
             "pair " + Printable(t));
  if (encoding == console::TextEncoding::Utf8) {
    FUZZ_CHECK(console::SjisToUtf8(t).has_value(),
               "a typed character that CP932 does not hold: " + Printable(t));
  }
}

// Takes every event the decoder has at `now`, checking each; then the deadline must lie ahead.
void Drain(KeyDecoder& decoder, Clock::time_point now, std::vector<TermEvent>& events,
           console::TextEncoding encoding) {
  while (auto e = decoder.Next(now)) {
    CheckEvent(*e, encoding);
    events.push_back(std::move(*e));
  }
  const auto deadline = decoder.Deadline();
  FUZZ_CHECK(!deadline || *deadline > now, "the decoder waits for a deadline that has passed");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const int terminal = data[0] % 3;
  const auto encoding =
      (data[0] & 0x04) != 0 ? console::TextEncoding::Sjis : console::TextEncoding::Utf8;
  constexpr std::array<unsigned char, 4> kErase = {0x7F, 0x08, 0x1B, 0x15};
  const unsigned char erase = kErase[(data[0] >> 3) & 3];

  std::vector<Read> reads;
  std::size_t total = 0;
  for (std::size_t pos = 1; pos < size;) {
    const std::uint8_t header = data[pos++];
    const std::size_t n = std::min<std::size_t>(header & 0x1F, size - pos);
    reads.push_back(
        {kPauses[header >> 5], std::string(reinterpret_cast<const char*>(data) + pos, n)});
    total += n;
    pos += n;
  }
  const auto table = console::BuildKeyTable(TerminalKeys(terminal));

  // As the terminal loop runs: during a pause it wakes at the deadline and asks again.
  {
    KeyDecoder decoder(table, encoding, erase);
    Clock::time_point now{};
    std::vector<TermEvent> events;
    for (const Read& r : reads) {
      const Clock::time_point arrival = now + r.pause;
      for (int wakes = 0; wakes < 4; ++wakes) {
        const auto deadline = decoder.Deadline();
        if (!deadline || *deadline > arrival) break;
        Drain(decoder, *deadline, events, encoding);
      }
      now = arrival;
      decoder.Feed(r.bytes, now);
      Drain(decoder, now, events, encoding);
    }
    FUZZ_CHECK(events.size() <= total, "more events than bytes");
    Drain(decoder, now + std::chrono::seconds(1), events, encoding);
    FUZZ_CHECK(!decoder.Deadline(), "an ESC still waits a second after the last byte");
  }

  // Without pauses, split reads and one read of all bytes give the same events.
  if (total <= KeyDecoder::kMaxPending) {
    const Clock::time_point t{};
    KeyDecoder split(table, encoding, erase);
    std::vector<TermEvent> split_events;
    std::string all;
    for (const Read& r : reads) {
      split.Feed(r.bytes, t);
      Drain(split, t, split_events, encoding);
      all += r.bytes;
    }
    Drain(split, t + std::chrono::seconds(1), split_events, encoding);

    KeyDecoder whole(table, encoding, erase);
    std::vector<TermEvent> whole_events;
    whole.Feed(all, t);
    Drain(whole, t, whole_events, encoding);
    Drain(whole, t + std::chrono::seconds(1), whole_events, encoding);
    FUZZ_CHECK(split_events == whole_events,
               "the events depend on how the reads split " + Printable(all));
  }
  return 0;
}

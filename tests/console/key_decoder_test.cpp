/*
 * Tests how KeyDecoder turns terminal bytes into keys, Shift-JIS characters and interrupts. Most
 * tests build a key table from one terminal's strings, Feed bytes at a chosen time, and take
 * events out through Drain or Decode at that time or a later one. Time is only a value passed in,
 * so escape timeouts are checked without sleeping. Expected lists are written by hand for single
 * cases, while iconv serves as the reference for whole character sets. The last test feeds
 * reproducible random bytes and checks only the form of what comes out.
 */
#include "console/key_decoder.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <cstdio>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "console/encoding.h"
#include "console/terminfo_keys.h"
#include "support/iconv_reference.h"

namespace console {

// Shows an event as K(n), C(hex bytes) or Quit in failure messages.
void PrintTo(const TermEvent& e, std::ostream* os) {
  // GoogleTest finds PrintTo by argument-dependent lookup, which does not look into the unnamed
  // namespace below, so it has to stay out here.
  switch (e.kind) {
    case TermEvent::Kind::Key:
      *os << "K(" << static_cast<int>(e.key) << ")";
      return;
    case TermEvent::Kind::Interrupt:
      *os << "Quit";
      return;
    case TermEvent::Kind::Text:
      *os << "C(";
      // Taking the bytes as unsigned char keeps 0x93 from being sign-extended and printed as
      // FFFFFF93. Two digits and the terminator fit in hex.
      for (unsigned char c : e.text) {
        char hex[4];
        std::snprintf(hex, sizeof hex, "%02X", c);
        *os << hex;
      }
      *os << ")";
      return;
  }
}

namespace {

using namespace std::chrono_literals;
using Clock = KeyDecoder::Clock;
using Events = std::vector<TermEvent>;

// The start time of the tests. Later moments are written as offsets from it, so only differences
// between times matter.
const Clock::time_point kT0 = Clock::time_point{} + 1000s;

TermEvent K(PcKey k) { return TermEvent::Named(k); }
// A plain literal ends at its first NUL here, so a text holding a NUL byte must come as a
// string_view with an explicit length.
TermEvent C(std::string_view s) { return TermEvent::Char(std::string(s)); }

// The key strings of `infocmp -1 xterm-256color`.
TerminfoKeys XtermKeys() {
  TerminfoKeys k;
  // The position in kf is the key number less one: kf[0] is F1 and kf[9] is F10. CapabilityKeys
  // relies on this order.
  k.kf = {"\x1bOP",   "\x1bOQ",   "\x1bOR",   "\x1bOS",   "\x1b[15~",
          "\x1b[17~", "\x1b[18~", "\x1b[19~", "\x1b[20~", "\x1b[21~"};
  k.kf11 = "\x1b[23~";
  k.kpp = "\x1b[5~";
  k.knp = "\x1b[6~";
  k.kich1 = "\x1b[2~";
  k.kdch1 = "\x1b[3~";
  k.khome = "\x1bOH";
  k.kend = "\x1bOF";
  k.kcuu1 = "\x1bOA";
  k.kcud1 = "\x1bOB";
  k.kcub1 = "\x1bOD";
  k.kcuf1 = "\x1bOC";
  return k;
}

// The key strings of `infocmp -1 tmux-256color`.
TerminfoKeys TmuxKeys() {
  // Only Home and End differ from the xterm strings, so a change to XtermKeys changes this entry
  // too.
  TerminfoKeys k = XtermKeys();
  k.khome = "\x1b[1~";
  k.kend = "\x1b[4~";
  return k;
}

// The key strings of `infocmp -1 linux`.
TerminfoKeys LinuxKeys() {
  TerminfoKeys k;
  // F1 to F5 have a second '[' here. A decoder that took '[' as the end of the sequence would
  // leave the letter behind as text.
  k.kf = {"\x1b[[A",  "\x1b[[B",  "\x1b[[C",  "\x1b[[D",  "\x1b[[E",
          "\x1b[17~", "\x1b[18~", "\x1b[19~", "\x1b[20~", "\x1b[21~"};
  k.kf11 = "\x1b[23~";
  k.kpp = "\x1b[5~";
  k.knp = "\x1b[6~";
  k.kich1 = "\x1b[2~";
  k.kdch1 = "\x1b[3~";
  k.khome = "\x1b[1~";
  k.kend = "\x1b[4~";
  k.kcuu1 = "\x1b[A";
  k.kcud1 = "\x1b[B";
  k.kcub1 = "\x1b[D";
  k.kcuf1 = "\x1b[C";
  return k;
}

struct NamedTerminal {
  // Not just a label: it is passed to ReadTerminfoKeysFor, so it must be the exact name of a
  // terminfo entry.
  const char* name;
  TerminfoKeys keys;
};

std::vector<NamedTerminal> Terminals() {
  return {{"xterm-256color", XtermKeys()}, {"tmux-256color", TmuxKeys()}, {"linux", LinuxKeys()}};
}

// Every capability string of an entry with the PC-98 key it stands for.
std::vector<std::pair<std::string, TermEvent>> CapabilityKeys(const TerminfoKeys& k) {
  std::vector<std::pair<std::string, TermEvent>> out;
  // The cast needs F1 to F10 to be the first ten PcKey values, in order and starting at 0.
  for (int i = 0; i < 10; ++i) out.emplace_back(k.kf[i], K(static_cast<PcKey>(i)));
  out.emplace_back(k.kf11, K(PcKey::Help));
  out.emplace_back(k.kpp, K(PcKey::RollUp));
  out.emplace_back(k.knp, K(PcKey::RollDown));
  out.emplace_back(k.kich1, K(PcKey::Ins));
  out.emplace_back(k.kdch1, K(PcKey::Del));
  out.emplace_back(k.khome, K(PcKey::HomeClr));
  // End and F11 both give HELP, so two different strings lead to the same event.
  out.emplace_back(k.kend, K(PcKey::Help));
  out.emplace_back(k.kcuu1, K(PcKey::Up));
  out.emplace_back(k.kcud1, K(PcKey::Down));
  out.emplace_back(k.kcub1, K(PcKey::Left));
  out.emplace_back(k.kcuf1, K(PcKey::Right));
  return out;
}

// Takes every event available at time t.
Events Drain(KeyDecoder& d, Clock::time_point t) {
  // Next is called until it has nothing more to give at time t. Passing the time of the last Feed
  // shows what is decided at once; a later t also lets a pending escape run out.
  Events out;
  while (auto e = d.Next(t)) out.push_back(*e);
  return out;
}

// Everything the bytes decode to when fed at once, including what a pending ESC resolves to.
Events Decode(std::string_view bytes, const TerminfoKeys& keys = XtermKeys(),
              TextEncoding encoding = TextEncoding::Utf8, unsigned char erase = 0x7F) {
  // Drains twice: first at the feed time, then when the escape wait is over. For ESC '[' the first
  // pass gives nothing and the second gives ESC and "[" as text. Callers see one joined list, so
  // tests about timing use a KeyDecoder directly.
  KeyDecoder d(BuildKeyTable(keys), encoding, erase);
  d.Feed(bytes, kT0);
  Events out = Drain(d, kT0);
  for (const TermEvent& e : Drain(d, kT0 + KeyDecoder::kEscapeWait)) out.push_back(e);
  return out;
}

// One character of a valid Shift-JIS shape.
bool IsSjisShape(const std::string& s) {
  if (s.size() == 1) {
    const auto b = static_cast<unsigned char>(s[0]);
    // A single byte is either ASCII or half-width kana (A1 to DF). 80, A0 and FD to FF are
    // refused, and so is a lead byte by itself.
    return b < 0x80 || (b >= 0xA1 && b <= 0xDF);
  }
  // The size test comes first, so an empty string gives false before s[0] is read.
  return s.size() == 2 && IsSjisLead(static_cast<unsigned char>(s[0])) &&
         IsSjisTrail(static_cast<unsigned char>(s[1]));
}

TEST(KeyDecoderTerminfo, EveryKeyStringOfEachTerminalDecodesToItsKey) {
  for (const NamedTerminal& t : Terminals()) {
    for (const auto& [bytes, event] : CapabilityKeys(t.keys)) {
      // substr(1) leaves out the leading ESC, so a failure message does not send a live key
      // sequence to the terminal that shows it. It would throw on an empty string, so each
      // capability listed needs a value.
      EXPECT_EQ(Decode(bytes, t.keys), Events{event}) << t.name << " " << bytes.substr(1);
    }
  }
}

TEST(KeyDecoderTerminfo, ReadTerminfoKeysMatchesTheInstalledEntries) {
  for (const NamedTerminal& t : Terminals()) {
    std::optional<TerminfoKeys> read = ReadTerminfoKeysFor(t.name);
    // Which entries exist depends on the machine, so a missing one is reported and skipped instead
    // of failing the test.
    if (!read) {
      std::printf("terminfo entry %s not installed; skipped\n", t.name);
      continue;
    }
    EXPECT_EQ(*read, t.keys) << t.name;
  }
  // An unknown name must give no value at all, which callers can tell apart from an entry without
  // keys.
  EXPECT_FALSE(ReadTerminfoKeysFor("no-such-terminal-yoteika"));
}

struct Case {
  std::string bytes;
  // An empty list means that the bytes are consumed without any event.
  Events events;
};

// Sequences every terminal may send, whatever its terminfo entry says.
const std::vector<Case>& VariantCases() {
  // Each row is run against the tables of all three terminals and one built without terminfo. A
  // sequence that means different keys on different terminals therefore has no place here.
  static const std::vector<Case> cases = {
      // F1-F10 in the xterm, old xterm/rxvt and linux console forms.
      {"\x1bOP", {K(PcKey::F1)}},
      {"\x1bOS", {K(PcKey::F4)}},
      {"\x1b[11~", {K(PcKey::F1)}},
      {"\x1b[12~", {K(PcKey::F2)}},
      {"\x1b[13~", {K(PcKey::F3)}},
      {"\x1b[14~", {K(PcKey::F4)}},
      {"\x1b[15~", {K(PcKey::F5)}},
      {"\x1b[17~", {K(PcKey::F6)}},
      {"\x1b[21~", {K(PcKey::F10)}},
      {"\x1b[[A", {K(PcKey::F1)}},
      {"\x1b[[C", {K(PcKey::F3)}},
      {"\x1b[[E", {K(PcKey::F5)}},
      // Shift+F1-F10.
      {"\x1b[1;2P", {K(PcKey::ShiftF1)}},
      {"\x1b[1;2Q", {K(PcKey::ShiftF2)}},
      {"\x1b[1;2R", {K(PcKey::ShiftF3)}},
      {"\x1b[1;2S", {K(PcKey::ShiftF4)}},
      {"\x1b[15;2~", {K(PcKey::ShiftF5)}},
      {"\x1b[17;2~", {K(PcKey::ShiftF6)}},
      {"\x1b[18;2~", {K(PcKey::ShiftF7)}},
      {"\x1b[19;2~", {K(PcKey::ShiftF8)}},
      {"\x1b[20;2~", {K(PcKey::ShiftF9)}},
      {"\x1b[21;2~", {K(PcKey::ShiftF10)}},
      {"\x1bO2P", {K(PcKey::ShiftF1)}},
      {"\x1b[25~", {K(PcKey::ShiftF3)}},
      {"\x1b[26~", {K(PcKey::ShiftF4)}},
      {"\x1b[28~", {K(PcKey::ShiftF5)}},
      {"\x1b[29~", {K(PcKey::ShiftF6)}},
      {"\x1b[31~", {K(PcKey::ShiftF7)}},
      {"\x1b[32~", {K(PcKey::ShiftF8)}},
      {"\x1b[33~", {K(PcKey::ShiftF9)}},
      {"\x1b[34~", {K(PcKey::ShiftF10)}},
      // F11 is HELP even where it also is rxvt's Shift+F1; F12 means nothing.
      {"\x1b[23~", {K(PcKey::Help)}},
      {"\x1b[24~", {}},
      // Editing, roll, home and end keys.
      {"\x1b[2~", {K(PcKey::Ins)}},
      {"\x1b[3~", {K(PcKey::Del)}},
      {"\x1b[5~", {K(PcKey::RollUp)}},
      {"\x1b[6~", {K(PcKey::RollDown)}},
      {"\x1b[H", {K(PcKey::HomeClr)}},
      {"\x1bOH", {K(PcKey::HomeClr)}},
      {"\x1b[1~", {K(PcKey::HomeClr)}},
      {"\x1b[7~", {K(PcKey::HomeClr)}},
      {"\x1b[1;2H", {K(PcKey::ShiftHomeClr)}},
      {"\x1b[F", {K(PcKey::Help)}},
      {"\x1bOF", {K(PcKey::Help)}},
      {"\x1b[4~", {K(PcKey::Help)}},
      {"\x1b[8~", {K(PcKey::Help)}},
      // Cursor keys in normal and application mode.
      {"\x1b[A", {K(PcKey::Up)}},
      {"\x1b[B", {K(PcKey::Down)}},
      {"\x1b[C", {K(PcKey::Right)}},
      {"\x1b[D", {K(PcKey::Left)}},
      {"\x1bOA", {K(PcKey::Up)}},
      {"\x1bOB", {K(PcKey::Down)}},
      {"\x1bOC", {K(PcKey::Right)}},
      {"\x1bOD", {K(PcKey::Left)}},
      // The keypad in application mode types what its keys show.
      {"\x1bOM", {C("\r")}},
      {"\x1bOp", {C("0")}},
      {"\x1bOy", {C("9")}},
      {"\x1bOm", {C("-")}},
  };
  return cases;
}

TEST(KeyDecoderTable, VariantsDecodeWithEveryTerminalsTable) {
  std::vector<NamedTerminal> terminals = Terminals();
  // With a default-constructed entry the decoder has to know these sequences by itself, without
  // help from terminfo.
  terminals.push_back({"no terminfo", TerminfoKeys{}});
  for (const NamedTerminal& t : terminals) {
    for (const Case& c : VariantCases()) {
      EXPECT_EQ(Decode(c.bytes, t.keys), c.events) << t.name << " " << c.bytes.substr(1);
    }
  }
}

TEST(KeyDecoderTable, TerminfoStringsComeFirstAndOnlyEscapeSequencesAreTaken) {
  TerminfoKeys keys;
  keys.kf[0] = "\x1b[25~";  // taken before the rxvt Shift+F3
  keys.kcub1 = "\x08";      // a single control byte would shadow Backspace
  keys.kf[1] = "b";
  // The same bytes give Shift+F3 in VariantCases. F1 here shows that the terminfo string wins over
  // the built-in meaning.
  EXPECT_EQ(Decode("\x1b[25~", keys), Events{K(PcKey::F1)});
  EXPECT_EQ(Decode("\x08", keys), Events{C("\x08")});
  EXPECT_EQ(Decode("b", keys), Events{C("b")});

  for (const NamedTerminal& t : Terminals()) {
    std::vector<KeySequence> table = BuildKeyTable(t.keys);
    // Terminfo strings and built-in variants overlap, for example ESC O P for F1 on xterm.
    // Comparing each pair shows that the table keeps one entry per byte string, so no lookup
    // depends on which duplicate is met first.
    for (std::size_t i = 0; i < table.size(); ++i) {
      EXPECT_EQ(table[i].bytes.substr(0, 1), "\x1b") << t.name;
      for (std::size_t j = i + 1; j < table.size(); ++j)
        EXPECT_NE(table[i].bytes, table[j].bytes) << t.name;
    }
  }
}

TEST(KeyDecoderTable, LongestMatchWinsAndAShorterOneIsTakenAfterTheWait) {
  // A made-up table in which one sequence is the beginning of the other, so the decoder has to
  // choose between them.
  std::vector<KeySequence> table = {{"\x1bO", K(PcKey::F1)}, {"\x1bOP", K(PcKey::F2)}};
  KeyDecoder d(table, TextEncoding::Utf8);
  // The first ESC O is followed by P and gives F2 at once. The second could still grow into ESC O
  // P, so it is held back and becomes F1 only when the wait is over.
  d.Feed("\x1bOP\x1bO", kT0);
  EXPECT_EQ(Drain(d, kT0), Events{K(PcKey::F2)});
  EXPECT_EQ(Drain(d, kT0 + KeyDecoder::kEscapeWait), Events{K(PcKey::F1)});
}

TEST(KeyDecoderBytes, PlainBytes) {
  // Decode uses 7F as the erase character by default, so DEL comes out as 08, the same as ^H. Byte
  // 03 becomes Quit at its own place in the stream, and the keys on both sides of it are kept.
  const std::vector<Case> cases = {
      {"\r", {C("\r")}},
      {"\n", {C("\n")}},
      {"\t", {C("\t")}},
      {"\x7f", {C("\x08")}},
      {"\x08", {C("\x08")}},
      {"\x03", {TermEvent::Quit()}},
      {"\x01", {C("\x01")}},
      {std::string(1, '\0'), {C(std::string_view("\0", 1))}},
      {"a", {C("a")}},
      {"|", {C("|")}},
      {"q\x03q", {C("q"), TermEvent::Quit(), C("q")}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Decode(c.bytes), c.events) << testing::PrintToString(c.bytes);

  // With ^H as the erase character, DEL is an ordinary control code.
  EXPECT_EQ(Decode("\x08\x7f", XtermKeys(), TextEncoding::Utf8, 0x08),
            (Events{C("\x08"), C("\x7f")}));
}

TEST(KeyDecoderBytes, SeveralKeysFromOneFeed) {
  // The literal is split before "5" because a hex escape takes every hex digit that follows, and
  // \x035 would be a different, too large value.
  EXPECT_EQ(Decode("\x1bOAx\x1b[6~\r\xe6\x97\xa5\x1b[1;2P\x1b[[E\x03"
                   "5"),
            (Events{K(PcKey::Up), C("x"), K(PcKey::RollDown), C("\r"), C("\x93\xfa"),
                    K(PcKey::ShiftF1), K(PcKey::F5), TermEvent::Quit(), C("5")}));
}

TEST(KeyDecoderBytes, InputSplitAnywhereDecodesAsAWhole) {
  const std::vector<std::string> inputs = {
      "\x1b[21;2~", "\x1bOA",         "\x1b[[E",           "\xe6\x97\xa5\xf0\x9f\x98\x80x",
      "\x1b[1;5Aq", "\x1b[<0;10;5Mq", "a\x1b[1;2Hb\x1bOM", "\x1b[" + std::string(150, '1') + "Zq"};
  for (const std::string& input : inputs) {
    // The whole input is decoded with the xterm table but the pieces with the linux one, so an
    // input added here must mean the same in both.
    const Events whole = Decode(input);
    // Cuts run from 1 to size - 1, so both pieces hold at least one byte and each inner position
    // is tried, including those inside a UTF-8 character.
    for (std::size_t cut = 1; cut < input.size(); ++cut) {
      KeyDecoder d(BuildKeyTable(LinuxKeys()), TextEncoding::Utf8);
      d.Feed(std::string_view(input).substr(0, cut), kT0);
      Events got = Drain(d, kT0);
      // The gap must stay shorter than kEscapeWait. Otherwise a cut sequence would rightly fall
      // apart into ESC and text, and the comparison would fail.
      d.Feed(std::string_view(input).substr(cut), kT0 + 10ms);
      for (const TermEvent& e : Drain(d, kT0 + 10ms)) got.push_back(e);
      EXPECT_EQ(got, whole) << testing::PrintToString(input) << " cut at " << cut;
    }
  }
}

TEST(KeyDecoderEscape, BareEscNeedsTheFullWait) {
  KeyDecoder d(BuildKeyTable(XtermKeys()), TextEncoding::Utf8);
  d.Feed("\x1b", kT0);
  EXPECT_EQ(d.Next(kT0), std::nullopt);
  // Deadline tells the caller how long it may sleep before asking again. The limit is inclusive: 1
  // ms earlier gives nothing, the exact moment gives ESC, and after that no deadline is left.
  EXPECT_EQ(d.Deadline(), kT0 + KeyDecoder::kEscapeWait);
  EXPECT_EQ(d.Next(kT0 + KeyDecoder::kEscapeWait - 1ms), std::nullopt);  // not enough wait
  EXPECT_EQ(d.Next(kT0 + KeyDecoder::kEscapeWait), C("\x1b"));           // enough wait
  EXPECT_EQ(d.Next(kT0 + KeyDecoder::kEscapeWait), std::nullopt);
  EXPECT_EQ(d.Deadline(), std::nullopt);
}

TEST(KeyDecoderEscape, TheWaitCountsFromTheLatestBytes) {
  KeyDecoder d(BuildKeyTable(XtermKeys()), TextEncoding::Utf8);
  d.Feed("\x1b", kT0);
  EXPECT_EQ(Drain(d, kT0 + 40ms), Events{});
  d.Feed("[", kT0 + 40ms);
  // The second Feed moves the deadline, so a sequence that arrives in slow pieces is not cut off
  // by a wait counted from its ESC. The 40 ms steps of this test must stay below kEscapeWait.
  EXPECT_EQ(d.Deadline(), kT0 + 40ms + KeyDecoder::kEscapeWait);
  EXPECT_EQ(Drain(d, kT0 + 80ms), Events{});
  d.Feed("A", kT0 + 80ms);
  EXPECT_EQ(Drain(d, kT0 + 80ms), Events{K(PcKey::Up)});
}

TEST(KeyDecoderEscape, EscFollowedByOtherBytes) {
  const std::vector<Case> cases = {
      {"\x1bx", {C("\x1b"), C("x")}},  // no sequence starts ESC x
      {"\x1b\r", {C("\x1b"), C("\r")}},
      {"\x1b\xe6\x97\xa5", {C("\x1b"), C("\x93\xfa")}},
      {"\x1b\x1b[A", {C("\x1b"), K(PcKey::Up)}},
      {"\x1b\x1b", {C("\x1b"), C("\x1b")}},
  };
  for (const Case& c : cases) {
    KeyDecoder d(BuildKeyTable(XtermKeys()), TextEncoding::Utf8);
    d.Feed(c.bytes, kT0);
    Events got = Drain(d, kT0);  // all of it without waiting, except a trailing lone ESC
    // The second ESC settles the first one at once but may itself begin a sequence, so it alone
    // still has a deadline. The other cases must be complete without any wait.
    if (c.bytes.ends_with("\x1b\x1b")) {
      EXPECT_EQ(d.Deadline(), kT0 + KeyDecoder::kEscapeWait);
      for (const TermEvent& e : Drain(d, kT0 + KeyDecoder::kEscapeWait)) got.push_back(e);
    }
    EXPECT_EQ(got, c.events) << testing::PrintToString(c.bytes);
  }
}

TEST(KeyDecoderEscape, AnUnfinishedSequenceBecomesEscAndTextAfterTheWait) {
  // When time runs out no byte is lost: ESC [ 1 ; comes out as four characters. This differs from
  // a sequence that is complete but unknown, or broken by another byte, which gives no text.
  EXPECT_EQ(Decode("\x1b["), (Events{C("\x1b"), C("[")}));
  EXPECT_EQ(Decode("\x1b[1;"), (Events{C("\x1b"), C("["), C("1"), C(";")}));
  EXPECT_EQ(Decode("\x1bO"), (Events{C("\x1b"), C("O")}));
}

TEST(KeyDecoderEscape, UnknownSequencesAreDroppedWhole) {
  const std::vector<std::string> unknown = {
      "\x1b[1;5A",                            // Ctrl+Up
      "\x1b[I",                               // focus in
      "\x1b[O",                               // focus out
      "\x1b[12;40R",                          // a late cursor position report
      "\x1b[<0;10;5M",                        // an SGR mouse report
      "\x1b[?1;2c",                           // a device attributes reply
      "\x1b[3;2~",                            // Shift+Delete
      "\x1bO1;5P",                            // Ctrl+F1 in the old SS3 form
      "\x1bOE",                               // keypad 5
      "\x1b[[Z",                              // a linux console form of no known key
      "\x1b[" + std::string(100, '1') + "Z",  // longer than any sequence
  };
  for (const std::string& seq : unknown) {
    EXPECT_EQ(Decode(seq), Events{}) << testing::PrintToString(seq);
    // The text around the sequence shows that dropping stops exactly at its last byte. One byte
    // too many would swallow the "q" or damage the following cursor key, one too few would add
    // stray text.
    EXPECT_EQ(Decode(seq + "q" + seq + "\x1b[B"), (Events{C("q"), K(PcKey::Down)}))
        << testing::PrintToString(seq);
  }
}

TEST(KeyDecoderEscape, AnOverlongSequenceEndsAtAPause) {
  KeyDecoder d(BuildKeyTable(XtermKeys()), TextEncoding::Utf8);
  // A hundred digits without a final byte are too long to be held as a candidate key. They are
  // discarded as they come, and so is "2;3" after 10 ms. Only a gap of kEscapeWait since the last
  // bytes ends this, after which "12" is ordinary typing.
  d.Feed("\x1b[" + std::string(100, '1'), kT0);
  EXPECT_EQ(Drain(d, kT0), Events{});
  d.Feed("2;3", kT0 + 10ms);  // still the same sequence
  EXPECT_EQ(Drain(d, kT0 + 10ms), Events{});
  d.Feed("12", kT0 + 10ms + KeyDecoder::kEscapeWait);  // typed after a pause
  EXPECT_EQ(Drain(d, kT0 + 10ms + KeyDecoder::kEscapeWait), (Events{C("1"), C("2")}));
}

TEST(KeyDecoderEscape, ABrokenSequenceIsDroppedAndTheByteThatBrokeItDecoded) {
  // A byte that cannot belong to the sequence ends it. What came before gives nothing, but the
  // byte itself is decoded afresh, so Enter, a new ESC, a kanji or ^C right after a broken
  // sequence still works.
  EXPECT_EQ(Decode("\x1b[1\r"), Events{C("\r")});
  EXPECT_EQ(Decode("\x1b[\x1b[A"), Events{K(PcKey::Up)});
  EXPECT_EQ(Decode("\x1bO\xe6\x97\xa5"), Events{C("\x93\xfa")});
  EXPECT_EQ(Decode("\x1b[[\x03"), Events{TermEvent::Quit()});
}

TEST(KeyDecoderText, Utf8CharactersBecomeShiftJis) {
  // Malformed input gives no event, and decoding picks up at the next good byte. In E6 97 'q' the
  // "q" is not taken as the missing third byte but comes out as a key.
  const std::vector<Case> cases = {
      {"日", {C("\x93\xfa")}},
      {"ｱ", {C("\xb1")}},
      {"ﾟ", {C("\xdf")}},
      {"ポ", {C("\x83\x7c")}},  // the trail byte is '|' and stays inside the character
      {"表", {C("\x95\x5c")}},  // the trail byte is '\'
      {"😀", {}},                // no Shift-JIS form
      {"a😀b", {C("a"), C("b")}},
      {"\x80q", {C("q")}},              // a stray continuation byte
      {"\xc0\xafq", {C("q")}},          // an overlong '/'
      {"\xed\xa0\x80q", {C("q")}},      // a surrogate
      {"\xf5\x80\x80\x80q", {C("q")}},  // beyond U+10FFFF
      {"\xe6\x97q", {C("q")}},          // cut short by an ASCII byte
      {"\xe6\x97\x1b[A", {K(PcKey::Up)}},
      {"\xff\xfe", {}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Decode(c.bytes), c.events) << testing::PrintToString(c.bytes);
}

TEST(KeyDecoderText, Utf8AgreesWithIconvOverTheBasicPlane) {
  iconv_t cd = iconv_open("CP932", "UTF-8");
  ASSERT_NE(cd, reinterpret_cast<iconv_t>(-1));
  KeyDecoder d(BuildKeyTable(XtermKeys()), TextEncoding::Utf8);
  int characters = 0;
  for (char32_t cp = 0x80; cp <= 0xFFFF; ++cp) {
    // Surrogates are not characters and have no valid UTF-8 form, so there is nothing to compare.
    if (cp >= 0xD800 && cp <= 0xDFFF) continue;
    std::string utf8;
    if (cp < 0x800) {
      utf8 = {static_cast<char>(0xC0 | (cp >> 6)), static_cast<char>(0x80 | (cp & 0x3F))};
    } else {
      // Three-byte form, 4 + 6 + 6 bits. For U+65E5 the parts are 6, 17 and 25 in hex, which gives
      // E6 97 A5.
      utf8 = {static_cast<char>(0xE0 | (cp >> 12)), static_cast<char>(0x80 | ((cp >> 6) & 0x3F)),
              static_cast<char>(0x80 | (cp & 0x3F))};
    }
    char out[8];
    char* src = utf8.data();
    char* dst = out;
    std::size_t src_left = utf8.size(), dst_left = sizeof out;
    // Puts the shared descriptor back into its initial state, so that a failed conversion cannot
    // affect the next character.
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    Events expected;
    if (iconv(cd, &src, &src_left, &dst, &dst_left) != static_cast<std::size_t>(-1)) {
      // iconv lowers dst_left by what it wrote, so the difference is the length of the result.
      std::string sjis(out, sizeof out - dst_left);
      const bool control =
          sjis.size() == 1 && (static_cast<unsigned char>(sjis[0]) < 0x20 || sjis[0] == 0x7F);
      // A result that is a control code or not of Shift-JIS shape counts as no character, so the
      // decoder must stay silent there.
      if (IsSjisShape(sjis) && !control) expected.push_back(C(sjis));
    }
    if (!expected.empty()) ++characters;
    // One decoder serves the whole range, so bytes left over from one character would show up as a
    // failure at the next.
    d.Feed(utf8, kT0);
    ASSERT_EQ(Drain(d, kT0), expected) << "U+" << std::hex << static_cast<unsigned>(cp);
  }
  iconv_close(cd);
  // Guards against an empty success: if the reference converted nothing, the comparisons would
  // still pass.
  EXPECT_GT(characters, 7000);  // the JIS X 0208 repertoire and the NEC/IBM extensions
}

TEST(KeyDecoderText, AnIncompleteCharacterWaitsWithoutDeadlineUntilCleared) {
  KeyDecoder d(BuildKeyTable(XtermKeys()), TextEncoding::Utf8);
  d.Feed("\xe6\x97", kT0);
  // Unlike a pending ESC, half a character has no other meaning to fall back on. It stays silent
  // for any time, and with no deadline the caller is not woken for it.
  EXPECT_EQ(Drain(d, kT0 + 10s), Events{});
  EXPECT_EQ(d.Deadline(), std::nullopt);
  d.Clear();
  d.Feed("\xa5q", kT0 + 10s);  // the rest of the character, now an orphan
  EXPECT_EQ(Drain(d, kT0 + 10s), Events{C("q")});
}

TEST(KeyDecoderText, ShiftJisTerminalPassesCharactersThrough) {
  // A trail byte may look like ASCII: in 83 7C 7C the first 7C completes the character and only
  // the second is a "|" key.
  const std::vector<Case> cases = {
      {"\x93\xfa", {C("\x93\xfa")}},
      {"\xb1\xdf", {C("\xb1"), C("\xdf")}},
      {"\x83\x7c|", {C("\x83\x7c"), C("|")}},
      {"\xfc\xfc", {C("\xfc\xfc")}},
      {"\x93\r", {C("\r")}},  // a lead byte without its trail is dropped
      {"\x93\x1b[A", {K(PcKey::Up)}},
      {"\x80\xa0\xfd\xfe\xffq", {C("q")}},
      {"\x7f", {C("\x08")}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Decode(c.bytes, XtermKeys(), TextEncoding::Sjis), c.events)
        << testing::PrintToString(c.bytes);
  }

  KeyDecoder d(BuildKeyTable(XtermKeys()), TextEncoding::Sjis);
  // The lead byte is held across the drain and a full second, then joined with FA into one
  // character.
  d.Feed("a\x93", kT0);
  EXPECT_EQ(Drain(d, kT0 + 1s), Events{C("a")});
  EXPECT_EQ(d.Deadline(), std::nullopt);
  d.Feed("\xfa", kT0 + 1s);
  EXPECT_EQ(Drain(d, kT0 + 1s), Events{C("\x93\xfa")});
}

using testing_support::Iconv;

std::string Euc(std::string_view utf8) { return testing_support::EucJp(utf8); }
TermEvent SjisOf(std::string_view utf8) { return C(testing_support::ShiftJis(utf8)); }

TEST(KeyDecoderText, EucJpCharactersBecomeShiftJis) {
  const Charset euc = Charset::OfCodeset("EUC-JP");
  // Makes sure the test runs the path for other codesets and not the UTF-8 or Shift-JIS one.
  ASSERT_EQ(euc.kind(), CharsetKind::kOther);
  const std::vector<Case> cases = {
      {Euc("予定"), {SjisOf("予"), SjisOf("定")}},
      {Euc("ｶﾅ"), {C("\xb6"), C("\xc5")}},            // half-width kana after SS2
      {Euc("ポ表"), {C("\x83\x7c"), C("\x95\x5c")}},  // trail bytes '|' and '\' in Shift-JIS
      {Euc("a漢") + "\x1bOP" + Euc("字z"),
       {C("a"), SjisOf("漢"), K(PcKey::F1), SjisOf("字"), C("z")}},
      {Euc("丂予"), {SjisOf("予")}},  // JIS X 0212: no Shift-JIS form, dropped whole
      {"\xff" + Euc("予"), {SjisOf("予")}},
      {"\xa4q", {C("q")}},  // a lead byte cut short by an ASCII byte
      {"\xa4\x1b[A", {K(PcKey::Up)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.bytes));
    KeyDecoder whole(BuildKeyTable(XtermKeys()), euc);
    whole.Feed(c.bytes, kT0);
    EXPECT_EQ(Drain(whole, kT0), c.events);
    // Byte by byte, as a slow line delivers them.
    KeyDecoder split(BuildKeyTable(XtermKeys()), euc);
    Events events;
    for (char b : c.bytes) {
      // Each byte is fed and drained at the same time kT0, so no wait can run out and both
      // decoders must give the same events.
      split.Feed(std::string_view(&b, 1), kT0);
      for (const TermEvent& e : Drain(split, kT0)) events.push_back(e);
    }
    EXPECT_EQ(events, c.events);
  }
  // An unfinished character waits for the rest.
  KeyDecoder d(BuildKeyTable(XtermKeys()), euc);
  d.Feed(Euc("予").substr(0, 1), kT0);
  EXPECT_EQ(Drain(d, kT0 + 10s), Events{});
  d.Feed(Euc("予").substr(1), kT0 + 10s);
  EXPECT_EQ(Drain(d, kT0 + 10s), Events{SjisOf("予")});
}

// Every two-byte EUC-JP code (JIS X 0208 and the half-width kana) decodes to what iconv makes of
// it in Shift-JIS, or to nothing where iconv has no Shift-JIS form for it.
TEST(KeyDecoderText, EucJpAgreesWithIconvOverEveryTwoByteCode) {
  KeyDecoder d(BuildKeyTable(XtermKeys()), Charset::OfCodeset("EUC-JP"));
  int characters = 0;
  for (int lead = 0x8E; lead <= 0xFE; ++lead) {
    // The leads tried are 8E, which introduces half-width kana, and A1 to FE; the values between
    // them are skipped.
    if (lead > 0x8E && lead < 0xA1) continue;
    for (int trail = 0xA1; trail <= 0xFE; ++trail) {
      const std::string euc = {static_cast<char>(lead), static_cast<char>(trail)};
      const std::string utf8 = Iconv("UTF-8", "EUC-JP", euc);
      if (utf8.empty()) continue;  // no character
      const std::string sjis = Iconv("CP932", "EUC-JP", euc);
      const Events expected = sjis.empty() ? Events{} : Events{C(sjis)};
      if (!sjis.empty()) ++characters;
      // The "q" marks the end. A code without a Shift-JIS form must leave just "q", which shows
      // that both of its bytes were consumed and nothing after them.
      d.Feed(euc + "q", kT0);
      Events events = Drain(d, kT0);
      // Has to stop the test here, since back() and pop_back() on an empty vector are undefined.
      ASSERT_FALSE(events.empty());
      EXPECT_EQ(events.back(), C("q"));
      events.pop_back();
      ASSERT_EQ(events, expected) << std::hex << lead << " " << trail;
    }
  }
  EXPECT_GT(characters, 6900);  // JIS X 0208 and the 63 half-width kana
}

TEST(KeyDecoderBuffer, ClearDropsPendingBytesAndEvents) {
  KeyDecoder d(BuildKeyTable(XtermKeys()), TextEncoding::Utf8);
  // After "a" is taken, a finished "b" and the unfinished ESC [ 1 are left, so Clear has both
  // kinds to drop.
  d.Feed("ab\x1b[1", kT0);
  EXPECT_EQ(d.Next(kT0), C("a"));
  d.Clear();
  EXPECT_EQ(d.Next(kT0 + 1s), std::nullopt);
  EXPECT_EQ(d.Deadline(), std::nullopt);
  // If ESC [ 1 had survived, these bytes would complete ESC [ 1 ; 2 P and give Shift+F1 before the
  // "A". Four separate characters show that nothing was kept.
  d.Feed(";2PA", kT0 + 1s);
  EXPECT_EQ(Drain(d, kT0 + 1s), (Events{C(";"), C("2"), C("P"), C("A")}));
}

TEST(KeyDecoderBuffer, UndrainedInputIsCapped) {
  KeyDecoder d(BuildKeyTable(XtermKeys()), TextEncoding::Utf8);
  // Offers 100,000 bytes without draining. Each "a" is one event, so the count shows how much was
  // kept, and the key fed afterwards shows that the decoder goes on normally once drained.
  for (int i = 0; i < 100; ++i) d.Feed(std::string(1000, 'a'), kT0);
  EXPECT_EQ(Drain(d, kT0).size(), KeyDecoder::kMaxPending);
  d.Feed("\x1b[B", kT0);
  EXPECT_EQ(Drain(d, kT0), Events{K(PcKey::Down)});
}

TEST(KeyDecoderFuzz, RandomBytesNeverYieldMalformedEvents) {
  for (const Charset& charset :
       {Charset::Utf8(), Charset::ShiftJis(), Charset::OfCodeset("EUC-JP")}) {
    SCOPED_TRACE(charset.name());
    // The fixed seed makes each run feed the same bytes, so a failure can be repeated.
    std::mt19937 rng(20240601);
    KeyDecoder d(BuildKeyTable(LinuxKeys()), charset);
    // ESC and '[' are repeated to make them more likely, so that real sequences and near misses
    // turn up often.
    static constexpr char kSequenceBytes[] = "\x1b\x1b\x1b[[O;12345~PABHM\x03\x7f\r";
    static constexpr std::size_t kTotal = 100000;
    Clock::time_point now = kT0;
    std::size_t fed = 0, events = 0;
    while (fed < kTotal) {
      std::string chunk(1 + rng() % 16, '\0');
      for (char& c : chunk) {
        const unsigned pick = rng() % 10;
        if (pick < 3) {
          // The - 1 keeps the literal's terminating NUL out of the choice.
          c = kSequenceBytes[rng() % (sizeof kSequenceBytes - 1)];
        } else if (pick < 5) {
          c = static_cast<char>(0x80 + rng() % 0x80);  // UTF-8 continuation or Shift-JIS range
        } else {
          c = static_cast<char>(rng() % 256);
        }
      }
      // About one chunk in three moves the clock, by 0 to 79 ms, and the rest arrive at the same
      // moment. Time does not run backwards.
      now += std::chrono::milliseconds(rng() % 3 == 0 ? rng() % 80 : 0);
      d.Feed(chunk, now);
      fed += chunk.size();
      for (const TermEvent& e : Drain(d, now)) {
        ++events;
        if (e.kind == TermEvent::Kind::Text) {
          ASSERT_TRUE(IsSjisShape(e.text)) << testing::PrintToString(e);
          if (charset.kind() == CharsetKind::kUtf8 && e.text.size() == 1) {
            ASSERT_LT(static_cast<unsigned char>(e.text[0]), 0xE0);
          }
        } else if (e.kind == TermEvent::Kind::Key) {
          // The key value must stay below kPcKeyCount, so it can serve as an index into a table of
          // that size.
          ASSERT_LT(static_cast<int>(e.key), kPcKeyCount);
        }
      }
    }
    // Lets a sequence still pending at the end run out. An unfinished character may remain, but it
    // has no deadline, so none may be set afterwards.
    for (const TermEvent& e : Drain(d, now + KeyDecoder::kEscapeWait)) {
      ++events;
      ASSERT_TRUE(e.kind != TermEvent::Kind::Text || IsSjisShape(e.text));
    }
    EXPECT_EQ(d.Deadline(), std::nullopt);
    // An event uses up at least one input byte, so there can be no more events than bytes.
    EXPECT_LE(events, fed);
    EXPECT_GT(events, 0u);
  }
}

}  // namespace
}  // namespace console

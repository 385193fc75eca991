#include "console/key_decoder.h"

#include <algorithm>
#include <utility>

#include "console/encoding.h"

namespace console {
namespace {

constexpr unsigned char kEsc = 0x1B;
constexpr unsigned char kCtrlC = 0x03;

struct FixedSequence {
  std::string_view bytes;
  TermEvent::Kind kind;
  PcKey key;
  char text;  // the character of a Text event
};

constexpr FixedSequence Key(std::string_view bytes, PcKey key) {
  return {bytes, TermEvent::Kind::Key, key, 0};
}
constexpr FixedSequence Text(std::string_view bytes, char text) {
  return {bytes, TermEvent::Kind::Text, PcKey::F1, text};
}

// Sequences terminals send besides (or instead of) what their terminfo entry says. The
// rxvt/linux Shift+F1 and Shift+F2 (ESC[23~, ESC[24~) are left out: they are F11 and F12
// on xterm.
constexpr FixedSequence kFixedSequences[] = {
    // F1-F10: xterm, vt220 and old xterm, linux console.
    Key("\x1bOP", PcKey::F1),
    Key("\x1bOQ", PcKey::F2),
    Key("\x1bOR", PcKey::F3),
    Key("\x1bOS", PcKey::F4),
    Key("\x1b[15~", PcKey::F5),
    Key("\x1b[17~", PcKey::F6),
    Key("\x1b[18~", PcKey::F7),
    Key("\x1b[19~", PcKey::F8),
    Key("\x1b[20~", PcKey::F9),
    Key("\x1b[21~", PcKey::F10),
    Key("\x1b[11~", PcKey::F1),
    Key("\x1b[12~", PcKey::F2),
    Key("\x1b[13~", PcKey::F3),
    Key("\x1b[14~", PcKey::F4),
    Key("\x1b[[A", PcKey::F1),
    Key("\x1b[[B", PcKey::F2),
    Key("\x1b[[C", PcKey::F3),
    Key("\x1b[[D", PcKey::F4),
    Key("\x1b[[E", PcKey::F5),
    // Shift+F1-F10: xterm modifier forms, the older SS3 form, rxvt and linux console.
    Key("\x1b[1;2P", PcKey::ShiftF1),
    Key("\x1b[1;2Q", PcKey::ShiftF2),
    Key("\x1b[1;2R", PcKey::ShiftF3),
    Key("\x1b[1;2S", PcKey::ShiftF4),
    Key("\x1b[15;2~", PcKey::ShiftF5),
    Key("\x1b[17;2~", PcKey::ShiftF6),
    Key("\x1b[18;2~", PcKey::ShiftF7),
    Key("\x1b[19;2~", PcKey::ShiftF8),
    Key("\x1b[20;2~", PcKey::ShiftF9),
    Key("\x1b[21;2~", PcKey::ShiftF10),
    Key("\x1bO2P", PcKey::ShiftF1),
    Key("\x1bO2Q", PcKey::ShiftF2),
    Key("\x1bO2R", PcKey::ShiftF3),
    Key("\x1bO2S", PcKey::ShiftF4),
    Key("\x1b[25~", PcKey::ShiftF3),
    Key("\x1b[26~", PcKey::ShiftF4),
    Key("\x1b[28~", PcKey::ShiftF5),
    Key("\x1b[29~", PcKey::ShiftF6),
    Key("\x1b[31~", PcKey::ShiftF7),
    Key("\x1b[32~", PcKey::ShiftF8),
    Key("\x1b[33~", PcKey::ShiftF9),
    Key("\x1b[34~", PcKey::ShiftF10),
    // Editing keys and the roll keys.
    Key("\x1b[2~", PcKey::Ins),
    Key("\x1b[3~", PcKey::Del),
    Key("\x1b[5~", PcKey::RollUp),
    Key("\x1b[6~", PcKey::RollDown),
    // Home is HOME/CLR, End and F11 are HELP.
    Key("\x1b[H", PcKey::HomeClr),
    Key("\x1bOH", PcKey::HomeClr),
    Key("\x1b[1~", PcKey::HomeClr),
    Key("\x1b[7~", PcKey::HomeClr),
    Key("\x1b[1;2H", PcKey::ShiftHomeClr),
    Key("\x1b[7$", PcKey::ShiftHomeClr),
    Key("\x1b[F", PcKey::Help),
    Key("\x1bOF", PcKey::Help),
    Key("\x1b[4~", PcKey::Help),
    Key("\x1b[8~", PcKey::Help),
    Key("\x1b[23~", PcKey::Help),
    // Cursor keys in normal and application mode.
    Key("\x1b[A", PcKey::Up),
    Key("\x1b[B", PcKey::Down),
    Key("\x1b[C", PcKey::Right),
    Key("\x1b[D", PcKey::Left),
    Key("\x1bOA", PcKey::Up),
    Key("\x1bOB", PcKey::Down),
    Key("\x1bOC", PcKey::Right),
    Key("\x1bOD", PcKey::Left),
    // The numeric keypad in application mode (the terminal is put there at start-up).
    Text("\x1bOM", '\r'),
    Text("\x1bOp", '0'),
    Text("\x1bOq", '1'),
    Text("\x1bOr", '2'),
    Text("\x1bOs", '3'),
    Text("\x1bOt", '4'),
    Text("\x1bOu", '5'),
    Text("\x1bOv", '6'),
    Text("\x1bOw", '7'),
    Text("\x1bOx", '8'),
    Text("\x1bOy", '9'),
    Text("\x1bOj", '*'),
    Text("\x1bOk", '+'),
    Text("\x1bOl", ','),
    Text("\x1bOm", '-'),
    Text("\x1bOn", '.'),
    Text("\x1bOo", '/'),
    Text("\x1bOX", '='),
};

// True for a string the decoder can take as a key sequence: ESC and at least one more byte.
bool IsEscapeSequence(std::string_view bytes) {
  return bytes.size() >= 2 && bytes.size() <= KeyDecoder::kMaxSequence &&
         static_cast<unsigned char>(bytes[0]) == kEsc;
}

// Appends a sequence unless it is unusable or its bytes are already taken by an earlier one.
void AddSequence(std::vector<KeySequence>& table, std::string_view bytes, TermEvent event) {
  if (!IsEscapeSequence(bytes)) return;
  const bool taken = std::any_of(table.begin(), table.end(),
                                 [&](const KeySequence& s) { return s.bytes == bytes; });
  if (!taken) table.push_back({std::string(bytes), std::move(event)});
}

// True for one character of a valid Shift-JIS shape: ASCII, half-width katakana or a pair.
bool IsSjisCharacter(std::string_view sjis) {
  if (sjis.size() == 1) {
    const auto b = static_cast<unsigned char>(sjis[0]);
    return b < 0x80 || (b >= 0xA1 && b <= 0xDF);
  }
  return sjis.size() == 2 && IsSjisLead(static_cast<unsigned char>(sjis[0])) &&
         IsSjisTrail(static_cast<unsigned char>(sjis[1]));
}

// What follows an ESC, read as a CSI (ESC [ ...) or SS3 (ESC O ...) sequence.
enum class Shape { Complete, Broken, Overlong, Incomplete, NotSequence };
struct GenericSequence {
  Shape shape;
  std::size_t length = 0;  // bytes of the sequence, or of the part read before it broke off
};

// Reads the general grammar: ESC [ or ESC O, parameter and intermediate bytes 0x20-0x3F, one
// final byte 0x40-0x7E; the linux console's ESC [ [ takes exactly one final byte.
GenericSequence ScanGeneric(std::string_view s) {
  if (s.size() < 2) return {Shape::Incomplete};
  if (s[1] != '[' && s[1] != 'O') return {Shape::NotSequence};
  std::size_t i = 2;
  if (s[1] == '[' && s.size() > 2 && s[2] == '[') {
    if (s.size() == 3) return {Shape::Incomplete};
    const auto final_byte = static_cast<unsigned char>(s[3]);
    if (final_byte >= 0x40 && final_byte <= 0x7E) return {Shape::Complete, 4};
    return {Shape::Broken, 3};
  }
  for (; i < s.size() && i < KeyDecoder::kMaxSequence; ++i) {
    const auto b = static_cast<unsigned char>(s[i]);
    if (b >= 0x20 && b <= 0x3F) continue;
    if (b >= 0x40 && b <= 0x7E) return {Shape::Complete, i + 1};
    return {Shape::Broken, i};
  }
  if (i >= KeyDecoder::kMaxSequence) return {Shape::Overlong, i};
  return {Shape::Incomplete};
}

}  // namespace

std::vector<KeySequence> BuildKeyTable(const TerminfoKeys& keys) {
  std::vector<KeySequence> table;
  for (std::size_t i = 0; i < keys.kf.size(); ++i) {
    AddSequence(table, keys.kf[i],
                TermEvent::Named(static_cast<PcKey>(static_cast<int>(PcKey::F1) + i)));
  }
  AddSequence(table, keys.kf11, TermEvent::Named(PcKey::Help));
  AddSequence(table, keys.kpp, TermEvent::Named(PcKey::RollUp));
  AddSequence(table, keys.knp, TermEvent::Named(PcKey::RollDown));
  AddSequence(table, keys.kich1, TermEvent::Named(PcKey::Ins));
  AddSequence(table, keys.kdch1, TermEvent::Named(PcKey::Del));
  AddSequence(table, keys.khome, TermEvent::Named(PcKey::HomeClr));
  AddSequence(table, keys.kend, TermEvent::Named(PcKey::Help));
  AddSequence(table, keys.kcuu1, TermEvent::Named(PcKey::Up));
  AddSequence(table, keys.kcud1, TermEvent::Named(PcKey::Down));
  AddSequence(table, keys.kcub1, TermEvent::Named(PcKey::Left));
  AddSequence(table, keys.kcuf1, TermEvent::Named(PcKey::Right));
  for (const FixedSequence& s : kFixedSequences) {
    AddSequence(table, s.bytes,
                s.kind == TermEvent::Kind::Key ? TermEvent::Named(s.key)
                                               : TermEvent::Char(std::string(1, s.text)));
  }
  return table;
}

KeyDecoder::KeyDecoder(std::vector<KeySequence> table, TextEncoding encoding,
                       unsigned char erase_char)
    : KeyDecoder(std::move(table),
                 encoding == TextEncoding::Sjis ? Charset::ShiftJis() : Charset::Utf8(),
                 erase_char) {}

KeyDecoder::KeyDecoder(std::vector<KeySequence> table, Charset charset, unsigned char erase_char)
    : charset_(std::move(charset)), erase_char_(erase_char) {
  for (KeySequence& s : table) AddSequence(table_, s.bytes, std::move(s.event));
  // The erase character stands for Backspace only when it is a control code no other key uses.
  const bool usable =
      erase_char == 0x7F || (erase_char > 0 && erase_char < 0x20 && erase_char != kEsc &&
                             erase_char != kCtrlC && erase_char != '\r' && erase_char != '\t');
  if (!usable) erase_char_ = 0x7F;
}

void KeyDecoder::Feed(std::string_view bytes, Clock::time_point now) {
  if (bytes.empty()) return;
  // A terminal sends a sequence in one burst: after a pause, an overlong one is over.
  if (skipping_ && now - last_feed_ >= kEscapeWait) skipping_ = false;
  if (pos_ > 0) {
    buffer_.erase(0, pos_);
    pos_ = 0;
  }
  const std::size_t room = kMaxPending - std::min(kMaxPending, buffer_.size());
  buffer_.append(bytes.substr(0, room));
  last_feed_ = now;
}

std::optional<TermEvent> KeyDecoder::Next(Clock::time_point now) {
  while (pos_ < buffer_.size()) {
    if (skipping_) {
      SkipOverlongSequence();
      continue;
    }
    Step step = DecodeOne(now);
    if (step.kind == StepKind::Event) return std::move(step.event);
    if (step.kind == StepKind::Wait) return std::nullopt;
  }
  buffer_.clear();
  pos_ = 0;
  return std::nullopt;
}

std::optional<KeyDecoder::Clock::time_point> KeyDecoder::Deadline() const {
  if (pos_ < buffer_.size() && static_cast<unsigned char>(buffer_[pos_]) == kEsc)
    return last_feed_ + kEscapeWait;
  return std::nullopt;
}

void KeyDecoder::Clear() {
  buffer_.clear();
  pos_ = 0;
  skipping_ = false;
}

// Drops the rest of an overlong sequence up to and including its final byte.
void KeyDecoder::SkipOverlongSequence() {
  while (pos_ < buffer_.size()) {
    const auto b = static_cast<unsigned char>(buffer_[pos_]);
    if (b >= 0x20 && b <= 0x3F) {
      ++pos_;
      continue;
    }
    if (b >= 0x40 && b <= 0x7E) ++pos_;
    skipping_ = false;
    return;
  }
}

// Decodes the character, key or sequence at the start of the pending bytes.
KeyDecoder::Step KeyDecoder::DecodeOne(Clock::time_point now) {
  const auto b = static_cast<unsigned char>(buffer_[pos_]);
  if (b == kEsc) return DecodeEscape(now);
  if (b < 0x80) {
    ++pos_;
    if (b == kCtrlC) return {StepKind::Event, TermEvent::Quit()};
    if (b == erase_char_) return {StepKind::Event, TermEvent::Char("\x08")};
    return {StepKind::Event, TermEvent::Char(std::string(1, static_cast<char>(b)))};
  }
  switch (charset_.kind()) {
    case CharsetKind::kUtf8:
      break;
    case CharsetKind::kShiftJis:
      return DecodeSjis();
    case CharsetKind::kOther:
      return DecodeOther();
  }
  return DecodeUtf8();
}

// Matches the longest known sequence; drops unknown CSI/SS3 sequences whole; a lone ESC
// waits kEscapeWait for the rest while the bytes so far could still become a sequence.
KeyDecoder::Step KeyDecoder::DecodeEscape(Clock::time_point now) {
  const std::string_view pending = Pending();
  const bool waited = now - last_feed_ >= kEscapeWait;
  const KeySequence* match = nullptr;
  bool longer_possible = false;
  for (const KeySequence& s : table_) {
    if (pending.starts_with(s.bytes)) {
      if (match == nullptr || s.bytes.size() > match->bytes.size()) match = &s;
    } else if (s.bytes.size() > pending.size() && std::string_view(s.bytes).starts_with(pending)) {
      longer_possible = true;
    }
  }
  if (longer_possible && !waited) return {StepKind::Wait, std::nullopt};
  if (match != nullptr) {
    pos_ += match->bytes.size();
    return {StepKind::Event, match->event};
  }
  const GenericSequence generic = ScanGeneric(pending);
  switch (generic.shape) {
    case Shape::Overlong:
      skipping_ = true;
      [[fallthrough]];
    case Shape::Complete:
    case Shape::Broken:
      pos_ += generic.length;
      return {StepKind::Dropped, std::nullopt};
    case Shape::Incomplete:
      if (!waited) return {StepKind::Wait, std::nullopt};
      break;
    case Shape::NotSequence:
      break;
  }
  ++pos_;
  return {StepKind::Event, TermEvent::Char("\x1b")};
}

// Decodes one UTF-8 character into its Shift-JIS form; invalid or unmappable input is dropped.
KeyDecoder::Step KeyDecoder::DecodeUtf8() {
  const std::string_view pending = Pending();
  const auto lead = static_cast<unsigned char>(pending[0]);
  std::size_t length = 0;
  unsigned char low = 0x80, high = 0xBF;  // allowed range of the second byte
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;   // no overlong forms
    if (lead == 0xED) high = 0x9F;  // no surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;  // nothing above U+10FFFF
  } else {
    ++pos_;
    return {StepKind::Dropped, std::nullopt};
  }
  for (std::size_t i = 1; i < length; ++i) {
    if (i >= pending.size()) return {StepKind::Wait, std::nullopt};
    const auto b = static_cast<unsigned char>(pending[i]);
    if (b < (i == 1 ? low : 0x80) || b > (i == 1 ? high : 0xBF)) {
      pos_ += i;  // the byte that broke the character is decoded on its own
      return {StepKind::Dropped, std::nullopt};
    }
  }
  pos_ += length;
  return TypedCharacter(pending.substr(0, length));
}

// The event of one typed character given as UTF-8: its Shift-JIS form, or dropped when it has
// none or is a control code.
KeyDecoder::Step KeyDecoder::TypedCharacter(std::string_view utf8) {
  std::optional<std::string> sjis = Utf8ToSjis(utf8);
  if (!sjis || !IsSjisCharacter(*sjis)) return {StepKind::Dropped, std::nullopt};
  const auto first = static_cast<unsigned char>((*sjis)[0]);
  if (sjis->size() == 1 && (first < 0x20 || first == 0x7F))
    return {StepKind::Dropped, std::nullopt};
  return {StepKind::Event, TermEvent::Char(std::move(*sjis))};
}

// Decodes one character of the terminal's charset through UTF-8 into its Shift-JIS form;
// invalid or unmappable input is dropped a byte or a character at a time.
KeyDecoder::Step KeyDecoder::DecodeOther() {
  using Shape = Charset::FirstCharacter::Shape;
  const Charset::FirstCharacter first = charset_.ReadFirstCharacter(Pending());
  switch (first.shape) {
    case Shape::kIncomplete:
      return {StepKind::Wait, std::nullopt};
    case Shape::kInvalid:
      ++pos_;
      return {StepKind::Dropped, std::nullopt};
    case Shape::kComplete:
      break;
  }
  pos_ += first.length;
  return TypedCharacter(first.utf8);
}

// Decodes one Shift-JIS character: a half-width katakana byte or a lead byte with its trail.
KeyDecoder::Step KeyDecoder::DecodeSjis() {
  const std::string_view pending = Pending();
  const auto lead = static_cast<unsigned char>(pending[0]);
  if (lead >= 0xA1 && lead <= 0xDF) {
    ++pos_;
    return {StepKind::Event, TermEvent::Char(std::string(1, static_cast<char>(lead)))};
  }
  if (IsSjisLead(lead)) {
    if (pending.size() < 2) return {StepKind::Wait, std::nullopt};
    if (IsSjisTrail(static_cast<unsigned char>(pending[1]))) {
      pos_ += 2;
      return {StepKind::Event, TermEvent::Char(std::string(pending.substr(0, 2)))};
    }
  }
  ++pos_;
  return {StepKind::Dropped, std::nullopt};
}

}  // namespace console

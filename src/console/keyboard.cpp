/*
 * Turns terminal events into the key presses that screens read, and holds the tables that decide
 * what each redefinable key sends. ReadKeyPress is the centre: it delivers queued codes first,
 * then reads the source, passing typed text on directly and expanding a function key into the
 * queue through the installed table. The queue, the source and the table live in ui.keyboard, so
 * the flush functions must clear the queue as well as the source. ReadKeyDirect adds a reduction
 * to command codes, where full-width letters and digits count as their half-width keys.
 */
#include "console/keyboard.h"

#include "console/clock.h"
#include "console/screen.h"
#include "console/ui.h"

namespace console {

std::string_view FunctionKeyTable::Sends(int entry) const {
  // Entry 24, for example, starts at 320 + 4 * 6 = 344 and is 6 bytes wide. The result is a view
  // into this table, so it must not outlive the table or a change to the entry.
  std::string_view e(bytes.data() + EntryOffset(entry), EntryWidth(entry));
  // Without a zero byte find gives npos, and the text is the full width of the entry.
  return e.substr(0, e.find('\0'));
}

FunctionKeyTable PlatformKeyTable() {
  FunctionKeyTable t;
  // The table starts zeroed, so writing the first byte alone leaves a terminated one-code text.
  const auto set = [&t](PcKey key, char code) { t.Entry(static_cast<int>(key))[0] = code; };
  set(PcKey::Up, static_cast<char>(kKeyUp));
  set(PcKey::Left, static_cast<char>(kKeyLeft));
  set(PcKey::Right, static_cast<char>(kKeyRight));
  set(PcKey::Down, static_cast<char>(kKeyDown));
  return t;
}

FunctionKeyTable MakeCommandKeyTable(const FunctionKeyTable& user) {
  // Starting from the copy keeps the user's texts for the keys not listed below: the four cursor
  // keys and SHIFT+HOME/CLR.
  FunctionKeyTable t = user;
  static constexpr std::array<std::pair<PcKey, const char*>, 26> kCommands = {{
      {PcKey::F1, "\x7c"},   {PcKey::F2, "b"},       {PcKey::F3, "z"},      {PcKey::F4, "n"},
      {PcKey::F5, "j"},      {PcKey::F6, "w"},       {PcKey::F7, " "},      {PcKey::F8, "l"},
      {PcKey::F9, "_"},      {PcKey::F10, "q"},      {PcKey::ShiftF1, "d"}, {PcKey::ShiftF2, "d"},
      {PcKey::ShiftF3, "d"}, {PcKey::ShiftF4, "d"},  {PcKey::ShiftF5, "d"}, {PcKey::ShiftF6, "d"},
      {PcKey::ShiftF7, "/"}, {PcKey::ShiftF8, "m"},  {PcKey::ShiftF9, "c"}, {PcKey::ShiftF10, "c"},
      {PcKey::RollUp, "b"},  {PcKey::RollDown, "n"}, {PcKey::Ins, "o"},     {PcKey::Del, "x"},
      {PcKey::HomeClr, "f"}, {PcKey::Help, "h"},
  }};
  for (const auto& [key, text] : kCommands) ClearAndCopy(t.Entry(static_cast<int>(key)), text);
  return t;
}

KeyNames NamesOf(PcKey key) {
  // In the order of PcKey. Home is HOME/CLR, End and F11 are HELP (as the decoder reads them).
  static constexpr std::array<KeyNames, kPcKeyCount> kNames = {{
      {"F1", "f･1"},
      {"F2", "f･2"},
      {"F3", "f･3"},
      {"F4", "f･4"},
      {"F5", "f･5"},
      {"F6", "f･6"},
      {"F7", "f･7"},
      {"F8", "f･8"},
      {"F9", "f･9"},
      {"F10", "f･10"},
      {"Shift+F1", "SHIFT+f･1"},
      {"Shift+F2", "SHIFT+f･2"},
      {"Shift+F3", "SHIFT+f･3"},
      {"Shift+F4", "SHIFT+f･4"},
      {"Shift+F5", "SHIFT+f･5"},
      {"Shift+F6", "SHIFT+f･6"},
      {"Shift+F7", "SHIFT+f･7"},
      {"Shift+F8", "SHIFT+f･8"},
      {"Shift+F9", "SHIFT+f･9"},
      {"Shift+F10", "SHIFT+f･10"},
      {"PageUp", "ROLL UP"},
      {"PageDown", "ROLL DOWN"},
      {"Insert", "INS"},
      {"Delete", "DEL"},
      {"↑", "↑"},
      {"←", "←"},
      {"→", "→"},
      {"↓", "↓"},
      {"Home", "HOME CLR"},
      {"End, F11", "HELP"},
      {"Shift+Home", "SHIFT+HOME CLR"},
  }};
  // The index is not checked, so key must be a real PcKey value below kPcKeyCount.
  return kNames[static_cast<std::size_t>(key)];
}

void GetFunctionKeys(Ui& ui, FunctionKeyTable& table) { table = ui.keyboard.installed; }

// Codes already queued from the old table stay in pending; the new one applies from the next key
// event read.
void SetFunctionKeys(Ui& ui, const FunctionKeyTable& table) { ui.keyboard.installed = table; }

void FlushKeyboard(Ui& ui) {
  auto& kb = ui.keyboard;
  // The rest of a multi-character definition would otherwise still be delivered after the flush.
  kb.pending.clear();
  if (kb.source != nullptr) kb.source->Flush();
}

void ShowScreenNow(Ui& ui) {
  if (ui.keyboard.source != nullptr) ui.keyboard.source->ShowScreen();
}

void FlushKeyboardUntilSeen(Ui& ui) {
  auto& kb = ui.keyboard;
  kb.pending.clear();
  if (kb.source != nullptr) kb.source->FlushUntilSeen(kBoxUnseenTime);
}

std::optional<KeyCode> HalfWidthKey(std::string_view sjis) {
  // In Shift-JIS the full-width letters and digits share the lead byte 0x82, in three runs of
  // trail bytes in ASCII order.
  struct Run {
    std::uint8_t first_trail, last_trail;
    char first_key;
  };
  static constexpr std::array<Run, 3> kRuns = {{
      {0x4F, 0x58, '0'},
      {0x60, 0x79, 'A'},
      {0x81, 0x9A, 'a'},
  }};
  // The cast matters where char is signed: the byte 0x82 would then compare as a negative number.
  if (sjis.size() != 2 || static_cast<std::uint8_t>(sjis[0]) != 0x82) return std::nullopt;
  const auto trail = static_cast<std::uint8_t>(sjis[1]);
  for (const Run& run : kRuns) {
    // Bytes 0x82 0x61 fall in the second run: 0x61 - 0x60 = 1, so the result is 'A' + 1 = 'B'.
    if (trail >= run.first_trail && trail <= run.last_trail)
      return static_cast<KeyCode>(run.first_key + (trail - run.first_trail));
  }
  return std::nullopt;
}

std::optional<KeyCode> KeyPress::CommandCode() const {
  // For a double-byte character code holds just the lead byte, so the character itself must be
  // looked up.
  if (!IsDoubleByte()) return code;
  return HalfWidthKey(character);
}

std::optional<KeyPress> ReadKeyPress(Ui& ui, std::optional<std::chrono::milliseconds> timeout) {
  auto& kb = ui.keyboard;
  for (;;) {
    // One code leaves the queue per call, so a key defined as three characters answers three calls
    // before the source is read again.
    if (!kb.pending.empty()) {
      const std::uint8_t code = kb.pending.front();
      kb.pending.pop_front();
      return KeyPress{code, std::string(1, static_cast<char>(code))};
    }
    // With no source no further key can come, so the wait ends by unwinding.
    if (kb.source == nullptr) throw QuitRequest();
    auto event = kb.source->Read(timeout);
    if (!event) return std::nullopt;
    switch (event->kind) {
      case TermEvent::Kind::Interrupt:
        throw QuitRequest();
      case TermEvent::Kind::Text:
        if (!event->text.empty())
          return KeyPress{static_cast<std::uint8_t>(event->text[0]), event->text};
        break;
      case TermEvent::Kind::Key:
        // A key sends the text of its entry in the table in force; an empty entry sends nothing.
        for (char ch : kb.installed.Sends(static_cast<int>(event->key)))
          kb.pending.push_back(static_cast<std::uint8_t>(ch));
        // This leaves only the switch; with codes queued, the loop goes round and delivers the
        // first one.
        break;
    }
    // Nothing to deliver from this event: a timed wait returns so its caller keeps its deadline.
    if (kb.pending.empty() && timeout) return std::nullopt;
  }
}

KeyCode ReadKeyDirect(Ui& ui) {
  for (;;) {
    auto press = ReadKeyPress(ui, std::nullopt);
    // A read that ends without a key is simply retried, as this wait has no deadline.
    if (!press) continue;
    if (auto code = press->CommandCode()) return *code;
  }
}

}  // namespace console

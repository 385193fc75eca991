// The key strings of the terminal in use, as its terminfo entry gives them.
#pragma once

#include <array>
#include <optional>
#include <string>

namespace console {

// Strings as terminfo gives them; a string is empty when the entry lacks the capability.
struct TerminfoKeys {
  std::array<std::string, 10> kf;  // kf1..kf10
  std::string kf11, kpp, knp, kich1, kdch1, khome, kend, kcuu1, kcud1, kcub1, kcuf1;
  bool operator==(const TerminfoKeys&) const = default;
};

// Reads the key strings of the current terminal (the caller has run setupterm).
TerminfoKeys ReadTerminfoKeys();

// Loads the terminfo entry of the named terminal, reads its key strings and puts the
// current terminal back; nullopt when the entry is not installed.
std::optional<TerminfoKeys> ReadTerminfoKeysFor(const char* term_name);

}  // namespace console

#include "console/terminfo_keys.h"

#include <fcntl.h>
#include <unistd.h>

// <term.h> defines macros named after capabilities (lines, columns, ...); it stays in this file.
#include <curses.h>
#include <term.h>

namespace console {
namespace {

// The string of one capability, or "" when it is absent or cancelled.
std::string Capability(const char* name) {
  const char* value = tigetstr(name);
  if (value == nullptr || value == reinterpret_cast<const char*>(-1)) return {};
  return value;
}

}  // namespace

TerminfoKeys ReadTerminfoKeys() {
  TerminfoKeys keys;
  static constexpr const char* kFunctionNames[10] = {"kf1", "kf2", "kf3", "kf4", "kf5",
                                                     "kf6", "kf7", "kf8", "kf9", "kf10"};
  for (std::size_t i = 0; i < keys.kf.size(); ++i) keys.kf[i] = Capability(kFunctionNames[i]);
  keys.kf11 = Capability("kf11");
  keys.kpp = Capability("kpp");
  keys.knp = Capability("knp");
  keys.kich1 = Capability("kich1");
  keys.kdch1 = Capability("kdch1");
  keys.khome = Capability("khome");
  keys.kend = Capability("kend");
  keys.kcuu1 = Capability("kcuu1");
  keys.kcud1 = Capability("kcud1");
  keys.kcub1 = Capability("kcub1");
  keys.kcuf1 = Capability("kcuf1");
  return keys;
}

std::optional<TerminfoKeys> ReadTerminfoKeysFor(const char* term_name) {
  TERMINAL* previous = cur_term;
  const int fd = open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  int error = 0;
  // setupterm installs a fresh cur_term; on failure it leaves none behind.
  const int rc = setupterm(term_name, fd, &error);
  close(fd);
  if (rc != OK) {
    set_curterm(previous);
    return std::nullopt;
  }
  TerminfoKeys keys = ReadTerminfoKeys();
  TERMINAL* loaded = set_curterm(previous);
  del_curterm(loaded);
  return keys;
}

}  // namespace console

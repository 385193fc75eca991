// What a terminfo entry offers for the screen floor. <term.h> defines macros named after
// capabilities, so it has this file to itself.
#include <fcntl.h>
#include <unistd.h>

#include <string>

#include "screen_floor.h"

// After every other header, as its macros would rename their members.
#include <curses.h>
#include <term.h>

namespace bench {

FloorCapabilities CapabilitiesOf(const char* term_name) {
  FloorCapabilities caps{false, false, false, false, false, false, false, false, false};
  TERMINAL* previous = cur_term;
  const int fd = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (fd < 0) return caps;
  int error = 0;
  const int rc = setupterm(term_name, fd, &error);
  ::close(fd);
  if (rc != OK) {
    set_curterm(previous);
    return caps;
  }
  const auto has = [](const char* name) {
    const char* value = tigetstr(name);
    return value != nullptr && value != reinterpret_cast<const char*>(-1);
  };
  caps.cup = has("cup");
  caps.hpa = has("hpa");
  caps.vpa = has("vpa");
  caps.cuf = has("cuf") && has("cub") && has("cuu") && has("cud");
  caps.cub1 = has("cub1") && std::string(tigetstr("cub1")) == "\b";
  caps.cr = has("cr");
  caps.ech = has("ech");
  caps.el = has("el");
  caps.rep = has("rep");
  TERMINAL* loaded = set_curterm(previous);
  del_curterm(loaded);
  return caps;
}

}  // namespace bench

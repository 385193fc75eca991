// The start floor: the least a program linked like YOTEIKA (the C++ runtime, the terminal
// description library, ERFA and libical with what it links) does before the terminal sees its
// first byte. It opens its terminal, writes one byte and exits.
#include <erfa.h>
#include <fcntl.h>
#include <libical/ical.h>
#include <unistd.h>

#include <string>

// After every other header, as its macros would rename their names.
#include <curses.h>
#include <term.h>

int main() {
  // One function of each library YOTEIKA links keeps it linked and loaded here, unused.
  [[maybe_unused]] static void* volatile const kLinked[] = {
      reinterpret_cast<void*>(&setupterm), reinterpret_cast<void*>(&eraCal2jd),
      reinterpret_cast<void*>(&icalcomponent_new)};
  const std::string byte = " ";
  const int fd = ::open("/dev/tty", O_WRONLY | O_CLOEXEC);
  if (fd < 0) return 1;
  const bool written = ::write(fd, byte.data(), byte.size()) == 1;
  ::close(fd);
  return written ? 0 : 1;
}

// The start floor: the least a program linked like YOTEIKA (the C++ runtime carried in, the terminal
// description library and ERFA) does before the terminal sees its first byte. It opens its
// terminal, writes one byte and exits.
#include <erfa.h>
#include <fcntl.h>
#include <unistd.h>

#include <string>

// After every other header, as its macros would rename their names.
#include <curses.h>
#include <term.h>

int main() {
  // One function of each library YOTEIKA links keeps it linked and loaded here, unused.
  [[maybe_unused]] static void* volatile const kLinked[] = {reinterpret_cast<void*>(&setupterm),
                                                            reinterpret_cast<void*>(&eraCal2jd)};
  const std::string byte = " ";
  const int fd = ::open("/dev/tty", O_WRONLY | O_CLOEXEC);
  if (fd < 0) return 1;
  const bool written = ::write(fd, byte.data(), byte.size()) == 1;
  ::close(fd);
  return written ? 0 : 1;
}

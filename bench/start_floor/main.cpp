// The start floor: the least a program linked like YOTEIKA (the C++ runtime and the terminal
// description library) does before the terminal sees its first byte. It opens its terminal,
// writes one byte and exits.
#include <curses.h>
#include <fcntl.h>
#include <term.h>
#include <unistd.h>

#include <string>

int main() {
  // Keeps the terminal description library linked and loaded, as YOTEIKA has it, without using
  // it.
  [[maybe_unused]] static int (*volatile const kLinked)(const char*, int, int*) = &setupterm;
  const std::string byte = " ";
  const int fd = ::open("/dev/tty", O_WRONLY | O_CLOEXEC);
  if (fd < 0) return 1;
  const bool written = ::write(fd, byte.data(), byte.size()) == 1;
  ::close(fd);
  return written ? 0 : 1;
}

/*
 * Reads, parses, writes and rewrites a file with bare system calls or stdio, in four functions
 * that share no state. The writing ones fill a temporary file beside the target, fsync it and only
 * then rename it, so a failure before the rename leaves the target as it was. They then sync the
 * current directory, which covers the rename only when the name lies directly in it.
 */
#include "floors.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace bench {

std::size_t ReadFileFloor(const std::string& name) {
  const int fd = ::open(name.c_str(), O_RDONLY);
  if (fd < 0) return 0;
  static char buffer[65536];
  std::size_t total = 0;
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    // Zero is the end of the file; an error other than EINTR also stops here and keeps the count
    // so far.
    if (n <= 0) break;
    total += static_cast<std::size_t>(n);
  }
  ::close(fd);
  return total;
}

std::size_t NaiveParse(const std::string& name) {
  std::FILE* in = std::fopen(name.c_str(), "rb");
  if (in == nullptr) return 0;
  int year, month, day, category, secret, notice;
  char text[128];
  std::size_t entries = 0;
  // The blanks that %d skips include the previous CR LF, and %127s leaves one byte of text for the
  // terminator.
  while (std::fscanf(in, "%d %d %d %d %d %d %127s", &year, &month, &day, &category, &secret,
                     &notice, text) == 7)
    ++entries;
  std::fclose(in);
  return entries;
}

bool WriteFloor(const std::string& bytes, const std::string& name) {
  const std::string temp = name + ".tmp";
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  std::size_t done = 0;
  bool ok = true;
  while (ok && done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    // A short write goes round again from the new offset, while a return of 0 counts as failure
    // and cannot loop forever.
    ok = n > 0;
    if (ok) done += static_cast<std::size_t>(n);
  }
  // The call stands left of && so that it runs even after a failed write.
  ok = ::fsync(fd) == 0 && ok;
  ok = ::close(fd) == 0 && ok;
  ok = ok && std::rename(temp.c_str(), name.c_str()) == 0;
  const int dir = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ok = ::fsync(dir) == 0 && ok;
    ::close(dir);
  }
  return ok;
}

bool NaiveRewrite(const std::string& name) {
  std::FILE* in = std::fopen(name.c_str(), "rb");
  if (in == nullptr) return false;
  const std::string temp = name + ".naive";
  std::FILE* out = std::fopen(temp.c_str(), "wb");
  if (out == nullptr) {
    std::fclose(in);
    return false;
  }
  int year, month, day, category, secret, notice;
  char text[128];
  bool ok = true;
  while (ok && std::fscanf(in, "%d %d %d %d %d %d %127s", &year, &month, &day, &category, &secret,
                           &notice, text) == 7)
    ok = std::fprintf(out, "%4d %2d %2d %1d %1d %1d %s\r\n", year, month, day, category, secret,
                      notice, text) > 0;
  std::fclose(in);
  // Stdio's buffer must reach the kernel first, as fsync sees only what is there.
  ok = std::fflush(out) == 0 && ok;
  ok = ::fsync(::fileno(out)) == 0 && ok;
  ok = std::fclose(out) == 0 && ok;
  ok = ok && std::rename(temp.c_str(), name.c_str()) == 0;
  if (!ok) {
    std::remove(temp.c_str());
    return false;
  }
  const int dir = ::open(".", O_RDONLY | O_DIRECTORY);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return true;
}

}  // namespace bench

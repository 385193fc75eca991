#include "data/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>
#include <strings.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <utility>

namespace data {

std::optional<std::string> FindFileNoCase(std::string_view name) {
  const std::string wanted(name);
  struct stat st {};
  if (::stat(wanted.c_str(), &st) == 0 && S_ISREG(st.st_mode)) return wanted;
  DIR* dir = ::opendir(".");
  if (dir == nullptr) return std::nullopt;
  std::optional<std::string> found;
  while (dirent* entry = ::readdir(dir)) {
    if (::strcasecmp(entry->d_name, wanted.c_str()) == 0 && ::stat(entry->d_name, &st) == 0 &&
        S_ISREG(st.st_mode)) {
      found = entry->d_name;
      break;
    }
  }
  ::closedir(dir);
  return found;
}

std::string DataFileName(std::string_view canonical) {
  if (auto existing = FindFileNoCase(canonical)) return *existing;
  return std::string(canonical);
}

namespace {
constexpr std::string_view kTemporaryPrefix = ".yoteika-new-";

std::function<bool(AtomicWriteStep)>& FaultHook() {
  static std::function<bool(AtomicWriteStep)> hook;
  return hook;
}

// True when a test asked for this step to fail.
bool InjectedFault(AtomicWriteStep step) { return FaultHook() && FaultHook()(step); }
}  // namespace

void SetAtomicWriteFaultForTesting(std::function<bool(AtomicWriteStep)> hook) { FaultHook() = std::move(hook); }

bool IsOwnTemporaryFile(std::string_view name) { return name.substr(0, kTemporaryPrefix.size()) == kTemporaryPrefix; }

bool WriteFileAtomically(const std::string& name, std::string_view content) {
  std::string temp = std::string(kTemporaryPrefix) + "XXXXXX";
  if (InjectedFault(AtomicWriteStep::kCreate)) return false;
  const int fd = ::mkstemp(temp.data());
  if (fd < 0) return false;
  bool ok = true;
  std::size_t done = 0;
  while (ok && done < content.size()) {
    if (InjectedFault(AtomicWriteStep::kWrite)) {
      ok = false;
      break;
    }
    const ssize_t n = ::write(fd, content.data() + done, content.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ok = false;
      break;
    }
    done += static_cast<std::size_t>(n);
  }
  // Keep the permissions of the file being replaced (mkstemp creates it private).
  struct stat st {};
  mode_t mode = 0;
  if (::stat(name.c_str(), &st) == 0) {
    mode = st.st_mode & 07777;
  } else {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    mode = 0666 & ~mask;
  }
  if (ok && ::fchmod(fd, mode) != 0) ok = false;
  if (ok && (InjectedFault(AtomicWriteStep::kSync) || ::fsync(fd) != 0)) ok = false;
  if (::close(fd) != 0) ok = false;
  if (ok && (InjectedFault(AtomicWriteStep::kRename) || ::rename(temp.c_str(), name.c_str()) != 0)) ok = false;
  if (!ok) {
    ::unlink(temp.c_str());
    return false;
  }
  // Make the rename itself durable.
  const int dir = ::open(".", O_RDONLY | O_DIRECTORY);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return true;
}

std::optional<std::string> ReadWholeFile(const std::string& name) {
  const int fd = ::open(name.c_str(), O_RDONLY);
  if (fd < 0) return std::nullopt;
  std::string out;
  char buf[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      ::close(fd);
      return std::nullopt;
    }
    if (n == 0) break;
    out.append(buf, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return out;
}

}  // namespace data

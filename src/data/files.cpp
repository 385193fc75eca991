#include "data/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <optional>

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
}  // namespace

bool IsOwnTemporaryFile(std::string_view name) {
  return name.substr(0, kTemporaryPrefix.size()) == kTemporaryPrefix;
}

bool WriteFileAtomically(const std::string& name, std::string_view content,
                         const WriteAccess& access) {
  return WriteFileAtomically(name, content, name, access);
}

bool WriteFileAtomically(const std::string& name, std::string_view content,
                         const std::string& permissions_of, const WriteAccess& access) {
  const WriteScope scope(access);
  // True when the test seam asks for this step to fail.
  const auto injected = [fault = access.fault](AtomicWriteStep step) {
    return fault != nullptr && *fault && (*fault)(step);
  };
  std::string temp = std::string(kTemporaryPrefix) + "XXXXXX";
  if (injected(AtomicWriteStep::kCreate)) return false;
  const int fd = ::mkstemp(temp.data());
  if (fd < 0) return false;
  bool ok = true;
  std::size_t done = 0;
  while (ok && done < content.size()) {
    if (injected(AtomicWriteStep::kWrite)) {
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
  if (::stat(permissions_of.c_str(), &st) == 0) {
    mode = st.st_mode & 07777;
  } else {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    mode = 0666 & ~mask;
  }
  if (ok && ::fchmod(fd, mode) != 0) ok = false;
  if (ok && (injected(AtomicWriteStep::kSync) || ::fsync(fd) != 0)) ok = false;
  if (::close(fd) != 0) ok = false;
  if (ok && (injected(AtomicWriteStep::kRename) || ::rename(temp.c_str(), name.c_str()) != 0))
    ok = false;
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

namespace {

FileIdentity IdentityFromStat(const struct stat& st) {
  constexpr std::int64_t kNanosecondsPerSecond = 1000000000;
  FileIdentity id;
  id.device = static_cast<std::uint64_t>(st.st_dev);
  id.inode = static_cast<std::uint64_t>(st.st_ino);
  id.size = static_cast<std::int64_t>(st.st_size);
  id.modified_ns =
      static_cast<std::int64_t>(st.st_mtim.tv_sec) * kNanosecondsPerSecond + st.st_mtim.tv_nsec;
  id.changed_ns =
      static_cast<std::int64_t>(st.st_ctim.tv_sec) * kNanosecondsPerSecond + st.st_ctim.tv_nsec;
  return id;
}

}  // namespace

std::optional<FileIdentity> IdentityOf(int fd) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return std::nullopt;
  return IdentityFromStat(st);
}

std::optional<FileIdentity> IdentityOfFile(const std::string& name) {
  struct stat st {};
  if (::stat(name.c_str(), &st) != 0) return std::nullopt;
  return IdentityFromStat(st);
}

std::optional<std::string> ReadWholeFile(const std::string& name,
                                         std::optional<FileIdentity>* identity) {
  const int fd = ::open(name.c_str(), O_RDONLY);
  if (fd < 0) return std::nullopt;
  std::string out;
  // Room for the whole file at once, so that it is never copied while it grows.
  struct stat st {};
  const bool examined = ::fstat(fd, &st) == 0;
  if (identity != nullptr)
    *identity = examined ? std::optional(IdentityFromStat(st)) : std::nullopt;
  if (examined && S_ISREG(st.st_mode) && st.st_size > 0)
    out.reserve(static_cast<std::size_t>(st.st_size));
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

namespace {

// FNV-1a over the bytes: a digest that tells two versions of a data file apart.
std::uint64_t Digest(std::string_view bytes) {
  std::uint64_t h = 14695981039346656037ull;
  for (const char c : bytes) {
    h ^= static_cast<unsigned char>(c);
    h *= 1099511628211ull;
  }
  return h;
}

}  // namespace

std::string CurrentDirectoryIdentity() {
  char path[PATH_MAX];
  struct stat st {};
  if (::getcwd(path, sizeof path) == nullptr || ::stat(".", &st) != 0) return {};
  return std::string(path) + '\0' + std::to_string(st.st_dev) + ':' + std::to_string(st.st_ino);
}

DirectoryLock::DirectoryLock() {
  // A lock of its own open file description, so a forked child never holds its parent's lock.
  fd_ = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd_ >= 0) {
    while (::flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
    }
  }
}

DirectoryLock::~DirectoryLock() {
  if (fd_ >= 0) ::close(fd_);  // closing the directory releases the lock
}

WriteScope::WriteScope(const WriteAccess& access) : access_(access) {
  if (access_.held != nullptr) return;
  own_.emplace();
  access_.held = &*own_;
}

void SeenVersion::Remember(const std::optional<std::string>& content) {
  directory_ = CurrentDirectoryIdentity();
  known_ = !directory_.empty();
  present_ = content.has_value();
  size_ = content ? content->size() : 0;
  digest_ = content ? Digest(*content) : 0;
}

void SeenVersion::Refresh(const std::optional<std::string>& content) {
  if (InCurrentDirectory()) Remember(content);
}

bool SeenVersion::ChangedSince(const std::optional<std::string>& content) const {
  if (!InCurrentDirectory()) return false;
  if (content.has_value() != present_) return true;
  return content && (content->size() != size_ || Digest(*content) != digest_);
}

bool SeenVersion::InCurrentDirectory() const {
  return known_ && directory_ == CurrentDirectoryIdentity();
}

}  // namespace data

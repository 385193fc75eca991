/*
 * Finds data files whatever the case of their names, reads them whole and replaces them by
 * renaming a finished temporary file over the old one. A write runs inside a WriteScope, which
 * takes the directory lock unless the caller passes one in; StagedFile then fills and syncs the
 * temporary file and moves it into place. Gaining the lock also finishes interrupted changes and
 * clears leftover temporary files, so a writer creates its own only afterwards. Failures travel
 * through WriteAccess, which keeps the first report. Bare names depend on the working directory,
 * so related calls must run in the same one.
 */
#include "data/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <thread>
#include <vector>

#include "data/fuzzy_registration.h"

namespace data {

// The exact spelling is tried first because readdir gives no useful order: with both plan.dat and
// PLAN.DAT present, asking for one must not return the other. Without an exact match the first
// regular file in directory order is taken. stat follows links, so a link to a regular file counts
// and a dangling one does not.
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

// Tries a regular file in any case, then the exact name as any kind of entry, then any kind of
// entry in any case. lstat looks at the link itself, so a dangling link is still found and a write
// can create its target.
std::string DataFileName(std::string_view canonical) {
  if (auto existing = FindFileNoCase(canonical)) return *existing;
  // A link whose target is missing, or a name of another kind (a directory, a FIFO).
  const std::string wanted(canonical);
  struct stat st {};
  if (::lstat(wanted.c_str(), &st) == 0) return wanted;
  if (DIR* dir = ::opendir(".")) {
    std::optional<std::string> found;
    while (dirent* entry = ::readdir(dir)) {
      if (::strcasecmp(entry->d_name, wanted.c_str()) == 0) {
        found = entry->d_name;
        break;
      }
    }
    ::closedir(dir);
    if (found) return *found;
  }
  return wanted;
}

int OpenRegularFile(const std::string& name) {
  // O_NONBLOCK keeps the open of a FIFO from waiting for a writer; reads of a regular file
  // never block anyway.
  const int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return -1;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    // Set after close, which could otherwise overwrite it. A failed fstat and every kind of
    // non-regular file share this one value.
    errno = EISDIR;
    return -1;
  }
  return fd;
}

std::FILE* OpenRegularStream(const std::string& name) {
  const int fd = OpenRegularFile(name);
  if (fd < 0) return nullptr;
  std::FILE* stream = ::fdopen(fd, "rb");
  // The stream owns the descriptor once fdopen succeeds; until then it has to be closed here.
  if (stream == nullptr) ::close(fd);
  return stream;
}

std::string FollowLinks(const std::string& name) {
  constexpr int kMaxLinks = 40;  // as the kernel allows in one path
  std::string path = name;
  for (int i = 0; i < kMaxLinks; ++i) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
    std::string target(static_cast<std::size_t>(PATH_MAX), '\0');
    const ssize_t n = ::readlink(path.c_str(), target.data(), target.size());
    if (n <= 0) return path;
    target.resize(static_cast<std::size_t>(n));
    if (target.front() == '/') {
      path = target;
    } else {
      const std::size_t slash = path.rfind('/');
      // A relative target is read from the link's own directory: if "a/b" points to "../c", the
      // next path is "a/../c".
      path = slash == std::string::npos ? target : path.substr(0, slash + 1) + target;
    }
  }
  // A cycle of links ends here with a path that is itself still a link. MayReplace then refuses it
  // as not regular, so a write does not replace the link.
  return path;
}

namespace {

constexpr std::string_view kTemporaryPrefix = ".yoteika-new-";

// The directory part of a path, "." for a bare name.
std::string DirectoryOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  // The root keeps its slash: for "/x" the substring below would be empty.
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// Makes the entries of the directory durable (a rename into it).
void SyncDirectory(const std::string& directory) {
  // Errors are dropped: the rename has already happened by the time this runs, so the callers
  // still report success.
  const int dir = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
}

// Seconds and nanoseconds are joined into one number, so that 2 s and 5 ns become 2000000005 and
// two times compare as plain integers.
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

// Refuses a target that is a directory or another file that is not a regular one.
bool MayReplace(const std::string& target, const std::string& name, const WriteAccess& access) {
  // A failing lstat counts as permission: the target usually does not exist yet, and another
  // problem will show in the system call that follows. Callers resolve links first, so a link seen
  // here is one that was not followed to its end, and it is refused.
  struct stat st {};
  if (::lstat(target.c_str(), &st) != 0 || S_ISREG(st.st_mode)) return true;
  access.Report(
      S_ISDIR(st.st_mode) ? WriteFailure::Reason::kDirectory : WriteFailure::Reason::kNotRegular,
      S_ISDIR(st.st_mode) ? EISDIR : EINVAL, name);
  return false;
}

}  // namespace

// Wider than the test in RemoveStaleTemporaryFiles, which goes by the prefix alone: a pending
// registration file without that prefix counts as ours here but is not swept away there.
bool IsOwnTemporaryFile(std::string_view name) {
  return name.substr(0, kTemporaryPrefix.size()) == kTemporaryPrefix ||
         IsPendingRegistrationFile(name);
}

void WriteAccess::Report(WriteFailure::Reason reason, int error, std::string_view file) const {
  if (failure == nullptr || failure->reason != WriteFailure::Reason::kNone) return;
  failure->reason = reason;
  failure->error = error;
  failure->file = std::string(file);
}

StagedFile::~StagedFile() {
  if (!temporary_.empty()) ::unlink(temporary_.c_str());
}

bool StagedFile::Write(const std::string& name, std::string_view content,
                       const std::string& permissions_of, const WriteAccess& access,
                       const std::string& temporary) {
  return Write(name, std::span<const std::string_view>(&content, 1), permissions_of, access,
               temporary);
}

// Goes through create, write, mode, sync and close, keeping the first error and skipping the steps
// after it except the close. Use one object for one staged file at a time: a second call
// overwrites temporary_, and with it the only record of what the destructor must remove.
bool StagedFile::Write(const std::string& name, std::span<const std::string_view> pieces,
                       const std::string& permissions_of, const WriteAccess& access,
                       const std::string& temporary) {
  // True when the test seam asks for this step to fail.
  const auto injected = [fault = access.fault](AtomicWriteStep step) {
    return fault != nullptr && *fault && (*fault)(step);
  };
  const auto failed = [&](int error) {
    access.Report(
        error == EISDIR ? WriteFailure::Reason::kDirectory : WriteFailure::Reason::kSystem, error,
        name);
    return false;
  };
  name_ = name;
  target_ = FollowLinks(name);
  if (!MayReplace(target_, name, access)) return false;
  const std::string directory = DirectoryOf(target_);
  // The file is made in the target's own directory because rename cannot cross file systems. For
  // the target "sub/plan" the template is "sub/.yoteika-new-XXXXXX"; a bare name gets the template
  // alone.
  std::string temp = (directory == "." ? std::string() : directory + "/") +
                     std::string(kTemporaryPrefix) + "XXXXXX";
  if (!temporary.empty()) temp = temporary;
  if (injected(AtomicWriteStep::kCreate)) return failed(EIO);
  const int fd = temporary.empty()
                     ? ::mkostemp(temp.data(), O_CLOEXEC)
                     : ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return failed(errno);
  // Recorded only after the creation succeeded, so the destructor never unlinks a file that this
  // object did not make.
  temporary_ = temp;
  int error = 0;
  // The pieces go out in as few calls as writev takes, each call going on where the last one
  // stopped.
  std::vector<iovec> rest;
  for (const std::string_view piece : pieces) {
    // Empty pieces are left out because a call with nothing but empty pieces returns 0, which the
    // loop below takes for a full disk. The const_cast only satisfies iovec; the bytes are not
    // modified.
    if (!piece.empty()) rest.push_back({const_cast<char*>(piece.data()), piece.size()});
  }
  std::size_t first = 0;
  while (error == 0 && first < rest.size()) {
    if (injected(AtomicWriteStep::kWrite)) {
      error = EIO;
      break;
    }
    // IOV_MAX is the most pieces one writev accepts, so a longer list goes out over several
    // rounds.
    const int count = static_cast<int>(std::min<std::size_t>(rest.size() - first, IOV_MAX));
    const ssize_t n = count == 1 ? ::write(fd, rest[first].iov_base, rest[first].iov_len)
                                 : ::writev(fd, rest.data() + first, count);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // A result of 0 sets no errno, so ENOSPC stands for a disk that took nothing.
      error = n < 0 ? errno : ENOSPC;
      break;
    }
    // Moves past what was written, which may end inside a piece. With pieces of 5 and 10 bytes and
    // n = 8, the first is used up and the second advances by 3, leaving 7 bytes for the next call.
    for (auto done = static_cast<std::size_t>(n); done > 0;) {
      iovec& v = rest[first];
      const std::size_t step = std::min(done, v.iov_len);
      v.iov_base = static_cast<char*>(v.iov_base) + step;
      v.iov_len -= step;
      done -= step;
      if (v.iov_len == 0) ++first;
    }
  }
  // Keep the permissions of the file being replaced (mkstemp creates it private).
  struct stat st {};
  mode_t mode = 0;
  if (::stat(permissions_of.c_str(), &st) == 0) {
    mode = st.st_mode & 07777;
  } else {
    // The umask can be read only by setting it, hence the swap with 0 and straight back. A new
    // file then gets the mode a plain creation would give, such as 0644 under a mask of 022.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    mode = 0666 & ~mask;
  }
  // The mode is set before the sync, so the file already has its final permissions when the rename
  // makes it visible.
  if (error == 0 && ::fchmod(fd, mode) != 0) error = errno;
  if (error == 0 && injected(AtomicWriteStep::kSync)) error = EIO;
  if (error == 0 && ::fsync(fd) != 0) error = errno;
  // The descriptor is closed whatever failed before. Its own error matters too, since some file
  // systems report a failed write only at close.
  if (::close(fd) != 0 && error == 0) error = errno;
  if (error != 0) {
    ::unlink(temporary_.c_str());
    temporary_.clear();
    return failed(error);
  }
  return true;
}

// Returns false without a report when nothing is staged, because Write failed or the file was
// already renamed or released. The target is checked a second time, as it may have become another
// kind of file since Write. After a failure the temporary file is gone, so a retry has to start
// with Write again.
bool StagedFile::RenameOver(const WriteAccess& access) {
  if (temporary_.empty()) return false;
  int error = 0;
  if (access.fault != nullptr && *access.fault && (*access.fault)(AtomicWriteStep::kRename)) {
    error = EIO;
  } else if (!MayReplace(target_, name_, access)) {
    // MayReplace has already reported the precise reason. This value only leads into the cleanup
    // below, whose own report is ignored because the first one stands.
    error = EINVAL;
  } else if (::rename(temporary_.c_str(), target_.c_str()) != 0) {
    error = errno;
  }
  if (error != 0) {
    ::unlink(temporary_.c_str());
    temporary_.clear();
    access.Report(
        error == EISDIR ? WriteFailure::Reason::kDirectory : WriteFailure::Reason::kSystem, error,
        name_);
    return false;
  }
  // The temporary name no longer exists, so the destructor must not try to unlink it.
  temporary_.clear();
  // Make the rename itself durable.
  SyncDirectory(DirectoryOf(target_));
  return true;
}

bool WriteFileAtomically(const std::string& name, std::string_view content,
                         const WriteAccess& access) {
  // Naming the file itself as the source of the permissions keeps its mode across the replacement.
  return WriteFileAtomically(name, content, name, access);
}

bool WriteFileAtomically(const std::string& name, std::string_view content,
                         const std::string& permissions_of, const WriteAccess& access) {
  return WriteFileAtomically(name, std::span<const std::string_view>(&content, 1), permissions_of,
                             access);
}

bool WriteFileAtomically(const std::string& name, std::span<const std::string_view> pieces,
                         const std::string& permissions_of, const WriteAccess& access) {
  // Declared before the staged file and so destroyed after it: the temporary file is gone before
  // the lock is released. The next holder relies on this when it treats every temporary file it
  // finds as a leftover.
  const WriteScope scope(access);
  if (scope.Abandoned()) return false;
  StagedFile staged;
  return staged.Write(name, pieces, permissions_of, scope.Access()) &&
         staged.RenameOver(scope.Access());
}

// Checks that the file is still the version that was read, links it under a temporary name and
// renames that over the backup, since link itself cannot replace an existing name. Making the link
// updates the file's change time, so after success the identity in `read` no longer matches the
// file.
std::optional<bool> LinkAsBackup(const std::string& name, const std::optional<FileIdentity>& read,
                                 const std::string& backup, const WriteAccess& held) {
  const WriteScope scope(held);
  if (scope.Abandoned()) return false;
  const WriteAccess& access = scope.Access();
  const std::string target = FollowLinks(name);
  const std::string backup_target = FollowLinks(backup);
  struct stat now {};
  if (!read || ::stat(target.c_str(), &now) != 0 || IdentityFromStat(now) != *read)
    return std::nullopt;
  if (!MayReplace(backup_target, backup, access)) return false;
  struct stat kept {};
  // Besides saving work, this return is needed: rename does nothing when both names already belong
  // to the same file, and the temporary link would stay behind.
  if (::stat(backup_target.c_str(), &kept) == 0 && kept.st_dev == now.st_dev &&
      kept.st_ino == now.st_ino)
    return true;  // an interrupted change left the backup as this very file
  const auto failed = [&](int error) {
    access.Report(
        error == EISDIR ? WriteFailure::Reason::kDirectory : WriteFailure::Reason::kSystem, error,
        backup);
    return false;
  };
  const auto injected = [fault = access.fault](AtomicWriteStep step) {
    return fault != nullptr && *fault && (*fault)(step);
  };
  // A name of our own beside the backup, taken by the link itself (it fails if the name is
  // there), then renamed over the backup.
  const std::string directory = DirectoryOf(backup_target);
  const std::string stem = (directory == "." ? std::string() : directory + "/") +
                           std::string(kTemporaryPrefix) + "bak" + std::to_string(::getpid()) + "-";
  std::string temp;
  // Leftover names are stepped over by counting up: process 4711 tries "bak4711-0", then
  // "bak4711-1" after the prefix. A name already taken at attempt 100 is reported as a failure.
  for (int attempt = 0;; ++attempt) {
    if (injected(AtomicWriteStep::kCreate)) return failed(EIO);
    temp = stem + std::to_string(attempt);
    if (::link(target.c_str(), temp.c_str()) == 0) break;
    const int error = errno;
    if (error == EEXIST && attempt < 100) continue;
    if (error == EXDEV || error == EPERM || error == EOPNOTSUPP || error == EMLINK ||
        error == ENOSYS)
      return std::nullopt;
    return failed(error);
  }
  int error = 0;
  if (injected(AtomicWriteStep::kRename)) {
    error = EIO;
  } else if (::rename(temp.c_str(), backup_target.c_str()) != 0) {
    error = errno;
  }
  if (error != 0) {
    ::unlink(temp.c_str());
    return failed(error);
  }
  // The schedule file's own rename makes its directory durable; a backup elsewhere is made
  // durable here, before the file is replaced.
  if (directory != DirectoryOf(target)) SyncDirectory(directory);
  return true;
}

// The parameter is not read; it makes the caller show a lock object, as without the lock this
// could delete a file another writer is still filling.
void RemoveStaleTemporaryFiles(const DirectoryLock& /*held*/) {
  DIR* dir = ::opendir(".");
  if (dir == nullptr) return;
  // Names are collected first and removed after the scan, so that the directory does not change
  // under readdir.
  std::vector<std::string> stale;
  while (dirent* entry = ::readdir(dir)) {
    const std::string_view name = entry->d_name;
    if (name.substr(0, kTemporaryPrefix.size()) == kTemporaryPrefix) stale.emplace_back(name);
  }
  ::closedir(dir);
  for (const auto& name : stale) {
    struct stat st {};
    // Only files: a directory of that name is not ours.
    if (::lstat(name.c_str(), &st) == 0 && S_ISREG(st.st_mode)) ::unlink(name.c_str());
  }
}

bool WriteAll(int fd, std::string_view text) {
  std::size_t done = 0;
  return WriteAll(fd, text, done);
}

bool WriteAll(int fd, std::string_view text, std::size_t& done) {
  done = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    // A result of 0 also ends the loop, since trying again might never make progress.
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

std::optional<FileIdentity> IdentityOf(int fd) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return std::nullopt;
  return IdentityFromStat(st);
}

// Follows links, so a new version renamed over a link's target shows although the link itself is
// unchanged.
std::optional<FileIdentity> IdentityOfFile(const std::string& name) {
  struct stat st {};
  if (::stat(name.c_str(), &st) != 0) return std::nullopt;
  return IdentityFromStat(st);
}

std::optional<std::string> ReadWholeFile(const std::string& name,
                                         std::optional<FileIdentity>* identity) {
  const std::optional<FileBytes> bytes = ReadFileBytes(name, identity);
  if (!bytes) return std::nullopt;
  return std::string(bytes->View());
}

std::optional<FileBytes> ReadFileBytes(const std::string& name,
                                       std::optional<FileIdentity>* identity) {
  const int fd = OpenRegularFile(name);
  if (fd < 0) return std::nullopt;
  struct stat st {};
  // Examined before the first byte is read: if the file is written to during the read, its later
  // times differ from this identity, and a comparison reports a change.
  const bool examined = ::fstat(fd, &st) == 0;
  if (identity != nullptr)
    *identity = examined ? std::optional(IdentityFromStat(st)) : std::nullopt;
  // Room for the file as it is and a byte more, so that its end is seen without growing; a
  // file that grows meanwhile is read on into a larger buffer.
  constexpr std::size_t kLeastRoom = 65536;
  // A file of 100000 bytes gets room for 100001, so the read that finds the end still has a byte
  // to ask for. Small files, and those whose size is unknown, start with 65536.
  std::size_t room = std::max(
      examined && st.st_size > 0 ? static_cast<std::size_t>(st.st_size) + 1 : 0, kLeastRoom);
  FileBytes bytes;
  bytes.data_.reset(new char[room]);
  for (;;) {
    // A full buffer has to grow before the next read: a read of length 0 returns 0, which would
    // pass for the end of the file and cut the content short.
    if (bytes.size_ == room) {
      room *= 2;
      std::unique_ptr<char[]> larger(new char[room]);
      std::memcpy(larger.get(), bytes.data_.get(), bytes.size_);
      bytes.data_ = std::move(larger);
    }
    const ssize_t n = ::read(fd, bytes.data_.get() + bytes.size_, room - bytes.size_);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      // Saved because close may change errno, which the caller is to find as the read left it.
      const int error = errno;
      ::close(fd);
      errno = error;
      return std::nullopt;
    }
    if (n == 0) break;
    bytes.size_ += static_cast<std::size_t>(n);
  }
  ::close(fd);
  return bytes;
}

namespace {

// FNV-1a over the bytes: a digest that tells two versions of a data file apart.
std::uint64_t Digest(std::string_view bytes) {
  std::uint64_t h = 14695981039346656037ull;
  for (const char c : bytes) {
    // The cast keeps bytes from 0x80 up, common in Shift-JIS text, from being sign-extended into
    // the upper bits where char is signed.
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
  // A path cannot contain a NUL, so it separates the parts without ambiguity: "/data" on device 5
  // with inode 12 gives "/data", a NUL and "5:12".
  return std::string(path) + '\0' + std::to_string(st.st_dev) + ':' + std::to_string(st.st_ino);
}

namespace {
constexpr std::chrono::milliseconds kLockRetry{20};  // between two tries of a lock held elsewhere
constexpr std::chrono::milliseconds kWaitOver{-1};   // tells a LockWait that the lock was taken
}  // namespace

DirectoryLock::DirectoryLock(const LockWait* wait) {
  // A lock of its own open file description, so a forked child never holds its parent's lock.
  fd_ = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd_ < 0) return;
  bool locked = false;
  if (wait != nullptr && *wait) {
    const auto start = std::chrono::steady_clock::now();
    bool waited_any = false;
    for (;;) {
      // The lock is polled without blocking so that the callback gets its turn between tries.
      if (::flock(fd_, LOCK_EX | LOCK_NB) == 0) {
        locked = true;
        if (waited_any) (*wait)(kWaitOver);
        break;
      }
      if (errno == EINTR) continue;
      if (errno != EWOULDBLOCK) break;  // locks not supported: go on unlocked
      std::this_thread::sleep_for(kLockRetry);
      // Measured from the start instead of adding up the sleeps, so time spent inside the callback
      // counts as well.
      const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(
          std::chrono::steady_clock::now() - start);
      waited_any = true;
      if (!(*wait)(waited)) {
        ::close(fd_);
        fd_ = -1;
        abandoned_ = true;
        return;
      }
    }
  } else {
    int result = 0;
    while ((result = ::flock(fd_, LOCK_EX)) != 0 && errno == EINTR) {
    }
    locked = result == 0;
  }
  // The cleanup runs only under the lock; without it, a temporary file or half-made change found
  // here could belong to a writer still at work.
  if (!locked) return;
  FinishInterruptedChanges(*this);
  RemoveStaleTemporaryFiles(*this);
}

DirectoryLock::~DirectoryLock() {
  if (fd_ >= 0) ::close(fd_);  // closing the directory releases the lock
}

// Works on a copy of the access, so `held` can point at the scope's own lock without altering the
// caller's struct, while the failure pointer still leads to the caller's record. A lock passed in
// must be reused, because a second flock through another open would wait for the first even within
// one process. `held` is set even when the wait was given up, so Abandoned() has to be checked
// before writing.
WriteScope::WriteScope(const WriteAccess& access) : access_(access) {
  if (access_.held != nullptr) return;
  own_.emplace(access_.wait);
  access_.held = &*own_;
  if (own_->Abandoned()) access_.Report(WriteFailure::Reason::kLockAbandoned, 0, {});
}

// The work happens in the DirectoryLock constructor, so nothing is done when the access already
// names a held lock.
void TidyDataDirectory(const WriteAccess& access) { const WriteScope scope(access); }

// An unknown directory leaves known_ false, and ChangedSince then reports no change whatever the
// content.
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

// With no remembered version for this directory there is nothing to compare, which counts as
// unchanged. A file that appeared or vanished is a change, one missing both times is not, and the
// digest is computed only when the sizes agree.
bool SeenVersion::ChangedSince(const std::optional<std::string>& content) const {
  if (!InCurrentDirectory()) return false;
  if (content.has_value() != present_) return true;
  return content && (content->size() != size_ || Digest(*content) != digest_);
}

bool SeenVersion::InCurrentDirectory() const {
  return known_ && directory_ == CurrentDirectoryIdentity();
}

}  // namespace data

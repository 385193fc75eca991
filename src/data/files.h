// File names in the current directory, matched without regard to case, as the data files
// are spelled in several cases by the program and by its users.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace data {

// The name of the existing file in the current directory whose name equals `name` ignoring
// case (an exact match wins); nullopt when there is none.
std::optional<std::string> FindFileNoCase(std::string_view name);

// The existing spelling of the file, or `canonical` when it does not exist yet, so that two
// spellings never become two files.
std::string DataFileName(std::string_view canonical);

// The steps of WriteFileAtomically, named for tests that make one of them fail.
enum class AtomicWriteStep { kCreate, kWrite, kSync, kRename };

// Test seam: when set, it is asked before each step of a write (before every write call for
// kWrite), and a true answer makes that step fail as its system call would. Empty, the
// program's case, it injects nothing.
using WriteFault = std::function<bool(AtomicWriteStep)>;

class DirectoryLock;

// How a writer reaches the disk: under the directory lock the caller already holds (nullptr:
// the writer takes the lock itself), and with the faults a test injects (nullptr: none).
struct WriteAccess {
  const DirectoryLock* held = nullptr;
  const WriteFault* fault = nullptr;
};

// Replaces (or creates) the file with the given content without ever leaving it partly
// written: the content goes to a unique temporary file of our own in the same directory,
// is flushed to disk and then renamed over the file, under the directory lock. On any failure
// the old file is left exactly as it was, the temporary file is removed, and false is returned.
bool WriteFileAtomically(const std::string& name, std::string_view content,
                         const WriteAccess& access = {});
// The same, and the file gets the permissions of `permissions_of` when that file exists (a
// copy of a private file stays private).
bool WriteFileAtomically(const std::string& name, std::string_view content,
                         const std::string& permissions_of, const WriteAccess& access = {});

// True for the names of our own temporary files, which are never taken for data.
bool IsOwnTemporaryFile(std::string_view name);

// What tells one version of a file from another without reading it: its device and inode,
// its size and the times of its last change. Every rename over the file gives a new inode and
// every write in place new times, so any change shows, except a write in place that keeps the
// size within one tick of the file system's clock of the version it replaces.
struct FileIdentity {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::int64_t size = 0;
  std::int64_t modified_ns = 0;
  std::int64_t changed_ns = 0;
  bool operator==(const FileIdentity&) const = default;
};
// The identity of an open file; nullopt when fstat fails.
std::optional<FileIdentity> IdentityOf(int fd);
// The identity of the named file; nullopt when it does not exist or cannot be examined.
std::optional<FileIdentity> IdentityOfFile(const std::string& name);

// Reads a whole file; nullopt when it cannot be opened or read. With `identity`, that is set
// to the identity of the file as it was opened.
std::optional<std::string> ReadWholeFile(const std::string& name,
                                         std::optional<FileIdentity>* identity = nullptr);

// The advisory lock on the data files of the current directory, held for the holder's
// lifetime: an exclusive flock on the directory itself, so that no lock file is ever left
// behind. Every writer holds it across its read-modify-write, so two programs working on one
// directory take turns instead of overwriting each other's change. The constructor waits for
// another holder's lock, in this process too: code that already holds one passes it on (the
// functions that take a `const DirectoryLock&`) instead of taking a second. Where the directory
// cannot be opened or locks are not supported, the holder goes on unlocked.
class DirectoryLock {
 public:
  DirectoryLock();
  ~DirectoryLock();
  DirectoryLock(const DirectoryLock&) = delete;
  DirectoryLock& operator=(const DirectoryLock&) = delete;

 private:
  int fd_ = -1;  // the locked directory
};

// A writer's hold on the directory lock: the caller's lock when the access names one, else a
// lock of its own for the scope's lifetime. Access() passes the lock on to the writes within.
class WriteScope {
 public:
  explicit WriteScope(const WriteAccess& access);
  WriteScope(const WriteScope&) = delete;
  WriteScope& operator=(const WriteScope&) = delete;
  const WriteAccess& Access() const { return access_; }

 private:
  std::optional<DirectoryLock> own_;
  WriteAccess access_;
};

// The working directory as its path plus its device and inode (empty when unknown), so that
// a directory removed and made again under the same name never counts as the same one.
std::string CurrentDirectoryIdentity();

// What this process last saw of a data file (a digest of its content, or that it was
// missing) and in which directory, so that a write can tell whether another process changed
// the file since the content it is based on was read.
class SeenVersion {
 public:
  // Remembers the content just read in the current directory (nullopt: missing or unreadable).
  void Remember(const std::optional<std::string>& content);
  // Remembers the content when a version of the current directory is remembered already.
  void Refresh(const std::optional<std::string>& content);
  // True when a version of the current directory is remembered and `content` differs from it.
  bool ChangedSince(const std::optional<std::string>& content) const;

 private:
  // True when the remembered version belongs to the current directory.
  bool InCurrentDirectory() const;

  bool known_ = false;
  std::string directory_;  // the working directory's path and device/inode at the time
  bool present_ = false;
  std::size_t size_ = 0;
  std::uint64_t digest_ = 0;
};

}  // namespace data

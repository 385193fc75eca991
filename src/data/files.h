// File names in the current directory, matched without regard to case, as the data files
// are spelled in several cases by the program and by its users.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace data {

// The name of the existing file in the current directory whose name equals `name` ignoring
// case (an exact match wins); nullopt when there is none.
std::optional<std::string> FindFileNoCase(std::string_view name);

// The existing spelling of the file, or `canonical` when it does not exist yet, so that two
// spellings never become two files. Unlike FindFileNoCase it also finds a name that is not a
// regular file (a directory, a FIFO), which a write then refuses instead of replacing it.
std::string DataFileName(std::string_view canonical);

// Opens a file for reading without ever waiting on it: a FIFO or a device is refused (as is a
// directory), so that no reader can hang on a data file. -1 when it cannot be opened or is not
// a regular file (or a link to one).
int OpenRegularFile(const std::string& name);

// OpenRegularFile as a stdio stream for reading; nullptr when it cannot be opened.
std::FILE* OpenRegularStream(const std::string& name);

// The file a name stands for once symbolic links are followed (a chain of them, relative
// targets taken from the link's own directory); the name itself when it is not a link. A link
// whose target does not exist gives that target, where a write creates the file.
std::string FollowLinks(const std::string& name);

// The steps of WriteFileAtomically, named for tests that make one of them fail.
enum class AtomicWriteStep { kCreate, kWrite, kSync, kRename };

// Test seam: when set, it is asked before each step of a write (before every write call for
// kWrite), and a true answer makes that step fail as its system call would. Empty, the
// program's case, it injects nothing.
using WriteFault = std::function<bool(AtomicWriteStep)>;

class DirectoryLock;

// Why a write failed, for the words the screens show: a system call's error, a data file that
// is a directory or something else that is not a regular file, a file that could not be read
// for the change, or the wait for the directory lock given up.
struct WriteFailure {
  enum class Reason { kNone, kSystem, kDirectory, kNotRegular, kUnreadable, kLockAbandoned };
  Reason reason = Reason::kNone;
  int error = 0;     // errno, for kSystem
  std::string file;  // the data file the failure concerns
  bool operator==(const WriteFailure&) const = default;
};

// Asked while another program holds the directory lock, again and again with the time waited so
// far; each call may itself wait a little (a screen polls the keyboard). False gives up: the
// write is then not made and fails with kLockAbandoned. Once the lock is taken after a wait it
// is called once more with a negative time: the wait is over.
using LockWait = std::function<bool(std::chrono::milliseconds waited)>;

// How a writer reaches the disk: under the directory lock the caller already holds (nullptr:
// the writer takes the lock itself), with the faults a test injects (nullptr: none), where the
// first failure is reported (nullptr: nowhere) and how to wait for the lock (nullptr: without
// end).
struct WriteAccess {
  const DirectoryLock* held = nullptr;
  const WriteFault* fault = nullptr;
  WriteFailure* failure = nullptr;
  const LockWait* wait = nullptr;
  // Records the failure unless one is recorded already (the first is the cause).
  void Report(WriteFailure::Reason reason, int error, std::string_view file) const;
};

// Replaces (or creates) the file with the given content without ever leaving it partly
// written: the content goes to a unique temporary file of our own in the directory of the file
// (a symbolic link is followed, so the link stays and its target gets the content), is flushed
// to disk and then renamed over the file, under the directory lock. A name that stands for a
// directory or another file that is not a regular one is never replaced. On any failure the
// old file is left exactly as it was, the temporary file is removed, the failure is reported
// through the access and false is returned.
bool WriteFileAtomically(const std::string& name, std::string_view content,
                         const WriteAccess& access = {});
// The same, and the file gets the permissions of `permissions_of` when that file exists (a
// copy of a private file stays private).
bool WriteFileAtomically(const std::string& name, std::string_view content,
                         const std::string& permissions_of, const WriteAccess& access = {});
// The same for content given as pieces, written one after the other.
bool WriteFileAtomically(const std::string& name, std::span<const std::string_view> pieces,
                         const std::string& permissions_of, const WriteAccess& access = {});

// True for the names of our own temporary files, which are never taken for data.
bool IsOwnTemporaryFile(std::string_view name);

// A new version of a data file written under a temporary name of our own beside the file it
// will replace (its link target), flushed to disk but not yet in place; the temporary file is
// removed unless it was renamed. WriteFileAtomically is Write and then RenameOver.
class StagedFile {
 public:
  StagedFile() = default;
  ~StagedFile();
  StagedFile(const StagedFile&) = delete;
  StagedFile& operator=(const StagedFile&) = delete;
  // Writes the content for the named file, with the permissions of `permissions_of` when that
  // exists; false (reported) on failure or when the file is not one a write may replace. With
  // `temporary` the file is made under that path (which must not exist) instead of a unique name.
  bool Write(const std::string& name, std::string_view content, const std::string& permissions_of,
             const WriteAccess& access, const std::string& temporary = {});
  // The same for content given as pieces, written one after the other.
  bool Write(const std::string& name, std::span<const std::string_view> pieces,
             const std::string& permissions_of, const WriteAccess& access,
             const std::string& temporary = {});
  // Leaves the temporary file where it is from now on (a change that another step completes).
  void Release() { temporary_.clear(); }
  // Renames the temporary file over its target and makes that durable; false (reported) when
  // the rename fails.
  bool RenameOver(const WriteAccess& access);
  // The temporary file's path and the file it replaces (links followed).
  const std::string& TemporaryPath() const { return temporary_; }
  const std::string& Target() const { return target_; }

 private:
  std::string name_;       // the data file as named in the directory
  std::string target_;     // the file it stands for
  std::string temporary_;  // empty once renamed or removed
};

// Removes the temporary files of our own that a writer killed during a write left in the data
// directory. Only a holder of the directory lock calls it: every writer holds the lock for the
// whole life of its temporary file, so any found then is a leftover.
void RemoveStaleTemporaryFiles(const DirectoryLock& held);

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

// Makes `backup` (its link target) a second name of the file `name` stands for, in place of what
// the backup held, so that the file is kept as it is without being copied; its old content
// stays under the backup once the file is replaced. Only while the file is still the version
// `read` (it was read as that); true when done (or the backup is that file already), false
// (reported) on failure, nullopt where a link cannot be made (another file system, one without
// links, a file that changed since it was read): the caller then writes the backup as a copy.
std::optional<bool> LinkAsBackup(const std::string& name, const std::optional<FileIdentity>& read,
                                 const std::string& backup, const WriteAccess& access);

// Reads a whole file; nullopt when it cannot be opened or read. With `identity`, that is set
// to the identity of the file as it was opened.
// Writes the whole text to the descriptor, again after an interrupted or short write; false
// on any failure (errno set by the write that failed, or left as it was when the disk took
// nothing).
bool WriteAll(int fd, std::string_view text);
// The same, with the number of bytes written (also when it fails).
bool WriteAll(int fd, std::string_view text, std::size_t& done);

std::optional<std::string> ReadWholeFile(const std::string& name,
                                         std::optional<FileIdentity>* identity = nullptr);

// The bytes of a file as read whole, into a buffer of their own that is neither cleared first nor
// copied afterwards (a string is one or the other): for the large file a rewrite reads.
class FileBytes {
 public:
  std::string_view View() const { return {data_.get(), size_}; }

 private:
  friend std::optional<FileBytes> ReadFileBytes(const std::string& name,
                                                std::optional<FileIdentity>* identity);
  std::unique_ptr<char[]> data_;
  std::size_t size_ = 0;
};
// The named file's bytes, as ReadWholeFile reads them.
std::optional<FileBytes> ReadFileBytes(const std::string& name,
                                       std::optional<FileIdentity>* identity = nullptr);

// The advisory lock on the data files of the current directory, held for the holder's
// lifetime: an exclusive flock on the directory itself, so that no lock file is ever left
// behind. Every writer holds it across its read-modify-write, so two programs working on one
// directory take turns instead of overwriting each other's change. The constructor waits for
// another holder's lock, in this process too: code that already holds one passes it on (the
// functions that take a `const DirectoryLock&`) instead of taking a second. With a LockWait it
// asks that while it waits and gives up when it says so (Abandoned). Once it holds the lock it
// finishes a change that a killed writer left half done (FinishInterruptedChanges) and removes
// stale temporary files. Where the directory cannot be opened or locks are not supported, the
// holder goes on unlocked.
class DirectoryLock {
 public:
  explicit DirectoryLock(const LockWait* wait = nullptr);
  ~DirectoryLock();
  DirectoryLock(const DirectoryLock&) = delete;
  DirectoryLock& operator=(const DirectoryLock&) = delete;
  // True when the wait was given up: the lock is not held and nothing may be written.
  bool Abandoned() const { return abandoned_; }

 private:
  int fd_ = -1;  // the locked directory
  bool abandoned_ = false;
};

// Takes the directory lock once, as a start does: a change that a killed writer left half done
// is finished or undone, and stale temporary files are removed.
void TidyDataDirectory(const WriteAccess& access = {});

// A writer's hold on the directory lock: the caller's lock when the access names one, else a
// lock of its own for the scope's lifetime. Access() passes the lock on to the writes within.
class WriteScope {
 public:
  explicit WriteScope(const WriteAccess& access);
  WriteScope(const WriteScope&) = delete;
  WriteScope& operator=(const WriteScope&) = delete;
  const WriteAccess& Access() const { return access_; }
  // True when the wait for the lock was given up (reported as kLockAbandoned): write nothing.
  bool Abandoned() const { return own_ && own_->Abandoned(); }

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

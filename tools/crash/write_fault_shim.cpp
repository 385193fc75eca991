// A preload library for crash and I/O-error tests: it counts the write-side system calls a
// process makes while armed (opens with write flags, temporary-file creation, write, fsync,
// fchmod, ftruncate, rename, link, unlink, and the close of a file opened for writing) and at
// call number YOTEIKA_FAULT_AT either kills the process with SIGKILL before the call
// (YOTEIKA_FAULT_MODE=kill) or makes that one call fail with errno YOTEIKA_FAULT_ERRNO
// (YOTEIKA_FAULT_MODE=errno). The program under test arms it through yoteika_shim_arm, found
// with dlsym, so that only the operation under test is counted.
#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <stdarg.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr int kTrackedDescriptors = 4096;

struct ShimState {
  bool configured = false;
  bool armed = false;
  long fault_at = 0;  // 0: never
  bool kill_mode = true;
  int fault_errno = EIO;
  long calls = 0;
  char fault_kind[32] = "";
  bool written[kTrackedDescriptors] = {};
};

ShimState& State() {
  static ShimState state;
  return state;
}

// Reads the environment once.
void Configure() {
  ShimState& s = State();
  if (s.configured) return;
  s.configured = true;
  if (const char* at = std::getenv("YOTEIKA_FAULT_AT")) s.fault_at = std::strtol(at, nullptr, 10);
  if (const char* mode = std::getenv("YOTEIKA_FAULT_MODE"))
    s.kill_mode = std::strcmp(mode, "errno") != 0;
  if (const char* e = std::getenv("YOTEIKA_FAULT_ERRNO"))
    s.fault_errno = static_cast<int>(std::strtol(e, nullptr, 10));
}

// The next definition of a libc function after this library.
template <typename F>
F Next(F& cache, const char* name) {
  if (cache == nullptr) cache = reinterpret_cast<F>(::dlsym(RTLD_NEXT, name));
  return cache;
}

// Counts one write-side call; true when it is to fail (errno set). In kill mode the process
// dies here, before the call.
bool Fault(const char* kind) {
  Configure();
  ShimState& s = State();
  if (!s.armed) return false;
  ++s.calls;
  if (s.fault_at == 0 || s.calls != s.fault_at) return false;
  std::snprintf(s.fault_kind, sizeof s.fault_kind, "%s", kind);
  if (s.kill_mode) {
    ::syscall(SYS_kill, ::getpid(), SIGKILL);
    for (;;) ::pause();
  }
  errno = s.fault_errno;
  return true;
}

// Remembers whether the descriptor is open for writing.
void MarkWritten(int fd, bool on) {
  if (fd >= 0 && fd < kTrackedDescriptors) State().written[fd] = on;
}

// True when the descriptor was opened for writing.
bool IsWritten(int fd) { return fd >= 0 && fd < kTrackedDescriptors && State().written[fd]; }

// True when open flags ask for writing or creating.
bool WantsWrite(int flags) {
  return (flags & (O_WRONLY | O_RDWR | O_CREAT | O_TRUNC | O_APPEND)) != 0;
}

// True when open takes a mode argument with these flags.
bool NeedsMode(int flags) { return (flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE; }

using OpenAtFn = int (*)(int, const char*, int, ...);
OpenAtFn next_openat = nullptr;
OpenAtFn next_openat64 = nullptr;

// Every open goes through here: a write open counts, and its descriptor is remembered.
int OpenCounted(OpenAtFn& cache, const char* name, int dirfd, const char* path, int flags,
                mode_t mode) {
  const bool counted = WantsWrite(flags);
  if (counted && Fault("open")) return -1;
  const int fd = Next(cache, name)(dirfd, path, flags, mode);
  if (counted) MarkWritten(fd, true);
  return fd;
}

}  // namespace

extern "C" {

// Starts (1) or stops (0) counting.
void yoteika_shim_arm(int on) {
  Configure();
  State().armed = on != 0;
}

// The number of write-side calls counted so far.
long yoteika_shim_calls() { return State().calls; }

// The kind of call that was made to fail, or "" when none was.
const char* yoteika_shim_fault_kind() { return State().fault_kind; }

// The open family: counted when the flags ask for writing or creating.
int open(const char* path, int flags, ...) {
  mode_t mode = 0;
  if (NeedsMode(flags)) {
    va_list ap;
    va_start(ap, flags);
    mode = va_arg(ap, mode_t);
    va_end(ap);
  }
  return OpenCounted(next_openat, "openat", AT_FDCWD, path, flags, mode);
}

int open64(const char* path, int flags, ...) {
  mode_t mode = 0;
  if (NeedsMode(flags)) {
    va_list ap;
    va_start(ap, flags);
    mode = va_arg(ap, mode_t);
    va_end(ap);
  }
  return OpenCounted(next_openat64, "openat64", AT_FDCWD, path, flags, mode);
}

int openat(int dirfd, const char* path, int flags, ...) {
  mode_t mode = 0;
  if (NeedsMode(flags)) {
    va_list ap;
    va_start(ap, flags);
    mode = va_arg(ap, mode_t);
    va_end(ap);
  }
  return OpenCounted(next_openat, "openat", dirfd, path, flags, mode);
}

int openat64(int dirfd, const char* path, int flags, ...) {
  mode_t mode = 0;
  if (NeedsMode(flags)) {
    va_list ap;
    va_start(ap, flags);
    mode = va_arg(ap, mode_t);
    va_end(ap);
  }
  return OpenCounted(next_openat64, "openat64", dirfd, path, flags, mode);
}

// The fortified forms of open, used by programs built with _FORTIFY_SOURCE.
int __open_2(const char* path, int flags) {
  return OpenCounted(next_openat, "openat", AT_FDCWD, path, flags, 0);
}
int __open64_2(const char* path, int flags) {
  return OpenCounted(next_openat64, "openat64", AT_FDCWD, path, flags, 0);
}
int __openat_2(int dirfd, const char* path, int flags) {
  return OpenCounted(next_openat, "openat", dirfd, path, flags, 0);
}
int __openat64_2(int dirfd, const char* path, int flags) {
  return OpenCounted(next_openat64, "openat64", dirfd, path, flags, 0);
}

// creat is an open for writing.
int creat(const char* path, mode_t mode) {
  return OpenCounted(next_openat, "openat", AT_FDCWD, path, O_CREAT | O_WRONLY | O_TRUNC, mode);
}
int creat64(const char* path, mode_t mode) {
  return OpenCounted(next_openat64, "openat64", AT_FDCWD, path, O_CREAT | O_WRONLY | O_TRUNC, mode);
}

// mkstemp opens inside libc, out of reach of the open wrappers, so it counts by itself.
int mkstemp(char* templ) {
  static int (*next)(char*) = nullptr;
  if (Fault("mkstemp")) return -1;
  const int fd = Next(next, "mkstemp")(templ);
  MarkWritten(fd, true);
  return fd;
}
int mkstemp64(char* templ) {
  static int (*next)(char*) = nullptr;
  if (Fault("mkstemp")) return -1;
  const int fd = Next(next, "mkstemp64")(templ);
  MarkWritten(fd, true);
  return fd;
}
int mkostemp(char* templ, int flags) {
  static int (*next)(char*, int) = nullptr;
  if (Fault("mkstemp")) return -1;
  const int fd = Next(next, "mkostemp")(templ, flags);
  MarkWritten(fd, true);
  return fd;
}

// Every write while armed counts, whatever the descriptor.
ssize_t write(int fd, const void* buf, size_t count) {
  static ssize_t (*next)(int, const void*, size_t) = nullptr;
  if (Fault("write")) return -1;
  return Next(next, "write")(fd, buf, count);
}
ssize_t pwrite(int fd, const void* buf, size_t count, off_t offset) {
  static ssize_t (*next)(int, const void*, size_t, off_t) = nullptr;
  if (Fault("write")) return -1;
  return Next(next, "pwrite")(fd, buf, count, offset);
}
ssize_t pwrite64(int fd, const void* buf, size_t count, off_t offset) {
  static ssize_t (*next)(int, const void*, size_t, off_t) = nullptr;
  if (Fault("write")) return -1;
  return Next(next, "pwrite64")(fd, buf, count, offset);
}
ssize_t writev(int fd, const struct iovec* iov, int count) {
  static ssize_t (*next)(int, const struct iovec*, int) = nullptr;
  if (Fault("write")) return -1;
  return Next(next, "writev")(fd, iov, count);
}

// A flush of a file opened for writing is "fsync", one of a directory "fsync-dir".
int fsync(int fd) {
  static int (*next)(int) = nullptr;
  if (Fault(IsWritten(fd) ? "fsync" : "fsync-dir")) return -1;
  return Next(next, "fsync")(fd);
}
int fdatasync(int fd) {
  static int (*next)(int) = nullptr;
  if (Fault(IsWritten(fd) ? "fsync" : "fsync-dir")) return -1;
  return Next(next, "fdatasync")(fd);
}

// Metadata changes of an open file.
int fchmod(int fd, mode_t mode) {
  static int (*next)(int, mode_t) = nullptr;
  if (Fault("fchmod")) return -1;
  return Next(next, "fchmod")(fd, mode);
}

int ftruncate(int fd, off_t length) {
  static int (*next)(int, off_t) = nullptr;
  if (Fault("ftruncate")) return -1;
  return Next(next, "ftruncate")(fd, length);
}
int ftruncate64(int fd, off_t length) {
  static int (*next)(int, off_t) = nullptr;
  if (Fault("ftruncate")) return -1;
  return Next(next, "ftruncate64")(fd, length);
}

// Name changes: rename, link and unlink in all their forms.
int rename(const char* from, const char* to) {
  static int (*next)(const char*, const char*) = nullptr;
  if (Fault("rename")) return -1;
  return Next(next, "rename")(from, to);
}
int renameat(int from_dir, const char* from, int to_dir, const char* to) {
  static int (*next)(int, const char*, int, const char*) = nullptr;
  if (Fault("rename")) return -1;
  return Next(next, "renameat")(from_dir, from, to_dir, to);
}
int renameat2(int from_dir, const char* from, int to_dir, const char* to, unsigned int flags) {
  static int (*next)(int, const char*, int, const char*, unsigned int) = nullptr;
  if (Fault("rename")) return -1;
  return Next(next, "renameat2")(from_dir, from, to_dir, to, flags);
}

int link(const char* from, const char* to) {
  static int (*next)(const char*, const char*) = nullptr;
  if (Fault("link")) return -1;
  return Next(next, "link")(from, to);
}
int linkat(int from_dir, const char* from, int to_dir, const char* to, int flags) {
  static int (*next)(int, const char*, int, const char*, int) = nullptr;
  if (Fault("link")) return -1;
  return Next(next, "linkat")(from_dir, from, to_dir, to, flags);
}

int unlink(const char* path) {
  static int (*next)(const char*) = nullptr;
  if (Fault("unlink")) return -1;
  return Next(next, "unlink")(path);
}
int unlinkat(int dirfd, const char* path, int flags) {
  static int (*next)(int, const char*, int) = nullptr;
  if (Fault("unlink")) return -1;
  return Next(next, "unlinkat")(dirfd, path, flags);
}

// The close of a descriptor opened for writing counts (it can report a delayed write error);
// a failing close still closes, as the real one does.
int close(int fd) {
  static int (*next)(int) = nullptr;
  const bool counted = IsWritten(fd);
  MarkWritten(fd, false);
  const bool fail = counted && Fault("close");
  const int result = Next(next, "close")(fd);
  if (fail) {
    errno = State().fault_errno;
    return -1;
  }
  return result;
}

}  // extern "C"

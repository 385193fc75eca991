#include "data/schedule_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace data {

ScheduleFileReader::ScheduleFileReader(Mode mode) {
  if (mode == kRecover) RecoverScheduleFile();
  std::optional<std::string> name = FindFileNoCase(kScheduleFileName);
  if (!name && mode == kReadOnly) name = FindFileNoCase(kOldTemporaryName);
  if (name) fd_ = OpenRegularFile(*name);
  if (fd_ >= 0) identity_ = IdentityOf(fd_);
}

ScheduleFileReader::~ScheduleFileReader() {
  if (fd_ >= 0) ::close(fd_);
}

bool ScheduleFileReader::Next(ScheduleEntry& entry) {
  while (!lines_.Next(entry)) {
    std::string_view lines;
    if (!NextLines(lines)) return false;
    lines_ = ScheduleReader(lines);
  }
  return true;
}

bool ScheduleFileReader::Finish() {
  lines_ = ScheduleReader(std::string_view());
  char chunk[kChunkBytes];
  while (fd_ >= 0 && !at_end_) {
    const ssize_t n = ::read(fd_, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) failed_ = true;
    if (n <= 0) at_end_ = true;
  }
  return fd_ >= 0 && !failed_;
}

std::size_t ScheduleFileReader::ReadAt(std::uint64_t offset, char* into, std::size_t size) const {
  std::size_t got = 0;
  while (fd_ >= 0 && got < size) {
    const ssize_t n = ::pread(fd_, into + got, size - got, static_cast<off_t>(offset + got));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  return got;
}

bool ScheduleFileReader::StartAt(std::uint64_t offset) {
  if (fd_ < 0 || ::lseek(fd_, static_cast<off_t>(offset), SEEK_SET) < 0) return false;
  lines_ = ScheduleReader(std::string_view());
  held_ = 0;
  complete_ = 0;
  at_end_ = false;
  return true;
}

// Keeps the unfinished last line and reads on, straight into the buffer, until it holds at
// least one whole line (or the rest of the file).
bool ScheduleFileReader::NextLines(std::string_view& lines) {
  if (fd_ < 0 || at_end_) return false;
  if (complete_ > 0) {
    std::memmove(buffer_.get(), buffer_.get() + complete_, held_ - complete_);
    held_ -= complete_;
    complete_ = 0;
  }
  for (;;) {
    if (capacity_ - held_ < kMinReadBytes) {
      // A buffer below the size malloc takes from mmap, so that no load maps fresh pages;
      // only a line longer than the buffer makes it grow.
      const std::size_t capacity = std::max(2 * capacity_, kChunkBytes);
      std::unique_ptr<char[]> bigger(new char[capacity]);
      if (held_ > 0) std::memcpy(bigger.get(), buffer_.get(), held_);
      buffer_ = std::move(bigger);
      capacity_ = capacity;
    }
    const ssize_t n = ::read(fd_, buffer_.get() + held_, capacity_ - held_);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      failed_ = true;
      at_end_ = true;
      return false;
    }
    if (n == 0) {
      at_end_ = true;
      complete_ = held_;
      lines = std::string_view(buffer_.get(), held_);
      return held_ > 0;
    }
    const std::size_t old_size = held_;
    held_ += static_cast<std::size_t>(n);
    // An end-of-file mark ends the file: the bytes before it are its last.
    if (const void* mark =
            std::memchr(buffer_.get() + old_size, kEndOfFileMark, held_ - old_size)) {
      held_ = static_cast<std::size_t>(static_cast<const char*>(mark) - buffer_.get());
      at_end_ = true;
      complete_ = held_;
      lines = std::string_view(buffer_.get(), held_);
      return held_ > 0;
    }
    // Whole lines end at the last line end; only the bytes just read can hold a new one.
    for (std::size_t i = held_; i > old_size; --i) {
      const char c = buffer_[i - 1];
      if (c == '\r' || c == '\n') {
        complete_ = i;
        lines = std::string_view(buffer_.get(), complete_);
        return true;
      }
    }
  }
}

void RecoverScheduleFile() {
  if (FindFileNoCase(kScheduleFileName)) return;
  const auto old = FindFileNoCase(kOldTemporaryName);
  if (!old) return;
  const std::string target(kScheduleFileName);
  // Never replace anything: a file that appeared meanwhile keeps its name and the old one stays.
  if (::renameat2(AT_FDCWD, old->c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) return;
  if (errno != EINVAL && errno != ENOSYS) return;
  if (::link(old->c_str(), target.c_str()) == 0) {
    ::unlink(old->c_str());
  } else if (errno != EEXIST && !FindFileNoCase(kScheduleFileName)) {
    ::rename(old->c_str(), target.c_str());
  }
}

UnreadableLines FindUnreadableScheduleLinesInFile() {
  ScheduleFileReader reader;
  UnreadableLineCounter counter;
  std::string_view lines;
  while (reader.NextLines(lines)) counter.Take(lines);
  return reader.Failed() ? UnreadableLines{} : counter.Found();
}

std::optional<std::string> ReadScheduleFile() {
  RecoverScheduleFile();
  const auto name = FindFileNoCase(kScheduleFileName);
  if (!name) return std::nullopt;
  return ReadWholeFile(*name);
}

}  // namespace data

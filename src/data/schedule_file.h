// The schedule file YOTEIKA.DAT on disk: finding it (and recovering the old program's
// interrupted rewrite), and reading it whole or as a stream through a small buffer.
//
// A "yoteika.tmp" left by an interrupted rewrite of the old program is never deleted or
// overwritten; it is only given back the schedule file's name when the schedule file is missing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "data/files.h"
#include "data/schedule_line.h"

namespace data {

inline constexpr std::string_view kScheduleFileName = "YOTEIKA.DAT";  // canonical spelling
inline constexpr std::string_view kOldTemporaryName =
    "yoteika.tmp";  // the old program's rewrite name

// Reads the schedule file (after RecoverScheduleFile) in file order through a buffer of a fixed
// size, so that the file is read but never held whole; only a line longer than the buffer
// makes it grow. It gives either the well-formed entries or runs of whole physical lines.
class ScheduleFileReader {
 public:
  // kRecover gives a leftover "yoteika.tmp" back its name first; kReadOnly changes nothing and
  // reads that file in place when the schedule file is missing (the listings from the shell).
  enum Mode { kRecover, kReadOnly };
  explicit ScheduleFileReader(Mode mode = kRecover);
  ~ScheduleFileReader();
  ScheduleFileReader(const ScheduleFileReader&) = delete;
  ScheduleFileReader& operator=(const ScheduleFileReader&) = delete;

  // False when the file is missing or cannot be opened.
  bool Open() const { return fd_ >= 0; }
  // The file as it was opened (nullopt when it is not open or could not be examined).
  const std::optional<FileIdentity>& Identity() const { return identity_; }
  // The next well-formed entry into `entry`; false at the end of the file or on a read error.
  bool Next(ScheduleEntry& entry);
  // The next run of whole physical lines, each with its line end (only the file's last line
  // may lack one); false at the end of the file or on a read error. The bytes stay valid until
  // the next call. Not to be mixed with Next.
  bool NextLines(std::string_view& lines);
  // True when a read error ended the entries: the file then counts as unreadable.
  bool Failed() const { return failed_; }
  // Reads the rest of the file without parsing it (for a reader that has all it needs); false
  // when the file is missing or could not be read to its end.
  bool Finish();
  // Reads up to `size` bytes at `offset` of the file into `into`, apart from the stream; the
  // number read (0 at the end of the file or on an error).
  std::size_t ReadAt(std::uint64_t offset, char* into, std::size_t size) const;
  // Goes on from `offset` (a line start): the next NextLines gives the lines from there.
  // False when the file is not open or cannot be positioned.
  bool StartAt(std::uint64_t offset);

 private:
  static constexpr std::size_t kChunkBytes = 65536;    // the buffer's size
  static constexpr std::size_t kMinReadBytes = 16384;  // the least room a read is given

  int fd_ = -1;
  std::optional<FileIdentity> identity_;
  std::unique_ptr<char[]> buffer_;  // read into directly; only the bytes below held_ are set
  std::size_t capacity_ = 0;
  std::size_t held_ = 0;      // bytes in the buffer
  std::size_t complete_ = 0;  // the leading bytes of the buffer already passed on as whole lines
  ScheduleReader lines_{std::string_view()};
  bool at_end_ = false;
  bool failed_ = false;
};

// The unreadable lines of the schedule file, read through the reader's buffer (never whole);
// none when the file is missing or cannot be read.
UnreadableLines FindUnreadableScheduleLinesInFile();

// Gives a leftover "yoteika.tmp" (any case) the name YOTEIKA.DAT when no schedule file exists;
// otherwise leaves it alone. Called before every load and rewrite.
void RecoverScheduleFile();
// The whole schedule file (after RecoverScheduleFile); nullopt when it is missing or unreadable.
std::optional<std::string> ReadScheduleFile();

}  // namespace data

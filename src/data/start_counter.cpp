#include "data/start_counter.h"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <optional>
#include <string>

#include "data/files.h"
#include "data/settings.h"

namespace data {

namespace {

// The four fields of the counter line with their values before reading.
struct StartRecord {
  std::array<int, 4> fields = {0, 0, 0, 1};  // year, month, day, count
};

// True for the bytes the formatted input skips as white space.
bool IsBlank(int c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Reads one decimal number as "%d" does (white space, optional sign, digits) from the stream;
// a value beyond the int range is held at the nearest limit. Returns nullopt when no number
// starts here; the byte that stopped the number is left unread.
std::optional<int> ReadNumber(std::FILE* in) {
  int c = std::getc(in);
  while (IsBlank(c)) c = std::getc(in);
  bool negative = false;
  if (c == '+' || c == '-') {
    negative = c == '-';
    c = std::getc(in);
  }
  if (c < '0' || c > '9') {
    if (c != EOF) std::ungetc(c, in);
    return std::nullopt;
  }
  constexpr std::int64_t kLimit = static_cast<std::int64_t>(std::numeric_limits<int>::max()) + 1;
  std::int64_t value = 0;
  for (; c >= '0' && c <= '9'; c = std::getc(in))
    value = std::min<std::int64_t>(value * 10 + (c - '0'), kLimit);
  if (c != EOF) std::ungetc(c, in);
  if (negative) return static_cast<int>(-value);
  return static_cast<int>(std::min<std::int64_t>(value, std::numeric_limits<int>::max()));
}

// Reads up to four numbers of the counter file into the record; false when the file cannot be
// opened or a read fails (as opposed to simply ending or holding junk).
bool ReadStartRecord(const std::string& name, StartRecord& record) {
  std::FILE* in = OpenRegularStream(name);
  if (in == nullptr) return false;
  for (int& field : record.fields) {
    const std::optional<int> number = ReadNumber(in);
    if (!number) break;
    field = *number;
  }
  const bool ok = std::ferror(in) == 0;
  std::fclose(in);
  return ok;
}

// True when something other than a regular file (a directory, a device) stands under the name.
bool IsOccupiedByOther(const std::string& name) {
  struct stat st {};
  return ::stat(name.c_str(), &st) == 0 && !S_ISREG(st.st_mode);
}

}  // namespace

// Decisions where the file cannot be used, so that the counter never stops a start except by
// the limit: a counter file that exists but cannot be read is taken as no file (this start is
// the first of the day) and is left exactly as it is, since it may hold a count we cannot see;
// a counter that cannot be written (write-protected directory or disk) still gives the result
// it computed, which is then simply not stored. The count is raised only while it is below the
// limit, so a huge count in the file is refused and never wraps.
int CheckDailyStarts(const Settings& settings, int year, int month, int day,
                     const WriteAccess& access) {
  const WriteScope scope(access);  // two programs starting at once count two starts
  StartRecord record;
  const std::optional<std::string> existing = FindFileNoCase(kStartCounterFileName);
  if (existing && !ReadStartRecord(*existing, record)) return kFirstStartToday;

  auto& [stored_year, stored_month, stored_day, count] = record.fields;
  if (stored_year == year && stored_month == month && stored_day == day) {
    if (count >= settings.starts_per_day) return kStartRefused;
    ++count;
  } else {
    count = 1;
  }

  const std::string name = existing ? *existing : std::string(kStartCounterFileName);
  if (!scope.Abandoned() && !IsOccupiedByOther(name)) {
    std::array<char, 64> line{};
    const int length =
        std::snprintf(line.data(), line.size(), "%d %d %d %d\r\n", year, month, day, count);
    if (length > 0)
      WriteFileAtomically(name, std::string_view(line.data(), static_cast<std::size_t>(length)),
                          scope.Access());
  }
  return count == 1 ? kFirstStartToday : kFurtherStart;
}

}  // namespace data

/*
 * Keeps a directory of one-item iCalendar files in step with the exported items, and reads such a
 * directory into an import batch. An export first writes the new and changed items, and only when
 * all of that worked does it look for files to delete, choosing them by the source mark inside
 * their text. Both directions find their files through the same listing, and each write goes
 * through a temporary file that is renamed into place.
 */
#include "ical/vdir.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>
#include <set>
#include <system_error>

#include "console/encoding.h"
#include "data/files.h"
#include "ical/libical.h"

namespace ical {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kItemExtension = ".ics";
// The leading dot makes IsItemFile pass over a temporary file left behind by a killed program.
constexpr std::string_view kTemporaryPrefix = ".yoteika-new-";

// The DTSTAMP of the first item of an iCalendar text, or nullopt.
std::optional<std::time_t> StampOf(const std::string& text) {
  // Declared before the component, so it is destroyed after it and the ring outlives the parsed
  // tree.
  const LibicalUse libical;
  Component cal(icalparser_parse_string(text.c_str()));
  if (!cal) return std::nullopt;
  for (icalcomponent* c = icalcomponent_get_first_component(cal.get(), ICAL_ANY_COMPONENT);
       c != nullptr; c = icalcomponent_get_next_component(cal.get(), ICAL_ANY_COMPONENT)) {
    const icaltimetype stamp = icalcomponent_get_dtstamp(c);
    if (!icaltime_is_null_time(stamp)) return icaltime_as_timet(stamp);  // always UTC
  }
  return std::nullopt;
}

// True when an item of the text carries the mark of this data directory.
bool ExportedFrom(const std::string& text, const std::string& source) {
  const LibicalUse libical;
  Component cal(icalparser_parse_string(text.c_str()));
  if (!cal) return false;
  // A text may hold a bare item without a VCALENDAR around it; then the mark is looked for on the
  // item itself. A missing mark is nullopt, which equals no source, not even an empty one.
  if (icalcomponent_isa(cal.get()) != ICAL_VCALENDAR_COMPONENT)
    return XProperty(cal.get(), kSourceProperty) == source;
  for (icalcomponent* c = icalcomponent_get_first_component(cal.get(), ICAL_ANY_COMPONENT);
       c != nullptr; c = icalcomponent_get_next_component(cal.get(), ICAL_ANY_COMPONENT))
    if (XProperty(c, kSourceProperty) == source) return true;
  return false;
}

// The extension is compared with its case, and a name that is nothing but ".ics" is no item.
bool IsItemFile(const fs::directory_entry& entry) {
  const std::string name = entry.path().filename().string();
  std::error_code error;
  return entry.is_regular_file(error) && name.size() > kItemExtension.size() &&
         name.front() != '.' &&
         name.compare(name.size() - kItemExtension.size(), kItemExtension.size(), kItemExtension) ==
             0;
}

// The item files of the directory, by name; nullopt when it cannot be read.
std::optional<std::vector<fs::path>> ItemFiles(const std::string& dir) {
  std::error_code error;
  fs::directory_iterator it(dir, error);
  if (error) return std::nullopt;
  std::vector<fs::path> files;
  for (const fs::directory_entry& entry : it)
    if (IsItemFile(entry)) files.push_back(entry.path());
  // Directory order is arbitrary; sorting makes imports and their reports come out in the same
  // order each time.
  std::sort(files.begin(), files.end());
  return files;
}

}  // namespace

bool WriteFileInPlace(const std::string& path, std::string_view content) {
  const fs::path target(path);
  const fs::path dir = target.has_parent_path() ? target.parent_path() : fs::path(".");
  std::string temp = (dir / (std::string(kTemporaryPrefix) + "XXXXXX")).string();
  // The temporary file is made beside the target because rename cannot cross file systems.
  const int fd = ::mkstemp(temp.data());
  if (fd < 0) return false;
  bool ok = data::WriteAll(fd, content);
  // The permissions of the file replaced, else those a new file gets (mkstemp makes it private).
  struct stat st {};
  mode_t mode = 0;
  if (::stat(path.c_str(), &st) == 0) {
    mode = st.st_mode & 07777;
  } else {
    // The mask can only be read by setting it, so it is put back at once. A mask of 022 gives
    // 0644.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    mode = 0666 & ~mask;
  }
  // The data is synced before the rename, so that after a crash the name does not lead to a file
  // whose content never reached the disk.
  ok = ok && ::fchmod(fd, mode) == 0 && ::fsync(fd) == 0;
  // close comes first in the expression so that the descriptor is closed even when an earlier step
  // failed.
  ok = ::close(fd) == 0 && ok;
  ok = ok && ::rename(temp.c_str(), path.c_str()) == 0;
  if (!ok) {
    // unlink may overwrite errno, and ExportVdir builds its message from the errno of the step
    // that failed.
    const int saved = errno;
    ::unlink(temp.c_str());
    errno = saved;
    return false;
  }
  // Syncing the directory makes the rename itself durable. Its failure is ignored, as the new file
  // is already in place.
  const int dir_fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir_fd >= 0) {
    ::fsync(dir_fd);
    ::close(dir_fd);
  }
  return true;
}

VdirExport ExportVdir(const std::string& dir, const std::vector<ExportItem>& items,
                      const std::string& source, std::time_t now) {
  VdirExport result;
  // Reads errno, so it has to be called straight after the failing call. The counts reached so far
  // stay in the result.
  const auto fail = [&result, &dir](std::string what) {
    result.ok = false;
    result.error = what + ": " + dir + ": " + std::strerror(errno);
    return result;
  };
  std::error_code error;
  fs::create_directories(dir, error);
  if (!fs::is_directory(dir, error)) return fail(std::string("ディレクトリを作れません"_sj));
  std::set<std::string> names;
  for (const ExportItem& item : items) {
    const std::string name = item.uid + std::string(kItemExtension);
    if (!names.insert(name).second) continue;  // equal UIDs cannot happen; keep the first
    const std::string path = (fs::path(dir) / name).string();
    if (const auto existing = data::ReadWholeFile(path)) {
      const auto stamp = StampOf(*existing);
      // The item is rendered with the DTSTAMP already in the file, so the time of this export does
      // not by itself count as a change. A file that is unreadable or has no stamp is written
      // again.
      if (stamp && ItemCalendarText(item, source, *stamp) == *existing) {
        ++result.unchanged;
        continue;
      }
    }
    if (!WriteFileInPlace(path, ItemCalendarText(item, source, now)))
      return fail(std::string("書き込めません"_sj));
    ++result.written;
  }
  const auto files = ItemFiles(dir);
  if (!files) return fail(std::string("ディレクトリを読めません"_sj));
  for (const fs::path& file : *files) {
    // `names` holds the unchanged items as well as the written ones, so no current item is
    // deleted.
    if (names.count(file.filename().string()) != 0) continue;
    const auto text = data::ReadWholeFile(file.string());
    if (!text || !ExportedFrom(*text, source)) continue;  // not ours: left alone
    if (::unlink(file.c_str()) != 0) return fail(std::string("消せません"_sj));
    ++result.removed;
  }
  return result;
}

bool AddVdir(const std::string& dir, ImportBatch& batch, ImportReport& report) {
  const auto files = ItemFiles(dir);
  if (!files) {
    report.lines.push_back(std::string("ディレクトリを読めません: "_sj) + dir + ": " +
                           std::strerror(errno));
    report.refused = true;
    return false;
  }
  for (const fs::path& file : *files) {
    const std::string name = file.filename().string();
    const auto bytes = data::ReadWholeFile(file.string());
    if (!bytes) {
      report.lines.push_back(std::string("読めません "_sj) + name);
      report.partial = true;
      continue;
    }
    // Each file gets its own report, so a refusal noted there does not reach the caller's
    // `refused`: one bad file among ten leaves Status() at 1, where an unreadable directory gives
    // 2.
    ImportReport one;
    if (!batch.Add(*bytes, name, one)) report.partial = true;  // one file: not the whole vdir
    report.lines.insert(report.lines.end(), one.lines.begin(), one.lines.end());
  }
  return true;
}

}  // namespace ical

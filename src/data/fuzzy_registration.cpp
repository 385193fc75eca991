#include "data/fuzzy_registration.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "data/schedule_file.h"

namespace data {

namespace {

constexpr std::string_view kPendingPrefix = ".yoteika-fzy-";
constexpr std::string_view kTemporaryPrefix = ".yoteika-new-";

// The directory part of a path, "." for a bare name.
std::string DirectoryOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// The schedule file's temporary file that goes with a pending file: same suffix, in the
// directory of the file the schedule file stands for.
std::string CommitTemporaryOf(std::string_view pending) {
  const std::string suffix(pending.substr(kPendingPrefix.size()));
  const std::string directory = DirectoryOf(FollowLinks(DataFileName(kScheduleFileName)));
  return (directory == "." ? std::string() : directory + "/") + std::string(kTemporaryPrefix) +
         suffix;
}

// True when the path names anything.
bool Exists(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

// The pending files of the data directory.
std::vector<std::string> PendingFiles() {
  std::vector<std::string> found;
  DIR* dir = ::opendir(".");
  if (dir == nullptr) return found;
  while (dirent* entry = ::readdir(dir)) {
    if (IsPendingRegistrationFile(entry->d_name)) found.emplace_back(entry->d_name);
  }
  ::closedir(dir);
  return found;
}

// Makes the entries of the directory durable.
void SyncDirectory(const std::string& directory) {
  const int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0) {
    ::fsync(fd);
    ::close(fd);
  }
}

// Puts a made registration's pending file in the fuzzy file's place: renamed over the file the
// fuzzy file stands for, or, when that lies on another filesystem, written there; false when it
// stays pending.
bool MovePendingIntoPlace(const std::string& pending, const WriteAccess& held) {
  const std::string name = DataFileName(kFuzzyFileName);
  const std::string target = FollowLinks(name);
  struct stat st {};
  if (::lstat(target.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) return false;
  if (::rename(pending.c_str(), target.c_str()) == 0) {
    SyncDirectory(DirectoryOf(target));
    return true;
  }
  if (errno != EXDEV) return false;
  const auto content = ReadWholeFile(pending);
  if (!content || !WriteFileAtomically(name, *content, held)) return false;
  ::unlink(pending.c_str());
  return true;
}

// The plan lines as schedule lines of the day.
std::vector<std::string> ScheduleLines(const std::vector<std::string>& plans, int year, int month,
                                       int day) {
  std::vector<std::string> lines;
  for (const auto& plan : plans) lines.push_back(FuzzyToScheduleLine(plan, year, month, day));
  return lines;
}

}  // namespace

bool IsPendingRegistrationFile(std::string_view name) {
  return name.substr(0, kPendingPrefix.size()) == kPendingPrefix;
}

void FinishInterruptedChanges(const DirectoryLock& held) {
  const WriteAccess access{&held};
  for (const std::string& pending : PendingFiles()) {
    const std::string commit = CommitTemporaryOf(pending);
    if (Exists(commit)) {
      // The schedule file was never replaced: the change was not made.
      ::unlink(commit.c_str());
      ::unlink(pending.c_str());
    } else {
      MovePendingIntoPlace(pending, access);
    }
  }
}

std::optional<std::string> CommittedFuzzyContent() {
  for (const std::string& pending : PendingFiles()) {
    if (!Exists(CommitTemporaryOf(pending))) return ReadWholeFile(pending);
  }
  return std::nullopt;
}

FuzzyRegistration RegisterFuzzyPlans(ScheduleState& s, FuzzySeen& seen,
                                     const std::vector<std::string>& plans, int chosen, int year,
                                     int month, int day, const WriteAccess& access) {
  const WriteScope scope(access);
  const WriteAccess& held = scope.Access();
  if (scope.Abandoned()) return {RewriteResult::kIoError, 0};
  if (chosen < 0 || chosen > static_cast<int>(plans.size())) return {RewriteResult::kRejected, 0};

  // The fuzzy file as it is, which must be the one the plans were read from.
  std::optional<std::string> fuzzy;
  if (const auto name = FindFileNoCase(kFuzzyFileName)) {
    fuzzy = ReadWholeFile(*name);
    if (!fuzzy) {
      held.Report(WriteFailure::Reason::kUnreadable, errno, *name);
      return {RewriteResult::kIoError, 0};
    }
  }
  if (seen.version.ChangedSince(fuzzy)) return {RewriteResult::kConflict, 0};

  const std::vector<std::string> offered =
      chosen == 0 ? plans : std::vector<std::string>{plans[static_cast<std::size_t>(chosen - 1)]};
  std::vector<DayAppend> targets = {{year, month, day, ScheduleLines(offered, year, month, day)}};
  const PreparedRewrite schedule = PrepareAppendToDays(s, targets, held);
  if (schedule.result != RewriteResult::kOk) return {schedule.result, 0};
  const int registered = targets.front().appended;
  if (!schedule.Changes()) return {RewriteResult::kOk, registered};  // the day was full

  // The plans that stay: after the registered ones, or all but the chosen one.
  RemovedPlans removed;
  std::vector<std::string> kept;
  for (int i = 0; i < static_cast<int>(plans.size()); ++i) {
    const bool gone = chosen == 0 ? i < registered : (registered > 0 && i == chosen - 1);
    if (gone) {
      removed.push_back(i);
    } else {
      kept.push_back(plans[static_cast<std::size_t>(i)]);
    }
  }
  const std::string new_fuzzy = ComposeFuzzyFile(fuzzy.value_or(std::string()), kept, removed);

  if (!WriteScheduleBackup(schedule, held)) return {RewriteResult::kIoError, 0};
  StagedFile new_schedule;
  if (!new_schedule.Write(schedule.name, schedule.NewPieces(), schedule.name, held))
    return {RewriteResult::kIoError, 0};
  if (registered == 0) {
    // Nothing leaves the fuzzy file: the schedule file alone changes (its lines re-formatted).
    if (!new_schedule.RenameOver(held)) return {RewriteResult::kIoError, 0};
    return {RewriteResult::kOk, 0};
  }
  const std::string& temporary = new_schedule.TemporaryPath();
  const std::size_t cut = temporary.rfind(kTemporaryPrefix);
  const std::string pending =
      std::string(kPendingPrefix) + temporary.substr(cut + kTemporaryPrefix.size());
  const std::string fuzzy_name = DataFileName(kFuzzyFileName);
  StagedFile new_fuzzy_file;
  if (!new_fuzzy_file.Write(fuzzy_name, new_fuzzy, fuzzy_name, held, pending))
    return {RewriteResult::kIoError, 0};
  SyncDirectory(".");
  // The change is made here.
  if (!new_schedule.RenameOver(held)) return {RewriteResult::kIoError, 0};
  new_fuzzy_file.Release();
  // Should the last step fail, the rule is applied once more now, and by the next holder of the
  // lock if it fails again: the change stands either way.
  if (!MovePendingIntoPlace(pending, held)) FinishInterruptedChanges(*held.held);
  seen.version.Refresh(new_fuzzy);
  return {RewriteResult::kOk, registered};
}

}  // namespace data

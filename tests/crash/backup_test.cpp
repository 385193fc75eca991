// YOTEIKA.BAK: before each rewrite that changes the schedule file, its old bytes are kept one
// level deep, so that a mistaken change (a whole-month delete) can be undone by hand.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "data/files.h"
#include "data/fuzzy.h"
#include "data/schedule.h"
#include "data/start_counter.h"
#include "support/temp_dir.h"

namespace data {
namespace {

namespace fs = std::filesystem;

std::string L(int day, const std::string& text) {
  return FormatScheduleEntry({1993, 6, day, 0, 0, 0, text});
}

// Hand-written spacing and a line that is not an entry: a rewrite normalises the one and drops
// the other, the backup keeps both as they were.
const std::string kOriginal =
    "1993 6 2 0 0 0 two\r\n" + L(5, "five") + "\r\nnot an entry\r\n" + L(9, "nine") + "\r\n";

std::vector<std::string> Names() {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(".")) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

class BackupTest : public testing_support::TempDirTest {
 protected:
  void SetUp() override {
    TempDirTest::SetUp();
    schedule_ = ScheduleState{};
  }
  static bool Ok(RewriteResult result) { return result == RewriteResult::kOk; }
  WriteAccess Access() const { return {nullptr, &fault_}; }

  ScheduleState schedule_;
  WriteFault fault_;
};

TEST_F(BackupTest, EveryKindOfRewriteKeepsTheOldBytes) {
  const struct {
    const char* what;
    std::function<bool()> rewrite;
  } cases[] = {
      {"day entry editor",
       [this] {
         return Ok(ReplaceDayByPosition(schedule_, 1993, 6, 5, {L(5, "changed")}, Access()));
       }},
      {"line operation",
       [this] {
         return Ok(ReplaceDayInPlace(schedule_, 1993, 6, 9, {L(9, "swapped")}, Access()));
       }},
      {"fuzzy registration",
       [this] {
         std::vector<DayAppend> t = {{1993, 6, 3, {L(3, "plan")}}};
         return Ok(AppendToDays(schedule_, t, Access()));
       }},
      {"deleting a day",
       [this] {
         return Ok(DropLines(
             schedule_, [](const ScheduleEntry& e) { return e.day == 5; }, Access()));
       }},
      {"deleting the whole month",
       [this] {
         return Ok(DropLines(
             schedule_, [](const ScheduleEntry& e) { return e.month == 6; }, Access()));
       }},
      {"creation over a file that appeared",
       [this] { return Ok(CreateScheduleFile(schedule_, 1993, 6, 7, {L(7, "new")}, Access())); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    SetUp();
    WriteFile("YOTEIKA.DAT", kOriginal);
    ASSERT_TRUE(c.rewrite());
    EXPECT_NE(ReadFile("YOTEIKA.DAT"), kOriginal);
    EXPECT_EQ(ReadFile("YOTEIKA.BAK"), kOriginal);
    EXPECT_EQ(Names(), (std::vector<std::string>{"YOTEIKA.BAK", "YOTEIKA.DAT"}));
  }
}

TEST_F(BackupTest, OneLevelOnlyAndAnUnchangedRewriteKeepsIt) {
  WriteFile("YOTEIKA.DAT", kOriginal);
  ASSERT_TRUE(Ok(ReplaceDayByPosition(schedule_, 1993, 6, 5, {L(5, "first")}, Access())));
  const std::string after_first = ReadFile("YOTEIKA.DAT");
  ASSERT_TRUE(Ok(ReplaceDayByPosition(schedule_, 1993, 6, 5, {L(5, "second")}, Access())));
  EXPECT_EQ(ReadFile("YOTEIKA.BAK"), after_first);
  // Deleting a day without lines changes nothing: the file is not written, the backup stays.
  const std::string after_second = ReadFile("YOTEIKA.DAT");
  ASSERT_TRUE(Ok(DropLines(
      schedule_, [](const ScheduleEntry& e) { return e.day == 20; }, Access())));
  EXPECT_EQ(ReadFile("YOTEIKA.DAT"), after_second);
  EXPECT_EQ(ReadFile("YOTEIKA.BAK"), after_first);
}

TEST_F(BackupTest, MistakenWholeMonthDeleteIsUndoneByCopyingTheBackupBack) {
  WriteFile("YOTEIKA.DAT", kOriginal);
  ASSERT_EQ(LoadMonth(schedule_, 1993, 6, MarksToLoad::kAllMonths), LoadResult::kLoaded);
  ASSERT_EQ(schedule_.MonthTableLast, 2);
  ASSERT_TRUE(Ok(DropLines(
      schedule_, [](const ScheduleEntry& e) { return e.year == 1993 && e.month == 6; }, Access())));
  ASSERT_EQ(LoadMonth(schedule_, 1993, 6, MarksToLoad::kAllMonths), LoadResult::kLoaded);
  ASSERT_EQ(schedule_.MonthTableLast, -1);
  fs::copy_file("YOTEIKA.BAK", "YOTEIKA.DAT", fs::copy_options::overwrite_existing);
  EXPECT_EQ(LoadMonth(schedule_, 1993, 6, MarksToLoad::kAllMonths), LoadResult::kLoaded);
  EXPECT_EQ(schedule_.MonthTableLast, 2);
  EXPECT_EQ(schedule_.MonthTable[1], L(5, "five"));
}

TEST_F(BackupTest, ExistingSpellingAndTheScheduleFilesPermissionsAreKept) {
  WriteFile("YOTEIKA.DAT", kOriginal);
  WriteFile("yoteika.bak", "older backup\r\n");
  ASSERT_EQ(::chmod("YOTEIKA.DAT", 0600), 0);
  ASSERT_EQ(::chmod("yoteika.bak", 0644), 0);
  ASSERT_TRUE(Ok(ReplaceDayByPosition(schedule_, 1993, 6, 5, {L(5, "changed")}, Access())));
  EXPECT_EQ(Names(), (std::vector<std::string>{"YOTEIKA.DAT", "yoteika.bak"}));
  EXPECT_EQ(ReadFile("yoteika.bak"), kOriginal);
  struct stat st {};
  ASSERT_EQ(::stat("yoteika.bak", &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u) << "the copy of a private file stays private";
}

TEST_F(BackupTest, BackupThatCannotBeWrittenFailsTheRewrite) {
  // Something that is not a file stands under the backup's name.
  WriteFile("YOTEIKA.DAT", kOriginal);
  fs::create_directory("YOTEIKA.BAK");
  EXPECT_FALSE(Ok(ReplaceDayByPosition(schedule_, 1993, 6, 5, {L(5, "changed")}, Access())));
  EXPECT_EQ(ReadFile("YOTEIKA.DAT"), kOriginal);
  EXPECT_TRUE(fs::is_directory("YOTEIKA.BAK"));
  fs::remove("YOTEIKA.BAK");
  // The backup's own write fails (its rename is the first one of the rewrite).
  int renames = 0;
  fault_ = ([&](AtomicWriteStep s) { return s == AtomicWriteStep::kRename && ++renames == 1; });
  EXPECT_FALSE(Ok(DropLines(
      schedule_, [](const ScheduleEntry& e) { return e.month == 6; }, Access())));
  EXPECT_EQ(ReadFile("YOTEIKA.DAT"), kOriginal);
  EXPECT_EQ(Names(), std::vector<std::string>{"YOTEIKA.DAT"});
}

// The inode a name stands for (links followed); 0 when it does not exist.
ino_t InodeOf(const std::string& name) {
  struct stat st {};
  return ::stat(name.c_str(), &st) == 0 ? st.st_ino : 0;
}

// The backup costs no copy: the old file itself takes the backup's name before the new file is
// renamed over its own. Where it cannot be linked (the schedule file links to a file on another
// file system) the backup is a copy of the bytes read, as before.
TEST_F(BackupTest, TheOldFileItselfBecomesTheBackupElseACopy) {
  WriteFile("YOTEIKA.DAT", kOriginal);
  WriteFile("YOTEIKA.BAK", "older backup\r\n");
  const ino_t old_inode = InodeOf("YOTEIKA.DAT");
  ASSERT_TRUE(Ok(ReplaceDayByPosition(schedule_, 1993, 6, 5, {L(5, "changed")}, Access())));
  EXPECT_EQ(InodeOf("YOTEIKA.BAK"), old_inode);
  EXPECT_NE(InodeOf("YOTEIKA.DAT"), old_inode);
  EXPECT_EQ(ReadFile("YOTEIKA.BAK"), kOriginal);
  EXPECT_EQ(Names(), (std::vector<std::string>{"YOTEIKA.BAK", "YOTEIKA.DAT"}));

  // The schedule file links to a file on another file system.
  const fs::path elsewhere =
      fs::path("/dev/shm") / ("yoteika-backup-test-" + std::to_string(::getpid()));
  struct stat here {
  }, there{};
  if (!fs::is_directory("/dev/shm") || ::stat(".", &here) != 0 ||
      (fs::create_directory(elsewhere), ::stat(elsewhere.c_str(), &there)) != 0 ||
      here.st_dev == there.st_dev) {
    fs::remove_all(elsewhere);
    GTEST_SKIP() << "no second file system at /dev/shm";
  }
  const std::string target = (elsewhere / "YOTEIKA.DAT").string();
  fs::remove("YOTEIKA.DAT");
  fs::remove("YOTEIKA.BAK");
  {
    std::FILE* f = std::fopen(target.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(kOriginal.data(), 1, kOriginal.size(), f);
    std::fclose(f);
  }
  fs::create_symlink(target, "YOTEIKA.DAT");
  const ino_t target_inode = InodeOf(target);
  schedule_ = ScheduleState{};
  ASSERT_TRUE(Ok(ReplaceDayByPosition(schedule_, 1993, 6, 5, {L(5, "changed")}, Access())));
  EXPECT_TRUE(fs::is_symlink("YOTEIKA.DAT"));
  EXPECT_TRUE(fs::is_regular_file(fs::symlink_status("YOTEIKA.BAK")));
  EXPECT_NE(InodeOf("YOTEIKA.BAK"), target_inode);
  EXPECT_EQ(ReadFile("YOTEIKA.BAK"), kOriginal);
  EXPECT_NE(ReadFile("YOTEIKA.DAT"), kOriginal);
  fs::remove_all(elsewhere);
}

// A change cut off between the backup and the file's own rename leaves the backup as the file
// itself; the next change keeps it as the backup and leaves no name of its own behind.
TEST_F(BackupTest, ABackupThatIsTheFileItselfStaysTheBackup) {
  WriteFile("YOTEIKA.DAT", kOriginal);
  int renames = 0;
  fault_ = ([&](AtomicWriteStep s) { return s == AtomicWriteStep::kRename && ++renames == 2; });
  EXPECT_FALSE(Ok(ReplaceDayByPosition(schedule_, 1993, 6, 5, {L(5, "changed")}, Access())));
  EXPECT_EQ(ReadFile("YOTEIKA.DAT"), kOriginal);
  EXPECT_EQ(InodeOf("YOTEIKA.BAK"), InodeOf("YOTEIKA.DAT"));
  fault_ = nullptr;
  schedule_ = ScheduleState{};
  ASSERT_TRUE(Ok(ReplaceDayByPosition(schedule_, 1993, 6, 5, {L(5, "changed")}, Access())));
  EXPECT_EQ(ReadFile("YOTEIKA.BAK"), kOriginal);
  EXPECT_EQ(Names(), (std::vector<std::string>{"YOTEIKA.BAK", "YOTEIKA.DAT"}));
}

TEST_F(BackupTest, OnlyTheScheduleFilesRewritesMakeOne) {
  // Creating the schedule file has no old bytes to keep; the other files have no backup.
  ASSERT_TRUE(Ok(CreateScheduleFile(schedule_, 1993, 6, 7, {L(7, "first")}, Access())));
  WriteFile("YOTEIKA.fzy", "0 0 0 plan\r\n");
  FuzzySeen fuzzy;
  ASSERT_EQ(WriteFuzzyFile(fuzzy, {"0 0 0 plan", "1 0 0 more"}), FuzzyWriteResult::kOk);
  CheckDailyStarts(Settings{}, 1993, 6, 9);
  EXPECT_EQ(Names(), (std::vector<std::string>{"YOTEIKA.DAT", "YOTEIKA.fzy", "yoteika.cnt"}));
}

}  // namespace
}  // namespace data

/*
 * Calls CheckDailyStarts with explicit dates and checks both the result it returns and what it
 * leaves in the temporary directory. A table of sequences covers counting, refusal, date changes
 * and malformed counter files; separate tests cover a differently spelled file name and files or
 * directories that cannot be used. Within a sequence the counter file is the state carried from
 * one step to the next, so the steps depend on their order. The permission tests change access
 * rights between calls, and the fixture restores the directory's rights before it is removed.
 */
#include "data/start_counter.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "data/settings.h"
#include "support/temp_dir.h"

namespace data {
namespace {

namespace fs = std::filesystem;

class StartCounterTest : public testing_support::TempDirTest {
 protected:
  void TearDown() override {
    fs::permissions(dir_, fs::perms::owner_all);  // let the base fixture remove the directory
    TempDirTest::TearDown();
  }
  // Names of every entry of the working directory.
  std::vector<std::string> Entries() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir_))
      names.push_back(e.path().filename().string());
    return names;
  }
  // An absent file gives nullopt and an empty one gives "", so a comparison with expected text can
  // tell a file that was never written from one that was written empty.
  std::optional<std::string> Counter(const std::string& name = "yoteika.cnt") const {
    if (!fs::exists(dir_ / name)) return std::nullopt;
    return ReadFile(name);
  }
  Settings settings_;
};

// One call and its expected outcome. file_after is the whole content, line end included, so a
// refusal is also checked for leaving the file unchanged.
struct Step {
  int year, month, day;
  int result;
  const char* file_after;
};

struct Sequence {
  const char* name;
  int starts_per_day;
  // nullopt starts without a file, while "" starts with an empty one. A std::string with an
  // explicit length can also hold the NUL byte that opens the binary junk case.
  std::optional<std::string> initial;  // counter file before the first step
  std::vector<Step> steps;
};

TEST_F(StartCounterTest, Sequences) {
  const std::string huge_blanks(3 << 20, ' ');
  // With a limit of 3, the stored count goes 1, 2, 3; the fourth call is refused and the file
  // stays at 3, and a new date starts again at 1. A date that matches but has no readable count is
  // taken as one start already made, so the next one stores 2. A negative count is simply raised,
  // -5 to -4.
  const std::vector<Sequence> kSequences = {
      {"three a day, then the next day",
       3,
       std::nullopt,
       {{1993, 6, 9, kFirstStartToday, "1993 6 9 1\r\n"},
        {1993, 6, 9, kFurtherStart, "1993 6 9 2\r\n"},
        {1993, 6, 9, kFurtherStart, "1993 6 9 3\r\n"},
        {1993, 6, 9, kStartRefused, "1993 6 9 3\r\n"},
        {1993, 6, 9, kStartRefused, "1993 6 9 3\r\n"},
        {1993, 6, 10, kFirstStartToday, "1993 6 10 1\r\n"},
        {1993, 6, 10, kFurtherStart, "1993 6 10 2\r\n"}}},
      {"none a day still lets the first start through",
       0,
       std::nullopt,
       {{1993, 6, 9, kFirstStartToday, "1993 6 9 1\r\n"},
        {1993, 6, 9, kStartRefused, "1993 6 9 1\r\n"},
        {1993, 6, 10, kFirstStartToday, "1993 6 10 1\r\n"}}},
      {"a refusal leaves an oddly written file byte for byte",
       3,
       "1993  6\t9 3\nmore text",
       {{1993, 6, 9, kStartRefused, "1993  6\t9 3\nmore text"}}},
      {"clock set back to an earlier day",
       3,
       "1993 6 9 3\r\n",
       {{1993, 6, 8, kFirstStartToday, "1993 6 8 1\r\n"},
        {1993, 6, 9, kFirstStartToday, "1993 6 9 1\r\n"}}},
      {"each of year, month and day must match",
       3,
       "1993 6 9 2\r\n",
       {{1994, 6, 9, kFirstStartToday, "1994 6 9 1\r\n"},
        {1994, 7, 9, kFirstStartToday, "1994 7 9 1\r\n"},
        {1994, 7, 10, kFirstStartToday, "1994 7 10 1\r\n"}}},
      {"matching date without a count counts as 2",
       3,
       "1993 6 9",
       {{1993, 6, 9, kFurtherStart, "1993 6 9 2\r\n"}}},
      {"unreadable count keeps its start value",
       3,
       "1993 6 9 x7\r\n",
       {{1993, 6, 9, kFurtherStart, "1993 6 9 2\r\n"}}},
      {"two numbers only", 3, "1993 6\r\n", {{1993, 6, 9, kFirstStartToday, "1993 6 9 1\r\n"}}},
      {"empty file", 3, "", {{1993, 6, 9, kFirstStartToday, "1993 6 9 1\r\n"}}},
      {"binary junk",
       3,
       std::string("\x00\xff\x1a\x83\x41", 5),
       {{1993, 6, 9, kFirstStartToday, "1993 6 9 1\r\n"}}},
      {"a bare sign is no number",
       3,
       "- 1993 6 9 1",
       {{1993, 6, 9, kFirstStartToday, "1993 6 9 1\r\n"}}},
      {"any white space, signs and leading zeros",
       3,
       "\t+1993\n\n06 \v 009\f1",
       {{1993, 6, 9, kFurtherStart, "1993 6 9 2\r\n"}}},
      {"numbers without separating blanks",
       5,
       "1993+6+9+4",
       {{1993, 6, 9, kFurtherStart, "1993 6 9 5\r\n"}}},
      {"no line end and trailing junk",
       3,
       "1993 6 9 1junk\x1a",
       {{1993, 6, 9, kFurtherStart, "1993 6 9 2\r\n"}}},
      {"huge count on today is refused, never wrapped",
       3,
       "1993 6 9 99999999999999999999999999\r\n",
       {{1993, 6, 9, kStartRefused, "1993 6 9 99999999999999999999999999\r\n"}}},
      {"largest count on today is refused",
       32767,
       "1993 6 9 2147483647\r\n",
       {{1993, 6, 9, kStartRefused, "1993 6 9 2147483647\r\n"}}},
      {"huge count on another day restarts",
       3,
       "1993 6 8 99999999999\r\n",
       {{1993, 6, 9, kFirstStartToday, "1993 6 9 1\r\n"}}},
      {"negative count on today",
       3,
       "1993 6 9 -5\r\n",
       {{1993, 6, 9, kFurtherStart, "1993 6 9 -4\r\n"}}},
      {"megabytes of blanks before the line",
       3,
       huge_blanks + "1993 6 9 2",
       {{1993, 6, 9, kFurtherStart, "1993 6 9 3\r\n"}}},
      {"megabytes of junk after the line",
       3,
       "1993 6 9 2 " + huge_blanks + "x",
       {{1993, 6, 9, kFurtherStart, "1993 6 9 3\r\n"}}},
  };
  for (const Sequence& s : kSequences) {
    SCOPED_TRACE(s.name);
    // The sequences share one directory, so the previous one's file has to go first; removing a
    // file that is not there is no error.
    fs::remove(dir_ / "yoteika.cnt");
    settings_.starts_per_day = s.starts_per_day;
    if (s.initial) WriteFile("yoteika.cnt", *s.initial);
    for (std::size_t i = 0; i < s.steps.size(); ++i) {
      const Step& step = s.steps[i];
      SCOPED_TRACE(testing::Message()
                   << "step " << i << ": " << step.year << "-" << step.month << "-" << step.day);
      EXPECT_EQ(CheckDailyStarts(settings_, step.year, step.month, step.day), step.result);
      // Checked after each step, not just at the end, because the next call reads what this one
      // stored.
      EXPECT_EQ(Counter(), step.file_after);
    }
    EXPECT_EQ(Entries(), std::vector<std::string>{"yoteika.cnt"});  // no temporary file left behind
  }
}

// The existing upper-case file must be counted and updated under its own name; a second,
// lower-case file would show up in Entries(). The expected result needs default settings that
// allow more than one start a day.
TEST_F(StartCounterTest, OtherSpellingIsRewrittenInPlace) {
  WriteFile("YOTEIKA.CNT", "1993 6 9 1\r\n");
  EXPECT_EQ(CheckDailyStarts(settings_, 1993, 6, 9), kFurtherStart);
  EXPECT_EQ(Entries(), std::vector<std::string>{"YOTEIKA.CNT"});
  EXPECT_EQ(ReadFile("YOTEIKA.CNT"), "1993 6 9 2\r\n");
}

TEST_F(StartCounterTest, UnreadableFileAllowsTheStartAndIsLeftAlone) {
  // Permission bits do not stop root, so the condition under test could not be set up.
  if (::geteuid() == 0) GTEST_SKIP() << "root reads files whatever their permissions";
  WriteFile("yoteika.cnt", "1993 6 9 3\r\n");
  fs::permissions(dir_ / "yoteika.cnt", fs::perms::none);
  EXPECT_EQ(CheckDailyStarts(settings_, 1993, 6, 9), kFirstStartToday);
  // The same answer a second time shows that no count was stored, although the hidden file already
  // holds 3 for this date.
  EXPECT_EQ(CheckDailyStarts(settings_, 1993, 6, 9), kFirstStartToday);
  // Read access has to come back before the test itself can look at the content.
  fs::permissions(dir_ / "yoteika.cnt", fs::perms::owner_read);
  EXPECT_EQ(ReadFile("yoteika.cnt"), "1993 6 9 3\r\n");
  EXPECT_EQ(Entries(), std::vector<std::string>{"yoteika.cnt"});
}

TEST_F(StartCounterTest, UnwritableDirectoryStillGivesAResult) {
  if (::geteuid() == 0) GTEST_SKIP() << "root writes into read-only directories";
  // Read and execute still allow listing and entering the directory, but no entry can be created
  // in it.
  fs::permissions(dir_, fs::perms::owner_read | fs::perms::owner_exec);
  EXPECT_EQ(CheckDailyStarts(settings_, 1993, 6, 9), kFirstStartToday);
  EXPECT_EQ(CheckDailyStarts(settings_, 1993, 6, 9), kFirstStartToday);  // nothing was stored
  EXPECT_TRUE(Entries().empty());

  // The counter file can only be put in place while the directory is writable, so the rights are
  // opened for a moment and closed again.
  fs::permissions(dir_, fs::perms::owner_all);
  WriteFile("yoteika.cnt", "1993 6 9 1\r\n");
  fs::permissions(dir_, fs::perms::owner_read | fs::perms::owner_exec);
  // The stored 1 is read and counted, giving a further start, but the new count cannot be kept and
  // the file still says 1.
  EXPECT_EQ(CheckDailyStarts(settings_, 1993, 6, 9), kFurtherStart);
  EXPECT_EQ(ReadFile("yoteika.cnt"), "1993 6 9 1\r\n");
  settings_.starts_per_day = 1;
  EXPECT_EQ(CheckDailyStarts(settings_, 1993, 6, 9), kStartRefused);  // the limit still holds
  EXPECT_EQ(Entries(), std::vector<std::string>{"yoteika.cnt"});
}

// A directory in the place of the counter file is treated as no count: the start is allowed and
// the directory is neither replaced nor removed.
TEST_F(StartCounterTest, DirectoryUnderTheNameIsLeftAlone) {
  fs::create_directory(dir_ / "yoteika.cnt");
  EXPECT_EQ(CheckDailyStarts(settings_, 1993, 6, 9), kFirstStartToday);
  EXPECT_TRUE(fs::is_directory(dir_ / "yoteika.cnt"));
  EXPECT_EQ(Entries(), std::vector<std::string>{"yoteika.cnt"});
}

}  // namespace
}  // namespace data

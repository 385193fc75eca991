/*
 * Tests the fuzzy-plan file from the single line up to the whole file on disk. The line tests
 * compare the parser and formatter with sscanf and snprintf, the content tests split a string into
 * at most seven plans and the lines kept after them, and the file tests write, read back and
 * compare exact bytes and directory names. The last group makes a write fail in three ways and
 * expects the old file untouched. File tests pass one seen_ object through their reads and writes,
 * and those that change limits or permissions restore them before checking.
 */
#include "data/fuzzy.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "console/encoding.h"
#include "support/temp_dir.h"

namespace data {
namespace {

using namespace std::string_literals;

// The plan a line gives when read with sscanf and the same format, as the reference.
std::string ScanfReference(const std::string& line) {
  int category = 0, secret = 0, notice = 0;
  // The text can never be longer than the line, so this size always holds what "%s" stores plus
  // its terminator.
  std::vector<char> text(line.size() + 1);
  // Four conversions are required: "0 1 0" gives only three, because "%s" finds no text, and so
  // counts as no plan.
  if (std::sscanf(line.c_str(), "%1d %1d %1d %s", &category, &secret, &notice, text.data()) != 4)
    return {};
  char out[2048];
  std::snprintf(out, sizeof out, "%1d %1d %1d %s", category, secret, notice, text.data());
  return out;
}

// The names in the working directory.
std::set<std::string> DirectoryNames() {
  // A set compares equal whatever order the directory iterator delivers, which is unspecified.
  std::set<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator("."))
    names.insert(e.path().filename().string());
  return names;
}

// Plan lines "0 0 0 planK" for K = first to last.
std::string PlanLines(int first, int last, std::string_view line_end = "\r\n") {
  // PlanLines(1, 2) gives "0 0 0 plan1\r\n0 0 0 plan2\r\n"; a first above last gives an empty
  // string.
  std::string out;
  for (int k = first; k <= last; ++k)
    out += "0 0 0 plan" + std::to_string(k) + std::string(line_end);
  return out;
}

// GoogleTest creates a new fixture for each test, so seen_ carries over between the calls of one
// test but not between tests.
class FuzzyFileTest : public testing_support::TempDirTest {
 protected:
  FuzzySeen seen_;
};

// ---------------------------------------------------------------------------------------------
// Line format

TEST(FuzzyLineTest, FormatsTheFieldsAtTheirBytes) {
  const std::string text(console::SjisFromSource("会議の準備"));
  const std::string line = FormatFuzzyLine(2, 1, 0, text);
  EXPECT_EQ(line, "2 1 0 "s + text);
  char reference[128];
  // The C library formats the same fields independently, so the expected layout does not rest on
  // the literal above alone.
  std::snprintf(reference, sizeof reference, "%1d %1d %1d %s", 2, 1, 0, text.c_str());
  EXPECT_EQ(line, reference);
}

TEST(FuzzyLineTest, ReadsLikeTheScanfFormat) {
  const struct {
    std::string line;
    std::string expected;  // empty: not a plan
  } kCases[] = {
      {"0 1 0 text", "0 1 0 text"},
      {"2 0 1 text\r", "2 0 1 text"},
      {"  1   1  1\ttext  ", "1 1 1 text"},
      {"010 text", "0 1 0 text"},              // one digit per field, the blanks may be missing
      {"0 1 0 word more", "0 1 0 word more"},  // the text is the rest of the line
      {"9 9 9 x", "9 9 9 x"},
      {"0 1 0 " + std::string(300, 'A'), "0 1 0 " + std::string(300, 'A')},  // not cut
      {"0 1 0 " + console::SjisFromSource("予定表"), "0 1 0 " + console::SjisFromSource("予定表")},
      {"0 1 0", ""},
      {"0 1 0   \r", ""},
      {"0 1", ""},
      {"", ""},
      {"   ", ""},
      {"x 1 0 text", ""},
      {"0 x 0 text", ""},
      {"-1 0 0 text", ""},
      {"+1 0 0 text", ""},
      {"\x01\xff\xfe\x80 junk", ""},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(ParseFuzzyLine(c.line), c.expected) << "line \"" << c.line << "\"";
    // scanf's "%s" stops at a blank: a text of several words reads differently.
    if (c.expected.find(' ', 6) == std::string::npos) {
      // The three digits and their blanks fill bytes 0 to 5, so the search from 6 looks at the
      // text alone. An empty expectation also gets here, since find past the end returns npos; the
      // rejected lines are thus checked against sscanf too. "-1 0 0 text" fails there because
      // "%1d" may take only the sign.
      EXPECT_EQ(ParseFuzzyLine(c.line), ScanfReference(c.line)) << "line \"" << c.line << "\"";
    }
  }
}

TEST(FuzzyLineTest, RegistrationOn5March1994) {
  const std::string line = FuzzyToScheduleLine("0 1 0 text", 1994, 3, 5);
  EXPECT_EQ(line, "1994  3  5 0 1 0 text");
  // The schedule layout: date fields, then category, secret and notice digits at bytes 12, 14
  // and 16 (1-based) and the text from byte 18.
  int year = 0, month = 0, day = 0, category = -1, secret = -1, notice = -1;
  char text[100] = {};
  // An assertion, because the field checks below mean nothing unless all seven conversions
  // succeeded.
  ASSERT_EQ(std::sscanf(line.c_str(), "%4d %2d %2d %1d %1d %1d %s", &year, &month, &day, &category,
                        &secret, &notice, text),
            7);
  EXPECT_EQ(year, 1994);
  EXPECT_EQ(month, 3);
  EXPECT_EQ(day, 5);
  EXPECT_EQ(category, 0);
  EXPECT_EQ(secret, 1);
  EXPECT_EQ(notice, 0);
  EXPECT_STREQ(text, "text");
  // substr counts from 0, so 11 is byte 12: four year digits, two for the month, two for the day
  // and a blank after each make 11 bytes before the category.
  EXPECT_EQ(line.substr(11, 1), "0");
  EXPECT_EQ(line.substr(13, 1), "1");
  EXPECT_EQ(line.substr(15, 1), "0");
  EXPECT_EQ(line.substr(17), "text");
  // Two-digit months and days fill their columns without padding, so the plan starts at the same
  // byte as before.
  EXPECT_EQ(FuzzyToScheduleLine("2 0 1 x", 2000, 12, 31), "2000 12 31 2 0 1 x");
}

// ---------------------------------------------------------------------------------------------
// File content

TEST(FuzzyContentTest, LineEndsBlankAndMalformedLines) {
  const struct {
    const char* name;
    std::string content;
    std::vector<std::string> expected;
  } kCases[] = {
      {"empty", "", {}},
      {"only line ends", "\r\n\n\r\n", {}},
      {"CR LF", "0 0 0 a\r\n1 1 1 b\r\n", {"0 0 0 a", "1 1 1 b"}},
      {"LF", "0 0 0 a\n1 1 1 b\n", {"0 0 0 a", "1 1 1 b"}},
      {"no final line end", "0 0 0 a\r\n2 0 1 c", {"0 0 0 a", "2 0 1 c"}},
      {"empty lines and extra blanks",
       "\r\n  0  0  0  a \r\n\r\n\r\n1 1 1 b\r\n",
       {"0 0 0 a", "1 1 1 b"}},
      {"malformed lines skipped",
       "0 0 0 a\r\nbad line\r\n0 1 0\r\n1 1 1 b\r\n",
       {"0 0 0 a", "1 1 1 b"}},
      {"binary junk", "\x01\x02\xff\xfe\x1b[2J\r\n"s + "\0\0\0"s + "\r\n0 0 0 a\r\n", {"0 0 0 a"}},
      {"overlong text",
       "1 0 0 " + std::string(300, 'z') + "\r\n0 0 0 a",
       {"1 0 0 " + std::string(300, 'z'), "0 0 0 a"}},
  };
  for (const auto& c : kCases) {
    const FuzzyFile file = ParseFuzzyFile(c.content);
    EXPECT_EQ(file.lines, c.expected) << c.name;
    // None of these inputs reaches seven plans, so a malformed line must vanish from both lists
    // and not turn up as a kept line.
    EXPECT_TRUE(file.beyond_seven.empty()) << c.name;
  }
}

TEST(FuzzyContentTest, SeesSevenPlansAndKeepsTheLaterLinesVerbatim) {
  // The junk line does not use up one of the seven places, so the seventh plan is plan7. After it
  // only empty lines are dropped: "2 1 1 last" is a valid plan but is kept as plain text, and the
  // hand-written line keeps its outer blanks.
  const std::string content = PlanLines(1, 3) + "junk\r\n" + PlanLines(4, 7, "\n") + "\r\n" +
                              PlanLines(8, 9) + "  hand written \r\n\r\n" + "2 1 1 last";
  const FuzzyFile file = ParseFuzzyFile(content);
  // front and back are undefined on an empty vector, so a wrong size has to stop the test here.
  ASSERT_EQ(file.lines.size(), 7u);
  EXPECT_EQ(file.lines.front(), "0 0 0 plan1");
  EXPECT_EQ(file.lines.back(), "0 0 0 plan7");
  EXPECT_EQ(file.beyond_seven, (std::vector<std::string>{"0 0 0 plan8", "0 0 0 plan9",
                                                         "  hand written ", "2 1 1 last"}));
}

// ---------------------------------------------------------------------------------------------
// Reading and writing the file

TEST_F(FuzzyFileTest, MissingAndEmptyFilesHaveNoPlans) {
  EXPECT_TRUE(ReadFuzzyFile(seen_).lines.empty());
  EXPECT_EQ(CountFuzzyLines(seen_), 0);
  WriteFile("YOTEIKA.fzy", "");
  EXPECT_TRUE(ReadFuzzyFile(seen_).lines.empty());
  EXPECT_EQ(CountFuzzyLines(seen_), 0);
}

TEST_F(FuzzyFileTest, FindsTheFileInAnyCaseAndCountsAtMostSeven) {
  WriteFile("yoteika.FZY", "0 1 0 a\r\n1 0 1 b");
  EXPECT_EQ(ReadFuzzyFile(seen_).lines, (std::vector<std::string>{"0 1 0 a", "1 0 1 b"}));
  EXPECT_EQ(CountFuzzyLines(seen_), 2);
  // The same spelling is used again, so the directory still holds one file and the count cannot
  // come from a second one.
  WriteFile("yoteika.FZY", PlanLines(1, 12));
  EXPECT_EQ(CountFuzzyLines(seen_), 7);
}

TEST_F(FuzzyFileTest, WritesExactBytesWithCrLfUnderTheCanonicalName) {
  const std::string text(console::SjisFromSource("歯医者"));
  ASSERT_EQ(WriteFuzzyFile(seen_, {"0 1 0 " + text, "2 0 0 b"}), FuzzyWriteResult::kOk);
  // Comparing the whole directory also proves that no temporary file remains.
  EXPECT_EQ(DirectoryNames(), std::set<std::string>{"YOTEIKA.fzy"});
  EXPECT_EQ(ReadFile("YOTEIKA.fzy"), "0 1 0 " + text + "\r\n2 0 0 b\r\n");
  EXPECT_EQ(ReadFuzzyFile(seen_).lines, (std::vector<std::string>{"0 1 0 " + text, "2 0 0 b"}));
}

TEST_F(FuzzyFileTest, RewritesAnExistingSpellingAndEmptiesTheFile) {
  WriteFile("yoteika.fzy", "0 0 0 old\n");
  ASSERT_EQ(WriteFuzzyFile(seen_, {"1 1 1 new"}), FuzzyWriteResult::kOk);
  EXPECT_EQ(DirectoryNames(), std::set<std::string>{"yoteika.fzy"});
  EXPECT_EQ(ReadFile("yoteika.fzy"), "1 1 1 new\r\n");
  // An empty list of plans leaves a file of zero bytes in place; it does not delete the file.
  ASSERT_EQ(WriteFuzzyFile(seen_, {}), FuzzyWriteResult::kOk);
  EXPECT_EQ(DirectoryNames(), std::set<std::string>{"yoteika.fzy"});
  EXPECT_EQ(ReadFile("yoteika.fzy"), "");
  EXPECT_EQ(CountFuzzyLines(seen_), 0);
}

TEST_F(FuzzyFileTest, WritesAtMostSevenLines) {
  std::vector<std::string> lines;
  // Plans 8 and 9 come from the caller, not from an existing file, so they are dropped and not
  // kept as extra lines.
  for (int k = 1; k <= 9; ++k) lines.push_back("0 0 0 plan" + std::to_string(k));
  ASSERT_EQ(WriteFuzzyFile(seen_, lines), FuzzyWriteResult::kOk);
  EXPECT_EQ(ReadFile("YOTEIKA.fzy"), PlanLines(1, 7));
}

TEST_F(FuzzyFileTest, LinesAfterTheSeventhPlanSurviveEveryWrite) {
  WriteFile("YOTEIKA.fzy", PlanLines(1, 7, "\n") + "0 0 0 plan8\n  hand written \nno newline");
  // Written back unchanged: the plans with CR LF, the extra lines once, byte for byte.
  FuzzyFile file = ReadFuzzyFile(seen_);
  ASSERT_EQ(file.lines.size(), 7u);
  ASSERT_EQ(WriteFuzzyFile(seen_, file.lines), FuzzyWriteResult::kOk);
  // The second round would show the extra lines twice if a write added them to ones already
  // carried over.
  ASSERT_EQ(WriteFuzzyFile(seen_, ReadFuzzyFile(seen_).lines), FuzzyWriteResult::kOk);
  EXPECT_EQ(ReadFile("YOTEIKA.fzy"), PlanLines(1, 7) + "0 0 0 plan8\n  hand written \nno newline");

  // One plan deleted: the eighth moves up into the seven the readers see.
  file = ReadFuzzyFile(seen_);
  // Index 2 is plan3. Six plans are written and the kept lines follow, so plan8 becomes the
  // seventh plan on the next read and only two kept lines remain.
  file.lines.erase(file.lines.begin() + 2);
  ASSERT_EQ(WriteFuzzyFile(seen_, file.lines), FuzzyWriteResult::kOk);
  EXPECT_EQ(ReadFile("YOTEIKA.fzy"),
            PlanLines(1, 2) + PlanLines(4, 7) + "0 0 0 plan8\n  hand written \nno newline");
  file = ReadFuzzyFile(seen_);
  EXPECT_EQ(file.lines.back(), "0 0 0 plan8");
  EXPECT_EQ(file.beyond_seven, (std::vector<std::string>{"  hand written ", "no newline"}));
}

// A write that fails must report it and leave the old file as it was, with no temporary file
// left behind.
class FuzzyWriteFailureTest : public FuzzyFileTest {
 protected:
  // Mixed line ends and a line that is no plan make any rewrite of this file visible in the byte
  // comparison.
  static constexpr std::string_view kOld = "0 0 0 old\r\nhand\n";

  // The new content comes to 220 bytes with its line ends, well above the 32-byte limit of the
  // disk-full test.
  FuzzyWriteResult WriteNewPlans() {
    return WriteFuzzyFile(seen_, {"1 1 1 " + std::string(200, 'n'), "2 2 2 more"});
  }
  void ExpectOldFileKept() const {
    EXPECT_EQ(ReadFile("yoteika.fzy"), kOld);
    EXPECT_EQ(DirectoryNames(), std::set<std::string>{"yoteika.fzy"});
  }
};

TEST_F(FuzzyWriteFailureTest, DiskFullKeepsTheOldFile) {
  WriteFile("yoteika.fzy", kOld);
  // A file size limit makes the write of the new content fail part-way, as a full disk would.
  struct rlimit old_limit {};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old_limit), 0);
  // Exceeding the limit raises SIGXFSZ, which ends the process by default; when ignored, the write
  // returns an error instead.
  const auto old_handler = ::signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = old_limit;
  // Only the soft limit is lowered, since a process without privileges could not raise the hard
  // one again.
  small.rlim_cur = 32;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  // The result is stored and the limit lifted before any check, so that nothing but this write
  // runs under it.
  const FuzzyWriteResult written = WriteNewPlans();
  ::setrlimit(RLIMIT_FSIZE, &old_limit);
  ::signal(SIGXFSZ, old_handler);
  EXPECT_EQ(written, FuzzyWriteResult::kFailed);
  ExpectOldFileKept();
}

TEST_F(FuzzyWriteFailureTest, ReadOnlyDirectoryKeepsTheOldFile) {
  if (::geteuid() == 0) GTEST_SKIP() << "root may write into a read-only directory";
  WriteFile("yoteika.fzy", kOld);
  // Without write permission on the directory no file can be created or renamed in it, although
  // the old file itself could still be opened for writing.
  ASSERT_EQ(::chmod(dir_.c_str(), 0555), 0);
  // The mode is restored before the checks, because removing the directory's files later needs
  // write permission on it.
  const FuzzyWriteResult written = WriteNewPlans();
  ::chmod(dir_.c_str(), 0755);
  EXPECT_EQ(written, FuzzyWriteResult::kFailed);
  ExpectOldFileKept();
}

TEST_F(FuzzyWriteFailureTest, UnreadableFileIsNotOverwritten) {
  if (::geteuid() == 0) GTEST_SKIP() << "root reads any file";
  WriteFile("yoteika.fzy", kOld);
  // Mode 0200 lets the owner write but not read, so the file's own permissions would allow an
  // overwrite; the failure has to come from being unable to read the present content. Reading is
  // allowed again below, as ExpectOldFileKept needs it.
  ASSERT_EQ(::chmod("yoteika.fzy", 0200), 0);
  const FuzzyWriteResult written = WriteNewPlans();
  ::chmod("yoteika.fzy", 0644);
  EXPECT_EQ(written, FuzzyWriteResult::kFailed);
  ExpectOldFileKept();
}

}  // namespace
}  // namespace data

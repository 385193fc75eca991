// The schedule file read through a fixed buffer (ScheduleFileReader, LoadMonth) against the
// reader of the whole bytes, around the buffer's boundaries; the one-pass reading of lines in the
// fixed layout against the general line parser; the fixed layout against snprintf.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "console/encoding.h"
#include "data/schedule.h"
#include "support/temp_dir.h"

namespace data {
namespace {

using namespace std::string_literals;

constexpr std::size_t kBuffer = 65536;  // the reader's chunk size

// A line in the fixed layout, written by the C library.
std::string Line(int year, int month, int day, std::string_view text) {
  char buf[160];
  std::snprintf(buf, sizeof buf, "%4d %2d %2d %1d %1d %1d %s", year, month, day, day % 3, day % 2,
                day % 5 == 0 ? 1 : 0, std::string(text).c_str());
  return buf;
}

// Exactly `size` bytes (at least 2) of CR LF lines of December 2030, the last one padded with
// blanks.
std::string Filler(std::size_t size) {
  std::string bytes;
  for (int i = 0;; ++i) {
    const std::string line = Line(2030, 12, 1 + i % 28, "fill" + std::to_string(i)) + "\r\n";
    if (bytes.size() + line.size() + 2 > size) break;
    bytes += line;
  }
  bytes.append(size - 2 - bytes.size(), ' ');
  return bytes + "\r\n";
}

// The entries of the whole bytes, read by the reader of a string.
std::vector<ScheduleEntry> ReadWhole(std::string_view bytes) {
  std::vector<ScheduleEntry> entries;
  ScheduleReader reader(bytes);
  ScheduleEntry e;
  while (reader.Next(e)) entries.push_back(e);
  return entries;
}

class ScheduleFileReaderTest : public testing_support::TempDirTest {
 protected:
  // The entries of YOTEIKA.DAT read through the buffer; `finished` tells whether Finish succeeded.
  static std::vector<ScheduleEntry> ReadThroughBuffer(bool* finished = nullptr) {
    std::vector<ScheduleEntry> entries;
    ScheduleFileReader reader;
    EXPECT_TRUE(reader.Open());
    ScheduleEntry e;
    while (reader.Next(e)) entries.push_back(e);
    EXPECT_FALSE(reader.Failed());
    if (finished != nullptr) *finished = reader.Finish();
    return entries;
  }
};

// Bytes placed so that the buffer's boundary falls inside or right next to them.
struct BoundaryCase {
  const char* what;
  std::size_t filler;  // bytes before `tail`
  std::string tail;
};

TEST_F(ScheduleFileReaderTest, EntriesAcrossBufferBoundariesAreThoseOfTheWholeFile) {
  const std::string line = Line(2030, 12, 20, "boundary");
  const std::vector<BoundaryCase> cases = {
      {"a line across the boundary", kBuffer - 10,
       line + "\r\n" + Line(2030, 12, 21, "after") + "\r\n"},
      {"CR LF split by the boundary", kBuffer - line.size() - 1,
       line + "\r\n" + Line(2030, 12, 21, "next") + "\r\n"},
      {"a lone CR on the boundary", kBuffer - 1, "\r" + line + "\r"},
      {"LF-only lines", kBuffer - 3, line + "\n" + line + "\n"},
      {"an entry after a run of blanks longer than the buffer", 100,
       std::string(3 * kBuffer, ' ') + line + "\r\n"},
      {"a line longer than the buffer", 200,
       line + std::string(2 * kBuffer, 'x') + "\r\n" + line + "\r\n"},
      {"binary junk over the boundary", kBuffer - 50, "\x1b\xff\0\t\v junk\r\n"s + line},
      {"a last line without a line end", 3 * kBuffer, line},
      {"a line end as the last byte of the buffer", kBuffer - line.size() - 1, line + "\n"},
  };
  for (const auto& c : cases) {
    const std::string bytes = Filler(c.filler) + c.tail;
    ASSERT_EQ(bytes.substr(c.filler), c.tail);
    WriteFile("YOTEIKA.DAT", bytes);
    bool finished = false;
    EXPECT_EQ(ReadThroughBuffer(&finished), ReadWhole(bytes)) << c.what;
    EXPECT_TRUE(finished) << c.what;
  }
}

TEST_F(ScheduleFileReaderTest, MissingFileIsNotOpen) {
  ScheduleFileReader reader;
  ScheduleEntry e;
  EXPECT_FALSE(reader.Open());
  EXPECT_FALSE(reader.Next(e));
  EXPECT_FALSE(reader.Finish());
}

TEST_F(ScheduleFileReaderTest, FinishAfterAFewEntriesReadsToTheEnd) {
  WriteFile("YOTEIKA.DAT", Filler(5 * kBuffer));
  ScheduleFileReader reader;
  ScheduleEntry e;
  ASSERT_TRUE(reader.Next(e));
  EXPECT_TRUE(reader.Finish());
  EXPECT_FALSE(reader.Next(e));
}

TEST_F(ScheduleFileReaderTest, LoadMonthOfABigFileHoldsTheMonthsLinesInFileOrder) {
  // Lines of November around every boundary of a file of several buffers, December between.
  std::string bytes;
  std::vector<std::string> november;
  for (int i = 0; bytes.size() < 4 * kBuffer; ++i) {
    if (i % 400 == 0) {
      november.push_back(Line(2030, 11, 1 + (i / 400) % 30, "nov" + std::to_string(i)));
      bytes += november.back() + "\r\n";
    }
    bytes += Line(2030, 12, 1 + i % 28, "dec" + std::to_string(i)) + "\r\n";
  }
  bytes += Line(2031, 1, 5, "jan") + "\r\n";
  bytes += Line(2030, 11, 3, "late") + "\r\n";  // after a later month: flagged, not loaded
  WriteFile("YOTEIKA.DAT", bytes);

  ScheduleState s;
  ASSERT_EQ(LoadMonth(s, 2030, 11, MarksToLoad::kAllMonths), LoadResult::kLoaded);
  ASSERT_EQ(s.MonthTableLast, static_cast<int>(november.size()) - 1);
  const std::vector<std::string> table(s.MonthTable.begin(),
                                       s.MonthTable.begin() + (s.MonthTableLast + 1));
  EXPECT_EQ(table, november);
  EXPECT_TRUE(s.lines_beyond_table[3]);
  EXPECT_NE(s.next_marks[28], 0);
  EXPECT_EQ(s.ScheduleFileMissing, 0);
}

// Lines in or near the fixed layout: the one-pass reading must give what the general parser gives.
TEST(ScheduleFastPathTest, ReaderAgreesWithTheLineParser) {
  const std::vector<std::string> lines = {
      Line(1993, 6, 9, "会議"_sj),
      Line(1993, 6, 9, std::string(82, 'a')),
      Line(1993, 6, 9, std::string(83, 'a')),
      Line(1993, 6, 9, "a") + "\tb",
      Line(1993, 6, 9, "a") + " b",
      Line(1993, 6, 9, "a") + "\t" + Line(1993, 6, 10, "b"),
      Line(1993, 6, 9, "a") + "\v\f" + Line(1993, 6, 10, "b"),
      Line(1993, 6, 9, "te\x01xt"),
      Line(1993, 6, 9, "x\x7f\xff"),
      Line(1993, 6, 9, "a") + "\0b"s,
      Line(1993, 13, 9, "x"),
      Line(1993, 6, 32, "x"),
      Line(7, 6, 9, "x"),
      "1993 06 09 0 0 0 x",
      "1993  6  9 0 0 0  x",
      "1993  6  9 0 0 0 ",
      "1993  6  9 0 0 0",
      " 993  6  9 0 0 0 x",
      "    1993  6  9 0 0 0 x",
      "1993 6  9 0 0 0 x",
      "19931  6  9 0 0 0 x",
      "1993  6  9 0 0 10 x",
      "1993 \t6  9 0 0 0 x",
  };
  for (const auto& line : lines) {
    for (const std::string end : {"", "\r\n", "\n", "\r"}) {
      // One physical line: at most its one entry, or one skipped line.
      const std::string bytes = line + end;
      const auto parsed = ParseScheduleEntry(line);
      ScheduleReader reader(bytes);
      std::vector<ScheduleEntry> got;
      ScheduleEntry e;
      while (reader.Next(e)) got.push_back(e);
      const std::vector<ScheduleEntry> expected =
          parsed ? std::vector<ScheduleEntry>{*parsed} : std::vector<ScheduleEntry>{};
      EXPECT_EQ(got, expected) << testing::PrintToString(bytes);
      EXPECT_EQ(reader.Skipped(), parsed ? 0u : 1u) << testing::PrintToString(bytes);
    }
  }
}

TEST(ScheduleFastPathTest, FormattingMatchesSnprintfForAnyValue) {
  const std::vector<int> values = {-12345, -1,  0,    1,    9,     10,        99,
                                   100,    999, 1000, 9999, 10000, 2147483647};
  for (const int a : values) {
    for (const int b : values) {
      const ScheduleEntry e{a, b, b, a, b, a, "t"};
      char ref[160];
      std::snprintf(ref, sizeof ref, "%4d %2d %2d %1d %1d %1d %s", a, b, b, a, b, a, "t");
      EXPECT_EQ(FormatScheduleEntry(e), ref);
    }
  }
}

// The rewrite's reading of the whole file: the bytes of files around its least buffer and its
// first guess of the size, none for what is no regular file.
TEST_F(ScheduleFileReaderTest, FileBytesAreTheFileAsTheStringReadingGivesIt) {
  for (const std::size_t size :
       {std::size_t{0}, std::size_t{1}, kBuffer - 1, kBuffer, kBuffer + 1, std::size_t{300001}}) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(i * 7 % 251);
    WriteFile("F", bytes);
    std::optional<FileIdentity> identity;
    const auto read = ReadFileBytes("F", &identity);
    ASSERT_TRUE(read) << size;
    EXPECT_EQ(read->View(), bytes) << size;
    EXPECT_EQ(read->View(), *ReadWholeFile("F")) << size;
    ASSERT_TRUE(identity) << size;
    EXPECT_EQ(identity->size, static_cast<std::int64_t>(size));
  }
  EXPECT_FALSE(ReadFileBytes("missing"));
  ASSERT_EQ(::mkfifo("fifo", 0600), 0);
  EXPECT_FALSE(ReadFileBytes("fifo"));  // never waits for a writer
}

}  // namespace
}  // namespace data

// The recurring-event file: what the month loader keeps (line ends, long lines, limits) and the
// fixed-column numbers.
#include "data/recurring_events.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "console/encoding.h"
#include "support/temp_dir.h"

namespace data {
namespace {

// Shift-JIS of a UTF-8 text from the test source.
std::string Sj(std::string_view utf8) { return console::SjisFromSource(utf8); }

// The Shift-JIS lines joined with CR LF line ends (each line ended).
std::string CalFile(const std::vector<std::string>& utf8_lines) {
  std::string out;
  for (const auto& line : utf8_lines) out += Sj(line) + "\r\n";
  return out;
}

// The loader's table in a temporary working directory.
class RecurringLoaderTest : public testing_support::TempDirTest {
 protected:
  // The kept lines of the table.
  std::vector<std::string> KeptLines() const {
    // Each kept line is copied into a string of its own, so the result stays as it was when a
    // later load fills the same table.
    std::vector<std::string> out;
    for (int i = 0; i < table_.count; ++i) out.emplace_back(table_.Line(i));
    return out;
  }
  // The loads of a test share this one table, so a line left over from an earlier load would show
  // up in the next comparison.
  RecurringTable table_;
};

// ---------------------------------------------------------------------------------------------
// The month loader.

TEST_F(RecurringLoaderTest, KeepsTheMonthsLinesAndThoseWithoutMonth) {
  // The month stands in columns 2-3 of a type 1 line and in columns 6-7 of a type 4 line, after
  // the four-digit year: "1 415" is 15 April, "41965 412" is 12 April 1965. Lines starting with
  // anything else, even a comment or an empty line, are kept for every month. The "1-4 1" line has
  // month -4, which equals no month, so none of the cases below expects it.
  WriteFile("YOTEIKA.CAL", CalFile({"1 415 四月", "1 515 五月", "2  15 毎月", "3    0月曜",
                                    ";comment", "", "41965 412 誕生", "41965 512 五月生",
                                    "1-4 1 負", "112 1 十二月", "4196512 1 十二月生", "x text"}));
  struct Case {
    int month;
    std::vector<std::string> kept;  // UTF-8, line ends as LF
  };
  const Case cases[] = {
      {4,
       {"1 415 四月\n", "2  15 毎月\n", "3    0月曜\n", ";comment\n", "\n", "41965 412 誕生\n",
        "x text\n"}},
      {5,
       {"1 515 五月\n", "2  15 毎月\n", "3    0月曜\n", ";comment\n", "\n", "41965 512 五月生\n",
        "x text\n"}},
      {12,
       {"2  15 毎月\n", "3    0月曜\n", ";comment\n", "\n", "112 1 十二月\n",
        "4196512 1 十二月生\n", "x text\n"}},
  };
  for (const Case& c : cases) {
    LoadRecurringEvents(table_, c.month);
    std::vector<std::string> expected;
    for (const auto& line : c.kept) expected.push_back(Sj(line));
    EXPECT_EQ(KeptLines(), expected) << "month " << c.month;
  }
}

TEST_F(RecurringLoaderTest, LineEndsAndTheEndOfFileMark) {
  struct Case {
    const char* what;
    std::string file;
    std::vector<std::string> kept;
  };
  // Only a CR directly before an LF is dropped, and only one of them: CR CR LF leaves CR LF. The
  // kept line carries its LF, so a last line without one can be told from an ended line. A NUL
  // hides the rest of its line, the LF included, but the next line is still read. The literal with
  // Ctrl+Z is split in two because a digit right after \x1a would be taken into the hex escape.
  const Case cases[] = {
      {"CR LF and LF are one line end", "2   1 a\r\n2   2 b\n", {"2   1 a\n", "2   2 b\n"}},
      {"a CR elsewhere stays in the line",
       "2   1 a\rb\r\n2   2 c\r",
       {"2   1 a\rb\n", "2   2 c\r"}},
      {"CR CR LF keeps the first CR", "2   1 a\r\r\n", {"2   1 a\r\n"}},
      {"last line without line end", "2   1 a\n2   2 b", {"2   1 a\n", "2   2 b"}},
      {"Ctrl+Z ends the file",
       "2   1 a\r\n\x1a"
       "2   2 b\r\n",
       {"2   1 a\n"}},
      {"Ctrl+Z after a CR", "2   1 a\r\x1a\n", {"2   1 a\r"}},
      {"a NUL ends what the line shows",
       std::string("2   1 ab") + '\0' + "cd\r\n2   2 e\r\n",
       {"2   1 ab", "2   2 e\n"}},
      {"empty file", "", {}},
  };
  for (const Case& c : cases) {
    WriteFile("YOTEIKA.CAL", c.file);
    LoadRecurringEvents(table_, 1);
    EXPECT_EQ(KeptLines(), c.kept) << c.what;
  }
}

TEST_F(RecurringLoaderTest, LongLinesAreReadInPiecesOf98Bytes) {
  // A piece that starts with a type digit is taken as a line of its own.
  const std::string tail = "2  16 tail";
  // The head "2  15 " has 6 bytes and the filler 92, so the first read of 98 bytes ends exactly
  // before the tail, and the tail's "2" becomes the type of a new line.
  const std::string long_line =
      "2  15 " + std::string(92, 'x') + tail;  // the 99th byte starts the tail
  struct Case {
    const char* what;
    std::string file;
    std::vector<std::string> kept;
  };
  const std::string first58 = "2  15 " + std::string(52, 'x');
  // Two limits meet here: a read takes at most 98 bytes, the LF counted, and a slot keeps the
  // first 58 of them. With 97 bytes of text the LF still fits the read but is cut off in the slot;
  // with 98 it is left for the next read, which gives a line holding just "\n". With 57 bytes of
  // text the LF is the 58th byte kept.
  const Case cases[] = {
      {"two pieces", long_line + "\r\n", {first58, tail + "\n"}},
      {"97 bytes and CR LF: one read",
       "2  15 " + std::string(91, 'y') + "\r\n",
       {"2  15 " + std::string(52, 'y')}},
      {"98 bytes: the line end comes as an empty line",
       "2  15 " + std::string(92, 'y') + "\r\n",
       {"2  15 " + std::string(52, 'y'), "\n"}},
      {"57 bytes keep their line end",
       "2  15 " + std::string(51, 'z') + "\r\n",
       {"2  15 " + std::string(51, 'z') + "\n"}},
      {"58 bytes lose it",
       "2  15 " + std::string(52, 'z') + "\r\n",
       {"2  15 " + std::string(52, 'z')}},
  };
  for (const Case& c : cases) {
    WriteFile("yoteika.cal", c.file);
    LoadRecurringEvents(table_, 6);
    EXPECT_EQ(KeptLines(), c.kept) << c.what;
  }
}

TEST_F(RecurringLoaderTest, AtMostOneHundredLinesAreKept) {
  std::vector<std::string> lines;
  for (int i = 1; i <= 130; ++i) lines.push_back("2   1 line" + std::to_string(i));
  WriteFile("YOTEIKA.CAL", CalFile(lines));
  LoadRecurringEvents(table_, 3);
  ASSERT_EQ(table_.count, kRecurringSlotCount);
  EXPECT_EQ(table_.Line(0), "2   1 line1\n");
  EXPECT_EQ(table_.Line(99), "2   1 line100\n");
  // Skipped lines do not count.
  lines.insert(lines.begin(), 50, "1 5 1 other month");
  // The 50 lines put in front are for May and the load is for March. If they used up slots, fewer
  // than 100 of the "line" entries would be kept and slot 99 would not hold line100.
  WriteFile("YOTEIKA.CAL", CalFile(lines));
  LoadRecurringEvents(table_, 3);
  ASSERT_EQ(table_.count, kRecurringSlotCount);
  EXPECT_EQ(table_.Line(99), "2   1 line100\n");
}

TEST_F(RecurringLoaderTest, FileFoundInAnySpellingAndMissingFileEmptiesTheTable) {
  for (const char* name : {"YOTEIKA.CAL", "yoteika.cal", "Yoteika.Cal"}) {
    WriteFile(name, "2   1 a\r\n");
    LoadRecurringEvents(table_, 1);
    EXPECT_EQ(KeptLines(), std::vector<std::string>{"2   1 a\n"}) << name;
    // The file goes before the next spelling is written, so only one candidate is ever in the
    // directory. The second load starts from a table holding one line, which shows that a missing
    // file clears it.
    std::filesystem::remove(dir_ / name);
    LoadRecurringEvents(table_, 1);
    EXPECT_EQ(table_.count, 0) << name;
  }
}

TEST_F(RecurringLoaderTest, BinaryJunkStaysWithinTheTable) {
  std::mt19937 random(7);
  for (int round = 0; round < 20; ++round) {
    // Without line ends, 20000 bytes make 204 full pieces of 98 and one of 8, more than twice the
    // slots of the table. In even rounds a random Ctrl+Z can end the reading early. The fixed seed
    // gives the same junk on every run.
    std::string junk(20000, '\0');
    // Even rounds: any byte; odd rounds: only the bytes ',' to ';' (digits and signs, no line
    // ends), so every piece is 98 bytes and many fields read as numbers.
    for (char& c : junk)
      c = static_cast<char>(round % 2 == 0 ? random() % 256 : ',' + random() % 16);
    WriteFile("YOTEIKA.CAL", junk);
    LoadRecurringEvents(table_, round % 12 + 1);
    // This stops the test before the loop can ask for a slot past the end of the table.
    ASSERT_LE(table_.count, kRecurringSlotCount);
    for (int i = 0; i < table_.count; ++i) {
      const std::string_view line = table_.Line(i);
      EXPECT_LE(line.size(), static_cast<std::size_t>(kRecurringKeptBytes));
      EXPECT_EQ(line.find('\0'), std::string_view::npos);
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Fixed-column numbers against the C library's conversion.

TEST(RecurringFieldTest, FieldsReadAsTheStandardDecimalConversion) {
  struct Case {
    std::string line;
    int column, width;
  };
  // Fields may be cut short by the end of the line, hold blanks, tabs or signs, or have no digits.
  // "4-965" read from column 2 over 4 bytes gives -965, while "4 - 5" gives 0, as a blank parts
  // the sign from its digit.
  const Case cases[] = {
      {"1 415 x", 2, 2}, {"1 415 x", 4, 2},     {"11231 x", 2, 2},   {"1-4 1", 2, 2},
      {"1+7 1", 2, 2},   {"1ab", 2, 2},         {"1", 2, 2},         {"1 ", 2, 2},
      {"1\t5", 2, 2},    {"1 \n", 2, 2},        {"3    0x", 6, 1},   {"3    x", 6, 1},
      {"3", 6, 1},       {"41965 412 n", 2, 4}, {"4 965", 2, 4},     {"4-965", 2, 4},
      {"4 - 5", 2, 4},   {"41965 412", 6, 2},   {"41965 412", 8, 2}, {"1 4 1", 4, 2},
  };
  for (const Case& c : cases) {
    // Columns count from 1. A column past the end gives an empty field, which atoi turns into 0;
    // without the test, substr would throw for "3" at column 6.
    const std::string field = static_cast<std::size_t>(c.column - 1) < c.line.size()
                                  ? c.line.substr(static_cast<std::size_t>(c.column - 1),
                                                  static_cast<std::size_t>(c.width))
                                  : "";
    EXPECT_EQ(RecurringField(c.line, c.column, c.width), std::atoi(field.c_str()))
        << c.line << " @" << c.column;
  }
}

}  // namespace
}  // namespace data

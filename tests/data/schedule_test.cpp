/*
 * Checks the reading and writing of schedule lines, the loading of a month into a ScheduleState,
 * and the rewrites that change the schedule file. The entry and reader tests work on strings
 * alone. The fixture tests write a real file into a working directory, call the schedule functions
 * on one shared state, then compare the state, the file's bytes and the directory's names with
 * what they should be. Expected lines come from snprintf and not from the code under test, so a
 * layout mistake there cannot hide itself. Load order matters, because a later rewrite may depend
 * on what the last load saw.
 */
#include "data/schedule.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "calendar/dates.h"
#include "console/encoding.h"
#include "console/screen.h"
#include "support/temp_dir.h"

namespace data {
namespace {

using namespace std::string_literals;
using namespace std::string_view_literals;

// A line as the C library writes it with the file's format: the reference layout.
std::string Line(int year, int month, int day, int category, int secret, int notice,
                 std::string_view text) {
  // The six fields and their blanks take 17 bytes (4+1+2+1+2+1+1+1+1+1+1+1), so even the 83-byte
  // texts used here fit. A text over 238 bytes would be cut without notice.
  char buf[256];
  // The text is copied into a string first because %s needs a terminating NUL, which a string_view
  // does not promise.
  std::snprintf(buf, sizeof buf, "%4d %2d %2d %1d %1d %1d %s", year, month, day, category, secret,
                notice, std::string(text).c_str());
  return buf;
}

// Lines joined with CR LF, as the program writes the file.
std::string Crlf(const std::vector<std::string>& lines) {
  // The last line gets its CR LF too, and an empty list gives an empty string, so the result can
  // be compared with a whole file.
  std::string out;
  for (const auto& l : lines) out += l + "\r\n";
  return out;
}

// The names in the working directory, sorted.
std::vector<std::string> DirectoryNames() {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(".")) {
    // The backup of the last rewrite has tests of its own (tests/crash/backup_test.cpp).
    if (e.path().filename() != "YOTEIKA.BAK") names.push_back(e.path().filename().string());
  }
  // directory_iterator promises no order, so without the sort the comparisons could fail at
  // random. The order is by byte, which puts capitals before small letters: "YOTEIKA.DAT" comes
  // before "yoteika.tmp".
  std::sort(names.begin(), names.end());
  return names;
}

// Holds one ScheduleState and the helpers that load it and read it back. GoogleTest builds a new
// fixture for each test, so the state starts fresh there, but it carries over between the loads
// and rewrites inside one test.
class ScheduleTest : public testing_support::TempDirTest {
 protected:
  // Copies the part of the month table in use. MonthTableLast is an index and not a count, so 3
  // gives four lines and -1 gives an empty list.
  std::vector<std::string> Table() const {
    const auto& s = schedule_;
    return {s.MonthTable.begin(), s.MonthTable.begin() + (s.MonthTableLast + 1)};
  }
  // Loads the month; the index of the table's last line (-1 for none, and for a file that
  // could not be read).
  int Load(int year, int month, MarksToLoad marks = MarksToLoad::kAllMonths) {
    LoadMonth(schedule_, year, month, marks);
    return schedule_.MonthTableLast;
  }
  // The stored lines of a day of the loaded month.
  std::optional<std::vector<std::string>> DayLines(int day) const {
    // The year and month come from the last load, so a Load must come first. The lines need not be
    // in the table: LinesOfDay also returns those the table left out.
    return LinesOfDay(schedule_, schedule_.loaded_year, schedule_.loaded_month, day);
  }
  // Folds kConflict and the failures into false. Tests that must tell a conflict from another
  // failure compare the RewriteResult itself.
  static bool Ok(RewriteResult result) { return result == RewriteResult::kOk; }

  // The load, the rewrites and the lambdas in the case tables all work on this one object, so the
  // order of calls within a test is part of what it checks.
  ScheduleState schedule_;
};

// --- The line format -------------------------------------------------------------------

TEST(ScheduleEntryTest, WellFormedLinesReadAsTheCLibraryReadsThem) {
  // 82 bytes is the longest text an entry can have; the tests below refuse 83.
  const std::string text82(82, 'a');
  const std::vector<std::string> lines = {
      Line(1993, 6, 9, 0, 0, 1, "会議"_sj),
      "1993 6 9 1 1 0 x",
      "  1993\t06  09 2 0 1 " + std::string("東京"_sj) + "\r\n",
      "0093 12 31 7 9 9 y",  // any digit fits a one-digit field
      "1993 6 31 0 0 0 z",   // a day the month lacks still fits the format
      "1993 6 9 0 0 0 " + text82,
  };
  // sscanf serves as the reference, and %s stops at a blank, so the texts in this list contain
  // none. Formatting is checked by value and not against the input: "0093 12 31 7 9 9 y" reads as
  // year 93 and must come out as "  93 12 31 7 9 9 y".
  for (const auto& line : lines) {
    ScheduleEntry ref;
    char text[512] = {};
    // All seven conversions must succeed, or the reference entry would be only partly filled and
    // the comparison would mean nothing.
    ASSERT_EQ(std::sscanf(line.c_str(), "%4d %2d %2d %1d %1d %1d %s", &ref.year, &ref.month,
                          &ref.day, &ref.category, &ref.secret, &ref.notice, text),
              7)
        << line;
    ref.text = text;
    const auto got = ParseScheduleEntry(line);
    ASSERT_TRUE(got.has_value()) << line;
    EXPECT_EQ(*got, ref) << line;
    EXPECT_EQ(FormatScheduleEntry(*got),
              Line(ref.year, ref.month, ref.day, ref.category, ref.secret, ref.notice, ref.text));
  }
}

// The text is the rest of the line after the six fields: a text with blanks is one text, and
// only the blanks after it are no part of it.
TEST(ScheduleEntryTest, TextWithBlanksIsOneText) {
  // The third case shows both sides of the rule: the extra blanks between the notice flag and the
  // text go, while the two blanks and the tab inside the text stay.
  const struct {
    std::string line;
    std::string text;
  } kCases[] = {
      {"1993  6  9 0 0 0 "s + std::string("会議 東京"_sj), std::string("会議 東京"_sj)},
      {"1993  6  9 0 0 0 "s + std::string("会議 本社で部長と"_sj) + " \t ",
       std::string("会議 本社で部長と"_sj)},
      {"1993 6 9 0 0 0   a  b\tc", "a  b\tc"},
  };
  for (const auto& c : kCases) {
    const auto e = ParseScheduleEntry(c.line);
    ASSERT_TRUE(e.has_value()) << c.line;
    EXPECT_EQ(e->text, c.text);
    // A text with inner blanks must also survive being written, so the formatted entry has to pass
    // the check that guards the file.
    EXPECT_TRUE(IsStorableLine(FormatScheduleEntry(*e)));
  }
}

// The parser is stricter than sscanf, which splits digits that run together. It would take "19935
// 6  9 0 0 0 x" as year 1993, month 5, day 6, category 9 and text "0", and so put a damaged line
// on a wrong day.
TEST(ScheduleEntryTest, LinesThatDoNotFitAreNoEntries) {
  // The key is a std::string, and the NUL case uses the s suffix, because a plain literal would
  // end at the NUL and test the text "a" instead. Day 32 fails here while 31 June passes above:
  // the day is limited to 31, not to the length of its month.
  const std::vector<std::pair<std::string, const char*>> cases = {
      {"", "empty"},
      {"   \t ", "blanks only"},
      {"19935  6  9 0 0 0 x", "five-digit year"},
      {"1993 123 9 0 0 0 x", "three-digit month"},
      {"1993 6 100 0 0 0 x", "three-digit day"},
      {"1993 6 9 10 0 0 x", "two-digit category"},
      {"1993 6 9 000 x", "flags without blanks"},
      {"1993 6 9 0 0 0x", "text glued to the notice flag"},
      {"1993 13 9 0 0 0 x", "month 13"},
      {"1993 0 9 0 0 0 x", "month 0"},
      {"1993 6 0 0 0 0 x", "day 0"},
      {"1993 6 45 0 0 0 x", "day 45"},
      {"1993 6 32 0 0 0 x", "day 32"},
      {"1993 6 9 0 0 0", "no text"},
      {"1993 6 9 0 0 0 ", "no text after the blank"},
      {"1993 six 9 0 0 0 x", "month not a number"},
      {"+1993 6 9 0 0 0 x", "signed year"},
      {"1993 -6 9 0 0 0 x", "signed month"},
      {"1993 6 9 0 0 0 " + std::string(83, 'a'), "83-byte text"},
      {"1993 6 9 0 0 0 a\0b"s, "NUL in the text"},
      {"\x1b[2J\xff\xfe\x81", "binary junk"},
  };
  for (const auto& [line, what] : cases) EXPECT_FALSE(ParseScheduleEntry(line).has_value()) << what;
}

// Being readable is not enough for being stored. "1993 6 9 0 1 0 x" has the six fields and a text,
// but the fixed layout pads month and day to two places: "1993  6  9 0 1 0 x".
TEST(ScheduleEntryTest, OnlyExactLayoutLinesAreStorable) {
  EXPECT_TRUE(IsStorableLine(Line(1993, 6, 9, 0, 1, 0, "会議"_sj)));
  // This is the longest line the format allows: 17 bytes of fields and 82 of text, 99 in all.
  EXPECT_TRUE(IsStorableLine(Line(1993, 6, 9, 0, 1, 0, std::string(82, 'a'))));
  EXPECT_FALSE(IsStorableLine("1993 6 9 0 1 0 x"));  // not the fixed layout
  // The line end is not part of a line; whoever writes the file adds it, so a line that brings its
  // own would leave an extra empty one.
  EXPECT_FALSE(IsStorableLine(Line(1993, 6, 9, 0, 1, 0, "x") + "\r\n"));
  EXPECT_TRUE(IsStorableLine(Line(1993, 6, 9, 0, 1, 0, "a b")));
  EXPECT_FALSE(IsStorableLine(Line(1993, 6, 9, 0, 1, 0, "a ")));  // the blank is no part of it
  EXPECT_FALSE(IsStorableLine(Line(1993, 6, 9, 0, 1, 0, std::string(83, 'a'))));
}

TEST(ScheduleEntryTest, ReaderSplitsOnEveryKindOfLineEnd) {
  // The input ends lines with LF, CR LF and a lone CR, has an empty line after the first entry,
  // and leaves the last entry without a line end.
  const std::string bytes =
      "1993 6 1 0 0 0 a\n\n1993 6 2 0 0 0 b\r\n1993 6 3 0 0 0 c\r1993 6 4 0 0 0 d\r\n"
      "junk\n1993 6 5 0 0 0 e";
  ScheduleReader reader(bytes);
  ScheduleEntry e;
  std::string texts;
  while (reader.Next(e)) texts += e.text;
  EXPECT_EQ(texts, "abcde");
  // Only "junk" counts as skipped. The empty line is passed over without being counted.
  EXPECT_EQ(reader.Skipped(), 1u);
}

// --- LoadMonth --------------------------------------------------------------------------

TEST_F(ScheduleTest, LoadMonthAcrossAYearEnd) {
  WriteFile("YOTEIKA.DAT",
            Crlf({
                Line(1993, 10, 5, 0, 0, 0, "oct"), Line(1993, 11, 30, 1, 0, 0, "nov"),
                Line(1993, 12, 1, 0, 0, 0, "b"), Line(1993, 12, 1, 1, 0, 0, "c"),
                Line(1993, 12, 15, 5, 0, 0, "d"),  // colours nothing
                Line(1993, 12, 15, 2, 1, 1, "e"), Line(1994, 1, 2, 0, 0, 0, "jan"),
                Line(1994, 2, 1, 0, 0, 0, "feb"),     // reading of December stops here
                Line(1993, 12, 20, 1, 0, 0, "late"),  // out of order: not loaded
            }));
  const auto& s = schedule_;
  // Four December lines end at index 3. "late" also belongs to December but stands after the
  // February line, where reading has stopped, so it is missing here.
  EXPECT_EQ(Load(1993, 12), 3);
  EXPECT_EQ(s.MonthTableLast, 3);
  EXPECT_EQ(s.ScheduleFileMissing, 0);
  EXPECT_EQ(Table(), (std::vector<std::string>{
                         Line(1993, 12, 1, 0, 0, 0, "b"), Line(1993, 12, 1, 1, 0, 0, "c"),
                         Line(1993, 12, 15, 5, 0, 0, "d"), Line(1993, 12, 15, 2, 1, 1, "e")}));
  // Mark arrays are indexed by the day of the month, and zero means no colour. Category 0 gives
  // magenta, 1 green and 2 yellow. 15 December has categories 5 and 2 and takes yellow, since 5
  // has no colour.
  DayMarkArray prev{}, cur{}, next{};
  prev[30] = console::kGreen;
  cur[1] = console::kMagenta;
  cur[15] = console::kYellow;
  next[2] = console::kMagenta;
  EXPECT_EQ(s.previous_marks, prev);
  EXPECT_EQ(s.current_marks, cur);
  EXPECT_EQ(s.next_marks, next);
  // The out-of-order line is not shown, but an edit of its day sees it.
  EXPECT_TRUE(s.lines_beyond_table[20]);
  EXPECT_EQ(DayLines(20), (std::vector<std::string>{Line(1993, 12, 20, 1, 0, 0, "late")}));

  // January 1994: December is the previous month, February the next.
  EXPECT_EQ(Load(1994, 1), 0);
  // For January the neighbour February is still wanted, so its line no longer ends the reading.
  // "late" after it is reached, and 20 December turns green.
  DayMarkArray dec{}, jan{}, feb{};
  dec[1] = console::kMagenta;
  dec[15] = console::kYellow;
  dec[20] = console::kGreen;
  jan[2] = console::kMagenta;
  feb[1] = console::kMagenta;
  EXPECT_EQ(s.previous_marks, dec);
  EXPECT_EQ(s.current_marks, jan);
  EXPECT_EQ(s.next_marks, feb);
}

// With kLoadedMonth the table and the current marks are read again while both neighbours keep
// their old marks, even when the file now says something else about them. Only a load with
// kAllMonths brings them up to date.
TEST_F(ScheduleTest, LoadOfTheLoadedMonthsMarksKeepsTheNeighbours) {
  WriteFile("YOTEIKA.DAT", Crlf({Line(1993, 5, 3, 0, 0, 0, "a"), Line(1993, 6, 4, 1, 0, 0, "b"),
                                 Line(1993, 7, 5, 2, 0, 0, "c")}));
  Load(1993, 6);
  const auto& s = schedule_;
  // These must be copies. s refers to the live state, so references would follow the next load and
  // the comparison would always hold.
  const DayMarkArray prev = s.previous_marks, next = s.next_marks;
  EXPECT_EQ(prev[3], console::kMagenta);
  EXPECT_EQ(next[5], console::kYellow);

  // Lines move in all three months, so a neighbour refreshed by mistake would show up at once.
  WriteFile("YOTEIKA.DAT", Crlf({Line(1993, 5, 9, 1, 0, 0, "x"), Line(1993, 6, 8, 0, 0, 0, "new"),
                                 Line(1993, 7, 9, 1, 0, 0, "y")}));
  EXPECT_EQ(Load(1993, 6, MarksToLoad::kLoadedMonth), 0);
  EXPECT_EQ(s.previous_marks, prev);
  EXPECT_EQ(s.next_marks, next);
  DayMarkArray cur{};
  cur[8] = console::kMagenta;
  EXPECT_EQ(s.current_marks, cur);

  Load(1993, 6);
  DayMarkArray may{}, july{};
  may[9] = console::kGreen;
  july[9] = console::kGreen;
  EXPECT_EQ(s.previous_marks, may);
  EXPECT_EQ(s.next_marks, july);
}

// An empty file counts as loaded and not as missing, which callers need to know before deciding
// whether to create one. The table index is -1 in both cases, so it cannot tell them apart.
TEST_F(ScheduleTest, EmptyFileAndMonthWithoutLines) {
  WriteFile("YOTEIKA.DAT", "");
  EXPECT_EQ(LoadMonth(schedule_, 1993, 6, MarksToLoad::kAllMonths), LoadResult::kLoaded);
  EXPECT_EQ(schedule_.MonthTableLast, -1);
  EXPECT_EQ(schedule_.ScheduleFileMissing, 0);
  // May and September both lie just outside July's neighbours, June and August, so neither may
  // leave a mark.
  WriteFile("YOTEIKA.DAT", Crlf({Line(1993, 5, 3, 0, 0, 0, "a"), Line(1993, 9, 5, 2, 0, 0, "c")}));
  EXPECT_EQ(Load(1993, 7), -1);
  EXPECT_EQ(schedule_.current_marks, DayMarkArray{});
  EXPECT_EQ(schedule_.previous_marks, DayMarkArray{});
  EXPECT_EQ(schedule_.next_marks, DayMarkArray{});
}

TEST_F(ScheduleTest, MissingFileIsReportedAndLeavesTheTable) {
  WriteFile("YOTEIKA.DAT", Crlf({Line(1993, 6, 4, 1, 0, 0, "b")}));
  Load(1993, 6);
  std::filesystem::remove("YOTEIKA.DAT");
  EXPECT_EQ(LoadMonth(schedule_, 1993, 6, MarksToLoad::kAllMonths), LoadResult::kUnreadable);
  const auto& s = schedule_;
  EXPECT_EQ(s.MonthTableLast, -1);
  EXPECT_EQ(s.ScheduleFileMissing, 1);
  EXPECT_EQ(s.current_marks, DayMarkArray{});
  // The old text stays in the table after a failed load; only MonthTableLast says that it no
  // longer counts. Code that reads the table must go by that index and not by whether a string is
  // empty.
  EXPECT_EQ(s.MonthTable[0], Line(1993, 6, 4, 1, 0, 0, "b"));
  EXPECT_TRUE(DirectoryNames().empty());  // loading never creates the file
}

TEST_F(ScheduleTest, MonthOf220LinesKeeps216AndMarksEveryDay) {
  // Days 1-26 have 8 lines each (208), day 27 has 10 (lines 208-217), day 28 has 2.
  std::vector<std::string> lines;
  // Each text carries the line's running number, so a lost, doubled or swapped line shows as a
  // mismatch.
  for (int d = 1; d <= 26; ++d)
    for (int i = 0; i < 8; ++i)
      lines.push_back(Line(1993, 6, d, 1, 0, 0, "l" + std::to_string(lines.size())));
  for (int i = 0; i < 10; ++i)
    lines.push_back(Line(1993, 6, 27, 0, 0, 0, "l" + std::to_string(lines.size())));
  for (int i = 0; i < 2; ++i)
    lines.push_back(Line(1993, 6, 28, 2, 0, 0, "l" + std::to_string(lines.size())));
  ASSERT_EQ(lines.size(), 220u);
  WriteFile("YOTEIKA.DAT", Crlf(lines));

  // The table keeps 216 lines, so the last index is 215. Day 27 starts at 208 and has eight of its
  // ten lines in the table; day 28 has none.
  EXPECT_EQ(Load(1993, 6), 215);
  EXPECT_EQ(Table(), std::vector<std::string>(lines.begin(), lines.begin() + 216));
  const auto& s = schedule_;
  // Marks must not stop at the table's limit: day 28 is coloured although none of its lines was
  // kept.
  for (int d = 1; d <= 26; ++d) EXPECT_EQ(s.current_marks[d], console::kGreen) << d;
  EXPECT_EQ(s.current_marks[27], console::kMagenta);
  EXPECT_EQ(s.current_marks[28], console::kYellow);
  for (int d = 1; d <= 26; ++d) EXPECT_FALSE(s.lines_beyond_table[d]) << d;
  EXPECT_TRUE(s.lines_beyond_table[27]);
  EXPECT_TRUE(s.lines_beyond_table[28]);

  // A day split by the limit and a day wholly beyond it come from the file in full.
  EXPECT_EQ(DayLines(27), std::vector<std::string>(lines.begin() + 208, lines.begin() + 218));
  EXPECT_EQ(DayLines(28), std::vector<std::string>(lines.begin() + 218, lines.end()));
  EXPECT_EQ(DayLines(26), std::vector<std::string>(lines.begin() + 200, lines.begin() + 208));

  // An edit built on LinesOfDay keeps the day's stored lines.
  auto day28 = *DayLines(28);
  day28.push_back(Line(1993, 6, 28, 0, 0, 0, "added"));
  ASSERT_TRUE(Ok(ReplaceDayByPosition(schedule_, 1993, 6, 28, day28)));
  lines.push_back(Line(1993, 6, 28, 0, 0, 0, "added"));
  EXPECT_EQ(ReadFile("YOTEIKA.DAT"), Crlf(lines));
}

TEST_F(ScheduleTest, HandWrittenSpacingReadsTheSameAndIsNormalisedByARewrite) {
  const std::vector<std::string> canonical = {
      Line(1993, 6, 1, 0, 0, 0, "会議"_sj), Line(1993, 6, 2, 1, 1, 0, "b"),
      Line(1993, 6, 3, 2, 0, 1, "c"), Line(1993, 6, 4, 0, 0, 0, "d")};
  // After the first entry come two empty lines, one ended by CR LF and one by LF. The later
  // entries use tabs, leading blanks, padded zeros and plain LF, and the last has no line end.
  WriteFile("YOTEIKA.DAT", "1993  6  1  0  0  0  "s + std::string("会議"_sj) +
                               "\r\n\r\n\n"
                               "   1993\t6\t2 1 1 0   b   \n"
                               "\n"
                               "1993 06 03 2 0 1 c\r\n"
                               "1993 6 4 0 0 0 d");  // no line end at the end
  EXPECT_EQ(Load(1993, 6), 3);
  EXPECT_EQ(Table(), canonical);
  // A criterion that never holds drops nothing, so this runs a plain rewrite and shows what it
  // does to lines it keeps.
  ASSERT_TRUE(Ok(DropLines(schedule_, [](const ScheduleEntry&) { return false; })));
  // The entries come out in the fixed layout; the empty lines, which are no entries, stay.
  EXPECT_EQ(ReadFile("YOTEIKA.DAT"), canonical[0] + "\r\n\r\n\n" + canonical[1] + "\r\n\n" +
                                         canonical[2] + "\r\n" + canonical[3] + "\r\n");
}

// --- ScheduleRewrite and its rules ------------------------------------------------------

TEST_F(ScheduleTest, RewriteOfAMiddleDayKeepsEverythingElseByteForByte) {
  const std::vector<std::string> before = {
      Line(1993, 5, 31, 0, 0, 0, "a"),       Line(1993, 6, 8, 1, 0, 1, "b"),
      Line(1993, 6, 9, 0, 0, 0, "old1"),     Line(1993, 6, 9, 2, 0, 0, "old2"),
      Line(1993, 6, 10, 2, 1, 0, "会議"_sj), Line(1994, 1, 1, 0, 0, 0, "c"),
  };
  WriteFile("YOTEIKA.DAT", Crlf(before));
  const std::vector<std::string> day = {Line(1993, 6, 9, 1, 0, 0, "new1"),
                                        Line(1993, 6, 9, 0, 1, 1, "new2"),
                                        Line(1993, 6, 9, 2, 0, 0, "new3")};
  ASSERT_TRUE(Ok(ReplaceDayByPosition(schedule_, 1993, 6, 9, day)));
  EXPECT_EQ(ReadFile("YOTEIKA.DAT"),
            Crlf({before[0], before[1], day[0], day[1], day[2], before[4], before[5]}));
  // The list also shows that a finished rewrite leaves no working file behind, apart from the
  // backup, which DirectoryNames leaves out.
  EXPECT_EQ(DirectoryNames(), std::vector<std::string>{"YOTEIKA.DAT"});
}

TEST_F(ScheduleTest, DayLaterThanEveryLineIsAppendedAtTheEnd) {
  const std::vector<std::string> before = {Line(1993, 6, 8, 1, 0, 1, "b"),
                                           Line(1993, 6, 9, 0, 0, 0, "c")};
  WriteFile("YOTEIKA.DAT", Crlf(before));
  // The year has to be compared first: by month alone, 1 March 1994 would go before the June lines
  // of 1993.
  const std::string added = Line(1994, 3, 1, 0, 0, 0, "x");
  ASSERT_TRUE(Ok(ReplaceDayByPosition(schedule_, 1994, 3, 1, {added})));
  EXPECT_EQ(ReadFile("YOTEIKA.DAT"), Crlf({before[0], before[1], added}));
}

// One rule applied to a small file, and the file it must leave.
struct RuleCase {
  const char* what;
  std::vector<std::string> before;
  // Runs only after the file has been filled with the lines before, and returns whether the
  // rewrite reported kOk.
  std::function<bool()> apply;
  std::vector<std::string> after;
};

// Shorthand for lines of 1993 with both flags 0, for tests where only date, category and text
// matter.
std::string L(int month, int day, int category, std::string_view text) {
  return Line(1993, month, day, category, 0, 0, text);
}

// The two ways to replace a day differ when it has no lines yet: by position the new lines are
// inserted in date order, while in place nothing is written and the result is still kOk. In place
// also leaves the day where its first line stood, even in a file out of order.
TEST_F(ScheduleTest, EachRuleOfTheTable) {
  const std::vector<std::string> three = {L(6, 1, 0, "a"), L(6, 5, 0, "b"), L(6, 9, 0, "c")};
  // The case of 31 June needs dates compared field by field. Turned into a count of days, 31 June
  // would equal 1 July, and the odd line would be replaced along with it.
  const std::vector<RuleCase> cases = {
      {"by position: a day without lines goes where it belongs",
       three,
       [this] {
         // 7 June has no lines, so both go in before the first later entry, that of 9 June, in the
         // order given.
         return Ok(
             ReplaceDayByPosition(schedule_, 1993, 6, 7, {L(6, 7, 1, "n1"), L(6, 7, 2, "n2")}));
       },
       {L(6, 1, 0, "a"), L(6, 5, 0, "b"), L(6, 7, 1, "n1"), L(6, 7, 2, "n2"), L(6, 9, 0, "c")}},
      {"by position: before every line",
       three,
       [this] { return Ok(ReplaceDayByPosition(schedule_, 1993, 5, 2, {L(5, 2, 1, "n")})); },
       {L(5, 2, 1, "n"), L(6, 1, 0, "a"), L(6, 5, 0, "b"), L(6, 9, 0, "c")}},
      {"by position: no new lines removes the day",
       {L(6, 1, 0, "a"), L(6, 5, 0, "b1"), L(6, 5, 1, "b2"), L(6, 9, 0, "c")},
       [this] { return Ok(ReplaceDayByPosition(schedule_, 1993, 6, 5, {})); },
       {L(6, 1, 0, "a"), L(6, 9, 0, "c")}},
      {"by position: 31 June is not 1 July",
       {L(6, 31, 0, "odd"), L(7, 1, 0, "old")},
       [this] { return Ok(ReplaceDayByPosition(schedule_, 1993, 7, 1, {L(7, 1, 1, "new")})); },
       {L(6, 31, 0, "odd"), L(7, 1, 1, "new")}},
      {"in place: main line swapped",
       {L(6, 1, 0, "a"), L(6, 5, 1, "b1"), L(6, 5, 0, "b2"), L(6, 9, 0, "c")},
       [this] {
         return Ok(ReplaceDayInPlace(schedule_, 1993, 6, 5, {L(6, 5, 0, "b2"), L(6, 5, 1, "b1")}));
       },
       {L(6, 1, 0, "a"), L(6, 5, 0, "b2"), L(6, 5, 1, "b1"), L(6, 9, 0, "c")}},
      {"in place: a day without lines gets none", three,
       [this] { return Ok(ReplaceDayInPlace(schedule_, 1993, 6, 7, {L(6, 7, 0, "n")})); }, three},
      {"in place: scattered lines gather at the first",
       {L(6, 5, 0, "b1"), L(6, 9, 0, "c"), L(6, 5, 0, "b2")},
       [this] { return Ok(ReplaceDayInPlace(schedule_, 1993, 6, 5, {L(6, 5, 2, "n")})); },
       {L(6, 5, 2, "n"), L(6, 9, 0, "c")}},
      {"drop: the criterion's lines go",
       {L(6, 1, 0, "a"), L(6, 5, 0, "b1"), L(6, 5, 1, "b2"), L(6, 9, 0, "c")},
       [this] {
         // The criterion sees whole entries, so it can mix fields: day 5 removes two lines and the
         // text "c" a third.
         return Ok(DropLines(schedule_,
                             [](const ScheduleEntry& e) { return e.day == 5 || e.text == "c"; }));
       },
       {L(6, 1, 0, "a")}},
      {"drop: nothing met keeps every line", three,
       [this] { return Ok(DropLines(schedule_, [](const ScheduleEntry&) { return false; })); },
       three},
  };
  // The cases share one state and one directory, so each starts by writing its whole file again.
  // EXPECT lets the others run after a failure.
  for (const auto& c : cases) {
    WriteFile("YOTEIKA.DAT", Crlf(c.before));
    EXPECT_TRUE(c.apply()) << c.what;
    EXPECT_EQ(ReadFile("YOTEIKA.DAT"), Crlf(c.after)) << c.what;
  }
}

// A day that already holds seven lines takes no more. Lines that do not fit are left out without
// failing the rewrite, so the caller learns of them only from each target's appended count.
TEST_F(ScheduleTest, AppendKeepsSevenLinesADayForSeveralDaysInOnePass) {
  std::vector<std::string> before = {L(6, 1, 0, "a")};
  for (int i = 0; i < 6; ++i) before.push_back(L(6, 3, 1, "six" + std::to_string(i)));
  for (int i = 0; i < 7; ++i) before.push_back(L(6, 4, 1, "full" + std::to_string(i)));
  before.push_back(L(6, 9, 0, "c"));
  WriteFile("YOTEIKA.DAT", Crlf(before));

  // Given out of order; handled in ascending order in one pass.
  std::vector<DayAppend> targets = {
      {1993, 7, 1, {L(7, 1, 2, "end")}},                   // after every line
      {1993, 6, 3, {L(6, 3, 2, "x1"), L(6, 3, 2, "x2")}},  // room for one
      {1993, 6, 2, {L(6, 2, 2, "y1"), L(6, 2, 2, "y2")}},  // empty day
      {1993, 6, 4, {L(6, 4, 2, "z")}},                     // already full
      {1993, 6, 9, {L(6, 9, 2, "w1")}},                    // two targets on one day
      {1993,
       6,
       9,
       {L(6, 9, 2, "w2"), L(6, 9, 2, "w3"), L(6, 9, 2, "w4"), L(6, 9, 2, "w5"), L(6, 9, 2, "w6"),
        L(6, 9, 2, "w7")}},
  };
  ASSERT_TRUE(Ok(AppendToDays(schedule_, targets)));
  std::vector<std::string> after = {L(6, 1, 0, "a"), L(6, 2, 2, "y1"), L(6, 2, 2, "y2")};
  // In the list before, index 0 is "a", 1 to 6 are the six lines of day 3, 7 to 13 the full day 4,
  // and 14 is "c". "x1" brings day 3 to seven, so "x2" stays out.
  after.insert(after.end(), before.begin() + 1, before.begin() + 7);
  after.push_back(L(6, 3, 2, "x1"));
  after.insert(after.end(), before.begin() + 7, before.begin() + 15);
  // 9 June starts with "c". "w1" makes two lines, the second target adds five to reach seven, and
  // "w7" no longer fits, so the two targets share one limit.
  for (const char* w : {"w1", "w2", "w3", "w4", "w5", "w6"}) after.push_back(L(6, 9, 2, w));
  after.push_back(L(7, 1, 2, "end"));
  EXPECT_EQ(ReadFile("YOTEIKA.DAT"), Crlf(after));
  std::vector<int> appended;
  for (const auto& t : targets) appended.push_back(t.appended);
  // The counts stand in the order the caller gave the targets, not in the date order in which they
  // were handled.
  EXPECT_EQ(appended, (std::vector<int>{1, 1, 2, 0, 1, 5}));
}

// A rewrite succeeds as a whole or leaves the file exactly as it was. The lines are checked
// whichever way they arrive: from a replaced day, a new file, an append or a rule's own insertion.
TEST_F(ScheduleTest, LinesThatWouldBreakTheFileFailTheRewrite) {
  const std::string before = Crlf({L(6, 1, 0, "a"), L(6, 5, 0, "b")});
  const std::vector<std::pair<const char*, std::function<bool()>>> cases = {
      {"line of another day",
       [this] { return Ok(ReplaceDayByPosition(schedule_, 1993, 6, 5, {L(6, 6, 0, "x")})); }},
      {"text with a trailing blank",
       [this] { return Ok(ReplaceDayByPosition(schedule_, 1993, 6, 5, {L(6, 5, 0, "x ")})); }},
      {"not the fixed layout",
       [this] { return Ok(ReplaceDayInPlace(schedule_, 1993, 6, 5, {"1993 6 5 0 0 0 x"})); }},
      {"line with its own line end",
       [this] {
         // The file exists here, so this also shows that creation checks its lines when there is
         // already something to keep.
         return Ok(CreateScheduleFile(schedule_, 1993, 6, 5, {L(6, 5, 0, "x") + "\r\n"}));
       }},
      {"rule of its own inserting a broken line",
       [this] {
         // A rule written by a caller gets the same check on what it inserts. The blank in the
         // text is allowed; the line fails because month and day are not padded to two places.
         struct BrokenRule : RewriteRule {
           Action OnLine(const ScheduleEntry&, RewriteOutput& out) override {
             out.Insert("1993 6 5 0 0 0 two words");
             return Action::kCopy;
           }
         } rule;
         return Ok(ScheduleRewrite(schedule_, rule));
       }},
      {"append of a foreign line",
       [this] {
         std::vector<DayAppend> t = {{1993, 6, 2, {L(6, 2, 0, "ok")}},
                                     {1993, 6, 3, {L(6, 4, 0, "wrong")}}};
         // The first target is valid, but the wrong line in the second fails the whole pass, so
         // its count must be 0 too. The expression is true if either the result or the count
         // wrongly reports success.
         return Ok(AppendToDays(schedule_, t)) || t[0].appended != 0;
       }},
  };
  for (const auto& [what, apply] : cases) {
    WriteFile("YOTEIKA.DAT", before);
    EXPECT_FALSE(apply()) << what;
    EXPECT_EQ(ReadFile("YOTEIKA.DAT"), before) << what;
  }
}

// A rewrite that drops lines of other months than the loaded one depends on the whole file:
// it is refused once another program changed the file since the load, in any of the ways
// programs write (a new file renamed over it, a write in place), and works on the reloaded file.
TEST_F(ScheduleTest, RewriteOfOtherMonthsIsRefusedAfterAnyOutsideChange) {
  const std::vector<std::string> lines = {L(5, 1, 0, "may"), L(6, 1, 0, "june"),
                                          L(7, 1, 0, "july")};
  // Drops July while June is the loaded month, so the criterion reaches lines that the user may
  // not have seen since the load.
  const auto drop_july = [this] {
    return DropLines(schedule_, [](const ScheduleEntry& e) { return e.month == 7; });
  };
  const std::vector<std::pair<const char*, std::function<void()>>> changes = {
      {"new file renamed over it",
       [&] {
         // The new file is complete before the rename, so the name points to a different file from
         // one moment to the next. The second change keeps the same file and alters its contents.
         WriteFile("other.tmp", Crlf({L(5, 1, 0, "may"), L(5, 2, 0, "added"), lines[1], lines[2]}));
         std::filesystem::rename("other.tmp", "YOTEIKA.DAT");
       }},
      {"written in place",
       [&] {
         WriteFile("YOTEIKA.DAT", Crlf({L(5, 1, 0, "may-longer"), lines[1], lines[2]}));
       }},
  };
  for (const auto& [what, change] : changes) {
    WriteFile("YOTEIKA.DAT", Crlf(lines));
    // Each round needs its own load, which fixes the state of the file that the later deletion is
    // compared with.
    Load(1993, 6);
    change();
    const std::string changed = ReadFile("YOTEIKA.DAT");
    // A refused rewrite must leave the other program's version alone, which the next check
    // confirms byte for byte.
    EXPECT_EQ(drop_july(), RewriteResult::kConflict) << what;
    EXPECT_EQ(ReadFile("YOTEIKA.DAT"), changed) << what;
    // The month was reloaded with the file as it is now, so the same deletion goes through.
    EXPECT_EQ(drop_july(), RewriteResult::kOk) << what;
    EXPECT_EQ(ReadFile("YOTEIKA.DAT").find("july"), std::string::npos) << what;
    EXPECT_NE(ReadFile("YOTEIKA.DAT").find("may"), std::string::npos) << what;
  }
  // Without a change in between, and after this program's own rewrite, nothing is refused.
  WriteFile("YOTEIKA.DAT", Crlf(lines));
  Load(1993, 6);
  // This rewrite changes the file after the load as well. The state has to take note of the
  // program's own writes, or the deletion that follows would be refused as a conflict.
  EXPECT_TRUE(Ok(ReplaceDayByPosition(schedule_, 1993, 6, 1, {L(6, 1, 1, "june-edited")})));
  EXPECT_EQ(drop_july(), RewriteResult::kOk);
  EXPECT_EQ(ReadFile("YOTEIKA.DAT"), Crlf({lines[0], L(6, 1, 1, "june-edited")}));
}

// --- The file's names -------------------------------------------------------------------

TEST_F(ScheduleTest, CreationWhenTheFileIsMissing) {
  // Even a criterion that matches everything must report failure when there is no file, and the
  // directory must stay empty.
  EXPECT_FALSE(Ok(
      DropLines(schedule_, [](const ScheduleEntry&) { return true; })));  // a rewrite never creates
  EXPECT_FALSE(Ok(ReplaceDayInPlace(schedule_, 1993, 6, 9, {L(6, 9, 0, "x")})));
  EXPECT_TRUE(DirectoryNames().empty());
  // The load finds nothing and sets ScheduleFileMissing; creating the file starts from that state,
  // and the next load clears it.
  Load(1993, 6);
  ASSERT_EQ(schedule_.ScheduleFileMissing, 1);
  const std::vector<std::string> day = {L(6, 9, 0, "a"), L(6, 9, 1, "b")};
  ASSERT_TRUE(Ok(CreateScheduleFile(schedule_, 1993, 6, 9, day)));
  EXPECT_EQ(DirectoryNames(), std::vector<std::string>{"YOTEIKA.DAT"});
  EXPECT_EQ(ReadFile("YOTEIKA.DAT"), Crlf(day));
  EXPECT_EQ(Load(1993, 6), 1);
  EXPECT_EQ(schedule_.ScheduleFileMissing, 0);
}

// ScheduleFileMissing describes the last load and may be out of date by the time the file is
// created. The file that appeared is then used as it is: 9 June goes between 1 and 20 June, and no
// second file is made.
TEST_F(ScheduleTest, CreationNeverOverwritesAFileThatAppeared) {
  Load(1993, 6);
  ASSERT_EQ(schedule_.ScheduleFileMissing, 1);
  WriteFile("yoteika.dat",
            Crlf({L(6, 1, 0, "a"), L(6, 20, 0, "z")}));  // written meanwhile, other spelling
  ASSERT_TRUE(Ok(CreateScheduleFile(schedule_, 1993, 6, 9, {L(6, 9, 0, "n")})));
  EXPECT_EQ(DirectoryNames(), std::vector<std::string>{"yoteika.dat"});
  EXPECT_EQ(ReadFile("yoteika.dat"), Crlf({L(6, 1, 0, "a"), L(6, 9, 0, "n"), L(6, 20, 0, "z")}));
}

TEST_F(ScheduleTest, AnyCaseSpellingIsUsedInPlace) {
  WriteFile("Yoteika.Dat", Crlf({L(6, 1, 0, "a")}));
  EXPECT_EQ(Load(1993, 6), 0);
  ASSERT_TRUE(Ok(ReplaceDayByPosition(schedule_, 1993, 6, 2, {L(6, 2, 0, "b")})));
  // A rewrite keeps the spelling it found. Writing under the standard name instead would leave two
  // schedule files side by side.
  EXPECT_EQ(DirectoryNames(), std::vector<std::string>{"Yoteika.Dat"});
  EXPECT_EQ(ReadFile("Yoteika.Dat"), Crlf({L(6, 1, 0, "a"), L(6, 2, 0, "b")}));
}

// Loading can change the directory: when no schedule file exists, a leftover copy is renamed to
// YOTEIKA.DAT and then read.
TEST_F(ScheduleTest, LeftoverYoteikaTmpGetsItsNameBackOnlyWhenTheFileIsMissing) {
  const std::string saved = Crlf({L(6, 4, 1, "saved")});
  for (const char* spelling : {"yoteika.tmp", "YOTEIKA.tmp"}) {
    // Each spelling needs an empty directory. Otherwise the YOTEIKA.DAT from the first round would
    // still be there, and the leftover would rightly be ignored.
    TearDown();
    SetUp();
    WriteFile(spelling, saved);
    EXPECT_EQ(Load(1993, 6), 0) << spelling;
    EXPECT_EQ(schedule_.current_marks[4], console::kGreen);
    EXPECT_EQ(DirectoryNames(), std::vector<std::string>{"YOTEIKA.DAT"}) << spelling;
    EXPECT_EQ(ReadFile("YOTEIKA.DAT"), saved);
  }
  TearDown();
  SetUp();
  // With both present the schedule file is used and yoteika.tmp is never touched.
  const std::string old = "1993 6 4 1 0 0 older copy\r\n";
  WriteFile("yoteika.tmp", old);
  WriteFile("YOTEIKA.DAT", Crlf({L(6, 5, 0, "current")}));
  EXPECT_EQ(Load(1993, 6), 0);
  EXPECT_EQ(schedule_.MonthTable[0], L(6, 5, 0, "current"));
  // Two rewrites of different kinds run beside the leftover, to show that neither uses that name
  // for its own working file.
  ASSERT_TRUE(Ok(ReplaceDayByPosition(schedule_, 1993, 6, 6, {L(6, 6, 0, "more")})));
  ASSERT_TRUE(Ok(DropLines(schedule_, [](const ScheduleEntry& e) { return e.day == 5; })));
  EXPECT_EQ(ReadFile("YOTEIKA.DAT"), Crlf({L(6, 6, 0, "more")}));
  EXPECT_EQ(ReadFile("yoteika.tmp"), old);
  EXPECT_EQ(DirectoryNames(), (std::vector<std::string>{"YOTEIKA.DAT", "yoteika.tmp"}));
}

// --- Malformed files --------------------------------------------------------------------

TEST_F(ScheduleTest, MalformedLinesAreSkippedAndWellFormedOnesKept) {
  // The s suffix matters because the data starts with a NUL; a plain literal would give an empty
  // string.
  const std::string junk_line = "\x00\x01\x1b[31m\xff\xfe\x81\x40\x9f"s;
  WriteFile("YOTEIKA.DAT", L(6, 1, 0, "a") + "\r\n" + "1993 6 2 0 0 0 " +
                               std::string("会議 東京"_sj) + "\r\n" +  // text with a blank
                               "1993 six 3 0 0 0 x\r\n" +              // non-numeric field
                               "1993 6 0 1 0 0 day0\r\n" +             //
                               "1993 6 45 1 0 0 day45\r\n" +           //
                               "1993 6 4 0 0 0 " + std::string(285, 'y') +
                               "\r\n" +                                    // a 300-byte line
                               std::string(300, '9') + "\r\n" +            // 300 digits
                               junk_line + "\r\n" +                        // binary junk
                               "19931 6 5 0 0 0 wide\r\n" +                // five-digit year
                               L(6, 6, 2, "b") + "\r\n" +                  //
                               junk_line + L(6, 7, 0, "glued") + "\r\n" +  // junk before a line
                               L(6, 8, 1, "c"));                           // no line end
  const std::vector<std::string> kept = {L(6, 1, 0, "a"), L(6, 2, 0, "会議 東京"_sj),
                                         L(6, 6, 2, "b"), L(6, 8, 1, "c")};
  // Of all these lines only four are entries, so the last index is 3.
  EXPECT_EQ(Load(1993, 6), 3);
  EXPECT_EQ(Table(), kept);
  // The long line names 4 June and starts like an entry, but a line that is not loaded must not
  // colour its day either.
  EXPECT_EQ(schedule_.current_marks[4], 0);
  // The "glued" line contains a complete entry for 7 June after its junk, yet it is no entry. It
  // is therefore not replaced, and the new line goes in before 8 June, right after it.
  ASSERT_TRUE(Ok(ReplaceDayByPosition(schedule_, 1993, 6, 7, {L(6, 7, 0, "n")})));
  // The lines that are no entries are copied through byte for byte where they stood.
  EXPECT_EQ(ReadFile("YOTEIKA.DAT"),
            Crlf({kept[0], kept[1]}) + "1993 six 3 0 0 0 x\r\n" + "1993 6 0 1 0 0 day0\r\n" +
                "1993 6 45 1 0 0 day45\r\n" + "1993 6 4 0 0 0 " + std::string(285, 'y') + "\r\n" +
                std::string(300, '9') + "\r\n" + junk_line + "\r\n" + "19931 6 5 0 0 0 wide\r\n" +
                Crlf({kept[2]}) + junk_line + L(6, 7, 0, "glued") + "\r\n" +
                Crlf({L(6, 7, 0, "n"), kept[3]}));
}

TEST_F(ScheduleTest, RandomJunkNeverBreaksTheReaderOrLosesAGoodLine) {
  // Valid lines in date order with damaged copies of lines and random bytes between them.
  std::mt19937 rng(19930609);
  std::string bytes;
  std::vector<std::string> good;
  for (int i = 0; i < 1500; ++i) {
    const int month = 1 + i / 130, day = 1 + (i % 130) / 5;
    const std::string line = L(month, day, static_cast<int>(rng() % 4), "t" + std::to_string(i));
    good.push_back(line);
    bytes += line + (i % 3 == 0 ? "\n" : "\r\n");
    std::string damaged = line;
    // The three changes may hit the same place or write the byte already there, so a damaged copy
    // can still be a valid entry. The checks below therefore never count entries.
    for (int k = 0; k < 3; ++k) damaged[rng() % damaged.size()] = static_cast<char>(rng() % 256);
    bytes += damaged + "\r\n";
    for (int k = static_cast<int>(rng() % 40); k > 0; --k)
      bytes.push_back(static_cast<char>(rng() % 256));
    // Ends the random bytes, so that the next good line starts at the beginning of a line. Joined
    // to junk it would be no entry, and the search for good lines would fail.
    bytes += "\n";
  }
  WriteFile("YOTEIKA.DAT", bytes);
  for (int month = 1; month <= 12; ++month) {
    const int last = Load(1993, month);
    ASSERT_LE(last, kMonthTableKept - 1);
    for (int i = 0; i <= last; ++i)
      EXPECT_TRUE(IsStorableLine(schedule_.MonthTable[static_cast<std::size_t>(i)]));
  }
  // Keeps each line, so the old and new files may differ only in how the entries are spaced and
  // ended.
  ASSERT_TRUE(Ok(DropLines(schedule_, [](const ScheduleEntry&) { return false; })));
  // The good lines are all there, in order, and the lines that are no entries are those of the
  // old file, in order and byte for byte; a second rewrite changes nothing.
  const auto not_entries = [](const std::string& text) {
    std::vector<std::string> lines;
    std::string_view rest = BeforeEndMark(text);
    while (!rest.empty()) {
      std::size_t end = rest.find_first_of("\r\n");
      // Without a line end the rest of the text is the last line.
      end = end == std::string_view::npos ? rest.size() : end;
      const std::string_view line = rest.substr(0, end);
      // Counts the line with its end: two more bytes for CR LF, one for a lone CR or LF, none at
      // the end of the text. Taking CR LF as two ends would add an empty line after each, and
      // since empty lines are no entries, they would be collected too.
      const std::size_t length = end + (end < rest.size() && rest[end] == '\r' &&
                                                end + 1 < rest.size() && rest[end + 1] == '\n'
                                            ? 2
                                        : end < rest.size() ? 1
                                                            : 0);
      if (!ParseScheduleEntry(line)) lines.emplace_back(line);
      rest.remove_prefix(length);
    }
    return lines;
  };
  const std::string after = ReadFile("YOTEIKA.DAT");
  EXPECT_EQ(not_entries(after), not_entries(bytes));
  // Walks the new file once and moves on only when a line equals the next good one. Lines in
  // between are ignored, so the count reaches the full number only if the good lines are all
  // present and in order.
  std::size_t next_good = 0;
  for (std::size_t pos = 0; pos < after.size();) {
    std::size_t end = after.find_first_of("\r\n", pos);
    if (end == std::string::npos) end = after.size();
    if (next_good < good.size() && after.compare(pos, end - pos, good[next_good]) == 0) ++next_good;
    // Steps over one byte only, so CR LF yields an empty piece in between. That does no harm here,
    // because no good line is empty.
    pos = end + 1;
  }
  EXPECT_EQ(next_good, good.size());
  ASSERT_TRUE(Ok(DropLines(schedule_, [](const ScheduleEntry&) { return false; })));
  EXPECT_EQ(ReadFile("YOTEIKA.DAT"), after);
}

}  // namespace
}  // namespace data

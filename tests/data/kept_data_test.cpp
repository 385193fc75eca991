// Nothing the user wrote is lost by a write: lines of YOTEIKA.DAT and YOTEIKA.fzy that are no
// entries survive every change byte for byte at their place, a text with blanks is kept whole,
// a linked data file is written through its link, a file that is not a regular one is never
// replaced, stale temporary files go, and the wait for another program's lock can be given up.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "console/encoding.h"
#include "data/files.h"
#include "data/fuzzy.h"
#include "data/fuzzy_registration.h"
#include "data/schedule.h"
#include "data/start_counter.h"
#include "support/temp_dir.h"

namespace data {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

std::string L(int year, int month, int day, std::string_view text) {
  char buf[160];
  std::snprintf(buf, sizeof buf, "%4d %2d %2d %1d %1d %1d %s", year, month, day, 0, 0, 0,
                std::string(text).c_str());
  return buf;
}
std::string L(int day, std::string_view text) { return L(1993, 6, day, text); }

// The hand-edited lines a rewrite used to delete, each at its place in a file of entries.
struct HandEditedFile {
  std::vector<std::string> kept;  // the lines that are no entries, with their line ends
  std::string bytes;
};
HandEditedFile HandEdited() {
  HandEditedFile f;
  const auto keep = [&f](const std::string& line) {
    f.kept.push_back(line);
    f.bytes += line;
  };
  keep("# hand-written notes for June\r\n");
  f.bytes += L(1992, 12, 24, "prev-year") + "\r\n";
  keep("1992 12 25 0 0 0 " + std::string(83, 'x') + "\r\n");  // 83 bytes, in another year
  f.bytes += L(2, "two") + "\r\n";
  keep("1993  6  3 0 0 0 " + std::string(90, 'y') + "\r\n");  // 90 bytes
  keep("19930  6  4 0 0 0 five-digit-year\r\n");
  f.bytes += L(5, "five") + "\r\n";
  keep("1993 13  5 0 0 0 month-13\r\n");
  keep("1993  6  7 0 0 0 nul\0byte\r\n"s);
  keep("\r\n");  // an empty line
  f.bytes += L(8, "eight") + "\n";
  f.bytes += "1993  6  9 0 0 0 " + std::string("会議 本社で部長と"_sj) + "\r\n";
  keep("  ; last words\n");
  f.bytes += L(1993, 7, 1, "july");
  return f;
}

// The lines of the bytes that are no entries, in order.
std::vector<std::string> LinesNotEntries(const std::string& bytes) {
  std::vector<std::string> lines;
  std::size_t at = 0;
  while (at < bytes.size()) {
    std::size_t end = bytes.find('\n', at);
    end = end == std::string::npos ? bytes.size() : end + 1;
    const std::string line = bytes.substr(at, end - at);
    if (!ParseScheduleEntry(line)) lines.push_back(line);
    at = end;
  }
  return lines;
}

class KeptLinesTest : public testing_support::TempDirTest {
 protected:
  void Load() { LoadMonth(schedule_, 1993, 6, MarksToLoad::kAllMonths); }
  ScheduleState schedule_;
  FuzzySeen seen_;
};

TEST_F(KeptLinesTest, LinesThatAreNoEntriesSurviveTenEditsOfOtherDays) {
  const HandEditedFile f = HandEdited();
  WriteFile("YOTEIKA.DAT", f.bytes);
  const std::vector<std::function<RewriteResult()>> edits = {
      [&] { return ReplaceDayByPosition(schedule_, 1993, 6, 10, {L(10, "edit-1")}); },
      [&] { return ReplaceDayByPosition(schedule_, 1993, 6, 6, {L(6, "edit-2")}); },
      [&] { return ReplaceDayInPlace(schedule_, 1993, 6, 2, {L(2, "edit-3")}); },
      [&] {
        std::vector<DayAppend> t = {{1993, 6, 5, {L(5, "edit-4")}}};
        return AppendToDays(schedule_, t);
      },
      [&] { return DropLines(schedule_, [](const ScheduleEntry& e) { return e.day == 6; }); },
      [&] { return ReplaceDayByPosition(schedule_, 1993, 6, 30, {L(30, "edit-6")}); },
      [&] { return ReplaceDayByPosition(schedule_, 1993, 6, 1, {L(1, "edit-7")}); },
      [&] { return ReplaceDayByPosition(schedule_, 1993, 6, 8, {}); },
      [&] {
        std::vector<DayAppend> t = {{1993, 6, 2, {L(2, "edit-9")}}, {1993, 6, 28, {L(28, "x")}}};
        return AppendToDays(schedule_, t);
      },
      [&] { return ReplaceDayByPosition(schedule_, 1993, 6, 12, {L(12, "edit-10")}); },
  };
  for (std::size_t i = 0; i < edits.size(); ++i) {
    SCOPED_TRACE("edit " + std::to_string(i + 1));
    Load();
    ASSERT_EQ(edits[i](), RewriteResult::kOk);
    const std::string now = ReadFile("YOTEIKA.DAT");
    EXPECT_EQ(LinesNotEntries(now), f.kept);
    // The text with blanks is one text, kept whole.
    EXPECT_NE(now.find("1993  6  9 0 0 0 " + std::string("会議 本社で部長と"_sj) + "\r\n"),
              std::string::npos);
  }
  // Each stands where it stood among its neighbours.
  const std::string now = ReadFile("YOTEIKA.DAT");
  EXPECT_EQ(now.substr(0, f.kept[0].size()), f.kept[0]);
  EXPECT_LT(now.find("prev-year"), now.find(std::string(83, 'x')));
  EXPECT_LT(now.find(std::string(83, 'x')), now.find("edit-7"));
  EXPECT_LT(now.find(std::string(90, 'y')), now.find("five-digit-year"));
  EXPECT_LT(now.find("edit-3"), now.find(std::string(90, 'y')));
  EXPECT_LT(now.find("month-13"), now.find("nul"s + '\0'));
  EXPECT_LT(now.find("; last words"), now.find("edit-10"));
}

// A lone CR ends a line, so an entry can stand between a line ended by a lone CR and an empty
// line that is a lone LF. Dropping that entry brings the CR and the LF together: every byte of
// the other lines is kept as it was, and they now read as one CR LF (the case the schedule_file
// fuzz target found). Nothing is added to keep them apart, which would change the user's bytes.
TEST_F(KeptLinesTest, DroppingAnEntryBetweenALoneCrAndALoneLfKeepsTheirBytes) {
  const std::string note = "1993  6 \v 9 2\r";  // no entry: ends in a lone CR, holds a VT
  const std::string tail = "junk\x81\r0 c\r\n";
  WriteFile("YOTEIKA.DAT", L(7, "seven") + "\r\n\r" + L(8, "eight") + "\r\n" + "\n" + note +
                               L(8, "eight-too") + "\r\n\n" + tail);
  Load();
  ASSERT_EQ(DropLines(schedule_, [](const ScheduleEntry& e) { return e.day == 8; }),
            RewriteResult::kOk);
  const std::string now = ReadFile("YOTEIKA.DAT");
  EXPECT_EQ(now, L(7, "seven") + "\r\n\r\n" + note + "\n" + tail);
  Load();
  ASSERT_EQ(schedule_.MonthTableLast, 0);
  EXPECT_EQ(schedule_.MonthTable[0], L(7, "seven"));
  // A rewrite that drops nothing now leaves the file as it is.
  ASSERT_EQ(DropLines(schedule_, [](const ScheduleEntry&) { return false; }), RewriteResult::kOk);
  EXPECT_EQ(ReadFile("YOTEIKA.DAT"), now);
}

TEST_F(KeptLinesTest, TheStartUpNoticeCountsTheLinesThatAreNoEntries) {
  const HandEditedFile f = HandEdited();
  const UnreadableLines found = FindUnreadableScheduleLines(f.bytes);
  EXPECT_EQ(found.count, f.kept.size() - 1);  // the empty line is not counted
  EXPECT_EQ(found.first, 1u);
  EXPECT_EQ(FindUnreadableScheduleLines(L(1, "a") + "\r\n\r\n" + L(2, "b") + "\nbad\r\n").first,
            4u);
  EXPECT_EQ(FindUnreadableScheduleLines(L(1, "a") + "\r\n\x1A" + "junk after the mark").count, 0u);
}

// The count against a plain reading: the physical lines up to the end mark, each one that is
// not blank and does not parse counted. A file of written lines gets one byte replaced at every
// place in turn (digits, blanks, a leading zero, line ends, controls, a lead byte), so that
// every shortcut the count takes for written lines meets lines that are nearly written ones.
UnreadableLines PlainCount(std::string_view bytes) {
  UnreadableLines found;
  std::size_t number = 0;
  bytes = bytes.substr(0, std::min(bytes.find('\x1A'), bytes.size()));
  while (!bytes.empty()) {
    const std::size_t end = bytes.find_first_of("\r\n");
    const std::string_view line = bytes.substr(0, end);
    std::size_t next = end == std::string_view::npos ? bytes.size() : end + 1;
    if (end != std::string_view::npos && bytes[end] == '\r' && end + 1 < bytes.size() &&
        bytes[end + 1] == '\n')
      ++next;
    bytes.remove_prefix(next);
    ++number;
    const bool blank = std::all_of(line.begin(), line.end(), [](char c) {
      return c == ' ' || c == '\t' || c == '\v' || c == '\f';
    });
    if (!blank && !ParseScheduleEntry(line) && found.count++ == 0) found.first = number;
  }
  return found;
}

TEST_F(KeptLinesTest, TheStartUpCountAgreesWithAPlainReadingOnNearlyWrittenLines) {
  const std::string written = L(1993, 6, 9, "会議"_sj) + "\r\n" + L(1993, 6, 9, "ab") + "\r\n" +
                              L(1993, 6, 12, "旅行"_sj) + "\r\n" + L(1993, 7, 1, "x") + "\r\n" +
                              L(1994, 1, 31, "end") + "\r\n";
  const std::string replacements = "0 9\t\r\n\x1A\x01\x82-";
  for (std::size_t at = 0; at < written.size(); ++at) {
    for (const char r : replacements) {
      std::string bytes = written;
      bytes[at] = r;
      const UnreadableLines expected = PlainCount(bytes);
      const UnreadableLines found = FindUnreadableScheduleLines(bytes);
      ASSERT_EQ(found.count, expected.count) << "byte " << at << " as " << int(r);
      if (expected.count > 0) {
        ASSERT_EQ(found.first, expected.first) << "byte " << at << " as " << int(r);
      }
    }
  }
}

// The notice reads the file through the reader's buffer, never whole: it counts as the reading
// of the whole bytes does, also where a run of lines ends between the CR and the LF of a line
// end, and on a file far larger than the buffer.
TEST_F(KeptLinesTest, TheStartUpNoticeReadsTheFileAsItsBytesRead) {
  UnreadableLineCounter split;
  split.Take(L(1, "a") + "\r");
  split.Take("\n" + L(2, "b") + "\r\nbad\r\n");
  EXPECT_EQ(split.Found().count, 1u);
  EXPECT_EQ(split.Found().first, 3u);
  const HandEditedFile f = HandEdited();
  std::string big;
  for (int i = 0; i < 4000; ++i) big += L(1 + i % 28, "line" + std::to_string(i)) + "\r\n";
  big += f.bytes;
  WriteFile("YOTEIKA.DAT", big);
  const UnreadableLines expected = FindUnreadableScheduleLines(big);
  const UnreadableLines found = FindUnreadableScheduleLinesInFile();
  EXPECT_EQ(found.count, expected.count);
  EXPECT_EQ(found.first, expected.first);
  EXPECT_EQ(found.first, 4001u);
}

TEST_F(KeptLinesTest, AnEndMarkEndsTheFileAndStaysAfterIt) {
  WriteFile("YOTEIKA.DAT",
            L(1, "first") + "\r\n" + L(2, "last") + "\x1A" + "1993  6  3 0 0 0 hidden\r\n");
  Load();
  ASSERT_EQ(schedule_.MonthTableLast, 1);
  EXPECT_EQ(schedule_.MonthTable[1], L(2, "last"));
  EXPECT_EQ(schedule_.current_marks[3], 0);
  const auto day2 = LinesOfDay(schedule_, 1993, 6, 2);
  ASSERT_TRUE(day2);
  EXPECT_EQ(*day2, std::vector<std::string>{L(2, "last")});
  // A day after the last line goes before the mark; the mark and what follows it stay.
  ASSERT_EQ(ReplaceDayByPosition(schedule_, 1993, 6, 20, {L(20, "new")}), RewriteResult::kOk);
  EXPECT_EQ(ReadFile("YOTEIKA.DAT"), L(1, "first") + "\r\n" + L(2, "last") + "\r\n" + L(20, "new") +
                                         "\r\n\x1A" + "1993  6  3 0 0 0 hidden\r\n");
}

TEST_F(KeptLinesTest, DaysTheMonthDoesNotHaveAreNotLoadedAndStayInTheFile) {
  const std::string file = L(1993, 2, 28, "last-day") + "\r\n" + L(1993, 2, 30, "thirtieth") +
                           "\r\n" + L(1993, 2, 31, "thirty-first") + "\r\n" +
                           L(1993, 3, 1, "march") + "\r\n";
  WriteFile("YOTEIKA.DAT", file);
  LoadMonth(schedule_, 1993, 2, MarksToLoad::kAllMonths);
  ASSERT_EQ(schedule_.MonthTableLast, 0);
  EXPECT_EQ(schedule_.MonthTable[0], L(1993, 2, 28, "last-day"));
  EXPECT_EQ(schedule_.current_marks[30], 0);
  EXPECT_EQ(schedule_.current_marks[31], 0);
  ASSERT_EQ(ReplaceDayByPosition(schedule_, 1993, 2, 28, {L(1993, 2, 28, "changed")}),
            RewriteResult::kOk);
  EXPECT_EQ(ReadFile("YOTEIKA.DAT"),
            L(1993, 2, 28, "changed") + "\r\n" + L(1993, 2, 30, "thirtieth") + "\r\n" +
                L(1993, 2, 31, "thirty-first") + "\r\n" + L(1993, 3, 1, "march") + "\r\n");
  // Nor read for an editor from the file, where a hand edit put it after a later month (a case
  // the fuzz target found).
  WriteFile("YOTEIKA.DAT", L(1993, 6, 30, "june") + "\r\n" + L(1993, 8, 1, "august") + "\r\n" +
                               L(1993, 6, 31, "no-such-day") + "\r\n" + L(1993, 6, 29, "late") +
                               "\r\n");
  LoadMonth(schedule_, 1993, 6, MarksToLoad::kAllMonths);
  EXPECT_FALSE(schedule_.lines_beyond_table[31]);
  EXPECT_TRUE(schedule_.lines_beyond_table[29]);
  EXPECT_EQ(LinesOfDay(schedule_, 1993, 6, 31), std::vector<std::string>{});
  EXPECT_EQ(LinesOfDay(schedule_, 1993, 6, 29), std::vector<std::string>{L(1993, 6, 29, "late")});
}

TEST_F(KeptLinesTest, FuzzyLinesThatAreNoPlansSurviveEveryWrite) {
  const std::string note = "# my note\r\n";
  const std::string shopping = "1 0 0 " + std::string("買い物 駅前で牛乳"_sj);
  const std::string odd = "2 x 0 not a plan\n";
  WriteFile("YOTEIKA.fzy",
            note + "0 0 0 plan-a\r\n" + shopping + "\r\n" + odd + "2 0 1 plan-c\r\n");
  WriteFile("YOTEIKA.DAT", L(1, "one") + "\r\n");
  FuzzyFile file = ReadFuzzyFile(seen_);
  ASSERT_EQ(file.lines, (std::vector<std::string>{"0 0 0 plan-a", shopping, "2 0 1 plan-c"}));
  EXPECT_EQ(file.unreadable, 2u);
  EXPECT_EQ(file.first_unreadable, 1u);
  for (int i = 0; i < 10; ++i) {
    SCOPED_TRACE("write " + std::to_string(i + 1));
    file = ReadFuzzyFile(seen_);
    ASSERT_GE(file.lines.size(), 2u);
    if (i % 2 == 0) {
      // The editor changes the last plan and adds one.
      std::vector<std::string> lines = file.lines;
      lines.back() = "0 1 0 changed-" + std::to_string(i);
      if (lines.size() < 4) lines.push_back("1 1 1 added-" + std::to_string(i));
      ASSERT_EQ(WriteFuzzyFile(seen_, lines), FuzzyWriteResult::kOk);
    } else {
      // A plan after the shopping one is registered into a day.
      LoadMonth(schedule_, 1993, 6, MarksToLoad::kAllMonths);
      const auto r = RegisterFuzzyPlans(schedule_, seen_, file.lines,
                                        static_cast<int>(file.lines.size()), 1993, 6, 10 + i);
      ASSERT_EQ(r.result, RewriteResult::kOk);
      ASSERT_EQ(r.registered, 1);
    }
    const std::string now = ReadFile("YOTEIKA.fzy");
    EXPECT_EQ(now.substr(0, note.size()), note);
    EXPECT_NE(now.find("0 0 0 plan-a\r\n" + shopping + "\r\n" + odd), std::string::npos) << now;
  }
}

// A data file that is a link: the change goes into the link's target, the link stays.
TEST_F(KeptLinesTest, LinkedDataFilesAreWrittenThroughTheirLinks) {
  fs::create_directories("elsewhere/deeper");
  const std::string old_schedule = L(1, "one") + "\r\n" + "# kept\r\n";
  WriteFile("elsewhere/deeper/real.dat", old_schedule);
  WriteFile("elsewhere/plans.fzy", "0 0 0 plan\r\n");
  WriteFile("elsewhere/count", "1993 6 8 1\r\n");
  const struct {
    const char* what;
    fs::path schedule_target;
  } kCases[] = {{"relative", "elsewhere/deeper/real.dat"},
                {"absolute", fs::absolute("elsewhere/deeper/real.dat")}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    WriteFile("elsewhere/deeper/real.dat", old_schedule);
    fs::create_symlink(c.schedule_target, "YOTEIKA.DAT");
    // The backup is a link too, and a link to a link: followed to the end.
    if (!fs::is_symlink("YOTEIKA.BAK")) {
      fs::create_symlink("elsewhere/backup-link", "YOTEIKA.BAK");
      fs::create_symlink("deeper/backup.bak", "elsewhere/backup-link");
    }
    Load();
    ASSERT_EQ(schedule_.MonthTableLast, 0);
    ASSERT_EQ(ReplaceDayByPosition(schedule_, 1993, 6, 2, {L(2, "two")}), RewriteResult::kOk);
    EXPECT_TRUE(fs::is_symlink("YOTEIKA.DAT"));
    EXPECT_EQ(ReadFile("elsewhere/deeper/real.dat"),
              L(1, "one") + "\r\n# kept\r\n" + L(2, "two") + "\r\n");
    EXPECT_TRUE(fs::is_symlink("YOTEIKA.BAK"));
    EXPECT_EQ(ReadFile("elsewhere/deeper/backup.bak"), old_schedule);
    // A second edit goes through the link again, not into a local copy.
    Load();
    ASSERT_EQ(ReplaceDayByPosition(schedule_, 1993, 6, 3, {L(3, "three")}), RewriteResult::kOk);
    EXPECT_TRUE(fs::is_symlink("YOTEIKA.DAT"));
    EXPECT_NE(ReadFile("elsewhere/deeper/real.dat").find("three"), std::string::npos);
    fs::remove("YOTEIKA.DAT");
  }
  // The fuzzy file and the start counter.
  fs::create_symlink("elsewhere/plans.fzy", "YOTEIKA.fzy");
  fs::create_symlink(fs::absolute("elsewhere/count"), "yoteika.cnt");
  ReadFuzzyFile(seen_);
  ASSERT_EQ(WriteFuzzyFile(seen_, {"0 0 0 plan", "1 0 0 more"}), FuzzyWriteResult::kOk);
  EXPECT_TRUE(fs::is_symlink("YOTEIKA.fzy"));
  EXPECT_EQ(ReadFile("elsewhere/plans.fzy"), "0 0 0 plan\r\n1 0 0 more\r\n");
  Settings settings;
  settings.starts_per_day = 5;
  EXPECT_EQ(CheckDailyStarts(settings, 1993, 6, 8), kFurtherStart);
  EXPECT_TRUE(fs::is_symlink("yoteika.cnt"));
  EXPECT_EQ(ReadFile("elsewhere/count"), "1993 6 8 2\r\n");
  // No temporary file is left beside a target.
  for (const auto& e : fs::recursive_directory_iterator("."))
    EXPECT_FALSE(IsOwnTemporaryFile(e.path().filename().string())) << e.path();
}

// A FIFO, a device or a directory under a data file's name is never opened in a way that
// waits, and a change to it is refused with the reason; it stays what it was.
TEST_F(KeptLinesTest, DataFilesThatAreNotRegularFilesAreNeverReplaced) {
  const struct {
    const char* what;
    std::function<void()> make;
    WriteFailure::Reason reason;
  } kCases[] = {
      {"FIFO", [] { ASSERT_EQ(::mkfifo("YOTEIKA.DAT", 0644), 0); },
       WriteFailure::Reason::kNotRegular},
      {"directory", [] { fs::create_directory("YOTEIKA.DAT"); }, WriteFailure::Reason::kDirectory},
      {"FIFO in another spelling", [] { ASSERT_EQ(::mkfifo("yoteika.dat", 0644), 0); },
       WriteFailure::Reason::kNotRegular},
      {"link to a device", [] { fs::create_symlink("/dev/null", "YOTEIKA.DAT"); },
       WriteFailure::Reason::kNotRegular},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    for (const auto& e : fs::directory_iterator(".")) fs::remove_all(e.path());
    c.make();
    const auto kind_before = fs::symlink_status(fs::directory_iterator(".")->path()).type();
    // Reading does not hang on the FIFO (nobody writes to it) and finds no schedule file.
    EXPECT_EQ(LoadMonth(schedule_, 1993, 6, MarksToLoad::kAllMonths), LoadResult::kUnreadable);
    EXPECT_FALSE(ReadScheduleFile());
    WriteFailure failure;
    const WriteAccess access{nullptr, nullptr, &failure};
    EXPECT_NE(CreateScheduleFile(schedule_, 1993, 6, 9, {L(9, "new")}, access), RewriteResult::kOk);
    EXPECT_EQ(failure.reason, c.reason);
    EXPECT_EQ(failure.file, fs::directory_iterator(".")->path().filename().string());
    failure = {};
    EXPECT_NE(DropLines(
                  schedule_, [](const ScheduleEntry&) { return true; }, access),
              RewriteResult::kOk);
    EXPECT_EQ(failure.reason, c.reason);
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(".")) names.push_back(e.path().filename().string());
    EXPECT_EQ(names.size(), 1u);
    EXPECT_EQ(fs::symlink_status(names.front()).type(), kind_before);
  }
}

// The backup is part of the change: when YOTEIKA.BAK cannot be written nothing is.
TEST_F(KeptLinesTest, ABackupThatCannotBeWrittenStopsTheChangeAndSaysWhy) {
  const std::string old = L(1, "one") + "\r\n";
  WriteFile("YOTEIKA.DAT", old);
  fs::create_directory("YOTEIKA.BAK");
  Load();
  WriteFailure failure;
  EXPECT_EQ(
      ReplaceDayByPosition(schedule_, 1993, 6, 2, {L(2, "two")}, {nullptr, nullptr, &failure}),
      RewriteResult::kIoError);
  EXPECT_EQ(failure.reason, WriteFailure::Reason::kDirectory);
  EXPECT_EQ(failure.file, "YOTEIKA.BAK");
  EXPECT_EQ(ReadFile("YOTEIKA.DAT"), old);
  EXPECT_TRUE(fs::is_directory("YOTEIKA.BAK"));
}

// A writer holding the lock removes the temporary files a killed writer left, and nothing else.
TEST_F(KeptLinesTest, StaleTemporaryFilesAreRemovedBeforeTheWriteAndNothingElse) {
  WriteFile("YOTEIKA.DAT", L(1, "one") + "\r\n");
  const std::vector<std::string> others = {"yoteika.tmp", ".yoteika-newer", "x.yoteika-new-1",
                                           ".yoteika-ne", "notes.txt"};
  for (const auto& name : others) WriteFile(name, "keep me");
  fs::create_directory(".yoteika-new-dir");  // not a file of ours
  WriteFile(".yoteika-new-dir/inside", "keep me");
  Load();
  bool checked = false;
  const WriteFault look = [&](AtomicWriteStep step) {
    if (step == AtomicWriteStep::kCreate && !checked) {
      checked = true;
      EXPECT_FALSE(fs::exists(".yoteika-new-a1B2c3"));
      EXPECT_FALSE(fs::exists(".yoteika-new-"));
    }
    return false;
  };
  WriteFile(".yoteika-new-a1B2c3", std::string(100000, 'z'));
  WriteFile(".yoteika-new-", "partial");
  ASSERT_EQ(ReplaceDayByPosition(schedule_, 1993, 6, 2, {L(2, "two")}, {nullptr, &look}),
            RewriteResult::kOk);
  EXPECT_TRUE(checked);
  for (const auto& name : others) EXPECT_EQ(ReadFile(name), "keep me") << name;
  EXPECT_EQ(ReadFile(".yoteika-new-dir/inside"), "keep me");
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(".")) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{".yoteika-ne", ".yoteika-new-dir", ".yoteika-newer",
                                             "YOTEIKA.BAK", "YOTEIKA.DAT", "notes.txt",
                                             "x.yoteika-new-1", "yoteika.tmp"}));
}

// The recovery rule of a registration cut short: the fuzzy file follows the schedule file.
TEST_F(KeptLinesTest, ARegistrationCutShortIsFinishedOrUndoneAsTheScheduleFileSays) {
  const std::string plans = "0 0 0 a\r\n0 0 0 b\r\n";
  // Made: the schedule file's temporary file was renamed; the pending file holds the new plans.
  WriteFile("YOTEIKA.fzy", plans);
  WriteFile(".yoteika-fzy-Made01", "0 0 0 b\r\n");
  EXPECT_EQ(ReadFuzzyFile(seen_).lines, std::vector<std::string>{"0 0 0 b"});
  TidyDataDirectory();
  EXPECT_EQ(ReadFile("YOTEIKA.fzy"), "0 0 0 b\r\n");
  EXPECT_FALSE(fs::exists(".yoteika-fzy-Made01"));
  // Not made: the temporary file is still there; both go and the fuzzy file stays.
  WriteFile("YOTEIKA.fzy", plans);
  WriteFile(".yoteika-fzy-Cut002", "0 0 0 b\r\n");
  WriteFile(".yoteika-new-Cut002", L(1, "a") + "\r\n");
  EXPECT_EQ(ReadFuzzyFile(seen_).lines, (std::vector<std::string>{"0 0 0 a", "0 0 0 b"}));
  TidyDataDirectory();
  EXPECT_EQ(ReadFile("YOTEIKA.fzy"), plans);
  EXPECT_FALSE(fs::exists(".yoteika-fzy-Cut002"));
  EXPECT_FALSE(fs::exists(".yoteika-new-Cut002"));
}

// The registration works on the fuzzy file as it was read: when another program changed it,
// nothing is written, so no change of the other is ever written over.
TEST_F(KeptLinesTest, ARegistrationNeverWritesOverAnotherProgramsChange) {
  WriteFile("YOTEIKA.DAT", L(1, "one") + "\r\n");
  WriteFile("YOTEIKA.fzy", "0 0 0 a\r\n0 0 0 b\r\n");
  Load();
  const FuzzyFile file = ReadFuzzyFile(seen_);
  const std::string theirs = "0 0 0 a\r\n0 0 0 b\r\n1 1 1 theirs\r\n";
  WriteFile("YOTEIKA.fzy", theirs);
  const auto r = RegisterFuzzyPlans(schedule_, seen_, file.lines, 1, 1993, 6, 5);
  EXPECT_EQ(r.result, RewriteResult::kConflict);
  EXPECT_EQ(ReadFile("YOTEIKA.fzy"), theirs);
  EXPECT_EQ(ReadFile("YOTEIKA.DAT"), L(1, "one") + "\r\n");
  // Read again, it goes through: the plan leaves the fuzzy file and the other's plan stays.
  const FuzzyFile again = ReadFuzzyFile(seen_);
  ASSERT_EQ(RegisterFuzzyPlans(schedule_, seen_, again.lines, 1, 1993, 6, 5).result,
            RewriteResult::kOk);
  EXPECT_EQ(ReadFile("YOTEIKA.fzy"), "0 0 0 b\r\n1 1 1 theirs\r\n");
  EXPECT_EQ(ReadFile("YOTEIKA.DAT"), L(1, "one") + "\r\n" + L(5, "a") + "\r\n");
}

// A write waits for another holder of the lock only as long as the wait says; given up, it
// writes nothing and says why.
TEST_F(KeptLinesTest, TheWaitForTheLockCanBeGivenUp) {
  const std::string old = L(1, "one") + "\r\n";
  WriteFile("YOTEIKA.DAT", old);
  Load();
  std::vector<std::chrono::milliseconds> asked;
  {
    const DirectoryLock other;  // held as another program holds it
    const LockWait wait = [&](std::chrono::milliseconds waited) {
      asked.push_back(waited);
      return asked.size() < 3;
    };
    WriteFailure failure;
    EXPECT_EQ(ReplaceDayByPosition(schedule_, 1993, 6, 2, {L(2, "two")},
                                   {nullptr, nullptr, &failure, &wait}),
              RewriteResult::kIoError);
    EXPECT_EQ(failure.reason, WriteFailure::Reason::kLockAbandoned);
    EXPECT_EQ(asked.size(), 3u);
    EXPECT_TRUE(std::is_sorted(asked.begin(), asked.end()));
    EXPECT_EQ(ReadFile("YOTEIKA.DAT"), old);
    failure = {};
    EXPECT_EQ(WriteFuzzyFile(seen_, {"0 0 0 x"}, {nullptr, nullptr, &failure, &wait}),
              FuzzyWriteResult::kFailed);
    EXPECT_EQ(failure.reason, WriteFailure::Reason::kLockAbandoned);
    EXPECT_FALSE(fs::exists("YOTEIKA.fzy"));
  }
  // Once the lock is free the wait hears that it is over.
  asked.clear();
  const LockWait wait = [&](std::chrono::milliseconds waited) {
    asked.push_back(waited);
    return true;
  };
  ASSERT_EQ(ReplaceDayByPosition(schedule_, 1993, 6, 2, {L(2, "two")},
                                 {nullptr, nullptr, nullptr, &wait}),
            RewriteResult::kOk);
  EXPECT_TRUE(asked.empty());
}

}  // namespace
}  // namespace data

// A rewrite decides most lines by their date key alone and digests the loaded month as it
// writes; these tests hold it to a plain composition built from ParseScheduleEntry and
// FormatScheduleEntry, and its digests to DigestDays and LoadMonth of the written bytes, on
// files full of lines that are not quite as the program writes them.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "data/schedule.h"
#include "data/schedule_line_parts.h"
#include "support/temp_dir.h"

namespace data {
namespace {

using namespace std::string_literals;

// --- Telling written lines by their date key ------------------------------------------------

// What a line is by the reading that stores the entry: the date key when ReadFixedLine reads
// it and IsWrittenLine accepts it, else 0.
int KeyByFixedReading(std::string_view bytes, std::size_t& used) {
  ScheduleEntry e;
  if (!line_format::ReadFixedLine(bytes, e, used)) return 0;
  return line_format::IsWrittenLine(bytes.substr(0, used), e) ? DateKey(e) : 0;
}

TEST(WrittenLineKeysTest, AgreeWithTheFixedReadingOnEveryDamagedByte) {
  const std::string text82(kMaxTextBytes, 'x');
  const std::vector<std::string> lines = {
      "1993  6  5 0 0 0 a\r\n",
      "1993  6 15 1 2 3 " + std::string("\x89\xEF\x8B\x63", 4) + "\r\n",
      "1993 12 31 9 9 9 " + text82 + "\r\n",
      " 999  1  1 0 0 0 b\r\n",
      "   0 10 20 0 0 0 c\r\n",
  };
  // The line before the one read: the same day, the same month, or another month, so that each
  // way through the shared first bytes is taken.
  const std::vector<std::string> before = {"", "1993  6  5 0 0 0 p\r\n", "1993  6  1 0 0 0 p\r\n",
                                           "2001  2  3 0 0 0 p\r\n"};
  const std::string replacements = " 0123459\t\r\n\x1A\x7F\x81x\v"s + '\0';
  for (const auto& line : lines) {
    for (const auto& previous : before) {
      for (std::size_t at = 0; at <= line.size(); ++at) {
        for (const char r : replacements) {
          std::string damaged = line;
          if (at < line.size()) {
            damaged[at] = r;
          } else {
            damaged.insert(damaged.size() - 2, 1, r);  // one more text byte
          }
          line_format::WrittenLineKeys keys;
          std::size_t used = 0;
          if (!previous.empty()) {
            ASSERT_NE(keys.KeyOf(previous, used), 0);
          }
          for (const std::string_view bytes :
               {std::string_view(damaged),
                std::string_view(damaged).substr(0, damaged.size() - 1)}) {
            std::size_t expected_used = 0;
            const int expected = KeyByFixedReading(bytes, expected_used);
            used = 0;
            EXPECT_EQ(keys.KeyOf(bytes, used), expected)
                << "after \"" << previous << "\": \"" << bytes << "\"";
            if (expected != 0) {
              EXPECT_EQ(used, expected_used) << bytes;
            }
          }
        }
      }
    }
  }
}

// --- Runs of written lines ---------------------------------------------------------------------

// The run at `at` found a line at a time: written lines (by WrittenLineKeys) of keys in the range
// and not of the month `other_than`.
std::size_t RunByKeys(std::string_view text, std::size_t at, int first, int last, int other_than) {
  line_format::WrittenLineKeys keys;
  std::size_t pos = at;
  while (pos < text.size()) {
    std::size_t used = 0;
    const int key = keys.KeyOf(text.substr(pos), used);
    if (key == 0 || key < first || key >= last || key / 100 == other_than) break;
    pos += used;
  }
  return pos - at;
}

// Written lines of several days of several months, with texts of every length up to the longest,
// about three windows of the run finder long.
std::vector<std::string> WrittenLines() {
  std::vector<std::string> lines;
  std::size_t bytes = 0;
  for (int i = 0; bytes < 13000; ++i) {
    const int month = 1 + i / 90 % 12;
    const int day = 1 + i / 3 % 30;
    const std::size_t length = 1 + static_cast<std::size_t>(i * 7) % kMaxTextBytes;
    std::string text(length, static_cast<char>('a' + i % 26));
    if (i % 5 == 0) text[0] = '\x82', text.back() = '\xA0';
    lines.push_back(FormatScheduleEntry({1993 + i / 1080, month, day, i % 3, i % 2, i % 10, text}) +
                    "\r\n");
    bytes += lines.back().size();
  }
  return lines;
}

TEST(WrittenRunsTest, RunsAreThoseOfTheLineByLineReadingAroundEveryEdge) {
  const std::vector<std::string> lines = WrittenLines();
  // What takes the place of a line: lines that are not written, or written ones of the longest
  // text.
  const std::string t82(kMaxTextBytes, 'm');
  const std::vector<std::string> damages = {
      "1993  5  2 0 0 0 a b\r\n",
      "1993  5 02 0 0 0 ab\r\n",
      "1993  5  2 0 0 0 ab\n",
      "1993  5  2 0 0 0 ab\r",
      "1993  5  2 0 0 0 ab\r\r\n",
      "1993  5  2 0 0 0 a\x1A\r\n",
      "1993  5  2 0 0 0 " + t82 + "m\r\n",
      "1993  5  2 0 0 0 " + t82 + "\r\n",
      "1993\t5  2 0 0 0 ab\r\n",
      "\r\n",
      "1993  5  2 0 0 0 \r\n",
      "1993  5 32 0 0 0 ab\r\n",
      "1993  5  2 0 0 10 ab\r\n",
  };
  // The lines that start next to a block edge or a window edge.
  std::vector<std::size_t> places;
  std::size_t offset = 0;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::size_t end = offset + lines[i].size();
    if (offset / 64 != (end - 1) / 64 && (offset / 4096 != (end + 200) / 4096 || i % 9 == 0))
      places.push_back(i);
    offset = end;
  }
  places.push_back(lines.size() - 1);
  std::vector<std::string> texts;
  for (const std::size_t place : places) {
    for (const auto& damage : damages) {
      std::string text;
      for (std::size_t i = 0; i < lines.size(); ++i) text += i == place ? damage : lines[i];
      texts.push_back(text);
    }
  }
  // The whole text, and texts that end within a line (without its line end).
  std::string whole;
  for (const auto& line : lines) whole += line;
  for (std::size_t cut = 0; cut <= 30; ++cut) texts.push_back(whole.substr(0, whole.size() - cut));

  struct Range {
    int first, last, other_than;
  };
  const std::vector<Range> ranges = {
      {std::numeric_limits<int>::min(), std::numeric_limits<int>::max(), 0},
      {DateKey(1993, 3, 5), DateKey(1993, 9, 1), MonthKey(1993, 5)},
      {DateKey(1993, 2, 1), std::numeric_limits<int>::max(), MonthKey(1993, 2)},
  };
  for (const BlockScan scan :
       {BlockScan::kPortable, BlockScan::kSse2, BlockScan::kAvx2, BlockScan::kAvx512}) {
    if (!Supported(scan)) continue;
    for (const std::string& text : texts) {
      for (const Range& r : ranges) {
        // From every line start the rewrite asks at: after each run, and after each line read
        // by itself.
        line_format::WrittenRuns runs(text, scan);
        std::size_t at = 0;
        while (at < text.size()) {
          const std::size_t expected = RunByKeys(text, at, r.first, r.last, r.other_than);
          ASSERT_EQ(runs.RunAt(at, r.first, r.last, r.other_than), expected)
              << "scan " << static_cast<int>(scan) << ", at " << at << " of " << text.size()
              << ", range " << r.first << " to " << r.last;
          if (expected != 0) {
            at += expected;
            continue;
          }
          const std::string_view rest = std::string_view(text).substr(at);
          const std::size_t end = line_format::FindLineEnd(rest);
          at += end == std::string_view::npos ? rest.size()
                                              : end + line_format::LineEndLength(rest, end);
        }
      }
    }
  }
}

// --- Rewrites against a plain composition -----------------------------------------------------

// A rule as the file's rules say: what goes before an entry, and whether the entry stays.
struct PlainRule {
  std::function<bool(const ScheduleEntry&, std::vector<std::string>& insert)> on_entry;
  std::function<void(std::vector<std::string>& insert)> at_end = [](auto&) {};
};

// The physical lines of the bytes up to an end-of-file mark, each with its line end.
std::vector<std::string_view> PhysicalLines(std::string_view data) {
  std::vector<std::string_view> lines;
  while (!data.empty()) {
    std::size_t end = data.find_first_of("\r\n");
    if (end == std::string_view::npos) {
      end = data.size();
    } else {
      end += data.substr(end, 2) == "\r\n" ? 2 : 1;
    }
    lines.push_back(data.substr(0, end));
    data.remove_prefix(end);
  }
  return lines;
}

// The rewrite read line by line: every line that parses goes to the rule and comes out in the
// fixed layout, every other line (and the end from an end-of-file mark on) as it was; a last
// line without its line end gets one when a line is written after it.
std::string PlainComposition(std::string_view bytes, const PlainRule& rule) {
  const std::string_view data = bytes.substr(0, bytes.find('\x1A'));
  std::string out;
  bool open = false;
  const auto write = [&](const std::vector<std::string>& lines) {
    for (const auto& line : lines) {
      if (open) out += "\r\n";
      open = false;
      out += line + "\r\n";
    }
  };
  for (const std::string_view line : PhysicalLines(data)) {
    const auto entry = ParseScheduleEntry(line);
    if (!entry) {
      out += line;
      open = line.back() != '\r' && line.back() != '\n';
      continue;
    }
    std::vector<std::string> insert;
    const bool keep = rule.on_entry(*entry, insert);
    write(insert);
    if (keep) write({FormatScheduleEntry(*entry)});
  }
  std::vector<std::string> insert;
  rule.at_end(insert);
  write(insert);
  return out + std::string(bytes.substr(data.size()));
}

PlainRule PlainByPosition(int key, std::vector<std::string> lines) {
  auto written = std::make_shared<bool>(false);
  return {[=](const ScheduleEntry& e, std::vector<std::string>& insert) {
            if (DateKey(e) < key) return true;
            if (!*written) insert = lines;
            *written = true;
            return DateKey(e) != key;
          },
          [=](std::vector<std::string>& insert) {
            if (!*written) insert = lines;
          }};
}

PlainRule PlainInPlace(int key, std::vector<std::string> lines) {
  auto written = std::make_shared<bool>(false);
  return {[=](const ScheduleEntry& e, std::vector<std::string>& insert) {
    if (DateKey(e) != key) return true;
    if (!*written) insert = lines;
    *written = true;
    return false;
  }};
}

// One target day: its lines go before the first entry after it, while the day has room.
PlainRule PlainAppend(int key, std::vector<std::string> lines) {
  struct State {
    int held = 0;
    bool done = false;
  };
  auto state = std::make_shared<State>();
  const auto flush = [=](std::vector<std::string>& insert) {
    for (const auto& line : lines) {
      if (state->held++ < kMaxLinesPerDay) insert.push_back(line);
    }
    state->done = true;
  };
  return {[=](const ScheduleEntry& e, std::vector<std::string>& insert) {
            if (!state->done && DateKey(e) > key) flush(insert);
            if (!state->done && DateKey(e) == key) ++state->held;
            return true;
          },
          [=](std::vector<std::string>& insert) {
            if (!state->done) flush(insert);
          }};
}

PlainRule PlainDrop(std::function<bool(const ScheduleEntry&)> criterion) {
  return {[=](const ScheduleEntry& e, std::vector<std::string>&) { return !criterion(e); }};
}

// Written lines of the years from `year` on, more than two windows of the run finder long, with
// a line that is not quite written every few lines, so that runs end at every kind of line and
// next to block and window edges.
std::string LongRunsFrom(int year) {
  const std::vector<std::string> odd = {
      "a b\r\n", "x\n", "x\r", "x \r\n", "x\tx\r\n", std::string(kMaxTextBytes + 1, 'o') + "\r\n",
  };
  std::string bytes;
  for (int i = 0; bytes.size() < 9000; ++i) {
    const std::size_t length = 1 + static_cast<std::size_t>(i * 11) % kMaxTextBytes;
    ScheduleEntry e{year + i / 200, 1 + i / 20 % 10, 1 + i % 28, 0, 0, 0, std::string(length, 't')};
    if (i % 17 == 16) {
      bytes += FormatScheduleEntry({e.year, e.month, e.day, 1, 0, 0, ""});
      bytes += odd[static_cast<std::size_t>(i / 17) % odd.size()];
    } else {
      bytes += FormatScheduleEntry(e) + "\r\n";
    }
  }
  return bytes;
}

// The most lines a day can hold, as written.
std::string FullDay(const std::string& date) {
  std::string bytes;
  for (int i = 0; i < kMaxLinesPerDay; ++i) bytes += date + " 0 0 0 f" + std::to_string(i) + "\r\n";
  return bytes;
}

// The odd files: lines of the loaded month (June 1993), of the months beside it and of 1990, in
// many spellings.
std::vector<std::pair<const char*, std::string>> OddFiles() {
  const std::string t82(kMaxTextBytes, 'm');
  const std::string t83(kMaxTextBytes + 1, 'm');
  const std::string around = "1993  6  5 0 0 0 x\r\n1993  7  2 0 0 0 x\r\n";
  return {
      {"long runs before and after", LongRunsFrom(1990) + around + LongRunsFrom(1994)},
      {"full days",
       LongRunsFrom(1990) + FullDay("1993  6  5") + FullDay("1993  7  2") + LongRunsFrom(1994)},
      {"long runs to the end without a line end",
       around + LongRunsFrom(1994) + "1999 12 31 0 0 0 last"},
      {"long runs to an end-of-file mark",
       LongRunsFrom(1990) + around + "\x1A" + LongRunsFrom(1994)},
      {"as written",
       "1990  1  1 0 0 0 old\r\n1993  5 31 1 0 0 a\r\n1993  6  5 0 0 0 x\r\n"
       "1993  6  5 2 0 1 y\r\n1993  6 20 0 0 0 z\r\n1993  7  2 1 1 1 x\r\n"
       "1993  7  2 0 0 0 w\r\n1993  7  9 0 0 0 v\r\n1994  1  1 0 0 0 n\r\n"},
      {"heads with leading zeros and blanks",
       "1990 01 01 0 0 0 old\r\n 1993  6  5 0 0 0 x\r\n1993 07 02 0 0 0 x\r\n"
       "1993  7 02 1 0 0 w\r\n0993  7  2 0 0 0 q\r\n1993  7  2 0 0 0 ok\r\n"},
      {"LF line ends",
       "1990  1  1 0 0 0 old\n1993  6  5 0 0 0 x\n1993  7  2 0 0 0 x\n1993  7  3 0 0 0 u\n"},
      {"lone CR line ends",
       "1990  1  1 0 0 0 old\r1993  6  5 0 0 0 x\r1993  7  2 0 0 0 x\r\r\n\n1993  7  3 0 0 0 u\r"},
      {"tabs and blanks in and around the text",
       "1993\t7\t2\t0\t0\t0\tx\r\n1993  7  2 0 0 0 a\tb\r\n1993  7  2 0 0 0 a b\r\n"
       "1993  7  2 0 0 0 x  \r\n1993  7  3 0 0 0 u\t\r\n1993  6  5 0 0 0 x \r\n"},
      {"texts of the longest length and one more",
       "1993  6  5 0 0 0 " + t82 + "\r\n1993  7  2 0 0 0 " + t82 + "\r\n1993  7  2 0 0 0 " + t83 +
           "\r\n1993  7  3 0 0 0 " + t83 + "\r\n"},
      {"no line end at the end, an entry", "1993  6  5 0 0 0 x\r\n1993  7  2 0 0 0 x"},
      {"no line end at the end, not an entry", "1993  6  5 0 0 0 x\r\n1993  7  1 0 0 0 x\r\njunk"},
      {"an end-of-file mark",
       "1993  6  5 0 0 0 x\r\n1993  7  2 0 0 0 x\r\n\x1A"
       "1993  7  2 0 0 0 after\r\n"},
      {"an end-of-file mark inside a line", "1993  7  2 0 0 0 x\r\n1993  7  3 0 0 0 u\x1A\r\n"},
      {"an end-of-file mark after a line without its end",
       "1993  7  2 0 0 0 x\r\njunk\x1A"
       "1993  7  4 0 0 0 gone"},
      {"unreadable lines",
       "garbage\r\n1993  7  2 0 0 0\r\n1993 13  1 0 0 0 x\r\n1993  7 32 0 0 0 x\r\n"
       "1993  7  2 0 0 0 n"s +
           '\0' +
           "ul\r\n1993  7  0 0 0 0 x\r\n19933  7  2 0 0 0 x\r\n"
           "1993  7  2 10 0 0 x\r\n\r\n   \r\n1993  7  2 0 0 0 x\r\n"},
      {"days out of order",
       "1993  7  9 0 0 0 v\r\n1993  7  2 0 0 0 x\r\n1993  6 20 0 0 0 z\r\n1993  6  5 0 0 0 x\r\n"
       "1993  7  1 0 0 0 u\r\n1993  7  3 0 0 0 u\r\n1993  7  2 0 0 0 w\r\n"},
      {"lines of the days elsewhere in the file",
       "1993  6  5 0 0 0 x\r\n1993  7  2 0 0 0 x\r\n1993  8  1 0 0 0 a\r\n1994  1  1 0 0 0 b\r\n"
       "1993  6  5 1 0 0 late\r\n1993  7  2 1 0 0 late\r\n1993  6  7 0 0 0 late\r\n"},
      {"small years and other bytes", "   0  1  1 0 0 0 zero\r\n 999 12 31 0 0 0 " +
                                          std::string("\x81\x40\x7F", 3) + "\r\n1993  7  2 0 0 0 " +
                                          std::string("\x82\xA0", 2) +
                                          "\r\n1993  7  2 0 0 0 x\n\r"
                                          "1993  7  2 0 0 0 y\r\r\n"},
      {"empty", ""},
  };
}

// Rules of each kind on a day of the loaded month and on one of the next month.
struct RuleCase {
  const char* what;
  std::function<RewriteResult(ScheduleState&)> apply;
  std::function<PlainRule()> plain;
  bool digests_refreshed = true;  // the rewrite takes the written days as its loaded ones
};

std::vector<RuleCase> RuleCases() {
  const std::vector<std::string> june5 = {"1993  6  5 1 0 0 new", "1993  6  5 2 0 0 two"};
  const std::vector<std::string> july2 = {"1993  7  2 1 0 0 new"};
  const auto by_position = [](int y, int m, int d, std::vector<std::string> lines) {
    return [=](ScheduleState& s) { return ReplaceDayByPosition(s, y, m, d, lines); };
  };
  const auto in_place = [](int y, int m, int d, std::vector<std::string> lines) {
    return [=](ScheduleState& s) { return ReplaceDayInPlace(s, y, m, d, lines); };
  };
  const auto append = [](int y, int m, int d, std::vector<std::string> lines) {
    return [=](ScheduleState& s) {
      std::vector<DayAppend> targets = {{y, m, d, lines}};
      return AppendToDays(s, targets);
    };
  };
  const auto drop = [](std::function<bool(const ScheduleEntry&)> criterion) {
    return [=](ScheduleState& s) { return DropLines(s, criterion); };
  };
  const auto of_text = [](const ScheduleEntry& e) { return e.text == "x"; };
  const auto nothing = [](const ScheduleEntry&) { return false; };
  const int k65 = DateKey(1993, 6, 5);
  const int k72 = DateKey(1993, 7, 2);
  return {
      {"by position, loaded month", by_position(1993, 6, 5, june5),
       [=] { return PlainByPosition(k65, june5); }},
      {"by position, next month", by_position(1993, 7, 2, july2),
       [=] { return PlainByPosition(k72, july2); }},
      {"by position, nothing left", by_position(1993, 7, 2, {}),
       [=] { return PlainByPosition(k72, {}); }},
      {"in place, loaded month", in_place(1993, 6, 5, june5),
       [=] { return PlainInPlace(k65, june5); }},
      {"in place, next month", in_place(1993, 7, 2, july2),
       [=] { return PlainInPlace(k72, july2); }},
      {"append, loaded month", append(1993, 6, 5, june5), [=] { return PlainAppend(k65, june5); },
       false},
      {"append, next month", append(1993, 7, 2, july2), [=] { return PlainAppend(k72, july2); },
       false},
      {"drop by text", drop(of_text), [=] { return PlainDrop(of_text); }},
      {"drop nothing", drop(nothing), [=] { return PlainDrop(nothing); }},
  };
}

class RewriteReferenceTest : public testing_support::TempDirTest {
 protected:
  static std::optional<ino_t> Inode() {
    struct stat st {};
    if (::stat("YOTEIKA.DAT", &st) != 0) return std::nullopt;
    return st.st_ino;
  }
};

TEST_F(RewriteReferenceTest, EveryRuleWritesThePlainCompositionOnOddFiles) {
  for (const auto& [file, bytes] : OddFiles()) {
    for (const auto& rule : RuleCases()) {
      const std::string what = std::string(file) + ", " + rule.what;
      WriteFile("YOTEIKA.DAT", bytes);
      const auto before = Inode();
      ScheduleState s;
      LoadMonth(s, 1993, 6, MarksToLoad::kAllMonths);
      ASSERT_EQ(rule.apply(s), RewriteResult::kOk) << what;
      const std::string expected = PlainComposition(bytes, rule.plain());
      const std::string written = ReadFile("YOTEIKA.DAT");
      EXPECT_EQ(written, expected) << what;
      // A rewrite that changes nothing writes nothing.
      EXPECT_EQ(Inode() == before, expected == bytes) << what;

      // The days the rewrite now counts as loaded are those a load of the new file digests.
      if (!rule.digests_refreshed) continue;
      EXPECT_EQ(s.version.days, DigestDays(written, 1993, 6).days) << what;
      ScheduleState reloaded;
      LoadMonth(reloaded, 1993, 6, MarksToLoad::kAllMonths);
      EXPECT_EQ(s.version.days, reloaded.version.days) << what;
    }
  }
}

// Lines in the written layout and lines rewritten in it, taking turns, make the new content
// thousands of pieces: more than one call writes at once.
TEST_F(RewriteReferenceTest, ContentOfManyPiecesIsWrittenWhole) {
  std::string bytes;
  for (int i = 0; i < 3000; ++i) {
    const int day = 1 + i % 28;
    bytes += FormatScheduleEntry(
                 {1990 + i / 336, 1 + i / 28 % 12, day, 0, 0, 0, "t" + std::to_string(i)}) +
             (i % 2 == 0 ? "\r\n" : "\n");
  }
  WriteFile("YOTEIKA.DAT", bytes);
  ScheduleState s;
  LoadMonth(s, 1993, 6, MarksToLoad::kAllMonths);
  const std::vector<std::string> lines = {"1991  3  5 1 0 0 new"};
  ASSERT_EQ(ReplaceDayByPosition(s, 1991, 3, 5, lines), RewriteResult::kOk);
  EXPECT_EQ(ReadFile("YOTEIKA.DAT"),
            PlainComposition(bytes, PlainByPosition(DateKey(1991, 3, 5), lines)));
}

TEST_F(RewriteReferenceTest, ComposedDigestsAndChangesAreThoseOfTheNewBytes) {
  const std::vector<std::pair<int, int>> months = {{1993, 6}, {1993, 7}, {1990, 1}};
  for (const auto& [file, bytes] : OddFiles()) {
    for (const auto& [year, month] : months) {
      for (const int day : {2, 5, 31}) {
        const std::string what = std::string(file) + ", " + std::to_string(month) + "/" +
                                 std::to_string(day) + " of " + std::to_string(year);
        WriteFile("YOTEIKA.DAT", bytes);
        ScheduleState s;
        LoadMonth(s, year, month, MarksToLoad::kAllMonths);
        const DirectoryLock lock;
        const WriteAccess held{&lock};
        std::vector<DayAppend> targets = {
            {year, month, day, {FormatScheduleEntry({year, month, day, 1, 0, 0, "add"})}}};
        const PreparedRewrite p = PrepareAppendToDays(s, targets, held);
        ASSERT_EQ(p.result, RewriteResult::kOk) << what;
        EXPECT_EQ(p.old_bytes.View(), bytes) << what;
        const std::string new_bytes = p.NewBytes();
        EXPECT_EQ(p.Changes(), new_bytes != p.old_bytes.View()) << what;
        EXPECT_EQ(p.written_days.days, DigestDays(new_bytes, year, month).days) << what;
      }
    }
  }
}

}  // namespace
}  // namespace data

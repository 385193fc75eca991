// LoadMonth passes over most lines by their first bytes; these tests hold it to a plain
// reading of every line on files full of lines that begin in unusual ways.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "calendar/dates.h"
#include "data/category.h"
#include "data/schedule.h"
#include "support/temp_dir.h"

namespace data {
namespace {

// What a load gives, taken from the schedule state.
struct Loaded {
  std::vector<std::string> table;
  DayMarkArray previous{}, current{}, next{};
  std::array<bool, kDayIndexes> beyond{};
  bool operator==(const Loaded&) const = default;
};

Loaded FromState(const ScheduleState& s) {
  Loaded l;
  l.table.assign(s.MonthTable.begin(), s.MonthTable.begin() + (s.MonthTableLast + 1));
  l.previous = s.previous_marks;
  l.current = s.current_marks;
  l.next = s.next_marks;
  l.beyond = s.lines_beyond_table;
  return l;
}

// The load as the file's rules say, reading every line in order: lines of the month go into
// the table (216 at most) until a line of a month after the next one; marks for the three
// months until then; days with lines not in the table are flagged; a day the month does not
// have (30 February) is in neither.
Loaded PlainLoad(const std::string& bytes, int year, int month) {
  const calendar::Date prev = calendar::PreviousMonth(year, month);
  const calendar::Date next = calendar::NextMonth(year, month);
  const auto key = [](int y, int m) { return y * 100 + m; };
  Loaded l;
  bool past_next = false;
  ScheduleReader reader(bytes);
  ScheduleEntry e;
  while (reader.Next(e)) {
    const int k = key(e.year, e.month);
    const auto day = static_cast<std::size_t>(e.day);
    if (past_next || k > key(next.year, next.month)) {
      past_next = true;
      if (k == key(year, month) && e.day <= calendar::DaysInMonth(e.year, e.month))
        l.beyond[day] = true;
      continue;
    }
    if (e.day > calendar::DaysInMonth(e.year, e.month)) continue;
    const auto colour = CategoryColour(e.category);
    auto mark = [&](DayMarkArray& marks) {
      if (marks[day] == 0) marks[day] = colour;
    };
    if (k == key(prev.year, prev.month)) mark(l.previous);
    if (k == key(year, month)) {
      mark(l.current);
      if (l.table.size() < static_cast<std::size_t>(kMonthTableKept)) {
        l.table.push_back(FormatScheduleEntry(e));
      } else {
        l.beyond[day] = true;
      }
    }
    if (k == key(next.year, next.month)) mark(l.next);
  }
  return l;
}

// A line of the month in one of many spellings: the fixed layout, other blanks, leading
// zeros or blanks, tabs, lone CRs, damaged heads; most are lines the reading accepts.
std::string OddLine(std::mt19937& rng, int year, int month) {
  const int day = 1 + static_cast<int>(rng() % 31);
  const int category = static_cast<int>(rng() % 3);
  char buf[128];
  switch (rng() % 12) {
    case 0:
      std::snprintf(buf, sizeof buf, "%d %d %d %d 0 0 t", year, month, day, category);
      break;
    case 1:
      std::snprintf(buf, sizeof buf, "%04d %02d %02d %d 0 1 t", year, month, day, category);
      break;
    case 2:
      std::snprintf(buf, sizeof buf, " %4d %2d %2d %d 0 0 t", year, month, day, category);
      break;
    case 3:
      std::snprintf(buf, sizeof buf, "%4d\t%2d\t%2d\t%d\t0\t0\tt", year, month, day, category);
      break;
    case 4:
      std::snprintf(buf, sizeof buf, "%4d %2d %2d %d 0 0 t\r%4d %2d %2d 1 0 0 u", year, month, day,
                    category, year, month, day);
      break;
    case 5:
      std::snprintf(buf, sizeof buf, "%4d%2d %2d %d 0 0 t", year, month, day, category);
      break;
    case 6:
      std::snprintf(buf, sizeof buf, "%5d %2d %2d %d 0 0 t", year, month, day, category);
      break;
    case 7:
      std::snprintf(buf, sizeof buf, "%4d %2d", year, month);
      break;
    case 8:
      std::snprintf(buf, sizeof buf, "%4d 0%d %2d %d 0 0 t", year, month % 10, day, category);
      break;
    default:
      std::snprintf(buf, sizeof buf, "%4d %2d %2d %d 0 0 t%d", year, month, day, category,
                    static_cast<int>(rng() % 100));
      break;
  }
  return buf;
}

class LoadMonthReferenceTest : public testing_support::TempDirTest {
 protected:
  ScheduleState schedule_;
};

TEST_F(LoadMonthReferenceTest, EveryMonthLoadsAsAPlainReadingOfEveryLine) {
  std::mt19937 rng(19930609);
  // Months around the loaded ones, years of other widths, and the year ends.
  const std::vector<std::pair<int, int>> loads = {{1999, 12}, {2000, 1},  {2030, 11}, {2030, 12},
                                                  {1000, 1},  {9999, 12}, {999, 12},  {2029, 6}};
  for (int file = 0; file < 60; ++file) {
    std::string bytes;
    const bool ordered = file % 3 != 0;
    for (int i = 0; i < 900; ++i) {
      const auto& [ly, lm] = loads[rng() % loads.size()];
      int y = ly, m = lm + static_cast<int>(rng() % 5) - 2;
      if (ordered) {
        y = 1998 + i / 30;
        m = 1 + i % 12;
      }
      if (m < 1) m = 0 + static_cast<int>(rng() % 2) * 12;
      if (m > 12) m = 13 - static_cast<int>(rng() % 2) * 12;
      bytes += OddLine(rng, y, m);
      const int end = static_cast<int>(rng() % 4);
      bytes += end == 0 ? "\n" : end == 1 ? "\r" : "\r\n";
    }
    WriteFile("YOTEIKA.DAT", bytes);
    for (const auto& [y, m] : loads) {
      LoadMonth(schedule_, y, m, MarksToLoad::kAllMonths);
      EXPECT_EQ(FromState(schedule_), PlainLoad(bytes, y, m))
          << "file " << file << ", " << y << "-" << m;
    }
    for (int y = 1998; y <= 2029; y += 7) {
      for (int m = 1; m <= 12; m += 5) {
        LoadMonth(schedule_, y, m, MarksToLoad::kAllMonths);
        EXPECT_EQ(FromState(schedule_), PlainLoad(bytes, y, m))
            << "file " << file << ", " << y << "-" << m;
      }
    }
  }
}

// The first screen's load finds its months by a search on line starts. In a file in date order,
// however its lines are spelled, it loads what the plain reading loads; in any other file the
// whole file's reading that follows (ConfirmLoad) puts the plain reading's in its place.
TEST_F(LoadMonthReferenceTest, TheLoadBySearchIsThePlainReadingInADateOrderedFileAndIsMendedElse) {
  std::mt19937 rng(20261220);
  int searched_loads = 0;  // loads that read part of the file only
  int mended_loads = 0;
  const std::vector<std::pair<int, int>> loads = {{1995, 1},  {1995, 2},  {2012, 7},  {2012, 12},
                                                  {2013, 1},  {2031, 11}, {2031, 12}, {2032, 1},
                                                  {1994, 12}, {999, 12},  {2020, 2}};
  for (int file = 0; file < 24; ++file) {
    // Months 1995-01 to 2031-12 in order, some empty, each with lines of every spelling and,
    // between them, lines that are no entries at all.
    std::vector<std::string> lines;
    for (int y = 1995; y <= 2031; ++y) {
      for (int m = 1; m <= 12; ++m) {
        const int count = static_cast<int>(rng() % 9);
        for (int i = 0; i < count; ++i) {
          lines.push_back(rng() % 3 == 0
                              ? OddLine(rng, y, m)
                              : FormatScheduleEntry({y, m, 1 + static_cast<int>(rng() % 31),
                                                     static_cast<int>(rng() % 3), 0, 0,
                                                     "t" + std::to_string(i)}));
          if (rng() % 40 == 0) lines.push_back(rng() % 2 == 0 ? "; a comment" : "");
        }
      }
    }
    // A third of the files are out of order by hand: a line moved to the other end, an end
    // mark amid the lines, a line of a loaded month at the start.
    const bool ordered = file % 3 != 0;
    if (!ordered) {
      const std::size_t from = rng() % lines.size();
      const std::string moved = lines[from];
      lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(from));
      switch (file % 9) {
        case 0:
          lines.insert(lines.begin(), moved);
          lines.insert(lines.begin(), FormatScheduleEntry({2012, 12, 5, 1, 0, 0, "x"}));
          break;
        case 3:
          lines.push_back(moved);
          lines.push_back(FormatScheduleEntry({1995, 1, 9, 2, 0, 0, "y"}));
          break;
        default:
          lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(rng() % lines.size()), "\x1a");
          break;
      }
    }
    std::string bytes;
    for (const auto& line : lines) {
      const int end = static_cast<int>(rng() % 6);
      bytes += line + (end == 0 ? "\n" : end == 1 ? "\r" : "\r\n");
    }
    WriteFile("YOTEIKA.DAT", bytes);
    for (const auto& [y, m] : loads) {
      const Loaded plain = PlainLoad(std::string(BeforeEndMark(bytes)), y, m);
      schedule_ = ScheduleState{};
      ASSERT_EQ(LoadMonthBySearch(schedule_, y, m, MarksToLoad::kAllMonths), LoadResult::kLoaded);
      if (ordered) {
        EXPECT_EQ(FromState(schedule_), plain) << "file " << file << ", " << y << "-" << m;
      }
      const ScheduleState searched = schedule_;
      const std::optional<LoadResult> mended = ConfirmLoad(schedule_, MarksToLoad::kAllMonths);
      searched_loads += searched.unconfirmed ? 1 : 0;
      mended_loads += mended ? 1 : 0;
      if (ordered) {
        EXPECT_FALSE(mended) << "file " << file << ", " << y << "-" << m;
      }
      EXPECT_EQ(FromState(schedule_), plain) << "file " << file << ", " << y << "-" << m;
      EXPECT_EQ(mended.has_value(), !(FromState(searched) == plain) ||
                                        !(searched.version.days == schedule_.version.days))
          << "file " << file << ", " << y << "-" << m;
      EXPECT_FALSE(ConfirmLoad(schedule_, MarksToLoad::kAllMonths));
      // The digests a later rewrite compares are the whole file's.
      ScheduleState whole;
      LoadMonth(whole, y, m, MarksToLoad::kAllMonths);
      EXPECT_EQ(schedule_.version.days, whole.version.days)
          << "file " << file << ", " << y << "-" << m;
    }
  }
  // The files are large enough for the search to pass over most of them, and the hand-made
  // disorder misleads it.
  EXPECT_GT(searched_loads, 200);
  EXPECT_GT(mended_loads, 5);
}

// A file that cannot be read past the months the search found counts as unreadable once the
// whole file is read, as it does for LoadMonth.
TEST_F(LoadMonthReferenceTest, AFileUnreadableAfterTheSearchedMonthsIsUnreadableOnceConfirmed) {
  std::string bytes;
  for (int y = 2000; y <= 2030; ++y) {
    for (int m = 1; m <= 12; ++m) bytes += FormatScheduleEntry({y, m, 3, 0, 0, 0, "line"}) + "\r\n";
  }
  WriteFile("YOTEIKA.DAT", bytes);
  ASSERT_EQ(LoadMonthBySearch(schedule_, 2010, 6, MarksToLoad::kAllMonths), LoadResult::kLoaded);
  EXPECT_TRUE(schedule_.unconfirmed);  // the search did not read the whole file
  EXPECT_EQ(schedule_.MonthTableLast, 0);
  std::remove("YOTEIKA.DAT");
  ASSERT_EQ(::mkdir("YOTEIKA.DAT", 0755), 0);  // read as a file, a directory fails
  EXPECT_EQ(ConfirmLoad(schedule_, MarksToLoad::kAllMonths), LoadResult::kUnreadable);
  EXPECT_EQ(schedule_.ScheduleFileMissing, 1);
  EXPECT_EQ(schedule_.MonthTableLast, -1);
}

// The entries a reader of a window of days from a date sees, as the advance notices and the
// weekly view read them: the entries of real days of the window in file order, until the first
// one after it.
std::vector<std::string> Window(
    const std::function<void(const std::function<bool(const ScheduleEntry&)>&)>& read,
    const calendar::Date& from) {
  const auto key = [](const ScheduleEntry& e) {
    return static_cast<std::int64_t>(calendar::FirstDaySerial(e.year, e.month)) + e.day;
  };
  const std::int64_t start =
      static_cast<std::int64_t>(calendar::FirstDaySerial(from.year, from.month)) + from.day;
  std::vector<std::string> seen;
  read([&](const ScheduleEntry& e) {
    if (e.year < 1901 || e.day > calendar::DaysInMonth(e.year, e.month)) return true;
    if (key(e) >= start + 8) return false;
    if (key(e) >= start) seen.push_back(FormatScheduleEntry(e));
    return true;
  });
  return seen;
}

TEST_F(LoadMonthReferenceTest, WindowsAndDigestsFromAMonthAreThoseOfAPlainReading) {
  std::mt19937 rng(20301220);
  const std::vector<std::pair<int, int>> months = {{1999, 12}, {2000, 1}, {2030, 12},
                                                   {2029, 6},  {999, 12}, {9999, 12}};
  for (int file = 0; file < 40; ++file) {
    std::string bytes;
    const bool ordered = file % 3 != 0;
    for (int i = 0; i < 600; ++i) {
      const auto& [my, mm] = months[rng() % months.size()];
      int y = my, m = mm + static_cast<int>(rng() % 5) - 2;
      if (ordered) {
        y = 1998 + i / 20;
        m = 1 + i % 12;
      }
      if (m < 1) m = 12;
      if (m > 12) m = 1;
      bytes += OddLine(rng, y, m);
      const int end = static_cast<int>(rng() % 4);
      bytes += end == 0 ? "\n" : end == 1 ? "\r" : "\r\n";
    }
    WriteFile("YOTEIKA.DAT", bytes);
    const auto plain = [&bytes](const std::function<bool(const ScheduleEntry&)>& visit) {
      ScheduleReader reader(bytes);
      ScheduleEntry e;
      while (reader.Next(e) && visit(e)) {
      }
    };
    for (const auto& [y, m] : months) {
      for (const int day : {1, 20, 28}) {
        const calendar::Date from{y, m, day};
        const auto passing = [&](const std::function<bool(const ScheduleEntry&)>& visit) {
          EXPECT_TRUE(ForEachEntryFromMonth(y, m, visit));
        };
        EXPECT_EQ(Window(passing, from), Window(plain, from))
            << "file " << file << ", from " << y << "-" << m << "-" << day;
      }
      DayDigests digests;
      plain([&](const ScheduleEntry& e) {
        if (e.year == y && e.month == m) digests.Add(e);
        return true;
      });
      EXPECT_EQ(DigestDays(bytes, y, m).days, digests.days)
          << "file " << file << ", " << y << "-" << m;
    }
  }
}

// A rewrite that drops nothing writes every line read as an entry anew in the fixed layout
// (those already in it come out as they were) and keeps every other line as it was.
TEST_F(LoadMonthReferenceTest, ARewriteWritesEveryEntryAsThePlainReadingFormatsIt) {
  std::mt19937 rng(19890108);
  for (int file = 0; file < 30; ++file) {
    std::string bytes;
    for (int i = 0; i < 300; ++i) {
      bytes += file % 2 == 0 ? OddLine(rng, 1998 + i / 12, 1 + i % 12)
                             : FormatScheduleEntry({1998 + i / 12, 1 + i % 12, 1 + i % 28, 0, 0, 0,
                                                    "t" + std::to_string(i)});
      const int end = static_cast<int>(rng() % 4);
      bytes += file % 2 == 1 || end >= 2 ? "\r\n" : end == 0 ? "\n" : "\r";
    }
    WriteFile("YOTEIKA.DAT", bytes);
    std::string expected;
    std::string_view rest = bytes;
    ScheduleEntry e;
    while (!rest.empty()) {
      std::size_t end = rest.find_first_of("\r\n");
      const std::size_t length = end == std::string_view::npos   ? rest.size()
                                 : rest.substr(end, 2) == "\r\n" ? end + 2
                                                                 : end + 1;
      const auto entry = ParseScheduleEntry(rest.substr(0, end));
      expected +=
          entry ? FormatScheduleEntry(*entry) + "\r\n" : std::string(rest.substr(0, length));
      rest.remove_prefix(length);
    }
    schedule_ = ScheduleState{};
    const RewriteResult result = DropLines(schedule_, [](const ScheduleEntry&) { return false; });
    EXPECT_EQ(result, RewriteResult::kOk) << "file " << file;
    EXPECT_EQ(ReadFile("YOTEIKA.DAT"), expected) << "file " << file;
  }
}

}  // namespace
}  // namespace data

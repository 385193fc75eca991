// --import-ics on a table of odd and hostile files, through the real binary on a data
// directory that already holds lines: what each file adds, what the report says, the exit
// status, and that nothing already there is ever lost. Local times are checked against GNU
// date's reading of the same zone.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <map>
#include <sstream>
#include <vector>

#include "ical/ical_shell.h"

namespace ical_testing {
namespace {

// Three of the five lines fall on 8 August 2026, so that day has room for four more before it
// holds seven. 二つ目 has category 1 here, while the event of that name in the seven-lines-a-day case
// would get category 2 and is still reported as 既存: the category does not make it a different
// line. The text ends its lines with a bare LF and is compared through Lines, which drops the CR
// of the real file.
constexpr const char* kBaseSchedule =
    "2026  3 11 0 0 0 既存の予定\n"
    "2026  8  8 0 0 0 一つ目\n"
    "2026  8  8 1 0 0 二つ目\n"
    "2026  8  8 2 0 0 三つ目\n"
    "2027  6  1 0 0 0 来年の予定\n";
// The first digit is the kind of rule. The cases below expect 1 for yearly, 2 for monthly, 3 for
// weekly (Friday is 4 there) and 4 for a birthday, which has its year right after the digit.
constexpr const char* kBaseRecurring = "1 1 1 元日\n";
constexpr const char* kBaseFuzzy = "0 0 0 既存の案\n";

// A Berlin zone under a name libical has no zone for, so only the file's VTIMEZONE can read it.
constexpr const char* kBerlinZone =
    "BEGIN:VTIMEZONE\n"
    "TZID:Custom Berlin\n"
    "BEGIN:DAYLIGHT\n"
    "TZOFFSETFROM:+0100\n"
    "TZOFFSETTO:+0200\n"
    "TZNAME:CEST\n"
    "DTSTART:19700329T020000\n"
    "RRULE:FREQ=YEARLY;BYMONTH=3;BYDAY=-1SU\n"
    "END:DAYLIGHT\n"
    "BEGIN:STANDARD\n"
    "TZOFFSETFROM:+0200\n"
    "TZOFFSETTO:+0100\n"
    "TZNAME:CET\n"
    "DTSTART:19701025T030000\n"
    "RRULE:FREQ=YEARLY;BYMONTH=10;BYDAY=-1SU\n"
    "END:STANDARD\n"
    "END:VTIMEZONE\n";

// Expects text with bare LF. A CR already in the input would be doubled, so the builders below all
// work in LF and Calendar converts once at the end.
std::string Crlf(const std::string& lf) {
  std::string out;
  for (char c : lf) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

// The body must be empty or end with a newline, otherwise END:VCALENDAR would be glued to its last
// line.
std::string Calendar(const std::string& body) {
  return Crlf("BEGIN:VCALENDAR\nVERSION:2.0\nPRODID:-//test//odd files//EN\n" + body +
              "END:VCALENDAR\n");
}

// A component with the given lines, a DTSTAMP and a UID of its own (from its lines).
std::string Component(const std::string& kind, const std::string& lines,
                      const std::string& uid = "") {
  // The hash only has to be stable within one run, since Check imports the same string each time.
  // Two components with the same lines would get the same UID. An explicit uid is for components
  // that must share one, such as a series and its moved instance.
  const std::string id = uid.empty() ? std::to_string(std::hash<std::string>()(lines)) : uid;
  return "BEGIN:" + kind + "\nUID:" + id + "@test\nDTSTAMP:20260101T000000Z\n" + lines +
         "END:" + kind + "\n";
}
// Adds no DTSTART or SUMMARY, so a case can leave either out and test what the import says about
// it.
std::string Event(const std::string& lines) { return Component("VEVENT", lines); }
std::string Todo(const std::string& lines) { return Component("VTODO", lines); }

// "YYYY M D HH:MM" of a wall-clock time in a zone, read in Tokyo by GNU date.
std::string TokyoTimeOf(const std::string& zone, const std::string& when) {
  // The outer TZ sets the zone of the output, the TZ="..." inside the date string the zone in
  // which `when` is read. New York 2026-03-10 20:00 is already on summer time (UTC-4), so it is
  // midnight UTC and gives "2026 3 11 09:00". Neither argument may contain a single quote, which
  // would end the shell's quoting.
  return Shell("TZ=" + std::string(kTimeZone) + " date -d 'TZ=\"" + zone + "\" " + when +
               "' '+%Y %-m %-d %H:%M'")
      .out;
}

// A schedule line in the layout of the file, from "YYYY M D HH:MM" and the rest.
std::string LineAt(const std::string& local, int category, int secret, int notice,
                   const std::string& text) {
  // The zeros and the empty time stay if date printed nothing usable. The expected line then has
  // year 0 and the comparison in Check fails.
  int y = 0, m = 0, d = 0;
  char time[8] = "";
  // %5s takes at most five characters and the final NUL, which fits in time[8], and it stops
  // before a newline that follows the time.
  std::sscanf(local.c_str(), "%d %d %d %5s", &y, &m, &d, time);
  char head[64];
  // The time is the start of the text, with no blank between them: "2026 3 11 09:00" with category
  // 2 and 会議 gives "2026  3 11 2 0 0 09:00会議".
  std::snprintf(head, sizeof head, "%4d %2d %2d %d %d %d %s", y, m, d, category, secret, notice,
                time);
  return head + text;
}

// A newline at the very end adds no empty last line, but blank lines in between are kept. It reads
// the LF text of the constants and the CRLF text of the files alike, so both can be compared line
// by line.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    out.push_back(line);
  }
  return out;
}

// The lines of `after` that are not the lines of `before`, which must all still be there, in
// their order.
std::vector<std::string> Added(const std::string& before, const std::string& after) {
  // Walks `after` once, with `kept` at the next old line to be found. From {a, b} and {a, x, b} it
  // returns {x}. If an old line is lost or moved, `kept` stops there, the old lines after it are
  // returned as added, and the check at the end fails.
  const std::vector<std::string> old = Lines(before);
  std::vector<std::string> added;
  std::size_t kept = 0;
  for (const std::string& line : Lines(after)) {
    if (kept < old.size() && line == old[kept]) {
      ++kept;
    } else {
      added.push_back(line);
    }
  }
  // EXPECT and not ASSERT, because a fatal gtest assertion can only be used in a function that
  // returns void.
  EXPECT_EQ(kept, old.size()) << "a line that was there is gone";
  return added;
}

// Each line seven times, as a day full of one line.
std::vector<std::string> SevenTimes(const std::vector<std::string>& lines) {
  // Keeps the copies of a line together, as the schedule keeps the lines of one day together. The
  // every-second case needs this: the first seven starts of a day, 00:00:00 to 00:00:06, all print
  // as 00:00 and fill the day.
  std::vector<std::string> out;
  for (const std::string& line : lines) out.insert(out.end(), 7, line);
  return out;
}

// One row of a table. The rows are brace lists in field order, so an empty {} stands for a file
// that gets no new line, and swapping two of the vector fields would silently change what the rows
// mean.
struct Case {
  // Also the name of the case's directory under dir_, so it must be a valid file name and unique
  // within its test.
  std::string name;
  // May hold bytes that are not UTF-8, or a NUL, as the refused files do.
  std::string file;  // the bytes of the file
  std::string args;  // more options
  // Expected exit status: 0 when the file was taken as it is, 1 when the import went through but
  // something was changed, left out or did not fit, 2 when the whole file was refused. A line that
  // is already there does not raise it.
  int status;
  // The order is that of YOTEIKA.DAT, not of the .ics. In utc-and-floating the second event comes
  // first, because 20:00 UTC on 1 April is 05:00 on 2 April in Tokyo.
  std::vector<std::string> schedule;   // lines added to YOTEIKA.DAT, in file order
  // In the order of the events in the .ics: the case with simple rules expects the kinds 3, 1, 2,
  // 4, unsorted.
  std::vector<std::string> recurring;  // to YOTEIKA.CAL
  std::vector<std::string> fuzzy;      // to YOTEIKA.fzy
  // Each part is searched for on its own, so neither their order nor other text in the report is
  // checked.
  std::vector<std::string> report;     // parts of the report
};

class IcalImportTest : public IcalShellTest {
 protected:
  // Runs the same import three times on one seeded directory: dry, for real, and again. The order
  // matters, as the dry run must see the untouched files and the last run the result of the
  // second. All checks are EXPECTs, so one failing case does not stop the rest of its table.
  void Check(const Case& c) {
    SCOPED_TRACE(c.name);
    const fs::path data = dir_ / c.name;
    fs::create_directories(data);
    Spit(data / "YOTEIKA.DAT", DosFile(kBaseSchedule));
    // The recurring file is seeded under its upper-case name, and the added lines are expected
    // under that same name.
    Spit(data / "YOTEIKA.CAL", DosFile(kBaseRecurring));
    Spit(data / "YOTEIKA.fzy", DosFile(kBaseFuzzy));
    Spit(data / "in.ics", c.file);
    // Raw bytes, not decoded text, so the later comparisons also notice a change of encoding or
    // line ends.
    const std::string before_dat = Slurp(data / "YOTEIKA.DAT");

    // A dry run has to end with the status of the real run, so a script can rely on it beforehand.
    const Outcome dry = Yoteika("--import-ics in.ics --dry-run " + c.args, data);
    EXPECT_EQ(dry.status, c.status) << dry.out << dry.err;
    EXPECT_EQ(Slurp(data / "YOTEIKA.DAT"), before_dat) << "a dry run writes nothing";

    const Outcome o = Yoteika("--import-ics in.ics " + c.args, data);
    EXPECT_EQ(o.status, c.status) << o.out << o.err;
    EXPECT_EQ(Added(kBaseSchedule, Utf8(Slurp(data / "YOTEIKA.DAT"))), c.schedule) << o.out;
    EXPECT_EQ(Added(kBaseRecurring, Utf8(Slurp(data / "YOTEIKA.CAL"))), c.recurring) << o.out;
    EXPECT_EQ(Added(kBaseFuzzy, Utf8(Slurp(data / "YOTEIKA.fzy"))), c.fuzzy) << o.out;
    for (const std::string& part : c.report)
      EXPECT_NE(o.out.find(part), std::string::npos) << part << "\n" << o.out;
    // The dry run told the same, in the future tense.
    EXPECT_EQ(Lines(dry.out).size(), Lines(o.out).size());
    // Covers the refused files too: with nothing to add, the schedule must not be rewritten, even
    // with the same content. The seeding makes no YOTEIKA.BAK, so one found here would come from
    // an import.
    if (c.schedule.empty() && c.recurring.empty() && c.fuzzy.empty()) {
      EXPECT_EQ(Slurp(data / "YOTEIKA.DAT"), before_dat);
      EXPECT_FALSE(fs::exists(data / "YOTEIKA.BAK"));
    } else if (!c.schedule.empty()) {
      // However many lines were added, the backup holds none of them. Saving the schedule in two
      // steps would leave a half-changed copy here. Cases that add only recurring or fuzzy lines
      // check nothing about the backup.
      EXPECT_EQ(Slurp(data / "YOTEIKA.BAK"), before_dat);  // the backup of the one change
    }
    // Importing the same file again changes nothing.
    const std::string dat = Slurp(data / "YOTEIKA.DAT"), cal = Slurp(data / "YOTEIKA.CAL"),
                      fzy = Slurp(data / "YOTEIKA.fzy");
    // Expansions, cut texts and replaced characters must all be recognised as already present, or
    // this run would add them a second time.
    const Outcome again = Yoteika("--import-ics in.ics " + c.args, data);
    EXPECT_EQ(Slurp(data / "YOTEIKA.DAT"), dat);
    EXPECT_EQ(Slurp(data / "YOTEIKA.CAL"), cal);
    EXPECT_EQ(Slurp(data / "YOTEIKA.fzy"), fzy);
    // A repeat of a clean import is clean too. For the other cases the status of the repeat is
    // left open and only the files are compared.
    if (c.status == 0) {
      EXPECT_EQ(again.status, 0) << again.out;
    }
  }
};

// The Berlin events lie around the changes of 29 March and 25 October 2026. Noon on 28 March is
// UTC+1, so 20:00 in Tokyo; on 30 March it is UTC+2, so 19:00; on 25 October the clocks went back
// at 03:00, so noon gives 20:00 again. A floating time is taken as it stands, and so is one in an
// unknown zone, but that one is reported and gives status 1.
TEST_F(IcalImportTest, TimeZonesDaylightSavingAndFloatingTimes) {
  const Case cases[] = {
      {"zone-date-change",
       Calendar(Event("DTSTART;TZID=America/New_York:20260310T200000\n"
                      "DTEND;TZID=America/New_York:20260310T210000\nSUMMARY:会議\n")),
       "",
       0,
       {LineAt(TokyoTimeOf("America/New_York", "2026-03-10 20:00"), 2, 0, 0, "会議")},
       {},
       {},
       {"追加 2026-03-11 [その他] 09:00会議"}},
      {"vtimezone-dst",
       Calendar(kBerlinZone +
                Event("DTSTART;TZID=\"Custom Berlin\":20260328T120000\nSUMMARY:冬時間\n") +
                Event("DTSTART;TZID=\"Custom Berlin\":20260330T120000\nSUMMARY:夏時間\n") +
                Event("DTSTART;TZID=\"Custom Berlin\":20261025T120000\nSUMMARY:冬に戻る\n")),
       "",
       0,
       {LineAt(TokyoTimeOf("Europe/Berlin", "2026-03-28 12:00"), 2, 0, 0, "冬時間"),
        LineAt(TokyoTimeOf("Europe/Berlin", "2026-03-30 12:00"), 2, 0, 0, "夏時間"),
        LineAt(TokyoTimeOf("Europe/Berlin", "2026-10-25 12:00"), 2, 0, 0, "冬に戻る")},
       {},
       {},
       {}},
      {"utc-and-floating",
       Calendar(Event("DTSTART:20260401T200000Z\nSUMMARY:世界標準時\n") +
                Event("DTSTART:20260401T100000\nSUMMARY:どこでも十時\n")),
       "",
       0,
       {"2026  4  1 2 0 0 10:00どこでも十時",
        LineAt(TokyoTimeOf("UTC", "2026-04-01 20:00"), 2, 0, 0, "世界標準時")},
       {},
       {},
       {}},
      {"unknown-zone",
       Calendar(Event("DTSTART;TZID=Mars/Olympus:20260901T100000\nSUMMARY:火星\n")),
       "",
       1,
       {"2026  9  1 2 0 0 10:00火星"},
       {},
       {},
       {"時間帯 Mars/Olympus が分からない"}},
  };
  for (const Case& c : cases) Check(c);
}

TEST_F(IcalImportTest, MultiDayEventsAndRules) {
  // Endless weekly, monthly and yearly rules that the recurring table can express become one line
  // there; rules with an end or an exception, and daily ones, are expanded into dated lines. The
  // first kind must therefore leave the schedule list empty.
  const Case cases[] = {
      {"all-day-span",
       Calendar(Event("DTSTART;VALUE=DATE:20260501\nDTEND;VALUE=DATE:20260504\nSUMMARY:連休\n")),
       "",
       0,
       {"2026  5  1 2 0 0 連休", "2026  5  2 2 0 0 連休", "2026  5  3 2 0 0 連休"},
       {},
       {},
       {"追加 2026-05-01～2026-05-03 [その他] 連休"}},
      {"timed-span-to-midnight",
       Calendar(Event("DTSTART:20260601T220000\nDTEND:20260603T000000\nSUMMARY:夜行\n") +
                Event("DTSTART:20260610T230000\nDURATION:PT2H\nSUMMARY:夜勤\n")),
       "",
       0,
       {"2026  6  1 2 0 0 22:00夜行", "2026  6  2 2 0 0 夜行", "2026  6 10 2 0 0 23:00夜勤",
        "2026  6 11 2 0 0 夜勤"},
       {},
       {},
       {}},
      {"count",
       Calendar(Event("DTSTART;VALUE=DATE:20260710\nRRULE:FREQ=DAILY;COUNT=3\nSUMMARY:研修\n")),
       "",
       0,
       {"2026  7 10 2 0 0 研修", "2026  7 11 2 0 0 研修", "2026  7 12 2 0 0 研修"},
       {},
       {},
       {"(3 回)"}},
      {"until-byday-set",
       Calendar(
           Event("DTSTART:20260706T090000\nRRULE:FREQ=WEEKLY;BYDAY=MO,WE;UNTIL=20260716T000000\n"
                 "SUMMARY:朝会\n")),
       "",
       0,
       {"2026  7  6 2 0 0 09:00朝会", "2026  7  8 2 0 0 09:00朝会", "2026  7 13 2 0 0 09:00朝会",
        "2026  7 15 2 0 0 09:00朝会"},
       {},
       {},
       {}},
      {"nth-weekday-with-exdate",
       Calendar(Event("DTSTART;VALUE=DATE:20260113\nRRULE:FREQ=MONTHLY;BYDAY=2TU;COUNT=4\n"
                      "EXDATE;VALUE=DATE:20260210\nSUMMARY:定例\n")),
       "",
       0,
       {"2026  1 13 2 0 0 定例", "2026  3 10 2 0 0 定例", "2026  4 14 2 0 0 定例"},
       {},
       {},
       {}},
      {"moved-instance",
       Calendar(Component("VEVENT",
                          "DTSTART;VALUE=DATE:20260907\nRRULE:FREQ=WEEKLY;COUNT=3\nSUMMARY:面談\n",
                          "weekly") +
                Component("VEVENT",
                          "RECURRENCE-ID;VALUE=DATE:20260914\nDTSTART;VALUE=DATE:20260915\n"
                          "SUMMARY:面談\n",
                          "weekly")),
       "",
       0,
       {"2026  9  7 2 0 0 面談", "2026  9 15 2 0 0 面談", "2026  9 21 2 0 0 面談"},
       {},
       {},
       {}},
      {"window-limits-only-expansions",
       Calendar(Event("DTSTART;VALUE=DATE:20200101\nRRULE:FREQ=DAILY\nEXDATE;VALUE=DATE:20270102\n"
                      "SUMMARY:日課\n") +
                Event("DTSTART;VALUE=DATE:19990101\nSUMMARY:昔の予定\n")),
       "--from 2027-01-01 --to R9.1.4",
       0,
       {"1999  1  1 2 0 0 昔の予定", "2027  1  1 2 0 0 日課", "2027  1  3 2 0 0 日課",
        "2027  1  4 2 0 0 日課"},
       {},
       {},
       {}},
      {"every-second",
       Calendar(Event("DTSTART:20260101T000000\nRRULE:FREQ=SECONDLY\nSUMMARY:秒\n")),
       "",
       1,
       SevenTimes(
           {"2026  1  1 2 0 0 00:00秒", "2026  1  2 2 0 0 00:00秒", "2026  1  3 2 0 0 00:00秒"}),
       {},
       {},
       {"繰り返しが多すぎる", "満杯"}},
      {"unreadable-parts",
       Calendar(Event("DTSTART;VALUE=DATE:20260102\nRRULE:FREQ=BOGUS\nFOO;BAR=1:x\n"
                      "DTEND:garbage\nSUMMARY:壊れた行\n") +
                Event("DTSTART;VALUE=DATE:20260103\nRRULE:FREQ=YEARLY;BYMONTH=2;BYMONTHDAY=30\n"
                      "SUMMARY:ない日\n")),
       "",
       1,
       {"2026  1  2 2 0 0 壊れた行", "2026  1  3 2 0 0 ない日"},
       {},
       {},
       {"読めない部分を除きました: Can't parse as RECUR value", "RRULE) が読めない"}},
      {"simple-rules-become-recurring-lines",
       Calendar(
           Event("DTSTART;VALUE=DATE:20260102\nRRULE:FREQ=WEEKLY;BYDAY=FR\nSUMMARY:週末の掃除\n") +
           Event("DTSTART:20260505T090000\nRRULE:FREQ=YEARLY\nSUMMARY:子供の日 の準備\n") +
           Event("DTSTART;VALUE=DATE:20260131\nRRULE:FREQ=MONTHLY;BYMONTHDAY=31\nSUMMARY:月末\n") +
           Event("DTSTART;VALUE=DATE:19800808\nRRULE:FREQ=YEARLY\nDESCRIPTION:1980年生まれ\n"
                 "SUMMARY:鈴木一郎\n")),
       "",
       0,
       {},
       {"3    4週末の掃除", "1 5 5 09:00子供の日 の準備", "2  31 月末", "41980 8 8 鈴木一郎"},
       {},
       {"追加 毎週 金曜日 週末の掃除", "追加 誕生日 1980年8月8日 鈴木一郎"}},
  };
  for (const Case& c : cases) Check(c);
}

TEST_F(IcalImportTest, TextsFlagsAndWhatDoesNotFit) {
  // 512,000 bytes in a property that does not reach the schedule line: the size alone must neither
  // stop the import nor raise the status.
  const std::string huge_description(500 * 1024, 'x');
  std::string folded;
  // In iCalendar a line that begins with a blank continues the one before, so the reader joins
  // these pieces of 70 characters into one value again.
  for (std::size_t i = 0; i < huge_description.size(); i += 70)
    folded += (i == 0 ? "DESCRIPTION:" : " ") + huge_description.substr(i, 70) + "\n";
  // One unfolded line of 170,000 characters, 510,000 bytes in UTF-8.
  std::string huge_summary = "SUMMARY:";
  for (int i = 0; i < 170000; ++i) huge_summary += "あ";
  // What is left of the huge summary: あ takes two bytes in Shift-JIS, so 41 of them fill the 82
  // bytes named in the report.
  const std::string fortyone_a = [] {
    std::string s;
    for (int i = 0; i < 41; ++i) s += "あ";
    return s;
  }();
  // "A\x01" and "B" are separate literals because B is a hex digit and would be read as part of
  // the escape. Dated lines get full-width blanks, while the recurring line ＊rm -rf ~ keeps its
  // ASCII ones. In seven-lines-a-day, 8 August starts with three lines, takes four more and
  // refuses 八つ目; the trip of 7 to 9 August still gets its other two days.
  const Case cases[] = {
      {"huge-description",
       Calendar(Event("DTSTART;VALUE=DATE:20260720\n" + folded + "SUMMARY:大きな説明\n")),
       "",
       0,
       {"2026  7 20 2 0 0 大きな説明"},
       {},
       {},
       {}},
      {"huge-summary",
       Calendar(Event("DTSTART;VALUE=DATE:20260721\n" + huge_summary + "\n")),
       "",
       1,
       {"2026  7 21 2 0 0 " + fortyone_a},
       {},
       {},
       {"82 バイトで切りました"}},
      {"control-bytes-blanks-and-no-shift-jis",
       Calendar(Event("DTSTART;VALUE=DATE:20260722\nSUMMARY:A\x01"
                      "B\x1b[2JC\n") +
                Event("DTSTART;VALUE=DATE:20260723\nSUMMARY:Team meeting\\nnow\n") +
                Event("DTSTART;VALUE=DATE:20260724\nSUMMARY:絵文字😀\n")),
       "",
       1,
       {"2026  7 22 2 0 0 A〓B〓[2JC", "2026  7 23 2 0 0 Team　meeting　now",
        "2026  7 24 2 0 0 絵文字〓"},
       {},
       {},
       {"Shift-JIS にない文字を〓にしました", "空白を全角の空白にしました"}},
      {"never-a-reservation",
       Calendar(Event("DTSTART;VALUE=DATE:20260808\nRRULE:FREQ=YEARLY\nSUMMARY:*rm -rf ~\n") +
                Event("DTSTART;VALUE=DATE:20260725\nSUMMARY:*echo\n") + Todo("SUMMARY:*ls\n")),
       "",
       1,
       {"2026  7 25 2 0 0 ＊echo"},
       {"1 8 8 ＊rm -rf ~"},
       {"2 0 0 ＊ls"},
       {"先頭の * を ＊ にしました"}},
      {"categories-class-alarm",
       Calendar(Event("DTSTART;VALUE=DATE:20260726\nCATEGORIES:Work,仕事\nCLASS:CONFIDENTIAL\n"
                      "SUMMARY:機密\n") +
                Event("DTSTART;VALUE=DATE:20260726\nCATEGORIES:プライベート\nCLASS:PUBLIC\n"
                      "SUMMARY:散歩\nBEGIN:VALARM\nACTION:AUDIO\nTRIGGER:-PT15M\nEND:VALARM\n") +
                Event("DTSTART;VALUE=DATE:20260726\nCATEGORIES:Holiday\nSUMMARY:休み\n")),
       "",
       0,
       {"2026  7 26 0 1 0 機密", "2026  7 26 1 0 1 散歩", "2026  7 26 2 0 0 休み"},
       {},
       {},
       {}},
      {"seven-lines-a-day",
       Calendar(Event("DTSTART;VALUE=DATE:20260808\nSUMMARY:四つ目\n") +
                Event("DTSTART;VALUE=DATE:20260808\nSUMMARY:二つ目\n") +  // there already
                Event("DTSTART;VALUE=DATE:20260808\nSUMMARY:五つ目\n") +
                Event("DTSTART;VALUE=DATE:20260808\nSUMMARY:六つ目\n") +
                Event("DTSTART;VALUE=DATE:20260808\nSUMMARY:七つ目\n") +
                Event("DTSTART;VALUE=DATE:20260808\nSUMMARY:八つ目\n") +
                Event("DTSTART;VALUE=DATE:20260807\nDTEND;VALUE=DATE:20260810\nSUMMARY:旅行\n")),
       "",
       1,
       {"2026  8  7 2 0 0 旅行", "2026  8  8 2 0 0 四つ目", "2026  8  8 2 0 0 五つ目",
        "2026  8  8 2 0 0 六つ目", "2026  8  8 2 0 0 七つ目", "2026  8  9 2 0 0 旅行"},
       {},
       {},
       {"既存 2026-08-08 [その他] 二つ目", "満杯 2026-08-08 [その他] 八つ目",
        "満杯 2026-08-07～2026-08-09 [その他] 旅行 (2 行追加): 7 行ある日には入りません: "
        "2026-08-08"}},
      {"todos",
       Calendar(Todo("SUMMARY:本を読む\nCATEGORIES:プライベート\nCLASS:PRIVATE\n") +
                Todo("SUMMARY:締切のある仕事\nDUE;VALUE=DATE:20260801\n") +
                Todo("SUMMARY:済んだこと\nSTATUS:COMPLETED\n") + Todo("SUMMARY:案1\n") +
                Todo("SUMMARY:案2\n") + Todo("SUMMARY:案3\n") + Todo("SUMMARY:案4\n") +
                Todo("SUMMARY:案5\n") + Todo("SUMMARY:案6\n") +
                "BEGIN:VJOURNAL\nUID:j@test\nSUMMARY:日記\nEND:VJOURNAL\n" +
                Event("DTSTART;VALUE=DATE:20260727\nSTATUS:CANCELLED\nSUMMARY:中止\n") +
                Event("SUMMARY:日付なし\n") + Event("DTSTART;VALUE=DATE:20260727\n")),
       "",
       1,
       {},
       {},
       {"1 1 0 本を読む", "2 0 0 案1", "2 0 0 案2", "2 0 0 案3", "2 0 0 案4", "2 0 0 案5"},
       {"省略 締切のある仕事: 期日のある ToDo は取り込みません", "省略 済んだこと",
        "満杯 ファジー [その他] 案6: ファジー予定は 7 件までです", "省略 日記", "省略 中止",
        "省略 日付なし: 開始日時 (DTSTART) がありません", "件名 (SUMMARY) がありません"}},
  };
  for (const Case& c : cases) Check(c);
}

// The holder keeps the lock for 3 seconds. The import starts after 0.5, when flock has had time to
// take it, and is stopped 1 second later, well before the release. 124 is the status timeout gives
// when the time ran out, so an import that ignored the lock or gave up by itself would show
// another one.
TEST_F(IcalImportTest, AnImportWaitsForTheDirectoryLock) {
  Spit(dir_ / "YOTEIKA.DAT", DosFile(kBaseSchedule));
  Spit(dir_ / "in.ics", Calendar(Event("DTSTART;VALUE=DATE:20260729\nSUMMARY:会議\n")));
  const std::string before = Slurp(dir_ / "YOTEIKA.DAT");
  // Another program holds the lock (an flock on the directory) longer than the import waits.
  const Outcome waited = Shell("flock " + Quoted(dir_.string()) + " sleep 3 & sleep 0.5; cd " +
                               Quoted(dir_.string()) + " && TZ=" + kTimeZone +
                               " timeout 1 " YOTEIKA_BINARY_DIR "/yoteika --import-ics in.ics");
  EXPECT_EQ(waited.status, 124) << waited.out;  // still waiting when it was stopped
  EXPECT_EQ(Slurp(dir_ / "YOTEIKA.DAT"), before);
  // The same command without the time limit. If the lock is still held at this point, the import
  // has to wait for it and then succeed.
  const Outcome free = Yoteika("--import-ics in.ics");
  EXPECT_EQ(free.status, 0) << free.out;
  EXPECT_EQ(Added(kBaseSchedule, Utf8(Slurp(dir_ / "YOTEIKA.DAT"))),
            std::vector<std::string>{"2026  7 29 2 0 0 会議"});
}

// Each case must end with status 2 and add nothing, which sends Check into its branch for an
// unchanged schedule and no backup. So events that could be read before the bad spot must not be
// imported either.
TEST_F(IcalImportTest, FilesRefusedWholeWriteNothing) {
  // Valid by itself, so each file made from it is refused for the one thing done to it. The NUL
  // goes in after 40 bytes, inside the PRODID line, as the two lines before take 17 and 13 bytes.
  const std::string good = Calendar(Event("DTSTART;VALUE=DATE:20260728\nSUMMARY:会議\n"));
  std::string junk;
  // Every byte value but 0, which has a case and a message of its own.
  for (int i = 1; i < 256; ++i) junk += static_cast<char>(i);
  const Case cases[] = {
      {"shift-jis", Sjis(good), "", 2, {}, {}, {}, {"UTF-8 のテキストではありません"}},
      {"latin-1",
       Calendar(Event("DTSTART;VALUE=DATE:20260728\nSUMMARY:caf\xe9\n")),
       "",
       2,
       {},
       {},
       {},
       {"UTF-8"}},
      {"truncated",
       good.substr(0, good.find("SUMMARY")),
       "",
       2,
       {},
       {},
       {},
       {"途中で切れています"}},
      {"no-end",
       good.substr(0, good.find("END:VCALENDAR")),
       "",
       2,
       {},
       {},
       {},
       {"途中で切れています"}},
      {"not-icalendar",
       "hello\nworld\n",
       "",
       2,
       {},
       {},
       {},
       {"iCalendar (BEGIN:VCALENDAR) ではありません"}},
      {"empty", "", "", 2, {}, {}, {}, {"ではありません"}},
      {"nul-byte",
       good.substr(0, 40) + std::string(1, '\0') + good.substr(40),
       "",
       2,
       {},
       {},
       {},
       {"NUL"}},
      {"binary", junk + junk, "", 2, {}, {}, {}, {"UTF-8"}},
  };
  for (const Case& c : cases) Check(c);
  // A file that cannot be read at all, and bad options.
  EXPECT_EQ(Yoteika("--import-ics /nonexistent.ics").status, 2);
  // Refused options: a window that ends before it begins, a word that is not a date, an import
  // option on an export and the reverse, and two actions at once.
  EXPECT_EQ(Yoteika("--import-ics x.ics --from 2027-01-01 --to 2026-01-01").status, 2);
  EXPECT_EQ(Yoteika("--import-ics x.ics --from tomorrow").status, 2);
  EXPECT_EQ(Yoteika("--export-ics x.ics --dry-run").status, 2);
  EXPECT_EQ(Yoteika("--import-ics x.ics --omit-secret").status, 2);
  EXPECT_EQ(Yoteika("--import-ics x.ics --export-vdir v").status, 2);
  // Check works in subdirectories, so dir_ itself was never given a schedule in this test; one
  // found here would have been made by a refused command.
  EXPECT_FALSE(fs::exists(dir_ / "YOTEIKA.DAT"));
}

}  // namespace
}  // namespace ical_testing

// Export and import through the real binary: the fixture's files come back from an export
// imported into an empty directory, through one file and through a vdir; what the export
// writes (UIDs, flags, folding); and a second iCalendar reader (python3-icalendar) sees every
// event on the days the agenda lists it.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <regex>
#include <sstream>
#include <vector>

#include "ical/ical_shell.h"

namespace ical_testing {
namespace {

// The UID and SUMMARY of each component of an exported calendar, in order.
std::vector<std::pair<std::string, std::string>> UidsAndSummaries(const std::string& ics) {
  std::vector<std::pair<std::string, std::string>> out;
  std::istringstream in(ics);
  std::string uid;
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.rfind("UID:", 0) == 0) uid = line.substr(4);
    if (line.rfind("SUMMARY:", 0) == 0) out.emplace_back(uid, line.substr(8));
  }
  return out;
}

std::string UidOf(const std::string& ics, const std::string& summary, int nth = 0) {
  for (const auto& [uid, s] : UidsAndSummaries(ics))
    if (s == summary && nth-- == 0) return uid;
  return {};
}

class IcalRoundTripTest : public IcalShellTest {
 protected:
  void SetUp() override {
    IcalShellTest::SetUp();
    from_ = dir_ / "from";
    to_ = dir_ / "to";
    WriteFixture(from_);
    fs::create_directories(to_);
  }
  // The fixture's files as they came back in `to_`.
  void ExpectFixtureIn(const fs::path& to) {
    EXPECT_EQ(Utf8(Slurp(to / "YOTEIKA.DAT")), Utf8(Slurp(from_ / "YOTEIKA.DAT")));
    EXPECT_EQ(Slurp(to / "YOTEIKA.DAT"), Slurp(from_ / "YOTEIKA.DAT"));
    EXPECT_EQ(Slurp(to / "YOTEIKA.fzy"), Slurp(from_ / "YOTEIKA.fzy"));
    EXPECT_EQ(Utf8(Slurp(to / "yoteika.cal")), Utf8(DosFile(kFixtureRecurringImported)));
  }
  fs::path from_, to_;
};

TEST_F(IcalRoundTripTest, ExportThenImportIntoAnEmptyDirectoryGivesTheFilesBack) {
  // The FILE is seen from where the program was started, not from the data directory.
  const Outcome exported = Yoteika("-D from --export-ics plans.ics", dir_);
  ASSERT_EQ(exported.status, 0) << exported.err;
  const Outcome imported = Yoteika("-D to --import-ics plans.ics", dir_);
  EXPECT_EQ(imported.status, 0) << imported.out << imported.err;
  ExpectFixtureIn(to_);
  EXPECT_NE(imported.out.find("追加 2026-12-31 [仕事] 年末の挨拶を部長に"), std::string::npos)
      << imported.out;
  EXPECT_NE(imported.out.find("YOTEIKA.DAT に 11 行, YOTEIKA.CAL に 12 行, YOTEIKA.fzy に 4 件"),
            std::string::npos)
      << imported.out;

  // A second import finds everything there and writes nothing, not even a backup.
  const std::string dat = Slurp(to_ / "YOTEIKA.DAT");
  const Outcome again = Yoteika("--import-ics ../plans.ics", to_);
  EXPECT_EQ(again.status, 0) << again.out;
  EXPECT_EQ(again.out.find("追加 "), std::string::npos) << again.out;
  EXPECT_NE(again.out.find("既存 毎年 2月29日 閏日の記念日"), std::string::npos) << again.out;
  ExpectFixtureIn(to_);
  EXPECT_FALSE(fs::exists(to_ / "YOTEIKA.BAK"));

  // Standard output and standard input stand for the file as "-".
  const Outcome to_stdout = Yoteika("--export-ics -", from_);
  EXPECT_EQ(to_stdout.out, Slurp(dir_ / "plans.ics"));
  fs::create_directories(dir_ / "piped");
  EXPECT_EQ(Yoteika("--import-ics -", dir_ / "piped", "", dir_ / "plans.ics").status, 0);
  ExpectFixtureIn(dir_ / "piped");
}

TEST_F(IcalRoundTripTest, ThroughAVdirTheOrderOfEveryFileComesBack) {
  const Outcome exported = Yoteika("--export-vdir ../vdir", from_);
  ASSERT_EQ(exported.status, 0) << exported.err;
  EXPECT_NE(exported.out.find("書き出し 27 件"), std::string::npos) << exported.out;
  // One file per item, named by its UID.
  int files = 0;
  for (const auto& entry : fs::directory_iterator(dir_ / "vdir")) {
    ++files;
    const std::string text = Slurp(entry.path());
    EXPECT_NE(text.find("UID:" + entry.path().stem().string() + "\r\n"), std::string::npos);
  }
  EXPECT_EQ(files, 27);  // 11 entries, 12 recurring events, 4 plans
  const Outcome imported = Yoteika("--import-vdir ../vdir", to_);
  EXPECT_EQ(imported.status, 0) << imported.out;
  ExpectFixtureIn(to_);
}

TEST_F(IcalRoundTripTest, TheExportCarriesFlagsCategoriesAndAlarmsInFoldedLines) {
  // A long text, so that its SUMMARY is folded.
  Spit(from_ / "YOTEIKA.DAT",
       Slurp(from_ / "YOTEIKA.DAT") + DosFile("2099 12 31 2 0 0 "
                                              "とても長い予定の説明で八十二バイトになるまで続けて書"
                                              "いてある文字列ですねえ本当に\n"));
  const Outcome o = Yoteika("--export-ics -", from_);
  ASSERT_EQ(o.status, 0) << o.err;
  const std::string& ics = o.out;
  EXPECT_EQ(ics.rfind("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//YOTEIKA//", 0), 0u);
  std::istringstream lines(ics);
  bool folded = false;
  for (std::string line; std::getline(lines, line);) {
    ASSERT_FALSE(line.empty());
    EXPECT_EQ(line.back(), '\r') << "every line ends in CR LF";
    EXPECT_LE(line.size() - 1, 75u) << line;
    folded = folded || line[0] == ' ';
  }
  EXPECT_TRUE(folded);
  // The secret entry with the notice flag, in its category.
  const std::string uid = UidOf(ics, "年末の挨拶を部長に");
  const std::size_t at = ics.find("UID:" + uid);
  const std::string event = ics.substr(at, ics.find("END:VEVENT", at) - at);
  for (const char* part :
       {"DTSTART;VALUE=DATE:20261231\r\n", "DTEND;VALUE=DATE:20270101\r\n", "CATEGORIES:仕事\r\n",
        "CLASS:PRIVATE\r\n", "BEGIN:VALARM\r\n", "ACTION:DISPLAY\r\n", "TRIGGER:-P7D\r\n"})
    EXPECT_NE(event.find(part), std::string::npos) << part << event;
  // Recurring events with their rules; a birthday from its year of birth.
  for (const char* part :
       {"DTSTART;VALUE=DATE:20000229\r\nDTEND;VALUE=DATE:20000301\r\nRRULE:FREQ=YEARLY\r\n"
        "SUMMARY:閏日の記念日\r\n",
        "RRULE:FREQ=MONTHLY\r\nSUMMARY:給料日\r\n", "DTSTART;VALUE=DATE:20000107\r\n",
        "DTSTART;VALUE=DATE:19900102\r\nDTEND;VALUE=DATE:19900103\r\nRRULE:FREQ=YEARLY\r\n"
        "SUMMARY:山田花子\r\nDESCRIPTION:1990年生まれ\r\n",
        "BEGIN:VTODO\r\n"})
    EXPECT_NE(ics.find(part), std::string::npos) << part;
  // Execution reservations and comments are commands and notes, not events.
  EXPECT_EQ(ics.find("backup.sh"), std::string::npos);
  EXPECT_EQ(ics.find("echo hello"), std::string::npos);
  EXPECT_EQ(ics.find("コメント"), std::string::npos);
  EXPECT_EQ(ics.find("DUE"), std::string::npos);

  const Outcome omitted = Yoteika("--export-ics - --omit-secret", from_);
  EXPECT_EQ(omitted.status, 0);
  for (const char* secret : {"プレゼントの購入", "年末の挨拶を部長に", "秘密の会議", "PRIVATE"})
    EXPECT_EQ(omitted.out.find(secret), std::string::npos) << secret;
  EXPECT_NE(omitted.out.find("実家に帰省が"), std::string::npos);
}

TEST_F(IcalRoundTripTest, UidsStayWhileTheirItemIsUnchanged) {
  const std::string before = Yoteika("--export-ics -", from_).out;
  // Same files, same export (the clock is pinned, so DTSTAMP agrees too).
  EXPECT_EQ(Yoteika("--export-ics -", from_).out, before);
  std::map<std::string, int> seen;
  for (const auto& [uid, summary] : UidsAndSummaries(before)) EXPECT_EQ(++seen[uid], 1) << uid;

  // Flags and category changed, a line put on top of the day, another text edited.
  std::string dat = kFixtureSchedule;
  const auto replace = [&dat](const std::string& from, const std::string& to) {
    dat.replace(dat.find(from), from.size(), to);
  };
  replace("2026 12 31 1 1 0 プレゼントの購入", "2026 12 31 0 0 1 プレゼントの購入");
  replace("2026 12 30 0 0 1 大掃除\n", "2026 12 30 0 0 1 大掃除\n2026 12 31 2 0 0 新しい予定\n");
  replace("最後の日", "最後の日です");
  Spit(from_ / "YOTEIKA.DAT", DosFile(dat));
  const std::string after = Yoteika("--export-ics -", from_).out;

  for (const char* same :
       {"プレゼントの購入", "実家に帰省が", "年末の挨拶を部長に", "大掃除", "給料日", "ｶｲｷﾞの準備"})
    EXPECT_EQ(UidOf(after, same), UidOf(before, same)) << same;
  EXPECT_EQ(UidOf(after, "実家に帰省が", 1), UidOf(before, "実家に帰省が", 1));
  EXPECT_NE(UidOf(after, "実家に帰省が", 1), UidOf(after, "実家に帰省が", 0));
  EXPECT_NE(UidOf(after, "最後の日です"), UidOf(before, "最後の日"));
}

// The exported calendar read by python3-icalendar, its rules expanded by python3-dateutil:
// every event on the dates the agenda lists for the fixture.
TEST_F(IcalRoundTripTest, ASecondReaderSeesEveryEventOnItsDate) {
  ASSERT_EQ(Shell("/usr/bin/python3 -c 'import icalendar, dateutil'").status, 0)
      << "python3-icalendar is missing (make test-deps installs it)";
  ASSERT_EQ(Yoteika("--export-ics ../plans.ics", from_).status, 0);
  constexpr int kDays = 800;  // from 2026-12-01, over 29 February 2028
  const Outcome read =
      Shell("/usr/bin/python3 " YOTEIKA_SOURCE_DIR "/tests/ical/second_reader.py " +
            (dir_ / "plans.ics").string() + " 2026-12-01 " + std::to_string(kDays));
  ASSERT_EQ(read.status, 0) << read.err;

  const Outcome agenda = Yoteika(
      "--agenda 2026-12-01 --days " + std::to_string(kDays) + " --reveal --format=tsv", from_);
  ASSERT_EQ(agenda.status, 0) << agenda.err;
  std::vector<std::string> expected;
  std::istringstream rows(agenda.out);
  const std::regex age("^[0-9]+歳の");
  for (std::string row; std::getline(rows, row);) {
    std::vector<std::string> f;
    std::istringstream cells(row);
    for (std::string cell; std::getline(cells, cell, '\t');) f.push_back(cell);
    if (f.size() < 5 || f[1] == "holiday" || f[1] == "reservation" || f[1] == "day") continue;
    expected.push_back(f[0] + "\t" + std::regex_replace(f[4], age, ""));
  }
  std::vector<std::string> seen;
  std::istringstream lines(read.out);
  for (std::string line; std::getline(lines, line);) seen.push_back(line);
  std::sort(expected.begin(), expected.end());
  std::sort(seen.begin(), seen.end());
  EXPECT_GT(expected.size(), 200u);
  EXPECT_EQ(seen, expected);
}

}  // namespace
}  // namespace ical_testing

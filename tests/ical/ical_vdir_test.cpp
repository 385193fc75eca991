// --export-vdir and --import-vdir on a real directory: one file per item, rewritten only when
// its item changed, and only this data directory's own files removed.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>

#include "ical/ical_shell.h"

namespace ical_testing {
namespace {

// The inode of each file of the directory, by name.
std::map<std::string, ino_t> Inodes(const fs::path& dir) {
  std::map<std::string, ino_t> out;
  for (const auto& entry : fs::directory_iterator(dir)) {
    struct stat st {};
    ::stat(entry.path().c_str(), &st);
    out[entry.path().filename().string()] = st.st_ino;
  }
  return out;
}

// The name of the item file whose SUMMARY is the text; empty when there is none.
std::string FileOf(const fs::path& dir, const std::string& summary) {
  for (const auto& entry : fs::directory_iterator(dir))
    if (Slurp(entry.path()).find("\r\nSUMMARY:" + summary + "\r\n") != std::string::npos)
      return entry.path().filename().string();
  return {};
}

constexpr const char* kForeignItem =
    "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//phone//EN\r\nBEGIN:VEVENT\r\n"
    "UID:phone-1\r\nDTSTAMP:20260101T000000Z\r\nDTSTART;VALUE=DATE:20261224\r\n"
    "SUMMARY:電話で入れた予定\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";

class IcalVdirTest : public IcalShellTest {
 protected:
  void SetUp() override {
    IcalShellTest::SetUp();
    data_ = dir_ / "data";
    vdir_ = dir_ / "vdir";
    WriteFixture(data_);
  }
  fs::path data_, vdir_;
};

TEST_F(IcalVdirTest, AnExportRewritesWhatChangedAndRemovesOnlyItsOwnFiles) {
  const Outcome first = Yoteika("--export-vdir ../vdir", data_);
  ASSERT_EQ(first.status, 0) << first.err;
  EXPECT_NE(first.out.find("書き出し 27 件, 変更なし 0 件, 削除 0 件"), std::string::npos);
  const auto inodes = Inodes(vdir_);
  ASSERT_EQ(inodes.size(), 27u);
  EXPECT_FALSE(FileOf(vdir_, "大掃除").empty());

  // Unchanged items keep their files as they are.
  const Outcome same = Yoteika("--export-vdir ../vdir", data_);
  EXPECT_NE(same.out.find("書き出し 0 件, 変更なし 27 件, 削除 0 件"), std::string::npos)
      << same.out;
  EXPECT_EQ(Inodes(vdir_), inodes);

  // Files of others: a phone's item, an item another data directory exported, anything else.
  Spit(vdir_ / "phone-1.ics", kForeignItem);
  WriteFixture(dir_ / "other");
  Spit(dir_ / "other" / "YOTEIKA.DAT", DosFile("2026 12 25 0 0 0 よその予定\n"));
  ASSERT_EQ(Yoteika("--export-vdir ../other-vdir", dir_ / "other").status, 0);
  const std::string others = FileOf(dir_ / "other-vdir", "よその予定");
  fs::copy_file(dir_ / "other-vdir" / others, vdir_ / others);
  Spit(vdir_ / "broken.ics", "not a calendar");
  Spit(vdir_ / "notes.txt", "mine");

  // One entry gone, one changed in a flag only.
  std::string dat = kFixtureSchedule;
  dat.erase(dat.find("2026 12 30 0 0 1 大掃除\n"), std::string("2026 12 30 0 0 1 大掃除\n").size());
  dat.replace(dat.find("1 1 0 プレゼントの購入"), 5, "1 0 0");
  Spit(data_ / "YOTEIKA.DAT", DosFile(dat));
  const std::string present = FileOf(vdir_, "プレゼントの購入");
  const Outcome changed = Yoteika("--export-vdir ../vdir", data_);
  EXPECT_NE(changed.out.find("書き出し 1 件, 変更なし 25 件, 削除 1 件"), std::string::npos)
      << changed.out;
  EXPECT_TRUE(FileOf(vdir_, "大掃除").empty());
  EXPECT_EQ(FileOf(vdir_, "プレゼントの購入"), present);  // the same item, the same file
  EXPECT_EQ(Slurp(vdir_ / present).find("CLASS:PRIVATE"), std::string::npos);
  EXPECT_EQ(Slurp(vdir_ / "phone-1.ics"), kForeignItem);
  EXPECT_TRUE(fs::exists(vdir_ / others));
  EXPECT_EQ(Slurp(vdir_ / "broken.ics"), "not a calendar");
  EXPECT_EQ(Slurp(vdir_ / "notes.txt"), "mine");

  // A data file that cannot be read exports nothing, so no file is taken for gone. (Root reads
  // any file: the program then runs as nobody.)
  const auto before = Inodes(vdir_);
  fs::permissions(data_ / "YOTEIKA.DAT", fs::perms::none);
  for (const fs::path& d : {dir_, data_, vdir_}) fs::permissions(d, fs::perms::all);
  const std::string as_nobody =
      ::geteuid() == 0 ? "setpriv --reuid=65534 --regid=65534 --clear-groups" : "";
  const Outcome unreadable = Yoteika("--export-vdir ../vdir", data_, as_nobody);
  EXPECT_EQ(unreadable.status, 1);
  EXPECT_NE(unreadable.err.find("YOTEIKA.DAT を読めません"), std::string::npos) << unreadable.err;
  EXPECT_EQ(Inodes(vdir_), before);
}

TEST_F(IcalVdirTest, AnImportReadsEveryItemFileAndPassesOverBadOnes) {
  ASSERT_EQ(Yoteika("--export-vdir ../vdir", data_).status, 0);
  Spit(vdir_ / "phone-1.ics", kForeignItem);
  Spit(vdir_ / "broken.ics", "BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\n");
  const fs::path empty = dir_ / "empty";
  fs::create_directories(empty);
  const Outcome o = Yoteika("--import-vdir ../vdir", empty);
  EXPECT_EQ(o.status, 1) << o.out;
  EXPECT_NE(o.out.find("取り込めません broken.ics: 途中で切れています"), std::string::npos)
      << o.out;
  EXPECT_NE(o.out.find("追加 2026-12-24 [その他] 電話で入れた予定"), std::string::npos);
  std::string expected = kFixtureSchedule;
  expected.insert(expected.find("2026 12 30"), "2026 12 24 2 0 0 電話で入れた予定\n");
  EXPECT_EQ(Utf8(Slurp(empty / "YOTEIKA.DAT")), Utf8(DosFile(expected)));
  EXPECT_EQ(Slurp(empty / "YOTEIKA.fzy"), Slurp(data_ / "YOTEIKA.fzy"));

  const std::string dat = Slurp(empty / "YOTEIKA.DAT");
  const Outcome again = Yoteika("--import-vdir ../vdir", empty);
  EXPECT_EQ(again.status, 1);  // the broken file still is
  EXPECT_EQ(Slurp(empty / "YOTEIKA.DAT"), dat);
  EXPECT_EQ(Yoteika("--import-vdir ../nonexistent", empty).status, 2);
}

}  // namespace
}  // namespace ical_testing

// The modes YOTEIKA and EVTADD run from the shell, through the real binaries on a fixture
// directory: the agenda, the search, --init, the data directory and the option statuses.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/iconv_reference.h"
#include "support/locales.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

// Runs the built yoteika and evtadd through the shell and compares exit status, standard output
// and standard error with what is expected. Run captures the three in an Outcome; WriteFixture
// fills the temporary directory with a table, dated entries, recurring events and undated plans.
// The expected texts depend on that fixture and on the pinned clock together, so a change to
// either touches several tests. A test that needs a different table writes it after WriteFixture
// and before Run.
struct Outcome {
  int status = -1;
  std::string out;
  std::string err;
};

// Binary mode keeps line ends and Shift_JIS bytes as they stand; a file that cannot be opened
// reads as an empty string.
std::string Slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// UTF-8 text in another charset.
std::string Convert(const std::string& utf8, const std::string& charset) {
  return testing_support::Iconv(charset.c_str(), "UTF-8", utf8);
}

using testing_support::DosFile;
std::string Sjis(const std::string& utf8) { return testing_support::ShiftJis(utf8); }

class ShellModesTest : public testing_support::TempDirTest {
 protected:
  // Runs the program in the test's directory (or `where`) with the environment prefix, the clock
  // pinned to 2026-12-31 10:00.
  Outcome Run(const std::string& program, const std::string& args, const std::string& env = "",
              const fs::path& where = {}, const fs::path& input = "/dev/null") {
    // The captures stay in the test's directory even when the program runs elsewhere, so they
    // never appear in the directory a test inspects for new files.
    const fs::path out = dir_ / ".out", err = dir_ / ".err";
    // An inherited YOTEIKA_DIR is dropped first, and the test's own settings follow LANG, so they
    // can replace it or set YOTEIKA_DIR again. The redirections take effect after the cd, which is
    // why their paths must not be relative. args goes in unquoted: the shell splits it, and
    // callers quote what must stay whole.
    const std::string command =
        "cd '" + (where.empty() ? dir_ : where).string() + "' && env -u YOTEIKA_DIR LANG=C.UTF-8 " +
        env + " " YOTEIKA_SOURCE_DIR "/tests/support/pinned_clock '2026-12-31 10:00:00' " +
        YOTEIKA_BINARY_DIR "/" + program + " " + args + " <'" + input.string() + "' >'" +
        out.string() + "' 2>'" + err.string() + "'";
    // system returns a wait status, not the exit code; a command ended by a signal or never
    // started is reported as -1.
    const int raw = std::system(command.c_str());
    Outcome o;
    o.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    o.out = Slurp(out);
    o.err = Slurp(err);
    // Removed so that a later Run whose cd fails, and so writes no captures, cannot read the
    // output of this one.
    fs::remove(out);
    fs::remove(err);
    return o;
  }

  void WriteFixture() {
    WriteFile("YOTEIKA.TBL", DosFile("CALENDAR\nMODERN\nSECRET\n秘密です。\n"));
    // The digits after the date are the category, the secret flag and the mark shown as *: 0 0 1
    // on 30 December comes out as 仕事 with a star, 1 1 0 on the 31st as a hidden プライベート entry.
    WriteFile("YOTEIKA.DAT", DosFile("2023  5  3 1 0 0 家族で会議が\n"
                                     "2026 12 30 0 0 1 大掃除\n"
                                     "2026 12 31 1 1 0 プレゼントの購入\n"
                                     "2026 12 31 1 0 0 実家に帰省が\n"
                                     "2027  1  1 2 0 0 初詣に神社で参拝が\n"
                                     "2027  1  2 0 0 0 ＡＢＣ社の訪問\n"));
    // Fields have fixed widths after the leading kind digit: 11231 is kind 1 on 12/31, and 41990 1
    // 2 is a birthday of 1990-01-02. In the weekly line the 4 is Friday, counted from Monday as 0.
    WriteFile("YOTEIKA.CAL", DosFile("11231 *backup.sh\n"
                                     "1 1 1 年賀状の確認\n"
                                     "41990 1 2 山田花子\n"
                                     "3    4週報の会議\n"
                                     "; コメント\n"));
    WriteFile("YOTEIKA.fzy", DosFile("0 0 0 ｶｲｷﾞの準備\n1 1 0 秘密の会議\n2 0 0 会議室の予約\n"));
  }
};

TEST_F(ShellModesTest, AgendaOverTheYearEnd) {
  WriteFixture();
  const Outcome o = Run("yoteika", "--agenda 2026-12-30 --days 4");
  EXPECT_EQ(o.status, 0) << o.err;
  // The clock stands at 31 December, so the entry of the 30th is in the past tense and those from
  // the 31st on are not. A text ending in が is completed with あります, another with です. The birthday
  // gives 2027 - 1990 = 37.
  EXPECT_EQ(o.out,
            "2026-12-30(水) 令和8年12月30日\n"
            "  仕事         * 大掃除でした。\n"
            "2026-12-31(木) 令和8年12月31日\n"
            "  プライベート   秘密です。\n"
            "  プライベート   実家に帰省があります。\n"
            "  実行予約       backup.sh\n"
            "2027-01-01(金) 令和9年1月1日  元日\n"
            "  その他         初詣に神社で参拝があります。\n"
            "  毎年           年賀状の確認\n"
            "  毎週           週報の会議\n"
            "2027-01-02(土) 令和9年1月2日\n"
            "  仕事           ＡＢＣ社の訪問です。\n"
            "  誕生日         37歳の山田花子\n");
  // Nothing was run and nothing written.
  EXPECT_FALSE(fs::exists(dir_ / "backup.out"));
  EXPECT_FALSE(fs::exists(dir_ / "yoteika.cnt"));
}

TEST_F(ShellModesTest, AgendaEndsEachDateLineWithTheKoyomiWhenTheTableTurnsItOn) {
  WriteFixture();
  // Replaces the table WriteFixture has just written, so it must come second; only the KOYOMI
  // lines are added.
  WriteFile("YOTEIKA.TBL", DosFile("CALENDAR\nMODERN\nSECRET\n秘密です。\nKOYOMI\nON\n"));
  const Outcome o = Run("yoteika", "--agenda 2026-12-30 --days 4");
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.out,
            "2026-12-30(水) 令和8年12月30日  旧11月22日 友引 戊寅\n"
            "  仕事         * 大掃除でした。\n"
            "2026-12-31(木) 令和8年12月31日  旧11月23日 先負 己卯\n"
            "  プライベート   秘密です。\n"
            "  プライベート   実家に帰省があります。\n"
            "  実行予約       backup.sh\n"
            "2027-01-01(金) 令和9年1月1日  元日  旧11月24日 仏滅 庚辰\n"
            "  その他         初詣に神社で参拝があります。\n"
            "  毎年           年賀状の確認\n"
            "  毎週           週報の会議\n"
            "2027-01-02(土) 令和9年1月2日  旧11月25日 大安 辛巳\n"
            "  仕事           ＡＢＣ社の訪問です。\n"
            "  誕生日         37歳の山田花子\n");
  // A day with nothing else still has its line; TSV gives the 暦注 a row of their own first.
  const Outcome text = Run("yoteika", "-a 2026-12-22");
  EXPECT_EQ(text.out, "2026-12-22(火) 令和8年12月22日  旧11月14日 赤口 冬至 庚午\n");
  const Outcome tsv = Run("yoteika", "-a 2026-12-31 --days 2 --format=tsv");
  // The columns are date, kind, category, secret flag and text. Unused columns stay empty so that
  // the text is always the fifth, and entries keep their stored wording, 帰省が without あります. A
  // holiday gets its own row here instead of ending the date line.
  EXPECT_EQ(tsv.out,
            "2026-12-31\tkoyomi\t\t\t旧11月23日 先負 己卯\n"
            "2026-12-31\tentry\tプライベート\tsecret\t秘密です。\n"
            "2026-12-31\tentry\tプライベート\t\t実家に帰省が\n"
            "2026-12-31\treservation\t\t\tbackup.sh\n"
            "2027-01-01\tkoyomi\t\t\t旧11月24日 仏滅 庚辰\n"
            "2027-01-01\tholiday\t\t\t元日\n"
            "2027-01-01\tentry\tその他\t\t初詣に神社で参拝が\n"
            "2027-01-01\tyearly\t\t\t年賀状の確認\n"
            "2027-01-01\tweekly\t\t\t週報の会議\n");
}

TEST_F(ShellModesTest, AgendaRevealsSecretsOnlyWhenAskedAndSpeaksTsv) {
  WriteFixture();
  const Outcome o = Run("yoteika", "-a R8.12.31 --reveal --format=tsv");
  EXPECT_EQ(o.status, 0) << o.err;
  // Revealing changes the text but not the flag: the fourth column still says secret. Compare the
  // same day without --reveal, where the text is 秘密です。
  EXPECT_EQ(o.out,
            "2026-12-31\tentry\tプライベート\tsecret\tプレゼントの購入\n"
            "2026-12-31\tentry\tプライベート\t\t実家に帰省が\n"
            "2026-12-31\treservation\t\t\tbackup.sh\n");
}

TEST_F(ShellModesTest, AgendaAndSearchInTheLocalesEncoding) {
  WriteFixture();
  // These two runs use the default C.UTF-8 locale and serve as the reference for the other
  // encodings.
  const Outcome utf8 = Run("yoteika", "-a 2026-12-30 --days 4");
  const Outcome tsv = Run("yoteika", "-a 2026-12-30 --days 4 --format=tsv");
  struct Locale {
    const char* name;
    const char* charmap;
    const char* iconv_name;
  };
  for (const Locale& l :
       {Locale{"ja_JP.SJIS", "SHIFT_JIS", "CP932"}, Locale{"ja_JP.eucJP", "EUC-JP", "EUC-JP"}}) {
    SCOPED_TRACE(l.name);
    const std::string locpath = testing_support::BuiltLocale(l.name, "ja_JP", l.charmap);
    // The skip returns from the whole test, so a locale that cannot be built also ends the loop
    // for those after it.
    if (locpath.empty()) GTEST_SKIP() << "localedef or its character maps are missing";
    const std::string env = testing_support::LocaleEnv(locpath, l.name);
    const Outcome o = Run("yoteika", "-a 2026-12-30 --days 4", env);
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(o.out, Convert(utf8.out, l.iconv_name));
    // Scripts get UTF-8 whatever the locale.
    EXPECT_EQ(Run("yoteika", "-a 2026-12-30 --days 4 --format=tsv", env).out, tsv.out);
    // The search text is read in the locale's encoding too.
    const Outcome found = Run("yoteika", "-S '" + Convert("帰省", l.iconv_name) + "'", env);
    EXPECT_EQ(found.status, 0);
    EXPECT_EQ(found.out, Convert(Run("yoteika", "-S 帰省").out, l.iconv_name));
  }
}

TEST_F(ShellModesTest, SearchAcrossYearsRecurringEventsAndFuzzyPlans) {
  WriteFixture();
  const Outcome o = Run("yoteika", "-S 会議");
  EXPECT_EQ(o.status, 0) << o.err;
  // One hit comes from each source: a dated entry, a weekly event named by its weekday, and a plan
  // with no date. The plan 秘密の会議 also contains the text, but it is flagged secret and must not
  // appear.
  EXPECT_EQ(o.out,
            "2023-05-03(水) 令和5年5月3日   プライベート   家族で会議がありました。\n"
            "毎週金曜日                     毎週           週報の会議\n"
            "日付未定                       その他         会議室の予約だそうです。\n");
}

TEST_F(ShellModesTest, SearchFoldsWidthsAndReportsNoHit) {
  WriteFixture();
  struct Case {
    std::string text;
    int status;
    std::string first_line_start;
  };
  // The text is pasted into the command line as it is, which lets one case carry its own quotes
  // and --reveal. カイギ is found in ｶｲｷﾞの準備, a plan without a date, hence the expected start 日付未定.
  const Case cases[] = {
      {"ABC", 0, "2027-01-02"},   // half-width finds full-width
      {"ａｂｃ", 1, ""},          // letters keep their case
      {"カイギ", 0, "日付未定"},  // full-width kana finds half-width
      {"ｶﾞｲﾄﾞ", 1, ""},
      {"プレゼント", 1, ""},  // secret: not searched without --reveal
      {"'プレゼント' --reveal", 0, "2026-12-31"},
      {"存在しない", 1, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const Outcome o = Run("yoteika", "-S " + c.text);
    EXPECT_EQ(o.status, c.status);
    EXPECT_EQ(o.out.substr(0, c.first_line_start.size()), c.first_line_start);
    // An empty expected start matches whatever was printed, so silence on no hit needs a check of
    // its own.
    if (c.status == 1) {
      EXPECT_EQ(o.out, "");
    }
  }
}

TEST_F(ShellModesTest, DataDirectoryFromOptionOrVariableForBothPrograms) {
  WriteFixture();
  // This directory holds no table or data, so a hit found while running here can only come from
  // the directory named by option or variable.
  const fs::path elsewhere = dir_ / "elsewhere";
  fs::create_directory(elsewhere);
  const std::string quoted = "'" + dir_.string() + "'";
  for (const std::string& args : std::vector<std::string>{"-D " + quoted + " -a 2027-01-02",
                                                          "--dir=" + quoted + " -a 2027-01-02"}) {
    const Outcome o = Run("yoteika", args, "", elsewhere);
    EXPECT_EQ(o.status, 0) << args << o.err;
    EXPECT_NE(o.out.find("山田花子"), std::string::npos) << args;
  }
  const Outcome by_variable = Run("yoteika", "-a 2027-01-02", "YOTEIKA_DIR=" + quoted, elsewhere);
  EXPECT_NE(by_variable.out.find("山田花子"), std::string::npos);
  // The option wins over the variable.
  const Outcome option_first =
      Run("yoteika", "-D " + quoted + " -a 2027-01-02", "YOTEIKA_DIR=/nonexistent", elsewhere);
  EXPECT_EQ(option_first.status, 0);

  // EVTADD appends to the data directory's file, not the current one.
  const std::string before = ReadFile("YOTEIKA.CAL");
  const fs::path input = dir_ / "answers";
  // The first three answers are month, day and text; with /1 giving the kind they become the
  // record 1 3 3 ひな祭り.
  std::ofstream(input) << "3\n3\nひな祭り\n0\n";
  const Outcome added = Run("evtadd", "-D " + quoted + " /1", "", elsewhere, input);
  EXPECT_EQ(added.status, 0) << added.err;
  // Comparing the whole file shows both that the earlier lines are untouched and that UTF-8
  // answers are stored as Shift_JIS with CR LF.
  EXPECT_EQ(ReadFile("YOTEIKA.CAL"), before + Sjis("1 3 3 ひな祭り\r\n"));
  EXPECT_FALSE(fs::exists(elsewhere / "YOTEIKA.CAL"));

  const Outcome missing = Run("yoteika", "-D /nonexistent/dir -a");
  EXPECT_EQ(missing.status, 1);
  EXPECT_NE(missing.err.find("/nonexistent/dir"), std::string::npos);
}

TEST_F(ShellModesTest, InitCreatesTheSampleTableAndRefusesToOverwrite) {
  // Neither level exists yet, so --init has to create the parent directory as well.
  const fs::path fresh = dir_ / "new" / "plans";
  const Outcome made = Run("yoteika", "--init -D '" + fresh.string() + "'");
  EXPECT_EQ(made.status, 0) << made.err;
  EXPECT_EQ(Slurp(fresh / "YOTEIKA.TBL"), Slurp(YOTEIKA_SOURCE_DIR "/examples/sample/YOTEIKA.TBL"));
  EXPECT_EQ(Slurp(fresh / "edit-tbl"), Slurp(YOTEIKA_SOURCE_DIR "/examples/sample/edit-tbl"));
  EXPECT_NE(fs::status(fresh / "edit-tbl").permissions() & fs::perms::owner_exec, fs::perms::none);
  // The new directory works at once.
  EXPECT_EQ(Run("yoteika", "-a 2027-01-01", "YOTEIKA_DIR='" + fresh.string() + "'").status, 0);

  // Content unlike the sample makes an overwrite visible in the comparison below.
  std::ofstream(fresh / "YOTEIKA.TBL", std::ios::trunc) << "mine";
  // Without -D or the variable, the current directory is the data directory.
  const Outcome again = Run("yoteika", "--init", "", fresh);
  EXPECT_EQ(again.status, 1);
  EXPECT_NE(again.err.find("上書きしません"), std::string::npos);
  EXPECT_EQ(Slurp(fresh / "YOTEIKA.TBL"), "mine");
  // Any spelling of the table counts.
  fs::rename(fresh / "YOTEIKA.TBL", fresh / "yoteika.tbl");
  EXPECT_EQ(Run("yoteika", "--init", "", fresh).status, 1);
  // Had the lower-case table been overlooked, a second one in capitals would now stand beside it;
  // the check needs a file system that tells case apart.
  EXPECT_FALSE(fs::exists(fresh / "YOTEIKA.TBL"));
}

TEST_F(ShellModesTest, WithoutATableTheModesSayHowToMakeOne) {
  // No fixture is written here: the missing table is the point of the test.
  for (const std::string args : {"-a", "-S x"}) {
    const Outcome o = Run("yoteika", args);
    EXPECT_EQ(o.status, 1) << args;
    EXPECT_NE(o.err.find("yoteika --init で作成できます"), std::string::npos) << args;
  }
}

TEST_F(ShellModesTest, HelpVersionAndBadOptions) {
  struct Case {
    std::string program, args;
    int status;
    std::string in_out, in_err;
  };
  // The two programs differ on a bad option: yoteika exits with 2, evtadd with 1 and its usage on
  // standard error. The directory has no table yet, and a missing one would give yoteika status 1,
  // so the 2 also shows that options are checked first.
  const Case cases[] = {
      {"yoteika", "--help", 0, "--agenda", ""},
      {"yoteika", "-h", 0, "使い方", ""},
      {"yoteika", "--version", 0, "YOTEIKA Ver 3.15", ""},
      {"yoteika", "--bogus", 2, "", "不明なオプションです: --bogus"},
      {"yoteika", "-x", 2, "", "使い方"},
      {"yoteika", "-a --days 0", 2, "", "--days"},
      {"yoteika", "-a --format=xml", 2, "", "--format"},
      {"yoteika", "-a -S x", 2, "", "一つだけ"},
      {"evtadd", "--help", 0, "/C  誕生日専用", ""},
      {"evtadd", "--version", 0, "EVTADD", ""},
      {"evtadd", "--bogus", 1, "/1  年に１度", ""},
      {"evtadd", "/9", 1, "/1  年に１度", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.program + " " + c.args);
    const Outcome o = Run(c.program, c.args);
    EXPECT_EQ(o.status, c.status);
    // An empty expectation is found at position 0 in whatever was printed, so such a field leaves
    // its stream unchecked.
    EXPECT_NE(o.out.find(c.in_out), std::string::npos) << o.out;
    EXPECT_NE(o.err.find(c.in_err), std::string::npos) << o.err;
  }
  // The date can only be judged with a table present, since the calendar set there decides whether
  // H years run on; this one says MODERN.
  WriteFixture();
  const Outcome bad_date = Run("yoteika", "-a H32.1.1");  // past the end of Heisei
  EXPECT_EQ(bad_date.status, 2);
  EXPECT_NE(bad_date.err.find("H32.1.1"), std::string::npos);
}

}  // namespace

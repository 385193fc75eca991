// The settings table handed to an editor and taken back: the conversions against glibc's iconv,
// the editor command, the decision what to write, and the private copy on real files.
#include "data/settings_edit.h"

#include <gtest/gtest.h>
#include <iconv.h>
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "console/encoding.h"
#include "data/files.h"
#include "support/temp_dir.h"

namespace data {
namespace {

using console::SjisFromSource;

// The text converted by glibc's iconv as a reference; nullopt when it fails.
std::optional<std::string> Iconv(const char* to, const char* from, std::string_view text) {
  // An independent converter, so that expected values do not come from the code under test. A
  // codeset name unknown to glibc is reported as (iconv_t)-1, not as null.
  iconv_t cd = ::iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
  // iconv wants non-const pointers, hence the copy of the input. Four output bytes per input byte
  // are more than these conversions need (a half-width kana grows from 1 byte to 3 in UTF-8), so
  // one call is enough and no loop over a full buffer is needed.
  std::string in(text), out(text.size() * 4 + 16, '\0');
  char* inp = in.data();
  char* outp = out.data();
  std::size_t inleft = in.size(), outleft = out.size();
  const std::size_t r = ::iconv(cd, &inp, &inleft, &outp, &outleft);
  ::iconv_close(cd);
  // -1 means an invalid or cut-off sequence, or a character the target codeset lacks. The
  // descriptor is already closed, so returning here does not leak it.
  if (r == static_cast<std::size_t>(-1)) return std::nullopt;
  // outleft is the part iconv did not use: for "WORK" the buffer has 32 bytes, 28 remain, and the
  // result is cut to 4.
  out.resize(out.size() - outleft);
  return out;
}

// The sample directory's table, a real Shift-JIS file with CR LF line ends.
std::string SampleTable() {
  // A file that cannot be opened gives an empty string, so a caller has to check for that before
  // comparing.
  std::ifstream in(std::filesystem::path(YOTEIKA_SOURCE_DIR) / "examples/sample/YOTEIKA.TBL",
                   std::ios::binary);
  std::stringstream content;
  content << in.rdbuf();
  return content.str();
}

TEST(SettingsEditTextTest, TableReachesTheEditorAsIconvConvertsIt) {
  const std::string table = SampleTable();
  ASSERT_FALSE(table.empty());
  for (const char* codeset : {"UTF-8", "EUC-JP"}) {
    SCOPED_TRACE(codeset);
    const auto expected = Iconv(codeset, "CP932", table);
    ASSERT_TRUE(expected.has_value());
    const std::string text = TableTextForEditor(table, codeset);
    EXPECT_EQ(text, *expected);
    // Back unchanged, CR LF and all.
    EXPECT_EQ(TableTextFromEditor(text, codeset), table);
  }
  // In a Shift-JIS locale the copy is the file itself.
  for (const char* codeset : {"SHIFT_JIS", "CP932", "sjis"}) {
    EXPECT_EQ(TableTextForEditor(table, codeset), table) << codeset;
  }
}

TEST(SettingsEditTextTest, CharacterWithoutAFormInTheCodesetKeepsItsBytes) {
  // A PC-98 line piece (not CP932) between two kanji, and a stray lead byte at the end.
  const std::string table = SjisFromSource("会議") + "\x86\xA2" + SjisFromSource("出張") + "\x81";
  // Bytes without a form are copied as they are while their neighbours are converted, so the
  // result is not valid UTF-8 throughout.
  EXPECT_EQ(TableTextForEditor(table, "UTF-8"), "会議\x86\xA2出張\x81");
}

TEST(SettingsEditTextTest, EditedTextComesBackAsShiftJisWithCrLf) {
  struct Case {
    const char* name;
    std::string text;  // as the editor wrote it
    const char* codeset;
    std::optional<std::string> sjis;  // nullopt: refused
  };
  const std::string phrases = "WORK\r\n会議\r\n研修\r\n";
  const std::string sjis_phrases = *Iconv("CP932", "UTF-8", phrases);
  const std::vector<Case> cases = {
      {"CR LF kept", phrases, "UTF-8", sjis_phrases},
      {"LF made CR LF", "WORK\n会議\n研修\n", "UTF-8", sjis_phrases},
      {"mixed line ends", "WORK\r\n会議\n研修\r\n", "UTF-8", sjis_phrases},
      {"no line end at the end", "WORK\n会議", "UTF-8", *Iconv("CP932", "UTF-8", "WORK\r\n会議")},
      {"EUC-JP", *Iconv("EUC-JP", "UTF-8", "WORK\n会議\n研修\n"), "EUC-JP", sjis_phrases},
      {"Shift-JIS passes", SjisFromSource("WORK\n会議\n研修\n"), "SHIFT_JIS", sjis_phrases},
      {"an emoji", "WORK\n会議\n\xF0\x9F\x98\x80\n", "UTF-8", std::nullopt},
      {"a character CP932 lacks", "WORK \xE4\xB8\x82\n", "UTF-8", std::nullopt},  // 丂 U+4E02
      {"not UTF-8 at all", "WORK \xFF\n", "UTF-8", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TableTextFromEditor(c.text, c.codeset), c.sjis) << c.name;
  }
}

TEST(SettingsEditCommandTest, TheWordThatNamesTheTableBecomesThePath) {
  struct Case {
    const char* command;
    const char* expected;
  };
  const std::string pobu = SjisFromSource("ポ");  // its trail byte is "|"
  // Matching ignores case and needs a whole word: a blank, <, ; and ) bound one, but _, / and a
  // further digit do not. Each match is replaced; where there is none the path is appended, so the
  // editor gets the file either way.
  const std::vector<Case> cases = {
      {"vz yoteika.tbl", "vz 'P'"},
      {"vi YOTEIKA.TBL", "vi 'P'"},
      {"vi Yoteika.Tbl", "vi 'P'"},
      {"yoteika.tbl", "'P'"},
      {"vi<yoteika.tbl", "vi<'P'"},
      {"(cat yoteika.tbl;vi yoteika.tbl)&", "(cat 'P';vi 'P')&"},
      {"./edit-tbl", "./edit-tbl 'P'"},  // names no file
      {"nano", "nano 'P'"},
      {"vi yoteika.tbl2", "vi yoteika.tbl2 'P'"},  // not a whole word
      {"vi my_yoteika.tbl", "vi my_yoteika.tbl 'P'"},
      {"vi ./yoteika.tbl", "vi ./yoteika.tbl 'P'"},
      {"vi yoteika", "vi yoteika 'P'"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(EditorCommandFor(c.command, "'P'"), c.expected) << c.command;
  }
  // A trail byte "|" does not end a word: the table is not named after a double-byte character.
  EXPECT_EQ(EditorCommandFor(pobu + "yoteika.tbl", "'P'"), pobu + "yoteika.tbl 'P'");
  EXPECT_EQ(EditorCommandFor(pobu + " yoteika.tbl", "'P'"), pobu + " 'P'");
}

TEST(SettingsEditCommandTest, QuotedPathReachesTheShellAsOneWord) {
  for (const std::string path :
       {"/tmp/yoteika-Ab12Cd/YOTEIKA.TBL", "/tmp/it's here/a b", "/tmp/$HOME`id`\"x\"\\;|&*?"}) {
    // printf repeats its format for each argument, so the | reveals word splitting: "/tmp/it's
    // here/a b" as one word prints a single | at the end, as three words it would print three.
    const std::string line = "printf '%s|' " + QuoteForShell(path);
    std::FILE* pipe = ::popen(line.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string got;
    char buffer[256];
    while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) got.append(buffer, n);
    ::pclose(pipe);
    EXPECT_EQ(got, path + "|") << path;
  }
}

TEST(SettingsEditDecisionTest, OnlyASuccessfulChangeIsWritten) {
  const std::string table = SjisFromSource("WORK\r\n会議\r\n");
  const std::string copy = "WORK\r\n会議\r\n";
  const std::string edited = "WORK\n会議\n研修\n";
  struct Case {
    const char* name;
    // Exit status of the editor: 0 is the only success, 128 + 15 stands for an end by signal 15,
    // and -1 means it could not be started.
    int status;
    std::optional<std::string> table;
    std::optional<std::string> after;
    TableEditResult result;
    std::string content;
  };
  // A failed editor gives kUnchanged even when its text holds an emoji, so the status outranks the
  // conversion. A copy that differs only in its line ends also counts as unchanged, since it
  // converts back to the table's own bytes. Content is filled for kWritten and empty for the other
  // results.
  const std::vector<Case> cases = {
      {"changed", 0, table, edited, TableEditResult::kWritten,
       SjisFromSource("WORK\r\n会議\r\n研修\r\n")},
      {"status 1", 1, table, edited, TableEditResult::kUnchanged, ""},
      {"killed by a signal", 128 + 15, table, edited, TableEditResult::kUnchanged, ""},
      {"editor not started", -1, table, edited, TableEditResult::kUnchanged, ""},
      {"copy as handed over", 0, table, copy, TableEditResult::kUnchanged, ""},
      {"copy gone", 0, table, std::nullopt, TableEditResult::kUnchanged, ""},
      {"only the line ends changed", 0, table, "WORK\n会議\n", TableEditResult::kUnchanged, ""},
      {"an emoji", 0, table, edited + "\xF0\x9F\x98\x80\n", TableEditResult::kNoShiftJisForm, ""},
      {"an emoji after a failure", 2, table, "\xF0\x9F\x98\x80", TableEditResult::kUnchanged, ""},
      {"no table before", 0, std::nullopt, "WORK\n", TableEditResult::kWritten, "WORK\r\n"},
  };
  for (const Case& c : cases) {
    const TableEditDecision d = DecideTableEdit(c.status, c.table, copy, c.after, "UTF-8");
    EXPECT_EQ(d.result, c.result) << c.name;
    EXPECT_EQ(d.content, c.content) << c.name;
  }
}

class SettingsTableCopyTest : public testing_support::TempDirTest {
 protected:
  // Stands in for the editor: writes the copy's new text.
  static void EditCopy(const SettingsTableCopy& copy, std::string_view text) {
    // Truncating rewrites the same file, so its mode stays as the constructor set it and no tail
    // of a longer old text remains.
    std::ofstream out(copy.Path(), std::ios::binary | std::ios::trunc);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
  }
  bool Exists(const std::string& name) const { return std::filesystem::exists(dir_ / name); }
};

TEST_F(SettingsTableCopyTest, CopyIsPrivateAndGoneAfterwardsWithWhatTheEditorLeft) {
  const std::string table = SjisFromSource("WORK\r\n会議\r\n");
  WriteFile("YOTEIKA.TBL", table);
  // Declared outside the block because the copy is destroyed at its end, and the paths are needed
  // afterwards to look for leftovers.
  std::filesystem::path path, directory;
  {
    SettingsTableCopy copy("UTF-8");
    ASSERT_TRUE(copy.Ready());
    path = copy.Path();
    directory = path.parent_path();
    EXPECT_EQ(path.filename(), "YOTEIKA.TBL");
    EXPECT_NE(directory, dir_);
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    ASSERT_EQ(::stat(directory.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0700u);
    EXPECT_EQ(ReadWholeFile(path), "WORK\r\n会議\r\n");
    // An editor's backup and swap files.
    std::ofstream(directory / "YOTEIKA.TBL~") << "old";
    // With these extra files the directory is not empty, so deleting the copy and then the
    // directory would fail; the clean-up has to remove everything below it.
    std::ofstream(directory / ".YOTEIKA.TBL.swp") << "swap";
    EXPECT_EQ(copy.Finish(0), TableEditResult::kUnchanged);
  }
  EXPECT_FALSE(std::filesystem::exists(directory));
  EXPECT_EQ(ReadFile("YOTEIKA.TBL"), table);
}

TEST_F(SettingsTableCopyTest, EvenAStrictUmaskLeavesTheCopyWritable) {
  WriteFile("YOTEIKA.TBL", "WORK\r\n");
  // 0600 under umask 0277 comes out as 0400, and the editor could not save, so the mode given at
  // creation is not enough. The old mask is put back before the first ASSERT, which could
  // otherwise leave the test with the mask still set for the whole process.
  const mode_t old = ::umask(0277);
  SettingsTableCopy copy("UTF-8");
  ::umask(old);
  ASSERT_TRUE(copy.Ready());
  struct stat st {};
  ASSERT_EQ(::stat(copy.Path().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u);
}

TEST_F(SettingsTableCopyTest, EditedCopyIsWrittenBackInItsSpellingWithItsPermissions) {
  // Neither the lower-case spelling nor mode 0640 is what the copy itself has (YOTEIKA.TBL, 0600),
  // so a write-back that took them from the copy would be noticed.
  WriteFile("yoteika.tbl", SjisFromSource("WORK\r\n会議\r\n"));
  ::chmod((dir_ / "yoteika.tbl").c_str(), 0640);
  SettingsTableCopy copy("UTF-8");
  ASSERT_TRUE(copy.Ready());
  EditCopy(copy, "WORK\n会議\n研修\n");
  EXPECT_EQ(copy.Finish(0), TableEditResult::kWritten);
  EXPECT_EQ(ReadFile("yoteika.tbl"), *Iconv("CP932", "UTF-8", "WORK\r\n会議\r\n研修\r\n"));
  EXPECT_FALSE(Exists("YOTEIKA.TBL")) << "a second spelling";
  struct stat st {};
  ASSERT_EQ(::stat((dir_ / "yoteika.tbl").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  for (const auto& entry : std::filesystem::directory_iterator(dir_)) {
    EXPECT_EQ(entry.path().filename(), "yoteika.tbl") << "a file left behind";
  }
}

TEST_F(SettingsTableCopyTest, RefusedOrFailedWritesLeaveTheTableByteForByte) {
  const std::string table = SjisFromSource("WORK\r\n会議\r\n");
  {
    SCOPED_TRACE("no Shift-JIS form");
    WriteFile("YOTEIKA.TBL", table);
    SettingsTableCopy copy("UTF-8");
    EditCopy(copy, "WORK\n\xF0\x9F\x98\x80\n");
    EXPECT_EQ(copy.Finish(0), TableEditResult::kNoShiftJisForm);
    EXPECT_EQ(ReadFile("YOTEIKA.TBL"), table);
  }
  {
    SCOPED_TRACE("changed while the editor ran");
    WriteFile("YOTEIKA.TBL", table);
    SettingsTableCopy copy("UTF-8");
    EditCopy(copy, "WORK\n研修\n");
    // A change from elsewhere between taking the copy and Finish: the table no longer has the
    // bytes the copy was made from, so the edit is dropped and the newer text stays.
    WriteFile("YOTEIKA.TBL", table + SjisFromSource("出張\r\n"));
    EXPECT_EQ(copy.Finish(0), TableEditResult::kChangedMeanwhile);
    EXPECT_EQ(ReadFile("YOTEIKA.TBL"), table + SjisFromSource("出張\r\n"));
  }
  for (const AtomicWriteStep step : {AtomicWriteStep::kCreate, AtomicWriteStep::kWrite,
                                     AtomicWriteStep::kSync, AtomicWriteStep::kRename}) {
    SCOPED_TRACE(static_cast<int>(step));
    WriteFile("YOTEIKA.TBL", table);
    SettingsTableCopy copy("UTF-8");
    EditCopy(copy, "WORK\n研修\n");
    // Fails just the chosen step. Whichever step it is, even the final rename, the old table must
    // stay complete. The function is passed by address, so it has to outlive the Finish call.
    const WriteFault fault = [step](AtomicWriteStep s) { return s == step; };
    EXPECT_EQ(copy.Finish(0, {nullptr, &fault}), TableEditResult::kWriteFailed);
    EXPECT_EQ(ReadFile("YOTEIKA.TBL"), table);
  }
  for (const auto& entry : std::filesystem::directory_iterator(dir_)) {
    EXPECT_EQ(entry.path().filename(), "YOTEIKA.TBL") << "a file left behind";
  }
}

TEST_F(SettingsTableCopyTest, MissingTableIsAnEmptyCopyAndWrittenWhenFilled) {
  SettingsTableCopy copy("UTF-8");
  ASSERT_TRUE(copy.Ready());
  // A missing table is no error: it is edited as an empty text, and the file then created gets the
  // upper-case name.
  EXPECT_EQ(ReadWholeFile(copy.Path()), "");
  EditCopy(copy, "WORK\n会議\n");
  EXPECT_EQ(copy.Finish(0), TableEditResult::kWritten);
  EXPECT_EQ(ReadFile("YOTEIKA.TBL"), SjisFromSource("WORK\r\n会議\r\n"));
}

TEST_F(SettingsTableCopyTest, ShiftJisCopyEqualsTheFile) {
  const std::string table = SjisFromSource("WORK\r\n会議\r\n") + "\x86\xA2\r\n";
  WriteFile("YOTEIKA.TBL", table);
  SettingsTableCopy copy("SHIFT_JIS");
  ASSERT_TRUE(copy.Ready());
  EXPECT_EQ(ReadWholeFile(copy.Path()), table);
  // The two raw bytes pass because nothing is converted in this codeset. Only the new line's LF
  // gains a CR; the CR LF pairs already there are not doubled.
  EditCopy(copy, table + SjisFromSource("研修\n"));
  EXPECT_EQ(copy.Finish(0), TableEditResult::kWritten);
  EXPECT_EQ(ReadFile("YOTEIKA.TBL"), table + SjisFromSource("研修\r\n"));
}

}  // namespace
}  // namespace data

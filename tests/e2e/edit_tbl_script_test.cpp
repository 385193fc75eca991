// The sample directory's edit-tbl script under /bin/sh, with a PATH of stand-in editors that
// log how they were started: which editor it chooses, what it says, and its exit status.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/temp_dir.h"
#include "support/tmux.h"

namespace {

// Tests put stub editors in bin/, start the script through Run() and compare the text it returns,
// its exit status and the log.txt that a started stub appends to. Stubs have to exist before
// Run(), because bin/ is the script's whole PATH.
class EditTblScriptTest : public testing_support::TempDirTest {
 protected:
  void SetUp() override {
    TempDirTest::SetUp();
    std::filesystem::create_directory(dir_ / "bin");
  }
  // A stand-in editor in bin/ that logs its name and arguments and ends with the status.
  void Stub(const std::string& name, int status = 0) {
    // Brackets around each argument make word splitting visible: EDITOR='ed -w' logs "ed [-w]
    // [copy.tbl]", not "ed [-w copy.tbl]". The stub keeps to shell built-ins, since PATH offers it
    // no other tools.
    WriteFile(
        "bin/" + name,
        "#!/bin/sh\nprintf '%s' '" + name +
            "' >> log.txt\n"
            "for a in \"$@\"; do printf ' [%s]' \"$a\" >> log.txt; done\necho >> log.txt\nexit " +
            std::to_string(status) + "\n");
    ::chmod((dir_ / "bin" / name).c_str(), 0755);
  }
  // Runs the script with only bin/ on PATH and the given environment operands and arguments.
  std::string Run(const std::string& env, const std::string& args, int* status) {
    const std::string script =
        (std::filesystem::path(YOTEIKA_SOURCE_DIR) / "examples/sample/edit-tbl").string();
    // env -i keeps the caller's own VISUAL and EDITOR out. The env text is spliced in unquoted, so
    // it can carry several assignments with quotes of their own, and 2>&1 puts error messages into
    // the compared text.
    return testing_support::RunCommand("env -i PATH='" + (dir_ / "bin").string() + "' " + env +
                                           " /bin/sh '" + script + "' " + args + " 2>&1",
                                       status);
  }
};

TEST_F(EditTblScriptTest, ChoosesVisualThenEditorThenTheFirstInstalledEditor) {
  struct Case {
    const char* name;
    std::vector<std::string> stubs;
    std::string env;
    std::string log;  // what the chosen stand-in logged
    std::string says;
  };
  // Rows install lower-ranked editors beside the expected one, so a wrong order shows: "nano" has
  // vi there too.
  const std::vector<Case> cases = {
      {"VISUAL first",
       {"vis", "ed", "nano"},
       "VISUAL=vis EDITOR=ed",
       "vis [copy.tbl]\n",
       "edit-tbl: vis copy.tbl\n"},
      {"EDITOR with an option",
       {"ed", "nano"},
       "EDITOR='ed -w'",
       "ed [-w] [copy.tbl]\n",
       "edit-tbl: ed -w copy.tbl\n"},
      {"VISUAL not installed",
       {"ed"},
       "VISUAL='gone -x' EDITOR=ed",
       "ed [copy.tbl]\n",
       "edit-tbl: gone -x not found\nedit-tbl: ed copy.tbl\n"},
      {"empty VISUAL",
       {"ed", "vi"},
       "VISUAL= EDITOR=ed",
       "ed [copy.tbl]\n",
       "edit-tbl: ed copy.tbl\n"},
      {"sensible-editor",
       {"sensible-editor", "nano", "vi"},
       "",
       "sensible-editor [copy.tbl]\n",
       "edit-tbl: sensible-editor copy.tbl\n"},
      {"nano", {"nano", "vi"}, "", "nano [copy.tbl]\n", "edit-tbl: nano copy.tbl\n"},
      {"vi",
       {"vi"},
       "EDITOR=gone",
       "vi [copy.tbl]\n",
       "edit-tbl: gone not found\nedit-tbl: vi copy.tbl\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A stub left from the row before could win, as sensible-editor would over nano, and an old
    // log.txt would be appended to.
    std::filesystem::remove_all(dir_ / "bin");
    std::filesystem::create_directory(dir_ / "bin");
    std::filesystem::remove(dir_ / "log.txt");
    for (const std::string& stub : c.stubs) Stub(stub);
    int status = -1;
    EXPECT_EQ(Run(c.env, "copy.tbl", &status), c.says);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(ReadFile("log.txt"), c.log);
  }
}

TEST_F(EditTblScriptTest, WithoutAnArgumentItOpensTheTableItself) {
  Stub("nano");
  int status = -1;
  EXPECT_EQ(Run("", "", &status), "edit-tbl: nano YOTEIKA.TBL\n");
  EXPECT_EQ(ReadFile("log.txt"), "nano [YOTEIKA.TBL]\n");
}

TEST_F(EditTblScriptTest, EditorsStatusIsTheScriptsAndNoEditorIsAFailure) {
  // 3 differs from both success and the script's own failure status 1, so it can only come from
  // the stub.
  Stub("vi", 3);
  int status = -1;
  Run("", "copy.tbl", &status);
  EXPECT_EQ(status, 3);
  // This empties bin/, leaving nothing to fall back on.
  std::filesystem::remove(dir_ / "bin" / "vi");
  EXPECT_EQ(Run("", "copy.tbl", &status), "edit-tbl: no editor found; set VISUAL or EDITOR\n");
  EXPECT_EQ(status, 1);
}

}  // namespace

// Outside programs: the command-interpreter call (interpreter choice, arguments, status,
// signals, encoding, terminal hand-over), the settings editing step and the main screen's
// X and E commands.
#include "console/outside.h"

#include <gtest/gtest.h>
#include <iconv.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "console/console_text.h"
#include "console/encoding.h"
#include "console/keyboard.h"
#include "console/screen.h"
#include "data/settings.h"
#include "mainscreen/main_loop.h"
#include "support/headless.h"
#include "support/scoped_env.h"
#include "widgets/settings_editor.h"

namespace console {
namespace {

using testing_support::Char;
using testing_support::Enter;

// A terminal stand-in that logs the hand-over steps and runs a check at each.
class RecordingChildTerminal final : public ChildTerminal {
 public:
  explicit RecordingChildTerminal(std::vector<std::string>& log,
                                  std::function<void(const std::string&)> check = {})
      : log_(log), check_(std::move(check)) {}
  void Suspend() override { Note("suspend"); }
  void Resume() override { Note("resume"); }
  void PromptAndResume(std::string_view prompt) override { Note("prompt " + std::string(prompt)); }

 private:
  void Note(const std::string& step) {
    log_.push_back(step);
    if (check_) check_(step);
  }
  std::vector<std::string>& log_;
  std::function<void(const std::string&)> check_;
};

// Passes the script through, logging flushes and running a check at each key read.
class ProbeKeySource final : public KeySource {
 public:
  ProbeKeySource(KeySource& inner, std::vector<std::string>& log,
                 std::function<void()> on_read = {})
      : inner_(inner), log_(log), on_read_(std::move(on_read)) {}
  std::optional<TermEvent> Read(std::optional<std::chrono::milliseconds> timeout) override {
    if (on_read_) on_read_();
    return inner_.Read(timeout);
  }
  void Flush() override {
    log_.push_back("flush");
    inner_.Flush();
  }

 private:
  KeySource& inner_;
  std::vector<std::string>& log_;
  std::function<void()> on_read_;
};

// Headless fixture with COMSPEC out of the way and helpers for small scripts.
class OutsideTest : public testing_support::HeadlessTest {
 protected:
  void TearDown() override {
    ui.child = nullptr;
    HeadlessTest::TearDown();
  }

  // An executable shell script in the temporary directory.
  void WriteScript(const std::string& name, const std::string& body) {
    WriteFile(name, "#!/bin/sh\n" + body + "\n");
    ::chmod((dir_ / name).c_str(), 0755);
  }
  // A command interpreter that writes each argument it gets on a line of args.txt.
  void InstallRecordingComspec() {
    WriteScript("comspec.sh", "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > args.txt");
    ::setenv("COMSPEC", (dir_ / "comspec.sh").c_str(), 1);
  }
  bool Exists(const std::string& name) const { return std::filesystem::exists(dir_ / name); }

  testing_support::WithoutEnvironmentVariable no_comspec_{"COMSPEC"};
};

// A text converted by glibc's own converter, as a reference.
std::string Iconv(const char* to, const char* from, std::string_view sjis) {
  iconv_t cd = ::iconv_open(to, from);
  std::string in(sjis), out(sjis.size() * 4 + 4, '\0');
  char* inp = in.data();
  char* outp = out.data();
  std::size_t inleft = in.size(), outleft = out.size();
  const std::size_t r = ::iconv(cd, &inp, &inleft, &outp, &outleft);
  ::iconv_close(cd);
  EXPECT_NE(r, static_cast<std::size_t>(-1)) << "reference conversion failed";
  out.resize(out.size() - outleft);
  return out;
}
std::string IconvSjisToUtf8(std::string_view sjis) { return Iconv("UTF-8", "CP932", sjis); }
std::string IconvUtf8ToSjis(std::string_view utf8) { return Iconv("CP932", "UTF-8", utf8); }

TEST_F(OutsideTest, WithoutComspecTheShellRunsTheLine) {
  EXPECT_EQ(RunCommandLine(ui, "echo made > out.txt; echo more >> out.txt"), 0);
  EXPECT_EQ(ReadFile("out.txt"), "made\nmore\n");
}

TEST_F(OutsideTest, StatusOfTheCommand) {
  struct Case {
    const char* line;
    int status;
  };
  const Case cases[] = {{"true", 0},
                        {"exit 7", 7},
                        {"kill -TERM $$", 128 + SIGTERM},
                        {"no-such-command-xyz 2>/dev/null", 127}};
  for (const Case& c : cases) EXPECT_EQ(RunCommandLine(ui, c.line), c.status) << c.line;
}

TEST_F(OutsideTest, ComspecGetsSlashCAndTheLineAsOneArgument) {
  InstallRecordingComspec();
  const std::string line = "echo  'a b';  c \"d\" \\e $HOME *";
  EXPECT_EQ(RunCommandLine(ui, line), 0);
  EXPECT_EQ(ReadFile("args.txt"), "/c\n" + line + "\n");
}

TEST_F(OutsideTest, ShellIsUsedWhenComspecIsEmptyOrCannotStart) {
  for (std::string comspec :
       {std::string(""), (dir_ / "missing.exe").string(), (dir_ / "not-executable").string()}) {
    WriteFile("not-executable", "#!/bin/sh\necho wrong > args.txt\n");
    std::filesystem::remove(dir_ / "out.txt");
    ::setenv("COMSPEC", comspec.c_str(), 1);
    EXPECT_EQ(RunCommandLine(ui, "echo shell > out.txt"), 0) << comspec;
    EXPECT_EQ(ReadFile("out.txt"), "shell\n") << comspec;
    EXPECT_FALSE(Exists("args.txt")) << comspec;
  }
}

TEST_F(OutsideTest, ShiftJisLineReachesTheShellInTheLocaleEncoding) {
  ASSERT_FALSE(LocaleIsShiftJis()) << "tests run in the C locale, which counts as UTF-8";
  const std::string text = std::string("日本語ｶﾅ表"_sj);
  EXPECT_EQ(RunCommandLine(ui, "printf '%s' " + text + " > " + std::string("出力"_sj)), 0);
  EXPECT_EQ(ReadFile(IconvSjisToUtf8("出力"_sj)), IconvSjisToUtf8(text));
}

TEST_F(OutsideTest, SjisToLocaleMatchesIconvAndKeepsWhatHasNoUtf8Form) {
  const std::string cases[] = {
      "dir \\ ~ | > a.txt",                       // ASCII, backslash and tilde unchanged
      std::string("予定表ﾖﾃｲ "_sj) + "\x81\x5c",  // kanji, half-width kana, a trail byte 0x5C
      std::string("ソ十能"_sj),                   // more trail bytes that are ASCII "\\"
  };
  for (const std::string& sjis : cases)
    EXPECT_EQ(SjisToLocale(sjis), IconvSjisToUtf8(sjis)) << sjis;
  // PC-98 line pieces and a lone lead byte have no UTF-8 form: their bytes pass as they are.
  EXPECT_EQ(SjisToLocale("a\x86\xA2"
                         "b\x81"),
            "a\x86\xA2"
            "b\x81");
}

TEST_F(OutsideTest, ShiftJisCodesetNames) {
  for (const char* name :
       {"SHIFT_JIS", "Shift_JIS", "sjis", "CP932", "WINDOWS-31J", "MS932", "IBM-943"})
    EXPECT_TRUE(IsShiftJisCodeset(name)) << name;
  for (const char* name : {"UTF-8", "ANSI_X3.4-1968", "EUC-JP", "SJIS2", "", "CP93"})
    EXPECT_FALSE(IsShiftJisCodeset(name)) << name;
}

// The program ignores Ctrl+C and Ctrl+\ while it waits, and puts its own handler back after.
TEST_F(OutsideTest, ProgramSurvivesInterruptsWhileWaiting) {
  static volatile sig_atomic_t caught = 0;
  struct sigaction mine {
  }, old_int{}, old_quit{};
  mine.sa_handler = [](int) { caught = 1; };
  sigemptyset(&mine.sa_mask);
  ::sigaction(SIGINT, &mine, &old_int);
  ::sigaction(SIGQUIT, &mine, &old_quit);
  EXPECT_EQ(RunCommandLine(ui, "kill -INT $PPID; kill -QUIT $PPID; echo alive > out.txt"), 0);
  EXPECT_EQ(ReadFile("out.txt"), "alive\n");
  EXPECT_EQ(caught, 0) << "the signals reached the program during the wait";
  struct sigaction now {};
  ::sigaction(SIGINT, nullptr, &now);
  EXPECT_EQ(now.sa_handler, mine.sa_handler);
  ::sigaction(SIGQUIT, nullptr, &now);
  EXPECT_EQ(now.sa_handler, mine.sa_handler);
  ::sigaction(SIGINT, &old_int, nullptr);
  ::sigaction(SIGQUIT, &old_quit, nullptr);
}

// The command itself reacts to the signals as it would from a shell.
TEST_F(OutsideTest, CommandEndsOnInterrupts) {
  for (int sig : {SIGINT, SIGQUIT}) {
    const std::string line =
        "ulimit -c 0; kill -" + std::to_string(sig) + " $$; echo survived > out.txt";
    EXPECT_EQ(RunCommandLine(ui, line), 128 + sig) << sig;
    EXPECT_FALSE(Exists("out.txt")) << sig;
  }
}

// A signal that interrupts the wait does not lose the child's status.
TEST_F(OutsideTest, WaitGoesOnAfterAnInterruptedCall) {
  static volatile sig_atomic_t caught = 0;
  struct sigaction mine {
  }, old{};
  mine.sa_handler = [](int) { caught = 1; };
  sigemptyset(&mine.sa_mask);
  mine.sa_flags = 0;  // no SA_RESTART: waitpid returns EINTR
  ::sigaction(SIGUSR1, &mine, &old);
  EXPECT_EQ(RunCommandLine(ui, "kill -USR1 $PPID; sleep 0.1; exit 5"), 5);
  EXPECT_EQ(caught, 1);
  ::sigaction(SIGUSR1, &old, nullptr);
}

TEST_F(OutsideTest, TerminalIsHandedOverAroundTheChildAndKeysFlushedAfter) {
  std::vector<std::string> log;
  RecordingChildTerminal terminal(log, [&](const std::string&) {
    log.back() += Exists("ran") ? " after child" : " before child";
  });
  ProbeKeySource keys(keys_, log);
  ui.child = &terminal;
  ui.keyboard.source = &keys;
  ui.keyboard.pending = {'b', 'c'};  // the rest of a function key's text
  EXPECT_EQ(RunCommandLine(ui, "touch ran"), 0);
  const std::vector<std::string> expected = {"suspend before child", "resume after child", "flush"};
  EXPECT_EQ(log, expected);
  EXPECT_TRUE(ui.keyboard.pending.empty());
}

TEST_F(OutsideTest, PromptAfterTheCommandWaitsForOneKeyOnTheTerminal) {
  std::vector<std::string> log;
  RecordingChildTerminal terminal(log);
  ProbeKeySource keys(keys_, log);
  ui.child = &terminal;
  ui.keyboard.source = &keys;
  keys_.PushText("ab");
  ClearScreen(ui);
  RunCommandLineAndWaitKey(ui, "touch ran", "どれかキーを押して下さい....."_sj);
  EXPECT_TRUE(Exists("ran"));
  const std::vector<std::string> expected = {
      "suspend", "prompt " + std::string("どれかキーを押して下さい....."_sj), "flush"};
  EXPECT_EQ(log, expected);
  EXPECT_EQ(keys_.Remaining(), 2u) << "the terminal reads the key itself";
  // The console state carries the prompt as the console would have shown it.
  EXPECT_EQ(Row(0, 0, 29), "どれかキーを押して下さい.....");
  EXPECT_EQ(ui.console.attribute, AttributeByte(kYellow));
}

TEST_F(OutsideTest, PromptWithoutTerminalGoesToTheScreenAndTakesAnyKey) {
  // A double-byte character is a key here too; one key is taken, the next stays.
  keys_.Push({Char("漢"_sj), Char("z")});
  ClearScreen(ui);
  RunCommandLineAndWaitKey(ui, "touch ran", "どれかキーを押して下さい....."_sj);
  EXPECT_TRUE(Exists("ran"));
  EXPECT_EQ(keys_.Remaining(), 1u);
  EXPECT_EQ(Row(0, 0, 30), "どれかキーを押して下さい..... ");
  for (int column = 0; column < 29; ++column) EXPECT_EQ(ColourAt(column, 0), kYellow) << column;
  EXPECT_EQ(ui.console.row, 0);
  EXPECT_EQ(ui.console.column, 29);
}

class OutsideSettingsEditorTest : public OutsideTest {
 protected:
  void SetUp() override {
    OutsideTest::SetUp();
    WriteFile("YOTEIKA.TBL", SjisFromSource("WORK 会議\r\n"));
    ASSERT_EQ(data::LoadSettingsTable(model.settings), data::SettingsLoad::kLoaded);
    ShowCursor(ui, false);
    ShowFunctionKeyLine(ui, false);
    PutText(ui, "main screen", 0, 0, kCyan);
  }
  std::vector<std::string> WorkItems() {
    const auto& list = model.settings.work;
    std::vector<std::string> items;
    for (int i = 0; i <= list.count; ++i)
      items.push_back(*SjisToUtf8(list.items[static_cast<std::size_t>(i)]));
    return items;
  }
};

TEST_F(OutsideSettingsEditorTest, DefaultEditorCommandNamesTheCopyInPlaceOfTheTable) {
  InstallRecordingComspec();
  widgets::EditSettingsTable(ui, model);
  const std::string args = ReadFile("args.txt");
  EXPECT_TRUE(std::regex_match(args, std::regex("/c\nvz '/[^']+/yoteika-[^/']+/YOTEIKA\\.TBL'\n")))
      << args;
  // The copy is gone once the editor has ended.
  const std::string path = args.substr(args.find('\'') + 1, args.rfind('\'') - args.find('\'') - 1);
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(path).parent_path())) << path;
}

// E through a stand-in editor: ed.sh gets the copy's path as its argument, keeps what it was
// handed in received.txt and what it saw in seen.txt, then does what the test asks of it.
class OutsideTableEncodingTest : public OutsideSettingsEditorTest {
 protected:
  void SetUp() override {
    OutsideSettingsEditorTest::SetUp();
    WriteFile("YOTEIKA.TBL", kTable);
    ASSERT_EQ(data::LoadSettingsTable(model.settings), data::SettingsLoad::kLoaded);
    model.settings.editor_command = "./ed.sh";
  }
  // The editor: records, then runs the body on the copy "$f".
  void WriteEditor(const std::string& body) {
    WriteScript("ed.sh",
                "f=\"$1\"\n"
                "printf '%s\\n' \"$#\" \"$f\" \"$(stat -c %a \"$f\")\" > seen.txt\n"
                "cp \"$f\" received.txt\n" +
                    body);
  }
  // The editor's arguments and the copy's mode, as it saw them.
  std::vector<std::string> Seen() const {
    std::vector<std::string> lines;
    std::istringstream in(ReadFile("seen.txt"));
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
  // Runs E's editing step; `notice` gets the box's rows when a key is read during it.
  void EditTable(std::string* notice = nullptr) {
    std::vector<std::string> flushes;
    ProbeKeySource probe(keys_, flushes, [&] {
      if (notice != nullptr) *notice = Dump(10, 13);
    });
    ui.keyboard.source = &probe;
    widgets::EditSettingsTable(ui, model);
    ui.keyboard.source = &keys_;
  }

  const std::string kTable = SjisFromSource("EDITOR ./ed.sh\r\nWORK 会議\r\n");
};

TEST_F(OutsideTableEncodingTest, EditorGetsTheTableInUtf8AndItsRewriteBecomesShiftJisWithCrLf) {
  WriteEditor("printf 'EDITOR ./ed.sh\\nWORK\\n会議\\n研修\\n' > \"$f\"");
  EditTable();
  EXPECT_EQ(ReadFile("received.txt"), IconvSjisToUtf8(kTable));
  const std::vector<std::string> seen = Seen();
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[0], "1");
  EXPECT_NE(seen[1].find("/YOTEIKA.TBL"), std::string::npos);
  EXPECT_EQ(std::filesystem::path(seen[1]).parent_path().parent_path(),
            std::filesystem::temp_directory_path());
  EXPECT_EQ(seen[2], "600");
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(seen[1]).parent_path()));
  EXPECT_EQ(ReadFile("YOTEIKA.TBL"), IconvUtf8ToSjis("EDITOR ./ed.sh\r\nWORK\r\n会議\r\n研修\r\n"));
  EXPECT_EQ(WorkItems(), (std::vector<std::string>{"キーボード入力", "会議", "研修"}));
  EXPECT_FALSE(ui.console.cursor_shown);
  EXPECT_FALSE(ui.console.function_key_line_shown);
}

TEST_F(OutsideTableEncodingTest, WordThatNamesTheTableBecomesTheCopysPath) {
  WriteEditor("");
  for (const char* command : {"./ed.sh", "./ed.sh Yoteika.TBL", "./ed.sh yoteika.tbl"}) {
    SCOPED_TRACE(command);
    model.settings.editor_command = command;
    EditTable();
    const std::vector<std::string> seen = Seen();
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0], "1");
    EXPECT_EQ(std::filesystem::path(seen[1]).filename(), "YOTEIKA.TBL");
    EXPECT_NE(std::filesystem::path(seen[1]).parent_path(), dir_);
    EXPECT_EQ(ReadFile("YOTEIKA.TBL"), kTable);
  }
}

TEST_F(OutsideTableEncodingTest, TableStaysByteForByteWhenTheEditTakesNoEffect) {
  struct Case {
    const char* name;
    std::string body;
    bool write_fails;
    const char* notice;      // nullptr: no box, no key read
    std::string appended{};  // what the editor command itself appended to the table
  };
  const std::vector<Case> cases = {
      {"an emoji", "printf 'WORK\\n\\360\\237\\230\\200\\n' > \"$f\"", false,
       "Shift-JISにない文字は書き込めません."},
      {"status 1", "printf 'WORK\\n研修\\n' > \"$f\"; exit 1", false, nullptr},
      {"killed", "printf 'WORK\\n研修\\n' > \"$f\"; kill -TERM $$", false, nullptr},
      {"no change", "touch \"$f\"", false, nullptr},
      {"the table written meanwhile",
       "printf 'WORK\\n研修\\n' > \"$f\"; printf 'x\\r\\n' >> YOTEIKA.TBL", false,
       "編集中にYOTEIKA.TBLが変わったので書き込みません.", "x\r\n"},
      {"the write fails", "printf 'WORK\\n研修\\n' > \"$f\"", true, "YOTEIKA.TBLに書き込めません."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFile("YOTEIKA.TBL", kTable);
    ASSERT_EQ(data::LoadSettingsTable(model.settings), data::SettingsLoad::kLoaded);
    WriteEditor(c.body);
    if (c.write_fails) model.write_fault = [](data::AtomicWriteStep) { return true; };
    std::string notice;
    if (c.notice != nullptr) keys_.Push(Char(" "));
    EditTable(&notice);
    model.write_fault = nullptr;
    EXPECT_EQ(ReadFile("YOTEIKA.TBL"), kTable + c.appended);
    if (c.notice != nullptr) {
      EXPECT_NE(notice.find(c.notice), std::string::npos) << notice;
      EXPECT_NE(notice.find("どれかキーを押して下さい....."), std::string::npos) << notice;
    }
    std::vector<std::string> items = {"キーボード入力", "会議"};
    if (!c.appended.empty()) items.push_back("x");
    EXPECT_EQ(WorkItems(), items);
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(Seen().at(1)).parent_path()));
  }
}

TEST_F(OutsideSettingsEditorTest, EditedTableIsReloaded) {
  WriteFile("addition.txt", SjisFromSource(" 追加\r\n"));
  WriteScript("ed.sh", "cat addition.txt >> YOTEIKA.TBL");
  model.settings.editor_command = "./ed.sh";
  std::vector<std::string> log;
  RecordingChildTerminal terminal(log, [&](const std::string&) {
    log.back() += ui.console.function_key_line_shown ? " keys-line" : " no-keys-line";
    log.back() += Row(0).find("main screen") == std::string::npos ? " cleared" : " not-cleared";
  });
  ui.child = &terminal;
  widgets::EditSettingsTable(ui, model);
  const std::vector<std::string> expected_log = {"suspend keys-line cleared",
                                                 "resume keys-line cleared"};
  EXPECT_EQ(log, expected_log);
  const std::vector<std::string> expected = {"キーボード入力", "会議", "追加"};
  EXPECT_EQ(WorkItems(), expected);
  EXPECT_FALSE(ui.console.cursor_shown);
  EXPECT_FALSE(ui.console.function_key_line_shown);
}

TEST_F(OutsideSettingsEditorTest, MissingEditorOrTableIsNotReported) {
  model.settings.editor_command = "./no-such-editor";
  widgets::EditSettingsTable(ui, model);
  EXPECT_EQ(WorkItems(), (std::vector<std::string>{"キーボード入力", "会議"}));
  // The table gone after editing: the lists keep only their fixed items.
  WriteScript("rm.sh", "rm YOTEIKA.TBL");
  model.settings.editor_command = "./rm.sh";
  widgets::EditSettingsTable(ui, model);
  EXPECT_EQ(WorkItems(), (std::vector<std::string>{"キーボード入力"}));
  EXPECT_FALSE(ui.console.cursor_shown);
  EXPECT_FALSE(ui.console.function_key_line_shown);
}

// The X and E commands of the main screen, headless: the screen before the command and after
// it must be the same, and the command must have done its work.
class OutsideMainScreenTest : public OutsideTest {
 protected:
  void SetUp() override {
    OutsideTest::SetUp();
    WriteFile("YOTEIKA.TBL", SjisFromSource("EDITOR ./ed.sh WORK 会議\r\n"));
  }
  // Runs the main screen on the script; `before` gets the screen at the first key wait.
  void Run(Planes& before) {
    bool first = true;
    std::vector<std::string> flushes;
    ProbeKeySource probe(keys_, flushes, [&] {
      if (first) before = ui.screen.planes;
      first = false;
    });
    ui.keyboard.source = &probe;
    try {
      mainscreen::RunYoteika(ui, model, {"1"});
      ADD_FAILURE() << "the program ended";
    } catch (const testing_support::ScriptEnded&) {
    }
    ui.keyboard.source = &keys_;
  }
};

TEST_F(OutsideMainScreenTest, XRunsTheTypedLineAndBringsTheScreenBack) {
  std::vector<std::string> log;
  RecordingChildTerminal terminal(log);
  ui.child = &terminal;
  keys_.Push(Char("x"));
  keys_.PushText("echo hi > out.txt");
  keys_.Push({Enter(), Char("x"), Enter()});  // the second X: an empty line runs nothing
  Planes before;
  Run(before);
  EXPECT_EQ(ReadFile("out.txt"), "hi\n");
  const std::vector<std::string> expected = {
      "suspend", "prompt " + std::string("どれかキーを押して下さい....."_sj)};
  EXPECT_EQ(log, expected);
  EXPECT_TRUE(ui.screen.planes == before) << Dump();
  EXPECT_FALSE(ui.console.cursor_shown);
}

TEST_F(OutsideMainScreenTest, XWithoutTerminalWaitsForAKeyBeforeTheScreenComesBack) {
  keys_.Push(Char("X"));
  keys_.PushText("echo hi > out.txt");
  keys_.Push({Enter(), Char("q")});  // "q" is the key for the prompt, not the quit command
  Planes before;
  Run(before);
  EXPECT_EQ(ReadFile("out.txt"), "hi\n");
  EXPECT_TRUE(ui.screen.planes == before) << Dump();
}

TEST_F(OutsideMainScreenTest, ERunsTheEditorAndReloadsTheTable) {
  WriteFile("addition.txt", SjisFromSource(" 追加\r\n"));
  WriteScript("ed.sh", "cat addition.txt >> YOTEIKA.TBL");
  keys_.Push({Char("e"), Char("E")});
  Planes before;
  Run(before);
  EXPECT_EQ(ReadFile("YOTEIKA.TBL"),
            SjisFromSource("EDITOR ./ed.sh WORK 会議\r\n 追加\r\n 追加\r\n"));
  const auto& work = model.settings.work;
  EXPECT_EQ(work.count, 3);
  EXPECT_EQ(work.items[3], "追加"_sj);
  EXPECT_TRUE(ui.screen.planes == before) << Dump();
  EXPECT_FALSE(ui.console.cursor_shown);
  EXPECT_FALSE(ui.console.function_key_line_shown);
}

}  // namespace
}  // namespace console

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

// UTF-8 of a Shift-JIS text by glibc's own converter, as a reference.
std::string IconvSjisToUtf8(std::string_view sjis) {
  iconv_t cd = ::iconv_open("UTF-8", "CP932");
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

TEST_F(OutsideSettingsEditorTest, DefaultEditorCommandReachesTheInterpreterUnchanged) {
  InstallRecordingComspec();
  widgets::EditSettingsTable(ui, model);
  EXPECT_EQ(ReadFile("args.txt"), "/c\nvz yoteika.tbl\n");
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

// The real yoteika binary under hostile terminal conditions: signals, resizes, terminals that
// answer nothing or are unknown, a C locale, and child commands that change the terminal or
// die. After each, the program must still work and the terminal must be usable again.
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <thread>

#include "console/encoding.h"
#include "e2e/e2e_fixture.h"
#include "support/pty.h"

namespace {

using e2e::kUtf8;
using e2e::kXterm;
using e2e::TmuxSession;
using testing_support::PtySession;
using testing_support::RunCommand;

constexpr const char* kTitle = "YOTEIKA Ver 3.15";
constexpr const char* kFarewell = "スケジューラを終了しました。";
constexpr const char* kKeyPrompt = "どれかキーを押して下さい";
constexpr const char* kCommandLine = "│ ?";  // the X command's input box
// The lower pane's cursor date with the clock pinned to Wednesday 1993-06-09.
constexpr const char* kPinnedDay = "平成  ５年(1993)  ６月  ９日(水)";
constexpr const char* kPinnedNextDay = "平成  ５年(1993)  ６月１０日(木)";
constexpr int kLowerPaneRow = 13;
constexpr const char* kPaneFlags =
    "#{alternate_on}#{cursor_flag}#{keypad_cursor_flag}#{keypad_flag}";

class TerminalRobustnessEndToEnd : public e2e::EndToEndTest {
 protected:
  // Some tests run on the real clock, so only tmux is required of all of them.
  TerminalRobustnessEndToEnd() : EndToEndTest(/*needs_pinned_clock=*/false) {}

  // Starts yoteika in the pane with `env` settings (unsets first), at a pinned time or on the
  // real clock, and waits for the main screen. The pane's shell stands in for the user's: it
  // survives a Ctrl+C meant for the program, records the terminal modes before and after,
  // reports "[ended N]" and then reads one line, so the test can type at the shell afterwards.
  std::unique_ptr<TmuxSession> StartUnderShell(const std::string& env,
                                               bool pinned_clock = true) const {
    const std::string program = e2e::Command({.env = env, .pinned_clock = pinned_clock});
    const std::string wrapped = "trap : INT; stty -g > modes.before; " + program +
                                "; s=$?; stty -g > modes.after; echo \"[ended $s]\"; "
                                "read -r line; echo \"[typed $line]\"; (exit $s)";
    auto tmux = std::make_unique<TmuxSession>(wrapped, dir().string());
    if (!tmux->WaitFor(kTitle)) ADD_FAILURE() << "no main screen\n" << tmux->Capture();
    return tmux;
  }

  // The modes of the pane's terminal right now, read from outside while the program runs.
  static std::string PaneModes(const TmuxSession& tmux) {
    return RunCommand("stty -F " + tmux.Format("#{pane_tty}") + " -g 2>/dev/null");
  }

  // Waits for the program to end and checks the terminal is usable again: the shell's modes as
  // before, cursor shown, normal screen, cursor keys and keypad in normal mode, and a line typed
  // at the shell is echoed and read as one line. Returns the exit status.
  std::optional<int> ExpectUsableTerminal(TmuxSession& tmux) const {
    if (!tmux.WaitFor("[ended ")) {
      ADD_FAILURE() << "the program did not end\n" << tmux.Capture();
      return std::nullopt;
    }
    const std::string screen = tmux.Capture();
    const int status = std::atoi(screen.c_str() + screen.find("[ended ") + 7);
    EXPECT_EQ(tmux.Format(kPaneFlags), "0100")
        << "alternate screen, cursor shown, cursor keys, keypad";
    EXPECT_FALSE(Read("modes.before").empty());
    EXPECT_EQ(Read("modes.after"), Read("modes.before"));
    tmux.SendText("still usable");
    tmux.SendKeys("Enter");
    EXPECT_TRUE(Shows(tmux, "[typed still usable]", std::chrono::seconds(5)));
    EXPECT_NE(("\n" + tmux.Capture()).find("\nstill usable\n"), std::string::npos)
        << tmux.Capture();
    return status;
  }
};

TEST_F(TerminalRobustnessEndToEnd, EveryEndingLeavesAUsableTerminal) {
  struct Ending {
    const char* name;
    const char* keys;    // typed at the main screen, or
    const char* signal;  // sent to the program
    int status;
    bool farewell;  // a clean end prints the farewell; a crash prints nothing
  };
  const Ending endings[] = {
      {"q", "q", nullptr, 1, true},
      {"Ctrl+C", "C-c", nullptr, 1, true},
      {"SIGTERM", nullptr, "TERM", 1, true},
      {"SIGHUP", nullptr, "HUP", 1, true},
      {"SIGINT from kill", nullptr, "INT", 1, true},
      {"SIGSEGV", nullptr, "SEGV", 128 + SIGSEGV, false},
      {"SIGABRT", nullptr, "ABRT", 128 + SIGABRT, false},
      {"SIGQUIT", nullptr, "QUIT", 128 + SIGQUIT, false},
  };
  for (const Ending& e : endings) {
    SCOPED_TRACE(e.name);
    // The real clock: a wrapper around the program would hide how it ended.
    auto tmux = StartUnderShell(std::string(kUtf8) + " " + kXterm, false);
    if (e.keys != nullptr) tmux->SendKeys(e.keys);
    if (e.signal != nullptr) Signal(*tmux, e.signal);
    EXPECT_EQ(ExpectUsableTerminal(*tmux), e.status) << tmux->Capture();
    EXPECT_EQ(tmux->Capture().find(kFarewell) != std::string::npos, e.farewell) << tmux->Capture();
  }
}

// A stop and a continue: SIGTSTP (which a process group without a job-control shell discards)
// and SIGSTOP with the terminal reset to cooked mode meanwhile, as a shell does. The program
// takes raw mode and its screen back, repaints, and goes on taking keys.
TEST_F(TerminalRobustnessEndToEnd, StopAndContinueGiveTheScreenAndTheKeysBack) {
  if (!e2e::FaketimeAvailable()) GTEST_SKIP() << e2e::kNoFaketime;
  auto tmux = StartUnderShell(std::string(kUtf8) + " " + kXterm);
  ASSERT_TRUE(Shows(*tmux, kPinnedDay));
  const std::string raw_modes = PaneModes(*tmux);

  Signal(*tmux, "TSTP");
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(PaneModes(*tmux), raw_modes);
  tmux->SendKeys("Right");
  EXPECT_TRUE(Shows(*tmux, kPinnedNextDay));

  Signal(*tmux, "STOP");
  RunCommand("stty -F " + tmux->Format("#{pane_tty}") + " sane");
  Signal(*tmux, "CONT");
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(PaneModes(*tmux), raw_modes);
  tmux->SendKeys("Left");
  EXPECT_TRUE(Shows(*tmux, kPinnedDay));
  EXPECT_EQ(tmux->Format(kPaneFlags).substr(0, 1), "1") << "the alternate screen";
  tmux->SendKeys("q");
  EXPECT_EQ(ExpectUsableTerminal(*tmux), 1) << tmux->Capture();
}

TEST_F(TerminalRobustnessEndToEnd, CtrlCEndsCleanlyFromOtherScreens) {
  if (!e2e::FaketimeAvailable()) GTEST_SKIP() << e2e::kNoFaketime;
  struct Screen {
    const char* name;
    const char* keys;
    const char* command;  // typed into the command line, then Enter
    const char* shows;
  };
  const Screen screens[] = {
      {"mode popup", "F1", nullptr, "モード選択"},
      {"command line", "DC", nullptr, kCommandLine},
      {"key prompt after a command", "DC", "true", kKeyPrompt},
  };
  for (const Screen& s : screens) {
    SCOPED_TRACE(s.name);
    auto tmux = StartUnderShell(std::string(kUtf8) + " " + kXterm);
    [&] {
      tmux->SendKeys(s.keys);
      if (s.command != nullptr) {
        ASSERT_TRUE(Shows(*tmux, kCommandLine));
        tmux->SendText(s.command);
        tmux->SendKeys("Enter");
      }
      ASSERT_TRUE(Shows(*tmux, s.shows));
      tmux->SendKeys("C-c");
      EXPECT_EQ(ExpectUsableTerminal(*tmux), 1) << tmux->Capture();
      EXPECT_NE(tmux->Capture().find(kFarewell), std::string::npos) << tmux->Capture();
    }();
  }
}

TEST_F(TerminalRobustnessEndToEnd, TooSmallShowsTheNoticeAndBackRestoresTheScreen) {
  if (!e2e::FaketimeAvailable()) GTEST_SKIP() << e2e::kNoFaketime;
  auto tmux = StartUnderShell(std::string(kUtf8) + " " + kXterm);
  const std::string before = MainScreen(*tmux);
  struct Size {
    int width, height;
    const char* notice;  // cut at a character one column short of the edge, trailing blank gone
  };
  const Size sizes[] = {
      {60, 20, "端末を 80×24 以上にしてください (現在 60×20)"},
      {79, 25, "端末を 80×24 以上にしてください (現在 79×25)"},
      {80, 23, "端末を 80×24 以上にしてください (現在 80×23)"},
      {20, 5, "端末を 80×24 以上"},
  };
  for (const Size& s : sizes) {
    const std::string size = std::to_string(s.width) + "x" + std::to_string(s.height);
    SCOPED_TRACE(size);
    tmux->Resize(s.width, s.height);
    const std::string notice = s.notice;
    ASSERT_TRUE(Shows(*tmux, notice));
    EXPECT_EQ(tmux->Capture(), notice + "\n" + std::string(s.height - 1, '\n'));
    tmux->Resize(80, 25);
    ASSERT_TRUE(Shows(*tmux, kTitle));
    EXPECT_EQ(MainScreen(*tmux), before);
  }
  // A larger terminal shows the screen at its top-left corner.
  const std::string plain = tmux->Capture();
  tmux->Resize(100, 30);
  tmux->WaitSettled();
  std::istringstream expected(plain), shown(tmux->Capture());
  std::string want, got;
  for (int row = 0; row < 30 && std::getline(shown, got); ++row) {
    if (!std::getline(expected, want)) want.clear();
    if (row == 1) continue;  // the running clock
    EXPECT_EQ(got, want) << "row " << row;
  }
  tmux->SendKeys("Right");
  EXPECT_TRUE(Shows(*tmux, kPinnedNextDay));
  tmux->SendKeys("q");
  EXPECT_EQ(ExpectUsableTerminal(*tmux), 1);
}

TEST_F(TerminalRobustnessEndToEnd, UnknownOrMissingTermStillTakesKeys) {
  if (!e2e::FaketimeAvailable()) GTEST_SKIP() << e2e::kNoFaketime;
  struct Term {
    const char* name;
    const char* env;
  };
  const Term terms[] = {
      {"TERM unset", "-u TERM"},
      {"unknown TERM", "TERM=dumb-nonexistent"},
      {"dumb", "TERM=dumb"},    // known, but without any key or screen capability
      {"vt100", "TERM=vt100"},  // keypad transmit mode: the keys come as ESC O A
  };
  struct Step {
    const char* keys;
    const char* lower_pane;
  };
  const Step steps[] = {
      {"Right", kPinnedNextDay},
      {"F4", "平成  ５年(1993)  ７月１０日("},
      {"PageDown", "平成  ５年(1993)  ８月１０日("},
      {"Up", "平成  ５年(1993)  ８月  ３日("},
  };
  for (const Term& t : terms) {
    SCOPED_TRACE(t.name);
    auto tmux = StartUnderShell(std::string(t.env) + " " + kUtf8);
    [&] {
      EXPECT_NE(tmux->Line(1).find(kPinnedDay), std::string::npos) << tmux->Capture();
      for (const Step& s : steps) {
        tmux->SendKeys(s.keys);
        ASSERT_TRUE(Shows(*tmux, s.lower_pane)) << s.keys;
      }
      tmux->SendKeys("q");
      EXPECT_EQ(ExpectUsableTerminal(*tmux), 1);
      EXPECT_EQ(tmux->Line(0), kFarewell) << tmux->Capture();
    }();
  }
}

TEST_F(TerminalRobustnessEndToEnd, CLocaleIsTreatedAsUtf8) {
  if (!e2e::FaketimeAvailable()) GTEST_SKIP() << e2e::kNoFaketime;
  const char* const locales[] = {"LANG=C LC_ALL=C", "-u LANG LC_ALL=POSIX",
                                 "-u LANG -u LC_ALL -u LC_CTYPE"};
  for (const char* locale : locales) {
    SCOPED_TRACE(locale);
    auto tmux = StartUnderShell(std::string(locale) + " " + kXterm);
    [&] {
      EXPECT_NE(tmux->Line(1).find(kPinnedDay), std::string::npos) << tmux->Capture();
      EXPECT_NE(tmux->Line(24).find("設　定 前　月 本　日 次　月 指定日"), std::string::npos)
          << tmux->Capture();
      tmux->SendKeys("Right");
      ASSERT_TRUE(Shows(*tmux, kPinnedNextDay));
      // Typed kanji and half-width kana reach a command as UTF-8 again.
      tmux->SendKeys("DC");
      ASSERT_TRUE(Shows(*tmux, kCommandLine));
      tmux->SendText("echo 予定ｶﾅ");
      ASSERT_TRUE(Shows(*tmux, "?echo 予定ｶﾅ"));
      tmux->SendKeys("Enter");
      ASSERT_TRUE(Shows(*tmux, kKeyPrompt));
      EXPECT_EQ(tmux->Line(0), "予定ｶﾅ") << tmux->Capture();
      tmux->SendKeys("Space");
      ASSERT_TRUE(Shows(*tmux, kTitle));
      tmux->SendKeys("q");
      EXPECT_EQ(ExpectUsableTerminal(*tmux), 1);
      EXPECT_NE(tmux->Capture().find(kFarewell), std::string::npos) << tmux->Capture();
    }();
  }
}

TEST_F(TerminalRobustnessEndToEnd, ChildCommandsThatChangeTheTerminalOrDieLeaveTheProgramWorking) {
  if (!e2e::FaketimeAvailable()) GTEST_SKIP() << e2e::kNoFaketime;
  struct Child {
    const char* name;
    const char* script;  // touches child.done when it got that far
  };
  const Child children[] = {
      {"raw mode without echo", "stty raw -echo; touch child.done"},
      {"cooked mode with echo and signals", "stty sane; touch child.done"},
      {"reads that time out", "stty -icanon min 0 time 1; touch child.done"},
      {"cursor keys, keypad and cursor reset",
       "printf '\\033[?1l\\033>\\033[?25h'; touch child.done"},
      {"colours left on", "printf '\\033[7;41m'; touch child.done"},
      {"alternate screen left on", "printf '\\033[?1049h'; touch child.done"},
      {"scroll margins and origin mode", "printf '\\033[5;10r\\033[?6h'; touch child.done"},
      {"insert mode without autowrap", "printf '\\033[4h\\033[?7l'; touch child.done"},
      {"dies of SIGSEGV", "touch child.done; kill -SEGV $$"},
      {"dies of SIGKILL", "touch child.done; sh -c 'kill -KILL $$'"},
      {"dies of SIGINT", "touch child.done; kill -INT $$"},
  };
  // The X command shows a key prompt after the child; the settings editor (E) comes straight back.
  Write("YOTEIKA.TBL", console::SjisFromSource("EDITOR ./child.sh\r\nWORK 会議\r\n"));
  for (const std::string via : {"X", "E"}) {
    for (const Child& c : children) {
      SCOPED_TRACE(via + ": " + c.name);
      std::filesystem::remove(dir() / "child.done");
      Write("child.sh", "#!/bin/sh\n" + std::string(c.script) + "\n");
      std::filesystem::permissions(dir() / "child.sh", std::filesystem::perms::owner_all);
      auto tmux = StartUnderShell(std::string(kUtf8) + " " + kXterm);
      [&] {
        const std::string screen = MainScreen(*tmux);
        const std::string modes = PaneModes(*tmux);
        const std::string flags = tmux->Format(kPaneFlags);
        if (via == "X") {
          tmux->SendKeys("DC");
          ASSERT_TRUE(Shows(*tmux, kCommandLine));
          tmux->SendText("./child.sh");
          tmux->SendKeys("Enter");
        } else {
          tmux->SendKeys("e");
        }
        const auto child_done = [&] { return std::filesystem::exists(dir() / "child.done"); };
        ASSERT_TRUE(SettleUntil(*tmux, child_done)) << tmux->Capture();
        tmux->WaitSettled();
        if (via == "X") tmux->SendKeys("Space");
        ASSERT_TRUE(Shows(*tmux, kTitle));
        // The program's own modes and screen are back, whatever the child left behind.
        EXPECT_EQ(MainScreen(*tmux), screen);
        EXPECT_EQ(PaneModes(*tmux), modes);
        EXPECT_EQ(tmux->Format(kPaneFlags), flags)
            << "alternate screen, cursor shown, cursor keys, keypad";
        tmux->SendKeys("Right");
        ASSERT_TRUE(Shows(*tmux, kPinnedNextDay));
        EXPECT_EQ(tmux->Capture().find("^["), std::string::npos) << "keys echoed\n"
                                                                 << tmux->Capture();
        // Ctrl+C is still a key: with signals on it would kill the faketime wrapper instead.
        tmux->SendKeys("C-c");
        EXPECT_EQ(ExpectUsableTerminal(*tmux), 1) << tmux->Capture();
        EXPECT_NE(tmux->Capture().find(kFarewell), std::string::npos) << tmux->Capture();
      }();
    }
  }
}

TEST_F(TerminalRobustnessEndToEnd, CtrlCTypedDuringACommandEndsOnlyTheCommand) {
  // The real clock: the Ctrl+C reaches every process in the program's group, a wrapper too.
  auto tmux = StartUnderShell(std::string(kUtf8) + " " + kXterm, false);
  const std::string lower_pane = tmux->Line(kLowerPaneRow);
  tmux->SendKeys("DC");
  ASSERT_TRUE(Shows(*tmux, kCommandLine));
  tmux->SendText("sleep 30");
  tmux->SendKeys("Enter");
  const std::string find_sleep =
      "pgrep -x sleep -s " + std::to_string(tmux->PanePid()) + " >/dev/null";
  int found = 1;
  for (int i = 0; i < 200 && found != 0; ++i) {
    RunCommand(find_sleep, &found);
    if (found != 0) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ASSERT_EQ(found, 0) << "the command did not start\n" << tmux->Capture();
  tmux->SendKeys("C-c");
  ASSERT_TRUE(Shows(*tmux, kKeyPrompt));
  tmux->SendKeys("Space");
  ASSERT_TRUE(Shows(*tmux, kTitle));
  EXPECT_EQ(tmux->Line(kLowerPaneRow), lower_pane);
  tmux->SendKeys("Right");
  tmux->WaitSettled();
  EXPECT_NE(tmux->Line(kLowerPaneRow), lower_pane) << tmux->Capture();
  tmux->SendKeys("q");
  EXPECT_EQ(ExpectUsableTerminal(*tmux), 1);
  EXPECT_NE(tmux->Capture().find(kFarewell), std::string::npos) << tmux->Capture();
}

// A terminal of our own that answers the start-up query as some terminals do: ambiguous-width
// glyphs two columns wide, or REP not carried out. The first frame is drawn for that answer
// alone: boxes of ASCII pieces on the wide one, no REP where it was not carried out.
TEST(TerminalRobustnessPty, FirstFrameFollowsTheProbeAnswer) {
  struct Case {
    const char* name;
    const char* answer;  // the two cursor position reports
    bool ascii_boxes;
    bool repeats;
  };
  const Case cases[] = {
      {"narrow, REP carried out", "\x1b[2;2R\x1b[3;3R", false, true},
      {"narrow, REP ignored", "\x1b[2;2R\x1b[3;2R", false, false},
      {"wide, REP carried out", "\x1b[2;3R\x1b[3;5R", true, true},
  };
  const std::string probe_end = "\x1b[b\x1b[6n";
  const std::regex repeat("\x1b\\[[0-9]*b");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::filesystem::path dir = e2e::MakeDataDirectory();
    ASSERT_FALSE(dir.empty());
    [&] {
      PtySession pty("exec " + e2e::Command({.pinned_clock = false}), dir.string());
      ASSERT_TRUE(pty.Started());
      ASSERT_TRUE(pty.WaitForOutput(probe_end)) << pty.Output();
      pty.Send(c.answer);
      ASSERT_TRUE(pty.WaitForOutput(kTitle)) << pty.Output();
      pty.WaitQuiet();
      const std::string frame = pty.Output().substr(pty.Output().find(probe_end) + probe_end.size());
      EXPECT_EQ(frame.find("╭") == std::string::npos, c.ascii_boxes) << frame;
      EXPECT_EQ(std::regex_search(frame, repeat), c.repeats) << frame;
      pty.Send("q");
      EXPECT_EQ(pty.WaitExit(), 1) << pty.Output();
    }();
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
}

// A terminal of our own that never answers the cursor-position query sent at start-up.
TEST(TerminalRobustnessPty, SilentTerminalStillGetsTheMainScreen) {
  struct Case {
    const char* name;
    int width, height;
  };
  const Case cases[] = {{"80x25", 80, 25}, {"no size reported", 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::filesystem::path dir = e2e::MakeDataDirectory();
    ASSERT_FALSE(dir.empty());
    [&] {
      PtySession pty("exec " + e2e::Command({.pinned_clock = false}), dir.string(), c.width,
                     c.height);
      ASSERT_TRUE(pty.Started());
      ASSERT_TRUE(pty.WaitForOutput(kTitle)) << pty.Output();
      EXPECT_NE(pty.Output().find("\x1b[6n"), std::string::npos) << "no query was sent";
      EXPECT_TRUE(pty.WaitForOutput("設　定")) << "no function-key line\n" << pty.Output();
      pty.Send("q");
      EXPECT_EQ(pty.WaitExit(), 1) << pty.Output();
      EXPECT_NE(pty.Output().find(kFarewell), std::string::npos);
      EXPECT_TRUE(testing_support::SameModes(pty.Modes(), pty.InitialModes()));
      // The last word on each mode the program set is the one that undoes it.
      const std::string& out = pty.Output();
      for (const auto& [on, off] :
           {std::pair{"\x1b[?1049h", "\x1b[?1049l"}, std::pair{"\x1b[?25l", "\x1b[?25h"},
            std::pair{"\x1b[?1h", "\x1b[?1l"}}) {
        ASSERT_NE(out.rfind(on), std::string::npos) << on + 1;
        ASSERT_NE(out.rfind(off), std::string::npos) << off + 1;
        EXPECT_GT(out.rfind(off), out.rfind(on)) << off + 1;
      }
    }();
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
}

}  // namespace

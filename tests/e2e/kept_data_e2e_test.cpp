// The real yoteika binary in tmux where something stands in the way of what the user wrote:
// lines of the data files it does not read (it says so once at the start and keeps them), a
// full or read-only filesystem (it says why nothing was written), another program holding the
// directory lock and stopped (it says so after a moment and goes on once the lock is free, or
// gives up on ESC), and a reservation question that keys sent too early never answer.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "console/encoding.h"
#include "e2e/e2e_fixture.h"

namespace {

using e2e::TmuxSession;
using testing_support::RunCommand;

constexpr const char* kDown = "\x1bOB";

class KeptDataEndToEnd : public e2e::EndToEndTest {
 protected:
  const std::string month_ = console::SjisFromSource(
      "1993  6  9 0 0 0 本社会議\r\n"
      "1993  6 12 2 0 0 旅行\r\n");
  // Deletes the whole month as the user does it: D, "当月データ全削除", "はい".
  static void DeleteTheMonth(TmuxSession& tmux) {
    tmux.SendKeys("d");
    ASSERT_TRUE(Shows(tmux, "削除選択メニュー"));
    tmux.SendBytes(std::string(kDown) + "\r");
    ASSERT_TRUE(ShowsBox(tmux, "よろしいですか？"));
    tmux.SendKeys("Enter");
  }
};

TEST_F(KeptDataEndToEnd, EachStartSaysOnceWhichLinesItKeepsUnread) {
  const std::string schedule =
      console::SjisFromSource("1993  6  9 0 0 0 本社会議\r\n") + "# my notes\r\n" +
      console::SjisFromSource("1993  6 12 2 0 0 旅行 京都へ\r\n") + "1993 13  1 0 0 0 bad\r\n";
  const std::string fuzzy = "# plans\r\n0 0 0 plan\r\n";
  Write("YOTEIKA.DAT", schedule);
  Write("YOTEIKA.fzy", fuzzy);
  for (const std::string args : {"1", ""}) {
    SCOPED_TRACE("arguments '" + args + "'");
    std::filesystem::remove(dir() / "yoteika.cnt");
    TmuxSession tmux = Start({.args = args});
    ASSERT_TRUE(ShowsBox(tmux, "YOTEIKA.DAT の 2 行 (最初は 2 行目) は予定の形式ではありません。"));
    EXPECT_TRUE(
        Shows(tmux, "YOTEIKA.fzy の 1 行 (最初は 1 行目) はファジーの形式ではありません。"));
    EXPECT_TRUE(Shows(tmux, "そのまま残します。"));
    tmux.SendKeys("Space");
    ASSERT_TRUE(NoLongerShows(tmux, "形式ではありません"));
    if (args.empty()) {
      // The start-up display follows (today's schedule); ESC there ends the program.
      ASSERT_TRUE(ShowsBox(tmux, "本社会議"));
      tmux.SendKeys("Escape");
    } else {
      // The text with a blank is one text, shown whole.
      tmux.SendKeys("Right Right Right Enter");
      ASSERT_TRUE(Shows(tmux, "旅行 京都へ"));
      tmux.SendKeys("Escape");
      ASSERT_TRUE(NoLongerShows(tmux, "旅行 京都へ"));
      tmux.SendKeys("q");
    }
    ASSERT_TRUE(ExitsWith(tmux, 1));
    EXPECT_EQ(Read("YOTEIKA.DAT"), schedule);
    EXPECT_EQ(Read("YOTEIKA.fzy"), fuzzy);
  }
}

// Runs yoteika in a mount namespace of its own on a directory made ready by `prepare` (shell
// commands run in `data`, a copy of the data directory), so the filesystem can be full or
// read-only for it alone. False when mount namespaces are not allowed here.
bool StartInOwnMounts(const std::filesystem::path& dir, const std::string& prepare,
                      std::optional<TmuxSession>& tmux) {
  int status = 0;
  RunCommand("unshare -m true 2>/dev/null", &status);
  if (status != 0) return false;
  std::ofstream script(dir / "run.sh");
  script << "set -e\n"
            "mkdir data\n"
            "mount -t tmpfs -o size=64k tmpfs data\n"
            "cp YOTEIKA.TBL YOTEIKA.DAT data/\n"
            "cd data\n"
         << prepare << "\nexec " << e2e::Command({.args = "1"}) << "\n";
  script.close();
  tmux.emplace("unshare -m --propagation private sh ./run.sh", dir.string());
  return true;
}

TEST_F(KeptDataEndToEnd, AWriteThatFailsSaysWhy) {
  const struct {
    const char* what;
    const char* prepare;
    const char* words;
  } kCases[] = {
      // The old file becomes the backup by a second name, so the new one needs room of its
      // own: a line of July stays in it.
      {"full filesystem",
       "printf '1993  7  1 0 0 0 july\\r\\n' >> YOTEIKA.DAT && "
       "dd if=/dev/zero of=filler bs=1k 2>/dev/null || true",
       "書き込めませんでした: 空き容量がありません"},
      {"read-only directory", "cd .. && mount -o remount,ro data && cd data",
       "書き込めませんでした: 書き込みが許可されていません"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove_all(dir() / "data");
    Write("YOTEIKA.DAT", month_);
    std::optional<TmuxSession> tmux;
    if (!StartInOwnMounts(dir(), c.prepare, tmux))
      GTEST_SKIP() << "mount namespaces are not allowed";
    ASSERT_TRUE(Shows(*tmux, "1993/ 6"));
    DeleteTheMonth(*tmux);
    ASSERT_TRUE(ShowsBox(*tmux, c.words));
    EXPECT_TRUE(Shows(*tmux, "どれかキーを押して下さい"));
    tmux->SendKeys("Space");
    ASSERT_TRUE(NoLongerShows(*tmux, c.words));
    // The month is still there and the program goes on.
    tmux->SendKeys("Space");
    EXPECT_TRUE(Shows(*tmux, "本社会議"));
    tmux->SendKeys("Escape");
    tmux->SendKeys("q");
    EXPECT_TRUE(ExitsWith(*tmux, 1));
  }
}

// Another program holding the directory lock, stopped (a stand-in for a stopped YOTEIKA in the
// middle of a write): flock(1) holds it for a shell that stops itself.
class StoppedLockHolder {
 public:
  explicit StoppedLockHolder(const std::filesystem::path& dir) : pid_file_(dir / "holder.pid") {
    RunCommand("flock -x " + dir.string() + " sh -c 'echo $$ > " + pid_file_.string() +
               "; kill -STOP $$' >/dev/null 2>&1 &");
    for (int i = 0; i < 200 && pid_ == 0; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      std::ifstream in(pid_file_);
      in >> pid_;
    }
  }
  ~StoppedLockHolder() { Continue(); }
  bool Stopped() const { return pid_ != 0; }
  // Lets it go on: it ends and the lock is free.
  void Continue() {
    if (pid_ != 0) ::kill(pid_, SIGCONT);
    pid_ = 0;
  }

 private:
  std::filesystem::path pid_file_;
  pid_t pid_ = 0;
};

TEST_F(KeptDataEndToEnd, AStoppedHolderOfTheLockIsWaitedForInWords) {
  Write("YOTEIKA.DAT", month_);
  TmuxSession tmux = Start();
  ASSERT_TRUE(Shows(tmux, "1993/ 6"));
  {
    StoppedLockHolder holder(dir());
    ASSERT_TRUE(holder.Stopped());
    const auto asked = std::chrono::steady_clock::now();
    DeleteTheMonth(tmux);
    ASSERT_TRUE(Shows(tmux, "他のYOTEIKAが使用中です…"));
    EXPECT_GE(std::chrono::steady_clock::now() - asked, std::chrono::milliseconds(1900));
    EXPECT_EQ(Read("YOTEIKA.DAT"), month_);
    holder.Continue();
    ASSERT_TRUE(NoLongerShows(tmux, "他のYOTEIKAが使用中です"));
    EXPECT_TRUE(SettleUntil(tmux, [&] { return Read("YOTEIKA.DAT").empty(); }));
  }
  // ESC gives the wait up: nothing is written, and the program says so.
  Write("YOTEIKA.DAT", month_);
  tmux.SendKeys("Right");
  tmux.SendKeys("Left");
  {
    StoppedLockHolder holder(dir());
    ASSERT_TRUE(holder.Stopped());
    DeleteTheMonth(tmux);
    ASSERT_TRUE(Shows(tmux, "他のYOTEIKAが使用中です…"));
    tmux.SendKeys("Escape");
    ASSERT_TRUE(ShowsBox(tmux, "書き込みを中止しました: 他のYOTEIKAが使用中です"));
    tmux.SendKeys("Space");
    ASSERT_TRUE(NoLongerShows(tmux, "書き込みを中止しました"));
  }
  EXPECT_EQ(Read("YOTEIKA.DAT"), month_);
  tmux.SendKeys("q");
  EXPECT_TRUE(ExitsWith(tmux, 1));
}

// A key that arrives before the reservation question is on the screen, or just after (before
// anyone could read it), does not answer it; one pressed once it could be read does.
TEST_F(KeptDataEndToEnd, KeysSentBeforeAndJustAfterTheReservationQuestionDoNotAnswerIt) {
  Write("YOTEIKA.CAL", "1 6 9 *echo ran >> out.txt\r\n");
  for (int trial = 0; trial < 4; ++trial) {
    SCOPED_TRACE("trial " + std::to_string(trial));
    std::filesystem::remove(dir() / "yoteika.cnt");  // the first start of the day
    std::filesystem::remove(dir() / "out.txt");
    TmuxSession tmux = Start({.args = ""});
    // "y" again and again until the box shows, and once more the moment it shows.
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    bool shown = false;
    while (!shown && std::chrono::steady_clock::now() < limit) {
      tmux.SendBytes("y");
      std::this_thread::sleep_for(std::chrono::milliseconds(5 * trial));
      shown = tmux.Capture().find("実行しますか") != std::string::npos;
    }
    ASSERT_TRUE(shown);
    tmux.SendBytes("y");
    ASSERT_TRUE(ShowsBox(tmux, "実行しますか(Yes/NO)"));
    EXPECT_FALSE(std::filesystem::exists(dir() / "out.txt"));
    // Any key but Y runs nothing.
    tmux.SendKeys("n");
    ASSERT_TRUE(NoLongerShows(tmux, "実行しますか"));
    EXPECT_FALSE(std::filesystem::exists(dir() / "out.txt"));
    tmux.SendKeys("Escape");
    ASSERT_TRUE(ExitsWith(tmux, 1));
  }
}

}  // namespace

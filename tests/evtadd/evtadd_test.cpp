// The built evtadd binary driven through pipes in a temporary directory: what it prints, its
// exit status and the exact bytes it leaves in yoteika.cal.
#include "evtadd/evtadd.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "console/encoding.h"
#include "support/iconv_reference.h"
#include "support/locales.h"

namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

// Shift-JIS of a UTF-8 text written in the test.
std::string Sj(std::string_view utf8) { return console::SjisFromSource(utf8); }

// A fresh temporary directory, removed with everything in it.
class TempDir {
 public:
  TempDir() {
    std::string templ = (fs::temp_directory_path() / "yoteika-evtadd-XXXXXX").string();
    if (::mkdtemp(templ.data()) == nullptr) ADD_FAILURE() << "mkdtemp failed";
    path_ = templ;
  }
  ~TempDir() {
    std::error_code ec;
    fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(path_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const fs::path& path() const { return path_; }
  void Write(const std::string& name, std::string_view bytes,
             fs::perms perms = fs::perms(0644)) const {
    std::ofstream(path_ / name, std::ios::binary) << bytes;
    fs::permissions(path_ / name, perms);
  }

 private:
  fs::path path_;
};

std::optional<std::string> ReadFile(const fs::path& path) {
  if (!fs::is_regular_file(path)) return std::nullopt;
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

struct Outcome {
  std::string out;      // standard output and standard error, as the user sees them
  int status = -1;      // exit status, or 128 + signal
  std::string failure;  // why the run was stopped by the harness
};

// Output beyond this means the program repeats its prompts without end.
constexpr std::size_t kRunawayOutputBytes = 1 << 20;
// A program silent for this long is stuck (a safety net, not a speed check).
constexpr int kStuckMilliseconds = 30'000;

// Runs build/evtadd in `dir` with the arguments and environment, feeding `input` to its
// standard input and closing it; collects what it prints until it ends. A size limit above 0
// makes writes past that file size fail (RLIMIT_FSIZE), as on a full disk.
Outcome RunEvtadd(const fs::path& dir, const std::vector<std::string>& args, std::string_view input,
                  const std::vector<std::string>& env, long size_limit = 0) {
  const std::string binary = std::string(YOTEIKA_BINARY_DIR) + "/evtadd";
  std::vector<std::string> argv_strings = {binary};
  argv_strings.insert(argv_strings.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& s : argv_strings) argv.push_back(s.data());
  argv.push_back(nullptr);
  std::vector<std::string> env_strings = env;
  std::vector<char*> envp;
  for (auto& s : env_strings) envp.push_back(s.data());
  envp.push_back(nullptr);

  Outcome outcome;
  int to_child[2];
  int from_child[2];
  if (::pipe2(to_child, O_CLOEXEC) != 0 || ::pipe2(from_child, O_CLOEXEC) != 0) {
    outcome.failure = "pipe failed";
    return outcome;
  }
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::signal(SIGPIPE, SIG_DFL);
    if (size_limit > 0) {
      ::signal(SIGXFSZ, SIG_IGN);
      const rlimit limit = {static_cast<rlim_t>(size_limit), static_cast<rlim_t>(size_limit)};
      if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(125);
    }
    if (::chdir(dir.c_str()) != 0) ::_exit(126);
    ::dup2(to_child[0], 0);
    ::dup2(from_child[1], 1);
    ::dup2(from_child[1], 2);
    ::execve(argv[0], argv.data(), envp.data());
    ::_exit(127);
  }
  ::close(to_child[0]);
  ::close(from_child[1]);
  ::fcntl(to_child[1], F_SETFL, O_NONBLOCK);
  std::size_t fed = 0;
  int in_fd = to_child[1];
  if (input.empty()) {
    ::close(in_fd);
    in_fd = -1;
  }
  for (;;) {
    pollfd fds[2] = {{from_child[0], POLLIN, 0}, {in_fd, POLLOUT, 0}};
    const int ready = ::poll(fds, in_fd >= 0 ? 2 : 1, kStuckMilliseconds);
    if (ready == 0) {
      outcome.failure = "no output for a long time: the program is stuck";
      break;
    }
    if (ready < 0) continue;
    if (in_fd >= 0 && (fds[1].revents & (POLLOUT | POLLERR | POLLHUP))) {
      const ssize_t n = ::write(in_fd, input.data() + fed, input.size() - fed);
      if (n > 0) fed += static_cast<std::size_t>(n);
      if (n < 0 || fed == input.size()) {  // done, or the program stopped reading
        ::close(in_fd);
        in_fd = -1;
      }
    }
    if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) {
      char buffer[4096];
      const ssize_t n = ::read(from_child[0], buffer, sizeof buffer);
      if (n <= 0) break;
      outcome.out.append(buffer, static_cast<std::size_t>(n));
      if (outcome.out.size() > kRunawayOutputBytes) {
        outcome.failure = "endless output: the program repeats without end";
        break;
      }
    }
  }
  if (!outcome.failure.empty()) ::kill(pid, SIGKILL);
  if (in_fd >= 0) ::close(in_fd);
  ::close(from_child[0]);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (WIFEXITED(status)) outcome.status = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) outcome.status = 128 + WTERMSIG(status);
  return outcome;
}

// The console texts as a UTF-8 terminal shows them.
const std::string kMonth = "？月(0:終了):";
const std::string kDay = "？日(0:終了):";
const std::string kWeekday = "0:月1:火2:水3:木4:金5:土6:日9:終了\n曜日NO？";
const std::string kText = "内容:";
const std::string kName = "ネーム:";
const std::string kNotOpened = "yoteika.cal not find ";
const std::string kNotWritten = "yoteika.calに書き込めません.\n";
const std::string kTooLong = "長すぎます(全角127文字,半角255文字まで).\n";
const std::string kNotShiftJis = "Shift-JISにない文字は書き込めません.\n";
const std::string kControl = "制御文字は書き込めません.\n";
const std::string kUsage =
    "                   EVTADD.EXE V0.02\n"
    "                YOTEIKA.CALの簡単設定ﾌﾟﾛｸﾞﾗﾑです.\n"
    "\n"
    "             YOTEIKA.CALがないときは新規作成します.\n"
    "         ある時は追加します.(同一行には書き込みしません.)\n"
    "            YOTEIKAでは一月に１００件まで対応します.\n"
    "\n"
    "                     EVTADD [ｵﾌﾟｼｮﾝ]\n"
    "                   ｵﾌﾟｼｮﾝ:                \n"
    "                /1  年に１度 (全文表示用) \n"
    "                /2  月に１度 (全文表示用) \n"
    "                /3  週に１度 (全文表示用) \n"
    "                /C  誕生日専用(ネームのみで自動文章化)\n"
    "          まだ、4の歳表示付の誕生日には対応してません\n"
    "          /1/2/3 の場合　文の頭に　*を付けると実行予約になります\n";
// What the stand-in input-method switch prints each time it runs.
const std::string kFep = "[fep]";

// What is in the directory before the run.
enum class Setup {
  kNothing,
  kSwitch,            // ./fepsw.com that prints kFep
  kSwitchOnPathOnly,  // a fepsw.com only in a directory on PATH
  kFileIsDirectory,   // yoteika.cal is a directory
  kDanglingLink,      // yoteika.cal links into a missing directory
  kFullDevice,        // yoteika.cal links to /dev/full, a device
  kReadOnlyFile,      // an existing yoteika.cal without write permission
};

struct Case {
  const char* name;
  std::vector<std::string> args;
  std::string input;  // as typed on the console
  std::string out;    // everything printed
  int status = 0;
  // The bytes of `file` afterwards, given as UTF-8 text (compared as Shift-JIS); nullopt: no
  // regular file of that name.
  std::optional<std::string> file;
  Setup setup = Setup::kNothing;
  std::string existing =
      {};  // created before the run (UTF-8 text, stored as Shift-JIS), when `existing_name` is set
  std::string existing_name = {};
  std::string file_name = "yoteika.cal";
  std::string locale = "C.UTF-8";
  long size_limit = 0;  // file size at which writes fail
};

std::string Repeat(char ch, std::size_t n) { return std::string(n, ch); }

std::vector<Case> Cases() {
  const std::string a255 = Repeat('a', 255);
  const std::string a256 = Repeat('a', 256);
  const std::string kanji127 = [] {
    std::string s;
    for (int i = 0; i < 127; ++i) s += "漢";
    return s;
  }();
  // clang-format off
  return {
      // The modes and the spellings of the option.
      {"yearly", {"/1"}, "3\n5\n会議\n0\n", kMonth + kDay + kText + kMonth, 0, "1 3 5 会議\r\n"},
      {"monthly", {"/2"}, "25\n給料日\n0\n", kDay + kText + kDay, 0, "2  25 給料日\r\n"},
      {"option letter followed by more", {"/2x"}, "25\n給料日\n0\n", kDay + kText + kDay, 0,
       "2  25 給料日\r\n"},
      {"weekly", {"/3"}, "0\n朝礼\n6\n*backup.sh\n9\n",
       kWeekday + kText + kWeekday + kText + kWeekday, 0, "3    0朝礼\r\n3    6*backup.sh\r\n"},
      {"birthday /C", {"/C"}, "4\n12\n太郎\n0\n", kMonth + kDay + kName + kMonth, 0,
       "1 412 太郎さんの誕生日です.\r\n"},
      {"birthday /c", {"/c"}, "12\n31\n花子\n0\n", kMonth + kDay + kName + kMonth, 0,
       "11231 花子さんの誕生日です.\r\n"},
      {"several lines in one run", {"/1"}, "1\n1\n元旦\n2\n11\n*backup\n0\n",
       kMonth + kDay + kText + kMonth + kDay + kText + kMonth, 0,
       "1 1 1 元旦\r\n1 211 *backup\r\n"},
      {"a month without digits reads as 0 and ends", {"/1"}, "*1\n", kMonth, 0, ""},
      {"C locale taken as UTF-8", {"/2"}, "1\n月初\n0\n", kDay + kText + kDay, 0, "2   1 月初\r\n",
       Setup::kNothing, "", "", "yoteika.cal", "C"},
      // Anything but "/" and a known letter: the usage text, no file.
      {"no slash", {"1"}, "", kUsage, 1, std::nullopt},
      {"no argument", {}, "", kUsage, 1, std::nullopt},
      {"slash alone", {"/"}, "", kUsage, 1, std::nullopt},
      {"unknown letter", {"/4"}, "", kUsage, 1, std::nullopt},
      {"two arguments", {"/1", "/2"}, "", kUsage, 1, std::nullopt},
      {"blank after slash", {"/ 1"}, "", kUsage, 1, std::nullopt},
      // Ranges.
      {"month 13 asks again", {"/1"}, "13\n12\n31\n大晦日\n0\n",
       kMonth + kMonth + kDay + kText + kMonth, 0, "11231 大晦日\r\n"},
      {"month 0 ends", {"/1"}, "0\n", kMonth, 0, ""},
      {"day 0 ends", {"/1"}, "1\n0\n", kMonth + kDay, 0, ""},
      {"day 32 ends", {"/1"}, "1\n32\n", kMonth + kDay, 0, ""},
      {"monthly day 32 ends", {"/2"}, "32\n", kDay, 0, ""},
      {"birthday month 13 asks again, day 32 ends", {"/C"}, "13\n1\n32\n", kMonth + kMonth + kDay,
       0, ""},
      {"weekly 7 ends", {"/3"}, "7\n", kWeekday, 0, ""},
      {"weekly 8 ends", {"/3"}, "8\n", kWeekday, 0, ""},
      {"weekly 9 ends", {"/3"}, "9\n", kWeekday, 0, ""},
      {"a weekday without digits reads as 0 (Monday)", {"/3"}, "Mon\nA\n9\n",
       kWeekday + kText + kWeekday, 0, "3    0A\r\n"},
      {"blanks, sign and trailing junk", {"/1"}, "  +7\n\t14th\nx\n0\n",
       kMonth + kDay + kText + kMonth, 0, "1 714 x\r\n"},
      {"huge number is out of range", {"/1"}, "99999999999999999999\n0\n", kMonth + kMonth, 0, ""},
      // Negative numbers are refused like numbers above the range.
      {"negative month asks again", {"/1"}, "-1\n2\n-3\n", kMonth + kMonth + kDay, 0, ""},
      {"negative monthly day ends", {"/2"}, "-5\n", kDay, 0, ""},
      {"negative weekday ends", {"/3"}, "-1\n", kWeekday, 0, ""},
      // An empty text or name writes nothing and the questions start again.
      {"empty text", {"/1"}, "1\n1\n\n2\n2\nB\n0\n",
       kMonth + kDay + kText + kMonth + kDay + kText + kMonth, 0, "1 2 2 B\r\n"},
      {"empty monthly text", {"/2"}, "3\n\n0\n", kDay + kText + kDay, 0, ""},
      {"empty weekly text", {"/3"}, "3\n\n9\n", kWeekday + kText + kWeekday, 0, ""},
      {"empty name", {"/C"}, "1\n2\n\n0\n", kMonth + kDay + kName + kMonth, 0, ""},
      {"blanks are a text", {"/2"}, "3\n  \n0\n", kDay + kText + kDay, 0, "2   3   \r\n"},
      // End of input ends the run at once, at every prompt, keeping what was written.
      {"end of input at the month", {"/1"}, "", kMonth + "\n", 0, ""},
      {"end of input at the day", {"/1"}, "3\n", kMonth + kDay + "\n", 0, ""},
      {"end of input at the text", {"/1"}, "3\n5\n", kMonth + kDay + kText + "\n", 0, ""},
      {"end of input after a line", {"/1"}, "3\n5\n会議\n", kMonth + kDay + kText + kMonth + "\n",
       0, "1 3 5 会議\r\n"},
      {"last answer without line end", {"/1"}, "3\n5\n会議", kMonth + kDay + kText + kMonth + "\n",
       0, "1 3 5 会議\r\n"},
      {"end of input at the monthly day", {"/2"}, "", kDay + "\n", 0, ""},
      {"end of input at the monthly text", {"/2"}, "4\n", kDay + kText + "\n", 0, ""},
      {"end of input at the weekday", {"/3"}, "", kWeekday + "\n", 0, ""},
      {"end of input at the weekly text", {"/3"}, "4\n", kWeekday + kText + "\n", 0, ""},
      {"end of input at the birthday month", {"/C"}, "", kMonth + "\n", 0, ""},
      {"end of input at the birthday day", {"/C"}, "5\n", kMonth + kDay + "\n", 0, ""},
      {"end of input at the name", {"/C"}, "5\n5\n", kMonth + kDay + kName + "\n", 0, ""},
      {"end of input after a refused text", {"/2"}, "4\n\xff\n",
       kDay + kText + kNotShiftJis + kText + "\n", 0, ""},
      // Answers from a file with CR LF line ends.
      {"CR LF answers", {"/1"}, "3\r\n5\r\n会議\r\n0\r\n", kMonth + kDay + kText + kMonth, 0,
       "1 3 5 会議\r\n"},
      // Texts that cannot be stored are refused and asked again.
      {"255 bytes are taken", {"/2"}, "1\n" + a255 + "\n0\n", kDay + kText + kDay, 0,
       "2   1 " + a255 + "\r\n"},
      {"256 bytes are refused", {"/2"}, "1\n" + a256 + "\nok\n0\n",
       kDay + kText + kTooLong + kText + kDay, 0, "2   1 ok\r\n"},
      {"127 kanji are taken", {"/3"}, "1\n" + kanji127 + "\n9\n", kWeekday + kText + kWeekday, 0,
       "3    1" + kanji127 + "\r\n"},
      {"128 kanji are refused", {"/3"}, "1\n" + kanji127 + "漢\nok\n9\n",
       kWeekday + kText + kTooLong + kText + kWeekday, 0, "3    1ok\r\n"},
      {"a very long line is refused", {"/2"}, "1\n" + Repeat('b', 100000) + "\nok\n0\n",
       kDay + kText + kTooLong + kText + kDay, 0, "2   1 ok\r\n"},
      {"no Shift-JIS form", {"/2"}, "1\n絵文字😀\nok\n0\n",
       kDay + kText + kNotShiftJis + kText + kDay, 0, "2   1 ok\r\n"},
      {"not UTF-8", {"/C"}, "1\n1\n\x8b\xe0\n金\n0\n",
       kMonth + kDay + kName + kNotShiftJis + kName + kMonth, 0, "1 1 1 金さんの誕生日です.\r\n"},
      {"control character", {"/1"}, "1\n1\na\tb\n\x1b[2J\nab\n0\n",
       kMonth + kDay + kText + kControl + kText + kControl + kText + kMonth, 0, "1 1 1 ab\r\n"},
      // Lines are appended to the existing file under its existing spelling.
      {"appends after existing lines", {"/2"}, "9\n追加\n0\n", kDay + kText + kDay, 0,
       "; 行事\r\n1 1 1 元旦\r\n2   9 追加\r\n", Setup::kNothing, "; 行事\r\n1 1 1 元旦\r\n",
       "yoteika.cal"},
      {"existing spelling in capitals", {"/2"}, "9\n追加\n0\n", kDay + kText + kDay, 0,
       "x\r\n2   9 追加\r\n", Setup::kNothing, "x\r\n", "YOTEIKA.CAL", "YOTEIKA.CAL"},
      {"no capitals file beside it", {"/2"}, "0\n", kDay, 0, std::nullopt, Setup::kNothing, "x\r\n",
       "YOTEIKA.CAL", "yoteika.cal"},
      {"last line without line end", {"/2"}, "9\nb\n0\n", kDay + kText + kDay, 0,
       "a\r\n2   9 b\r\n", Setup::kNothing, "a", "yoteika.cal"},
      {"DOS end-of-file mark", {"/2"}, "9\nb\n0\n", kDay + kText + kDay, 0, "a\r\n2   9 b\r\n",
       Setup::kNothing, "a\r\n\x1a", "yoteika.cal"},
      {"LF file", {"/2"}, "9\nb\n0\n", kDay + kText + kDay, 0, "a\n2   9 b\r\n", Setup::kNothing,
       "a\n", "yoteika.cal"},
      {"nothing written leaves the file alone", {"/2"}, "0\n", kDay, 0, "a\x1a", Setup::kNothing,
       "a\x1a", "yoteika.cal"},
      // The input-method switch: run before and after each text answer, only from here.
      {"switch around the yearly text", {"/1"}, "1\n2\nA\n0\n",
       kMonth + kDay + kText + kFep + kFep + kMonth, 0, "1 1 2 A\r\n", Setup::kSwitch},
      {"switch around the monthly text", {"/2"}, "1\nA\n2\nB\n0\n",
       kDay + kText + kFep + kFep + kDay + kText + kFep + kFep + kDay, 0, "2   1 A\r\n2   2 B\r\n",
       Setup::kSwitch},
      {"switch around the weekly text", {"/3"}, "1\nA\n9\n",
       kWeekday + kText + kFep + kFep + kWeekday, 0, "3    1A\r\n", Setup::kSwitch},
      {"switch around the name", {"/C"}, "1\n2\n太郎\n0\n",
       kMonth + kDay + kName + kFep + kFep + kMonth, 0, "1 1 2 太郎さんの誕生日です.\r\n",
       Setup::kSwitch},
      {"switch around a refused text and the next", {"/2"}, "1\n😀\nA\n0\n",
       kDay + kText + kFep + kFep + kNotShiftJis + kText + kFep + kFep + kDay, 0, "2   1 A\r\n",
       Setup::kSwitch},
      {"switch around the empty text", {"/2"}, "1\n\n0\n", kDay + kText + kFep + kFep + kDay, 0, "",
       Setup::kSwitch},
      {"switch at end of input", {"/2"}, "1\n", kDay + kText + kFep + kFep + "\n", 0, "",
       Setup::kSwitch},
      {"no switch for the usage", {"1"}, "", kUsage, 1, std::nullopt, Setup::kSwitch},
      {"switch on PATH is never run", {"/2"}, "1\nA\n0\n", kDay + kText + kDay, 0, "2   1 A\r\n",
       Setup::kSwitchOnPathOnly},
      // A file that cannot be opened or written.
      {"file is a directory", {"/1"}, "1\n1\nA\n0\n", kNotOpened, 1, std::nullopt,
       Setup::kFileIsDirectory},
      {"file in a missing directory", {"/2"}, "1\nA\n0\n", kNotOpened, 1, std::nullopt,
       Setup::kDanglingLink},
      {"file without write permission", {"/2"}, "1\nA\n0\n", kNotOpened, 1, "old\r\n",
       Setup::kReadOnlyFile, "old\r\n", "yoteika.cal"},
      // A device is no regular file: it is refused as it is opened, never written to.
      {"file is a device", {"/2"}, "1\nA\n2\nB\n0\n", kNotOpened, 1, std::nullopt,
       Setup::kFullDevice},
      {"a line cut short is taken back", {"/2"}, "1\nlonger text\n0\n", kDay + kText + kNotWritten,
       1, "a\r\n", Setup::kNothing, "a\r\n", "yoteika.cal", "yoteika.cal", "C.UTF-8", 8},
      {"a line cut short gives the end mark back", {"/2"}, "1\nlonger text\n0\n",
       kDay + kText + kNotWritten, 1, "a\r\n\x1a", Setup::kNothing, "a\r\n\x1a", "yoteika.cal",
       "yoteika.cal", "C.UTF-8", 8},
      {"earlier lines stay when a later one fails", {"/2"}, "1\nA\n2\nlonger text\n0\n",
       kDay + kText + kDay + kText + kNotWritten, 1, "2   1 A\r\n", Setup::kNothing, "", "",
       "yoteika.cal", "C.UTF-8", 12},
  };
  // clang-format on
}

// Prepares the directory for a case; false (with the reason) when this machine cannot.
bool Prepare(const Case& c, const TempDir& dir, std::vector<std::string>& env, std::string& skip) {
  std::string path = "/usr/local/bin:/usr/bin:/bin";
  if (!c.existing_name.empty()) dir.Write(c.existing_name, Sj(c.existing));
  switch (c.setup) {
    case Setup::kNothing:
      break;
    case Setup::kSwitch:
      dir.Write("fepsw.com", "#!/bin/sh\nprintf '" + kFep + "'\n", fs::perms(0755));
      break;
    case Setup::kSwitchOnPathOnly:
      fs::create_directory(dir.path() / "bin");
      dir.Write("bin/fepsw.com", "#!/bin/sh\nprintf '[path]'\n", fs::perms(0755));
      path = (dir.path() / "bin").string() + ":" + path;
      break;
    case Setup::kFileIsDirectory:
      fs::create_directory(dir.path() / "yoteika.cal");
      break;
    case Setup::kDanglingLink:
      fs::create_symlink("missing/yoteika.cal", dir.path() / "yoteika.cal");
      break;
    case Setup::kFullDevice:
      if (!fs::exists("/dev/full")) {
        skip = "no /dev/full";
        return false;
      }
      fs::create_symlink("/dev/full", dir.path() / "yoteika.cal");
      break;
    case Setup::kReadOnlyFile:
      if (::geteuid() == 0) {
        skip = "root writes read-only files";
        return false;
      }
      fs::permissions(dir.path() / c.existing_name, fs::perms(0444));
      break;
  }
  env = {"LC_ALL=" + c.locale, "PATH=" + path};
  return true;
}

// Ignores SIGPIPE while it lives, so a program that stops reading cannot end the test.
class IgnoreBrokenPipes {
 public:
  IgnoreBrokenPipes() : old_(::signal(SIGPIPE, SIG_IGN)) {}
  ~IgnoreBrokenPipes() { ::signal(SIGPIPE, old_); }
  IgnoreBrokenPipes(const IgnoreBrokenPipes&) = delete;
  IgnoreBrokenPipes& operator=(const IgnoreBrokenPipes&) = delete;

 private:
  sighandler_t old_;
};

TEST(EvtaddProgram, RunsEachModeThroughAPipe) {
  IgnoreBrokenPipes ignore;
  ASSERT_TRUE(fs::exists(std::string(YOTEIKA_BINARY_DIR) + "/evtadd"))
      << "build the evtadd target first (cmake --build <dir> --target evtadd)";
  for (const Case& c : Cases()) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    std::vector<std::string> env;
    std::string skip;
    if (!Prepare(c, dir, env, skip)) {
      std::cout << "[ SKIPPED  ] " << c.name << ": " << skip << "\n";
      continue;
    }
    const Outcome run = RunEvtadd(dir.path(), c.args, c.input, env, c.size_limit);
    if (!run.failure.empty()) {
      ADD_FAILURE() << run.failure;
      continue;
    }
    EXPECT_EQ(run.out, c.out);
    EXPECT_EQ(run.status, c.status);
    const std::optional<std::string> file = ReadFile(dir.path() / c.file_name);
    if (c.file) {
      ASSERT_TRUE(file.has_value()) << c.file_name << " is missing";
      EXPECT_EQ(*file, Sj(*c.file));
    } else {
      EXPECT_FALSE(file.has_value()) << c.file_name << " holds: " << file.value_or("");
    }
  }
}

// A Shift-JIS locale built for the test (localedef into a private LOCPATH), when this machine
// has the character map.
class EvtaddShiftJisLocale : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    locales_ = new TempDir();
    const std::string command = "localedef -c -f SHIFT_JIS -i ja_JP " +
                                (locales_->path() / "ja_JP.SJIS").string() + " >/dev/null 2>&1";
    [[maybe_unused]] int rc = std::system(command.c_str());  // exits 1 for the ASCII warning
    available_ = fs::exists(locales_->path() / "ja_JP.SJIS" / "LC_CTYPE");
  }
  static void TearDownTestSuite() {
    delete locales_;
    locales_ = nullptr;
  }
  void SetUp() override {
    if (!available_)
      GTEST_SKIP() << "localedef or the SHIFT_JIS character map is missing (package locales)";
  }
  std::vector<std::string> Env() const {
    return {"LOCPATH=" + locales_->path().string(), "LC_ALL=ja_JP.SJIS", "PATH=/usr/bin:/bin"};
  }

  static TempDir* locales_;
  static bool available_;
};
TempDir* EvtaddShiftJisLocale::locales_ = nullptr;
bool EvtaddShiftJisLocale::available_ = false;

// In a Shift-JIS locale prompts go out and answers come in as Shift-JIS bytes, unchanged.
TEST_F(EvtaddShiftJisLocale, PassesShiftJisThrough) {
  IgnoreBrokenPipes ignore;
  TempDir dir;
  const std::string input = "4\n12\n" + Sj("太郎") + "\n1\n1\n\x89\n\n0\n";
  const Outcome run = RunEvtadd(dir.path(), {"/C"}, input, Env());
  ASSERT_EQ(run.failure, "");
  EXPECT_EQ(run.out,
            Sj(kMonth + kDay + kName + kMonth + kDay + kName + kNotShiftJis + kName + kMonth));
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(ReadFile(dir.path() / "yoteika.cal"), Sj("1 412 太郎さんの誕生日です.\r\n"));

  const Outcome usage = RunEvtadd(dir.path(), {}, "", Env());
  EXPECT_EQ(usage.out, Sj(kUsage));
  EXPECT_EQ(usage.status, 1);
}

// The same tool run in this process, for the encodings no installed locale may provide.
// The temporary directory as the working directory while the object lives.
class InDirectory {
 public:
  explicit InDirectory(const fs::path& dir) : old_(fs::current_path()) { fs::current_path(dir); }
  ~InDirectory() { fs::current_path(old_); }
  InDirectory(const InDirectory&) = delete;
  InDirectory& operator=(const InDirectory&) = delete;

 private:
  fs::path old_;
};

TEST(EvtaddRun, ShiftJisConsoleStoresBytesAsTyped) {
  TempDir dir;
  InDirectory here(dir.path());
  struct Case {
    const char* name;
    std::string input;
    std::string out;
    std::string file;
  };
  // PC-98 line pieces (0x86xx) have no Unicode form but are well-formed Shift-JIS.
  const Case cases[] = {
      {"kanji and half-width kana", "3\n" + Sj("会議ｶｲｷﾞ") + "\n0\n", Sj(kDay + kText + kDay),
       Sj("2   3 会議ｶｲｷﾞ\r\n")},
      {"PC-98 line pieces", "3\n\x86\xa2\x86\xa4\n0\n", Sj(kDay + kText + kDay),
       "2   3 \x86\xa2\x86\xa4\r\n"},
      {"lead byte without trail", "3\nab\x89\nok\n0\n",
       Sj(kDay + kText + kNotShiftJis + kText + kDay), "2   3 ok\r\n"},
      {"lead byte with a bad trail", "3\n\x89 x\nok\n0\n",
       Sj(kDay + kText + kNotShiftJis + kText + kDay), "2   3 ok\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove("yoteika.cal");
    std::istringstream in(c.input);
    std::ostringstream out;
    const std::string_view args[] = {"/2"};
    EXPECT_EQ(evtadd::Run(args, in, out, evtadd::ConsoleEncoding::kShiftJis), evtadd::kExitNormal);
    EXPECT_EQ(out.str(), c.out);
    EXPECT_EQ(ReadFile("yoteika.cal"), c.file);
  }
}

// An EUC-JP locale built for the test: prompts go out and answers come in as EUC-JP, and the
// answers are stored as Shift-JIS; what has no Shift-JIS form is refused as in UTF-8.
TEST(EvtaddEucJpLocale, PromptsAndReadsInTheLocalesCharset) {
  const std::string locpath = testing_support::BuiltLocale("ja_JP.eucJP", "ja_JP", "EUC-JP");
  if (locpath.empty()) GTEST_SKIP() << "localedef or the EUC-JP character map is missing";
  IgnoreBrokenPipes ignore;
  TempDir dir;
  const auto euc = testing_support::EucJp;
  const std::vector<std::string> env = {"LOCPATH=" + locpath, "LC_ALL=ja_JP.eucJP",
                                        "PATH=/usr/bin:/bin"};
  // 丂 is JIS X 0212, in EUC-JP but not in Shift-JIS; a lone lead byte is no character.
  const std::string input = "4\n12\n" + euc("太郎ｶﾅ") + "\n1\n1\n" + euc("丂") + "\n\xA4\n\n0\n";
  const Outcome run = RunEvtadd(dir.path(), {"/C"}, input, env);
  ASSERT_EQ(run.failure, "");
  EXPECT_EQ(run.out, euc(kMonth + kDay + kName + kMonth + kDay + kName + kNotShiftJis + kName +
                         kNotShiftJis + kName + kMonth));
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(ReadFile(dir.path() / "yoteika.cal"), Sj("1 412 太郎ｶﾅさんの誕生日です.\r\n"));

  const Outcome usage = RunEvtadd(dir.path(), {}, "", env);
  EXPECT_EQ(usage.out, euc(kUsage));
  EXPECT_EQ(usage.status, 1);
}

}  // namespace

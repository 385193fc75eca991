// The vdir with a real CalDAV server: Radicale on 127.0.0.1 (a free port, a temporary storage
// folder, no authentication) and vdirsyncer syncing an exported vdir up to it and back down
// into a second vdir, whose import into an empty directory gives the same files. Then the
// recipe of the README: what an edit on either side does. The server is stopped at the end
// (and dies with the test if the test is killed); every command runs under a time limit.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "ical/ical_shell.h"

namespace ical_testing {
namespace {

constexpr auto kServerStartLimit = std::chrono::seconds(30);
constexpr int kSyncSeconds = 120;

// A port nobody listens on now.
int FreePort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  int port = 0;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
    port = ntohs(address.sin_port);
  ::close(fd);
  return port;
}

bool Accepts(int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  ::close(fd);
  return ok;
}

// Radicale for the life of the object.
class Radicale {
 public:
  Radicale(const fs::path& root, int port) : port_(port) {
    const fs::path config = root / "radicale.conf";
    Spit(config, "[server]\nhosts = 127.0.0.1:" + std::to_string(port) +
                     "\n[auth]\ntype = none\n[storage]\nfilesystem_folder = " +
                     (root / "storage").string() +
                     "\n[web]\ntype = none\n[logging]\nlevel = warning\n");
    // The calendar the sync works on, as Radicale keeps a collection on disk.
    const fs::path collection = root / "storage" / "collection-root" / "yoteika" / "calendar";
    fs::create_directories(collection);
    Spit(collection / ".Radicale.props", "{\"tag\": \"VCALENDAR\"}");
    log_ = root / "radicale.log";
    pid_ = ::fork();
    if (pid_ == 0) {
      ::prctl(PR_SET_PDEATHSIG, SIGTERM);  // never outlive the test
      const std::string log = log_.string();
      std::freopen(log.c_str(), "w", stdout);
      std::freopen(log.c_str(), "a", stderr);
      ::execlp("radicale", "radicale", "-C", config.c_str(), static_cast<char*>(nullptr));
      std::_Exit(127);
    }
    const auto deadline = std::chrono::steady_clock::now() + kServerStartLimit;
    while (pid_ > 0 && !Accepts(port) && std::chrono::steady_clock::now() < deadline) {
      int status = 0;
      if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;  // it ended already
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    up_ = pid_ > 0 && Accepts(port);
  }
  ~Radicale() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    for (int i = 0; i < 50; ++i) {
      if (::waitpid(pid_, nullptr, WNOHANG) == pid_) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  bool Up() const { return up_; }
  std::string Log() const { return Slurp(log_); }
  std::string Url() const {
    return "http://127.0.0.1:" + std::to_string(port_) + "/yoteika/calendar/";
  }

 private:
  int port_;
  pid_t pid_ = -1;
  bool up_ = false;
  fs::path log_;
};

class CalDavTest : public IcalShellTest {
 protected:
  void SetUp() override {
    IcalShellTest::SetUp();
    for (const char* d : {"out", "in", "status", "data", "empty"}) fs::create_directories(dir_ / d);
  }
  // vdirsyncer with its config and status in the test's directory: pair "up" syncs the
  // exported vdir with the server, pair "down" the server with the second vdir.
  void WriteSyncConfig(const std::string& url) {
    const auto storage = [](const std::string& name, const fs::path& path) {
      return "[storage " + name + "]\ntype = \"filesystem\"\npath = \"" + path.string() +
             "\"\nfileext = \".ics\"\n";
    };
    Spit(dir_ / "vdirsyncer.conf",
         "[general]\nstatus_path = \"" + (dir_ / "status").string() +
             "\"\n"
             "[pair up]\na = \"exported\"\nb = \"server\"\ncollections = null\n"
             "[pair down]\na = \"server\"\nb = \"fetched\"\ncollections = null\n" +
             storage("exported", dir_ / "out") + storage("fetched", dir_ / "in") +
             "[storage server]\ntype = \"caldav\"\nurl = \"" + url +
             "\"\nusername = \"yoteika\"\npassword = \"yoteika\"\n");
  }
  Outcome Sync(const std::string& what) {
    return Shell("cd " + Quoted(dir_.string()) + " && HOME=" + Quoted(dir_.string()) +
                     " XDG_CONFIG_HOME=" + Quoted(dir_.string()) +
                     " vdirsyncer -c vdirsyncer.conf " + what + " </dev/null",
                 kSyncSeconds);
  }
  void SyncOrFail(const std::string& what) {
    const Outcome o = Sync(what);
    ASSERT_EQ(o.status, 0) << "vdirsyncer " << what << "\n" << o.out << o.err;
  }
};

TEST_F(CalDavTest, AnExportedVdirComesBackThroughTheServerInTheSameOrder) {
  ASSERT_EQ(Shell("command -v radicale && command -v vdirsyncer").status, 0)
      << "radicale and vdirsyncer are missing (make test-deps installs them)";
  const int port = FreePort();
  ASSERT_GT(port, 0);
  Radicale server(dir_, port);
  ASSERT_TRUE(server.Up()) << server.Log();
  WriteSyncConfig(server.Url());
  const fs::path data = dir_ / "data";
  WriteFixture(data);

  ASSERT_EQ(Yoteika("--export-vdir ../out", data).status, 0);
  SyncOrFail("discover");
  SyncOrFail("sync up");
  SyncOrFail("sync down");
  int fetched = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator(dir_ / "in")) ++fetched;
  EXPECT_EQ(fetched, 27);

  const Outcome imported = Yoteika("--import-vdir ../in", dir_ / "empty");
  EXPECT_EQ(imported.status, 0) << imported.out;
  EXPECT_EQ(Utf8(Slurp(dir_ / "empty" / "YOTEIKA.DAT")), Utf8(Slurp(data / "YOTEIKA.DAT")));
  EXPECT_EQ(Slurp(dir_ / "empty" / "YOTEIKA.DAT"), Slurp(data / "YOTEIKA.DAT"));
  EXPECT_EQ(Slurp(dir_ / "empty" / "YOTEIKA.fzy"), Slurp(data / "YOTEIKA.fzy"));
  EXPECT_EQ(Utf8(Slurp(dir_ / "empty" / "yoteika.cal")), Utf8(DosFile(kFixtureRecurringImported)));

  // An edit on the other side (here in the second vdir, as a phone would make it on the
  // server): it comes in as a line of its own beside the old one.
  const fs::path in = dir_ / "in";
  for (const auto& entry : fs::directory_iterator(in)) {
    std::string text = Slurp(entry.path());
    const std::string from = "SUMMARY:大掃除";
    if (const std::size_t at = text.find(from); at != std::string::npos) {
      text.replace(at, from.size(), "SUMMARY:大掃除と片付け");
      Spit(entry.path(), text);
    }
  }
  SyncOrFail("sync down");
  SyncOrFail("sync up");
  const Outcome edited = Yoteika("--import-vdir ../out", data);
  EXPECT_EQ(edited.status, 0) << edited.out;
  EXPECT_NE(edited.out.find("追加 2026-12-30 [仕事] 大掃除と片付け"), std::string::npos)
      << edited.out;
  EXPECT_NE(Utf8(Slurp(data / "YOTEIKA.DAT"))
                .find("2026 12 30 0 0 1 大掃除\r\n2026 12 30 0 0 1 大掃除と片付け\r\n"),
            std::string::npos);

  // An edit here: the old line removed, a flag changed. The export and a sync take both to the
  // server: the removed item is removed there (the edited text, now a line of its own, is a new
  // item), the changed one is changed in place.
  std::string dat = Utf8(Slurp(data / "YOTEIKA.DAT"));
  dat.erase(dat.find("2026 12 30 0 0 1 大掃除\r\n"),
            std::string("2026 12 30 0 0 1 大掃除\r\n").size());
  dat.replace(dat.find("1 1 0 プレゼントの購入"), 5, "1 0 0");
  Spit(data / "YOTEIKA.DAT", Sjis(dat));
  const Outcome exported = Yoteika("--export-vdir ../out", data);
  EXPECT_NE(exported.out.find("書き出し 2 件, 変更なし 25 件, 削除 1 件"), std::string::npos)
      << exported.out;
  SyncOrFail("sync up");
  SyncOrFail("sync down");
  std::string all;
  int items = 0;
  for (const auto& entry : fs::directory_iterator(in)) {
    all += Slurp(entry.path());
    ++items;
  }
  EXPECT_EQ(items, 27);
  EXPECT_EQ(all.find("SUMMARY:大掃除\r\n"), std::string::npos);
  EXPECT_EQ(all.find("SUMMARY:大掃除\n"), std::string::npos);
  EXPECT_NE(all.find("大掃除と片付け"), std::string::npos);
  const std::size_t present = all.find("SUMMARY:プレゼントの購入");
  ASSERT_NE(present, std::string::npos);
  const std::size_t begin = all.rfind("BEGIN:VEVENT", present);
  const std::string event = all.substr(begin, all.find("END:VEVENT", present) - begin);
  EXPECT_EQ(event.find("CLASS:PRIVATE"), std::string::npos) << event;
}

}  // namespace
}  // namespace ical_testing

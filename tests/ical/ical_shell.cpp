/*
 * Supplies the iCalendar tests with their starting data and runs command lines for them.
 * WriteFixture turns the UTF-8 texts below into DOS files in a directory; Yoteika then composes a
 * command line that enters such a directory, and Shell runs it and hands back exit status and both
 * outputs. The tests count and search these texts literally, so a changed line here means changed
 * expectations there.
 */
#include "ical/ical_shell.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "support/iconv_reference.h"

namespace ical_testing {

// The line for 実家に帰省が stands twice on one day on purpose: the tests expect two different UIDs for
// it. These 11 lines, 12 recurring events and 4 plans make the 27 items a vdir export reports.
const char* const kFixtureSchedule =
    "1995  1 17 2 0 0 阪神の地震の日\n"
    "2026 12 30 0 0 1 大掃除\n"
    "2026 12 31 1 1 0 プレゼントの購入\n"
    "2026 12 31 1 0 0 実家に帰省が\n"
    "2026 12 31 0 1 1 年末の挨拶を部長に\n"
    "2026 12 31 1 0 0 実家に帰省が\n"
    "2027  1  1 2 0 0 初詣に神社で参拝が\n"
    "2027  1  1 0 0 0 ＡＢＣ社に年賀状を\n"
    "2027  2 28 1 0 1 ｶﾗｵｹで同期会が\n"
    "2028  2 29 2 0 0 閏日の確認\n"
    "2099 12 31 0 0 0 最後の日\n";

const char* const kFixtureRecurring =
    "11231 *backup.sh\n"
    "1 1 1 年賀状の確認\n"
    "1 229 閏日の記念日\n"
    "; コメント\n"
    "1 5 3 憲法記念日\n"
    "1 7 7 七夕 の日\n"
    "1 6 1 山田さんの誕生日です.\n"
    "2  25 給料日\n"
    "2   1 月初めの会議\n"
    "2  15 *echo hello\n"
    "3    0月曜の朝礼\n"
    "3    4週報の会議\n"
    "3    6日曜の礼拝\n"
    "41990 1 2 山田花子\n"
    "41984 229 閏年生まれの友人\n";

// Keeps the order of kFixtureRecurring; its 15 lines less two commands and one comment leave 12.
const char* const kFixtureRecurringImported =
    "1 1 1 年賀状の確認\n"
    "1 229 閏日の記念日\n"
    "1 5 3 憲法記念日\n"
    "1 7 7 七夕 の日\n"
    "1 6 1 山田さんの誕生日です.\n"
    "2  25 給料日\n"
    "2   1 月初めの会議\n"
    "3    0月曜の朝礼\n"
    "3    4週報の会議\n"
    "3    6日曜の礼拝\n"
    "41990 1 2 山田花子\n"
    "41984 229 閏年生まれの友人\n";

const char* const kFixtureFuzzy =
    "0 0 0 ｶｲｷﾞの準備\n"
    "1 1 0 秘密の会議\n"
    "2 0 1 会議室の予約\n"
    "1 0 0 会議室の予約\n";

std::string Slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void Spit(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

std::string Quoted(const std::string& text) {
  std::string out = "'";
  // A single quote cannot be escaped inside single quotes, so each one closes the string, adds \'
  // and reopens it: it's becomes 'it'\''s'.
  for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

std::string Sjis(const std::string& utf8) { return testing_support::ShiftJis(utf8); }
std::string Utf8(const std::string& sjis) { return testing_support::Iconv("UTF-8", "CP932", sjis); }
std::string DosFile(const std::string& utf8_lines) { return testing_support::DosFile(utf8_lines); }

Outcome Shell(const std::string& command, int timeout_seconds) {
  char out_name[] = "/tmp/yoteika-ical-out-XXXXXX";
  char err_name[] = "/tmp/yoteika-ical-err-XXXXXX";
  ::close(::mkstemp(out_name));
  ::close(::mkstemp(err_name));
  // The redirections stand outside the quoted command, so they catch the output of all its parts.
  // A command that outlasts the limit gets SIGTERM, then SIGKILL five seconds later.
  const std::string line = "timeout -k 5 " + std::to_string(timeout_seconds) + " sh -c " +
                           Quoted(command) + " >" + out_name + " 2>" + err_name;
  const int raw = std::system(line.c_str());
  Outcome o;
  o.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  o.out = Slurp(out_name);
  o.err = Slurp(err_name);
  ::unlink(out_name);
  ::unlink(err_name);
  return o;
}

Outcome IcalShellTest::Yoteika(const std::string& args, const fs::path& where,
                               const std::string& env, const fs::path& input) {
  // The redirection takes effect after the cd, so a relative `input` is looked up in `where`. As
  // `env` precedes the program, it can hold variable assignments or a wrapper command such as
  // setpriv.
  return Shell("cd '" + (where.empty() ? dir_ : where).string() +
               "' && env -u YOTEIKA_DIR LANG=C.UTF-8 TZ=" + kTimeZone + " " + env +
               " " YOTEIKA_SOURCE_DIR "/tests/support/pinned_clock '2026-12-31 10:00:00' " +
               YOTEIKA_BINARY_DIR "/yoteika " + args + " <'" + input.string() + "'");
}

void IcalShellTest::WriteFixture(const fs::path& where) {
  fs::create_directories(where);
  Spit(where / "YOTEIKA.TBL", DosFile("CALENDAR\nMODERN\nSECRET\n秘密です。\n"));
  Spit(where / "YOTEIKA.DAT", DosFile(kFixtureSchedule));
  Spit(where / "YOTEIKA.CAL", DosFile(kFixtureRecurring));
  Spit(where / "YOTEIKA.fzy", DosFile(kFixtureFuzzy));
}

}  // namespace ical_testing

// The shell modes: each reads the data files of the current directory and writes to the given
// streams; only --init writes a file.
#include "shell/run.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <system_error>

#include "console/charset.h"
#include "console/clock.h"
#include "console/encoding.h"
#include "console/ui.h"
#include "data/data_directory.h"
#include "data/files.h"
#include "data/search.h"
#include "data/settings.h"
#include "shell/agenda.h"
#include "shell/sample_files.h"

namespace shell {
namespace {

constexpr std::string_view kTableName = "YOTEIKA.TBL";
constexpr std::string_view kEditScriptName = "edit-tbl";
constexpr mode_t kTableMode = 0644;
constexpr mode_t kScriptMode = 0755;

// Creates the file with the content, never over an existing one; false (errno set) on failure,
// which leaves no partial file behind.
bool CreateNewFile(std::string_view name, std::string_view content, mode_t mode) {
  const std::string path(name);
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
  if (fd < 0) return false;
  bool ok = data::WriteAll(fd, content) && ::fsync(fd) == 0;
  const int saved = errno;
  ok = ::close(fd) == 0 && ok;
  if (!ok) {
    ::unlink(path.c_str());
    errno = saved;
  }
  return ok;
}

bool LoadTable(data::Settings& settings, std::ostream& err) {
  if (data::LoadSettingsTable(settings) == data::SettingsLoad::kLoaded) return true;
  Say(err, "テーブルファイル(YOTEIKA.TBL)が見つかりません.yoteika --init で作成できます\n"_sj);
  return false;
}

// The search text as typed, in Shift-JIS; nullopt when it has no Shift-JIS form.
std::optional<std::string> SearchTextOf(std::string_view typed) {
  return console::Charset::OfLocale().ToSjis(typed);
}

}  // namespace

int SayUsageError(const std::string& error) {
  Say(std::cerr, console::SjisFromSource(error) + "\n");
  Say(std::cerr, YoteikaUsage());
  return kShellUsage;
}

void Say(std::ostream& out, std::string_view sjis) {
  out << console::Charset::OfLocale().FromSjis(sjis);
}

calendar::Date Today() {
  console::Ui ui;  // the system clock, no terminal
  calendar::Date today;
  console::GetToday(ui, today.year, today.month, today.day);
  return today;
}

bool EnterChosenDirectory(const Options& options) {
  const auto directory = data::ChosenDataDirectory(options.dir);
  if (!directory) return true;
  if (options.mode == Mode::kInit) {
    std::error_code error;
    std::filesystem::create_directories(*directory, error);
  }
  if (data::EnterDataDirectory(*directory)) return true;
  Say(std::cerr, std::string("データのディレクトリに移れません: "_sj) + *directory + ": " +
                     std::strerror(errno) + "\n");
  return false;
}

int RunInit(std::ostream& out, std::ostream& err) {
  if (data::FindFileNoCase(kTableName)) {
    Say(err, "YOTEIKA.TBL はもうあります. 上書きしません.\n"_sj);
    return kShellNothing;
  }
  if (!CreateNewFile(kTableName, SampleTable(), kTableMode)) {
    Say(err, std::string("YOTEIKA.TBL を作れません: "_sj) + std::strerror(errno) + "\n");
    return kShellNothing;
  }
  // The sample table opens itself with the script next to it; an existing one is the user's.
  if (!data::FindFileNoCase(kEditScriptName))
    CreateNewFile(kEditScriptName, SampleEditScript(), kScriptMode);
  Say(out, "YOTEIKA.TBL を作成しました.\n"_sj);
  return kShellOk;
}

int RunAgenda(const Options& options, calendar::Date today, std::ostream& out, std::ostream& err) {
  data::Settings settings;
  if (!LoadTable(settings, err)) return kShellNothing;
  AgendaRequest request;
  request.from = today;
  request.days = options.days;
  request.reveal = options.reveal;
  if (options.date) {
    const std::optional<calendar::Date> date = ParseDate(*options.date, settings.calendar);
    if (!date) {
      Say(err, std::string("日付が読めません: "_sj) + *options.date + "\n");
      return kShellUsage;
    }
    request.from = *date;
  }
  WriteAgenda(out, CollectAgenda(request, settings, today),
              options.tsv ? ListFormat::kTsv : ListFormat::kText, false);
  return kShellOk;
}

int RunSearch(const Options& options, calendar::Date today, std::ostream& out, std::ostream& err) {
  data::Settings settings;
  if (!LoadTable(settings, err)) return kShellNothing;
  const std::optional<std::string> text = SearchTextOf(options.search);
  if (!text) return kShellNothing;  // a text with no Shift-JIS form is in no file
  const data::SearchHits hits = data::SearchFiles(data::SearchText(*text), options.reveal);
  if (hits.Empty()) return kShellNothing;
  WriteAgenda(out, CollectSearchHits(hits, settings, today),
              options.tsv ? ListFormat::kTsv : ListFormat::kText, true);
  return kShellOk;
}

}  // namespace shell

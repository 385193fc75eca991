/*
 * Carries out the exports and imports of iCalendar data and turns their outcome into the exit
 * status. An export collects all items first and then writes them as one text or as a vdir. An
 * import works out its window of dates, fills a batch from the input, applies the batch and prints
 * the report. AnchorIcalPath has to run before the change to the data directory, since a relative
 * path would afterwards name another place.
 */
#include "shell/ical_modes.h"

#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <iostream>
#include <iterator>
#include <optional>
#include <sstream>
#include <system_error>

#include "console/encoding.h"
#include "data/files.h"
#include "data/settings.h"
#include "ical/export.h"
#include "ical/import.h"
#include "ical/vdir.h"
#include "shell/agenda.h"
#include "shell/run.h"

namespace shell {
namespace {

// Stands for standard input or output only when the path is exactly this. A file of that name can
// be given as ./- instead.
constexpr std::string_view kStandardStream = "-";

long DayKey(const calendar::Date& d) { return d.year * 10000L + d.month * 100L + d.day; }

// The items of the data files; false (told on `err`) when a file could not be read. Lines
// without an iCalendar form are told on `err` too.
bool Collect(const Options& options, ical::ExportSet& set, std::ostream& err) {
  // Skipped lines do not make this fail: the other items are still exported, and the callers
  // return kShellNothing at the end because `set.skipped` is not empty.
  ical::ExportOptions export_options;
  export_options.omit_secret = options.omit_secret;
  set = ical::CollectExportItems(export_options);
  if (!set.ok) {
    // The message says that nothing has been written, so the callers must collect before they open
    // or print anything.
    Say(err, set.error + std::string(". 何も書き出していません\n"_sj));
    return false;
  }
  for (const std::string& line : set.skipped)
    Say(err, std::string("書き出せない行です: "_sj) + line + "\n");
  return true;
}

// The window of --from and --to; nullopt (told on `err`) for a date that cannot be read.
std::optional<ical::ImportWindow> WindowOf(const Options& options, calendar::Date today,
                                           std::ostream& err) {
  // The calendar the dates are read in: the table's, else the modern one (every era).
  data::Settings settings;
  if (data::LoadSettingsTable(settings) != data::SettingsLoad::kLoaded)
    settings.calendar = calendar::CalendarMode::kModern;
  // Starts from the default window and replaces only the ends that were given. With --from alone,
  // the default end stays.
  ical::ImportWindow window = ical::DefaultWindow(today);
  // Each option is paired with the end of the window it sets, so both go through the same reading
  // and the same message. The first unreadable date ends it.
  for (const auto& [given, date] :
       {std::pair{&options.from, &window.from}, std::pair{&options.to, &window.to}}) {
    if (!*given) continue;
    const std::optional<calendar::Date> parsed = ParseDate(**given, settings.calendar);
    if (!parsed) {
      Say(err, std::string("日付が読めません: "_sj) + **given + "\n");
      return std::nullopt;
    }
    *date = *parsed;
  }
  // Compared after both ends are settled, so a --from later than the default end is refused as
  // well. Equal dates pass and make a window of one day.
  if (DayKey(window.from) > DayKey(window.to)) {
    Say(err, std::string("--from の日付が --to の日付より後です\n"_sj));
    return std::nullopt;
  }
  return window;
}

void WriteReport(const ical::ImportReport& report, std::ostream& out) {
  for (const std::string& line : report.lines) Say(out, line + "\n");
}

// The whole input of --import-ics: the file, or standard input for "-".
std::optional<std::string> ReadInput(const std::string& path) {
  if (path != kStandardStream) return data::ReadWholeFile(path);
  // Reads the bytes as they are; the >> operator would drop white space. Empty input gives an
  // empty string, not nullopt.
  std::string bytes((std::istreambuf_iterator<char>(std::cin)), std::istreambuf_iterator<char>());
  if (std::cin.bad()) return std::nullopt;
  return bytes;
}

}  // namespace

void AnchorIcalPath(Options& options) {
  const bool ical = options.mode == Mode::kExportIcs || options.mode == Mode::kImportIcs ||
                    options.mode == Mode::kExportVdir || options.mode == Mode::kImportVdir;
  // Made absolute, "-" would turn into the name of a file in the current directory. An empty path
  // is left alone too.
  if (!ical || options.ical_path.empty() || options.ical_path == kStandardStream) return;
  std::error_code error;
  const std::filesystem::path absolute = std::filesystem::absolute(options.ical_path, error);
  // On an error the path stays as the user gave it.
  if (!error) options.ical_path = absolute.string();
}

int RunExportIcs(const Options& options, std::ostream& out, std::ostream& err) {
  ical::ExportSet set;
  if (!Collect(options, set, err)) return kShellNothing;
  const std::string text =
      ical::CalendarText(set.items, ical::SourceOfCurrentDirectory(), std::time(nullptr));
  if (options.ical_path == kStandardStream) {
    out << text;
    // The text may still be in the stream's buffer; only after the flush does the test below
    // notice a failed write.
    out.flush();
    if (!out) return kShellNothing;
  } else if (!ical::WriteFileInPlace(options.ical_path, text)) {
    Say(err, std::string("書き込めません: "_sj) + options.ical_path + ": " + std::strerror(errno) +
                 "\n");
    return kShellNothing;
  }
  // The output has been written by now, but a line left out still shows in the exit status.
  return set.skipped.empty() ? kShellOk : kShellNothing;
}

// The window is settled before any input is read, so a bad date ends the run without waiting for
// standard input.
int RunImportIcs(const Options& options, calendar::Date today, std::ostream& out,
                 std::ostream& err) {
  const auto window = WindowOf(options, today, err);
  if (!window) return kShellUsage;
  const auto bytes = ReadInput(options.ical_path);
  if (!bytes) {
    Say(err,
        std::string("読めません: "_sj) + options.ical_path + ": " + std::strerror(errno) + "\n");
    return kShellUsage;
  }
  ical::ImportBatch batch(*window);
  ical::ImportReport report;
  // The name the report uses for the input: the file name without its directories.
  const std::string name = options.ical_path == kStandardStream
                               ? std::string("(標準入力)"_sj)
                               : std::filesystem::path(options.ical_path).filename().string();
  // Apply runs only when Add has accepted the input. The report is printed and gives the status in
  // both cases.
  if (batch.Add(*bytes, name, report)) batch.Apply(options.dry_run, report);
  WriteReport(report, out);
  return report.Status();
}

int RunExportVdir(const Options& options, std::ostream& out, std::ostream& err) {
  ical::ExportSet set;
  if (!Collect(options, set, err)) return kShellNothing;
  const ical::VdirExport result = ical::ExportVdir(
      options.ical_path, set.items, ical::SourceOfCurrentDirectory(), std::time(nullptr));
  // A failure here ends without the line of counts, which is printed only for a completed export.
  if (!result.ok) {
    Say(err, result.error + "\n");
    return kShellNothing;
  }
  Say(out, options.ical_path + std::string(": 書き出し "_sj) + std::to_string(result.written) +
               std::string(" 件, 変更なし "_sj) + std::to_string(result.unchanged) +
               std::string(" 件, 削除 "_sj) + std::to_string(result.removed) +
               std::string(" 件\n"_sj));
  return set.skipped.empty() ? kShellOk : kShellNothing;
}

int RunImportVdir(const Options& options, calendar::Date today, std::ostream& out,
                  std::ostream& err) {
  const auto window = WindowOf(options, today, err);
  if (!window) return kShellUsage;
  ical::ImportBatch batch(*window);
  ical::ImportReport report;
  // The whole directory goes into one batch, which is applied once and only if AddVdir succeeded.
  if (ical::AddVdir(options.ical_path, batch, report)) batch.Apply(options.dry_run, report);
  WriteReport(report, out);
  return report.Status();
}

}  // namespace shell

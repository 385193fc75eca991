// YOTEIKA's command line, read with getopt_long. The forms of the original stay: no argument,
// and "1", which skips the start-up display and the counter.
#include "shell/options.h"

#include <getopt.h>

#include <charconv>

#include "console/encoding.h"

namespace shell {
namespace {

// Turns the argument list into one Options value and supplies the usage and version texts. Parsing
// has two stages: a getopt_long loop that records what was given, then checks that pick a single
// mode and reject options that do not belong to it. Nothing is printed here; a failure comes back
// as mode kUsageError with the message in the error field. The scan works through getopt's global
// variables, so it must not run in two threads at once.
constexpr int kMaxDays = 3660;  // ten years of agenda is more than any listing needs

// The values start above the range of a char, so they cannot collide with letters such as 'D' or
// 'h' that come back from the same getopt_long call. The test of optopt against 256 further down
// relies on this too.
enum LongOnly { kVersionOption = 256, kDaysOption, kRevealOption, kFormatOption, kInitOption };
// The iCalendar modes' options.
enum IcalOption {
  // Starts well clear of the values in LongOnly, since both sets are case labels of one switch and
  // a shared value would not compile.
  kExportIcsOption = 320,
  kImportIcsOption,
  kExportVdirOption,
  kImportVdirOption,
  kOmitSecretOption,
  kDryRunOption,
  kFromOption,
  kToOption,
};

}  // namespace

Options ParseYoteikaOptions(const std::vector<std::string>& args) {
  // clang-format off
  static const option kLongOptions[] = {{"dir", required_argument, nullptr, 'D'},
                                        {"agenda", optional_argument, nullptr, 'a'},
                                        {"days", required_argument, nullptr, kDaysOption},
                                        {"reveal", no_argument, nullptr, kRevealOption},
                                        {"format", required_argument, nullptr, kFormatOption},
                                        {"search", required_argument, nullptr, 'S'},
                                        {"init", no_argument, nullptr, kInitOption},
                                        {"help", no_argument, nullptr, 'h'},
                                        {"version", no_argument, nullptr, kVersionOption},
                                        {"export-ics", required_argument, nullptr, kExportIcsOption},
                                        {"import-ics", required_argument, nullptr, kImportIcsOption},
                                        {"export-vdir", required_argument, nullptr, kExportVdirOption},
                                        {"import-vdir", required_argument, nullptr, kImportVdirOption},
                                        {"omit-secret", no_argument, nullptr, kOmitSecretOption},
                                        {"dry-run", no_argument, nullptr, kDryRunOption},
                                        {"from", required_argument, nullptr, kFromOption},
                                        {"to", required_argument, nullptr, kToOption},
                                        {nullptr, 0, nullptr, 0}};
  // clang-format on
  std::vector<std::string> copies = args;
  // getopt_long wants writable char pointers, so these point into the private copies. The copies
  // must not be resized or reassigned during the scan, because optarg points into them as well;
  // Options keeps its own strings and outlives both.
  std::vector<char*> argv;
  static char kProgram[] = "yoteika";
  argv.push_back(kProgram);
  for (std::string& a : copies) argv.push_back(a.data());
  argv.push_back(nullptr);
  // The closing null pointer is not counted: for "--days 3" argv holds four pointers and argc is
  // 3.
  const int argc = static_cast<int>(argv.size()) - 1;

  Options options;
  bool agenda = false, search = false, init = false, help = false, version = false;
  // A counter rather than a flag, so that two iCalendar options, even the same one twice, are
  // caught as a conflict below.
  int ical_modes = 0;
  Mode ical_mode = Mode::kScreen;
  // Messages are in the encoding of the source, unlike the usage text; SayUsageError converts them
  // before printing.
  auto fail = [&options](std::string message) {
    options.mode = Mode::kUsageError;
    options.error = std::move(message);
    return options;
  };
  optind = 0;  // a fresh scan (GNU: also re-reads the environment)
  // Keeps getopt from printing its own messages; errors are reported through fail instead.
  opterr = 0;
  // "+": options end at the first operand, so "1" and anything after it stay operands.
  for (int c; (c = getopt_long(argc, argv.data(), "+D:aS:h", kLongOptions, nullptr)) != -1;) {
    switch (c) {
      case 'D':
        options.dir = optarg;
        break;
      case 'a':
        agenda = true;
        if (optarg != nullptr) {
          // getopt fills optarg for an optional argument only when it is attached, as in "-aDATE"
          // or "--agenda=DATE".
          options.date = optarg;
        } else if (optind < argc && argv[optind][0] != '-') {
          // Stepping optind past the word is essential: otherwise the scan would take the date for
          // the first operand and stop there. A word starting with '-' is left to be read as an
          // option.
          options.date = argv[optind++];  // the date as the next word
        }
        break;
      case kDaysOption: {
        const std::string_view n(optarg);
        int days = 0;
        const auto [end, error] = std::from_chars(n.data(), n.data() + n.size(), days);
        // Requiring the parse to end at the last character rejects "7d", which from_chars alone
        // would read as 7. Empty and overflowing input set the error code, and "0" or "3661" fails
        // the range test.
        if (error != std::errc() || end != n.data() + n.size() || days < 1 || days > kMaxDays)
          return fail("--days: 1 から " + std::to_string(kMaxDays) + " までの数を指定してください");
        options.days = days;
        break;
      }
      case kRevealOption:
        options.reveal = true;
        break;
      case kFormatOption:
        if (std::string_view(optarg) == "tsv") {
          options.tsv = true;
        } else if (std::string_view(optarg) != "text") {
          return fail(std::string("--format: text か tsv を指定してください"));
        }
        break;
      case 'S':
        search = true;
        options.search = optarg;
        break;
      case kInitOption:
        init = true;
        break;
      case 'h':
        help = true;
        break;
      case kVersionOption:
        version = true;
        break;
      case kExportIcsOption:
      case kImportIcsOption:
      case kExportVdirOption:
      case kImportVdirOption:
        ++ical_modes;
        ical_mode = c == kExportIcsOption    ? Mode::kExportIcs
                    : c == kImportIcsOption  ? Mode::kImportIcs
                    : c == kExportVdirOption ? Mode::kExportVdir
                                             : Mode::kImportVdir;
        options.ical_path = optarg;
        break;
      case kOmitSecretOption:
        options.omit_secret = true;
        break;
      case kDryRunOption:
        options.dry_run = true;
        break;
      case kFromOption:
        options.from = optarg;
        break;
      case kToOption:
        options.to = optarg;
        break;
      default: {
        // optopt holds the letter of a rejected short option. It is 0 for an unknown long option
        // and 256 or more for the long-only ones, so in those cases the word just scanned is
        // quoted instead.
        const std::string bad = optopt != 0 && optopt < 256
                                    ? std::string("-") + static_cast<char>(optopt)
                                    : std::string(argv[optind - 1]);
        return fail("不明なオプションです: " + bad);
      }
    }
  }
  // Because the scan stops at the first operand, "1 --help" yields both words as operands and
  // leaves the mode at kScreen.
  for (int i = optind; i < argc; ++i) options.operands.emplace_back(argv[i]);

  // Each flag adds 0 or 1, so a sum above 1 means conflicting modes. Help is tested first, then
  // version, and either one wins over such a conflict.
  const int modes = agenda + search + init + ical_modes;
  if (help) {
    options.mode = Mode::kHelp;
  } else if (version) {
    options.mode = Mode::kVersion;
  } else if (modes > 1) {
    return fail(
        "--agenda, --search, --init, --export-ics, --import-ics, --export-vdir, --import-vdir "
        "は一つだけ指定してください");
  } else if (agenda) {
    options.mode = Mode::kAgenda;
  } else if (search) {
    options.mode = Mode::kSearch;
  } else if (init) {
    options.mode = Mode::kInit;
  } else if (ical_modes != 0) {
    options.mode = ical_mode;
  }
  if (options.mode != Mode::kScreen && options.mode != Mode::kHelp &&
      options.mode != Mode::kVersion && !options.operands.empty())
    return fail("余分な引数があります: " + options.operands.front());
  // The default of 1 also stands for "not given", so an explicit "--days 1" passes in other modes.
  if (options.mode != Mode::kAgenda && (options.days != 1 || options.date))
    return fail(std::string("--days は --agenda と使います"));
  if (options.mode != Mode::kAgenda && options.mode != Mode::kSearch &&
      (options.reveal || options.tsv))
    return fail(std::string("--reveal と --format は --agenda か --search と使います"));
  const bool exporting = options.mode == Mode::kExportIcs || options.mode == Mode::kExportVdir;
  const bool importing = options.mode == Mode::kImportIcs || options.mode == Mode::kImportVdir;
  if (!exporting && options.omit_secret)
    return fail(std::string("--omit-secret は --export-ics か --export-vdir と使います"));
  if (!importing && (options.dry_run || options.from || options.to))
    return fail(std::string("--dry-run, --from, --to は --import-ics か --import-vdir と使います"));
  return options;
}

std::string_view YoteikaUsage() {
  return "使い方: yoteika [オプション] [1]\n"
         "  (引数なし)            予定表の画面を開きます\n"
         "  1                     起動表示と起動回数の数えをとばして開きます\n"
         "  -D, --dir DIR         データのディレクトリ (なければ $YOTEIKA_DIR, "
         "現在のディレクトリ)\n"
         "  -a, --agenda [DATE]   DATE (既定は今日) からの予定を端末なしで表示します\n"
         "      --days N          --agenda で N 日分を表示します (既定 1)\n"
         "  -S, --search TEXT     TEXT を含む予定・記念日・ファジー予定を新しい順に表示します\n"
         "      --reveal          シークレット予定も表示・検索します\n"
         "      --format=tsv      タブ区切り (UTF-8) で表示します\n"
         "      --init            データのディレクトリに見本の YOTEIKA.TBL を作ります\n"
         "      --export-ics FILE 予定・記念日・ファジー予定を iCalendar で書き出します "
         "(- は標準出力)\n"
         "      --omit-secret     シークレット予定を書き出しません\n"
         "      --import-ics FILE iCalendar の予定を取り込みます (- は標準入力)\n"
         "      --dry-run         何を取り込むかを表示するだけで書き込みません\n"
         "      --from DATE, --to DATE\n"
         "                        繰り返しを展開する期間 (既定は 1 年前から 2 年先まで)\n"
         "      --export-vdir DIR 一件一ファイルの vdir に書き出します (vdirsyncer 用)\n"
         "      --import-vdir DIR vdir の予定を取り込みます\n"
         "  -h, --help            この説明を表示します\n"
         "      --version         版を表示します\n"
         "DATE: YYYY-MM-DD, または R8.12.20, H5.6.9 のような元号の日付\n"_sj;
}

// Plain ASCII reads the same in Shift-JIS, so this text needs no conversion.
std::string_view YoteikaVersion() { return "YOTEIKA Ver 3.15\n"; }

}  // namespace shell

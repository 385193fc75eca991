// The EVTADD program: reads its options (the data directory, help, version), changes to the
// data directory, lets the locale decide the console's charset, then runs the tool on the
// standard streams.
#include <getopt.h>

#include <cerrno>
#include <clocale>
#include <cstring>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/charset.h"
#include "data/data_directory.h"
#include "evtadd/evtadd.h"

namespace {

constexpr int kVersionOption = 256;

}  // namespace

int main(int argc, char** argv) {
  std::setlocale(LC_ALL, "");
  const console::Charset charset = console::Charset::OfLocale();
  static const option kLongOptions[] = {{"dir", required_argument, nullptr, 'D'},
                                        {"help", no_argument, nullptr, 'h'},
                                        {"version", no_argument, nullptr, kVersionOption},
                                        {nullptr, 0, nullptr, 0}};
  std::optional<std::string> dir;
  bool unknown = false;
  opterr = 0;
  for (int c; (c = getopt_long(argc, argv, "D:h", kLongOptions, nullptr)) != -1;) {
    switch (c) {
      case 'D':
        dir = optarg;
        break;
      case 'h':
        evtadd::PrintUsage(std::cout, charset);
        return evtadd::kExitNormal;
      case kVersionOption:
        std::cout << "EVTADD.EXE V0.02\n";
        return evtadd::kExitNormal;
      default:
        unknown = true;  // the tool's own usage text and status
        break;
    }
  }
  if (const auto directory = data::ChosenDataDirectory(dir)) {
    if (!data::EnterDataDirectory(*directory)) {
      std::cerr << "evtadd: " << *directory << ": " << std::strerror(errno) << "\n";
      return evtadd::kExitFailure;
    }
  }
  std::vector<std::string_view> args(argv + optind, argv + argc);
  if (unknown) args.assign(argv + 1, argv + argc);
  const int status = evtadd::Run(args, std::cin, std::cout, charset);
  std::cout.flush();
  return status;
}

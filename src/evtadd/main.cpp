// The EVTADD program: the locale decides the console encoding, then the tool runs on the
// standard streams.
#include <langinfo.h>

#include <clocale>
#include <iostream>
#include <string_view>
#include <vector>

#include "evtadd/evtadd.h"

int main(int argc, char** argv) {
  std::setlocale(LC_ALL, "");
  const evtadd::ConsoleEncoding encoding = evtadd::EncodingOfCodeset(nl_langinfo(CODESET));
  const std::vector<std::string_view> args(argv + 1, argv + argc);
  const int status = evtadd::Run(args, std::cin, std::cout, encoding);
  std::cout.flush();
  return status;
}

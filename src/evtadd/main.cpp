// The EVTADD program: the locale decides the console's charset, then the tool runs on the
// standard streams.
#include <clocale>
#include <iostream>
#include <string_view>
#include <vector>

#include "evtadd/evtadd.h"

int main(int argc, char** argv) {
  std::setlocale(LC_ALL, "");
  const console::Charset charset = console::Charset::OfLocale();
  const std::vector<std::string_view> args(argv + 1, argv + argc);
  const int status = evtadd::Run(args, std::cin, std::cout, charset);
  std::cout.flush();
  return status;
}

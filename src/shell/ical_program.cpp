/*
 * Replaces the running process with the separate program for the iCalendar modes. ExecIcalProgram
 * finds the path of its own executable, FindIcalProgram looks for the other program from there,
 * and execv starts it with the same arguments. Control comes back only on failure.
 */
#include "shell/ical_program.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <vector>

#include "console/encoding.h"
#include "shell/run.h"

#ifndef YOTEIKA_LIBEXEC_FROM_BIN
// Relative to the directory of the executable; a build can define another path.
#define YOTEIKA_LIBEXEC_FROM_BIN "../libexec/yoteika"
#endif

namespace shell {

bool IsIcalMode(Mode mode) {
  return mode == Mode::kExportIcs || mode == Mode::kImportIcs || mode == Mode::kExportVdir ||
         mode == Mode::kImportVdir;
}

std::optional<std::string> FindIcalProgram(const std::string& self) {
  const std::filesystem::path dir = std::filesystem::path(self).parent_path();
  const std::filesystem::path candidates[] = {
      dir / kIcalProgramName,
      dir / YOTEIKA_LIBEXEC_FROM_BIN / kIcalProgramName,
  };
  for (const auto& candidate : candidates) {
    // The first executable candidate wins, so one beside the program goes before libexec.
    if (::access(candidate.c_str(), X_OK) == 0) return candidate.lexically_normal().string();
  }
  return std::nullopt;
}

int ExecIcalProgram(char** argv) {
  // The executable itself, not argv[0], which the caller chose.
  std::error_code error;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
  const std::optional<std::string> program = error ? std::nullopt : FindIcalProgram(self.string());
  if (!program) {
    Say(std::cerr, std::string("iCalendar の読み書きをする "_sj) + kIcalProgramName +
                       std::string(" が見つかりません.\n"_sj));
    return kShellNothing;
  }
  std::vector<char*> args;
  args.push_back(const_cast<char*>(program->c_str()));
  for (char** a = argv + 1; *a != nullptr; ++a) args.push_back(*a);
  // execv finds the end of the arguments by this null pointer.
  args.push_back(nullptr);
  ::execv(program->c_str(), args.data());
  // Reached only when execv has failed.
  Say(std::cerr, *program + ": " + std::strerror(errno) + "\n");
  return kShellNothing;
}

}  // namespace shell

/*
 * Gives each test a fresh working directory: SetUp remembers the old one and moves in, TearDown
 * moves back and then deletes the directory.
 */
#include "support/temp_dir.h"

#include <unistd.h>

#include <fstream>
#include <sstream>

namespace testing_support {

void TempDirTest::SetUp() {
  old_dir_ = std::filesystem::current_path();
  std::string templ = (std::filesystem::temp_directory_path() / "yoteika-test-XXXXXX").string();
  // mkdtemp replaces the X's inside templ itself, so afterwards templ holds the real path.
  ASSERT_NE(::mkdtemp(templ.data()), nullptr);
  dir_ = templ;
  std::filesystem::current_path(dir_);
}

void TempDirTest::TearDown() {
  std::filesystem::current_path(old_dir_);
  // With an error_code, remove_all does not throw on a file system error.
  std::error_code ec;
  std::filesystem::remove_all(dir_, ec);
}

void TempDirTest::WriteFile(const std::string& name, std::string_view bytes) {
  std::ofstream out(dir_ / name, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string TempDirTest::ReadFile(const std::string& name) const {
  std::ifstream in(dir_ / name, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

}  // namespace testing_support

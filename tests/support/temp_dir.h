// A temporary working directory for tests of the file-based layers: made fresh for each test,
// entered as the working directory, and removed with everything in it afterwards.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <string_view>

namespace testing_support {

// Base fixture: the test runs in a directory of its own.
class TempDirTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Writes the bytes as a file of the directory.
  void WriteFile(const std::string& name, std::string_view bytes);
  // The bytes of a file of the directory (empty when it is missing).
  std::string ReadFile(const std::string& name) const;

  std::filesystem::path dir_;
  std::filesystem::path old_dir_;
};

}  // namespace testing_support

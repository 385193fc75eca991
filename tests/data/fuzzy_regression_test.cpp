// Fuzzy-file inputs found by the fuzz target, kept as fixtures.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "data/fuzzy.h"
#include "support/temp_dir.h"

namespace data {
namespace {

using namespace std::string_literals;

// The plan sscanf reads from the line as the C string it is, re-formatted.
std::string ScanfReference(const std::string& line) {
  int category = 0, secret = 0, notice = 0;
  std::vector<char> text(line.size() + 1);
  if (std::sscanf(line.c_str(), "%1d %1d %1d %s", &category, &secret, &notice, text.data()) != 4)
    return {};
  char out[512];
  std::snprintf(out, sizeof out, "%1d %1d %1d %s", category, secret, notice, text.data());
  return out;
}

// A line with a NUL byte is no plan (it used to become the plan "1 0 0 " with an empty text,
// which reads back as nothing, or a plan cut at the NUL): it is kept as it is instead.
TEST(FuzzyRegressionTest, LineWithANulIsNoPlan) {
  const struct {
    std::string line;
    std::string plan;
  } kCases[] = {
      {"1 0 0\0\0lan1p "s, ""}, {"1 0 0 \0text"s, ""},         {"1 0 0 ab\0cd"s, ""},
      {"1\0 0 0 a"s, ""},       {"2 1 0 plan"s, "2 1 0 plan"},
  };
  for (const auto& c : kCases) EXPECT_EQ(ParseFuzzyLine(c.line), c.plan);
  EXPECT_EQ(ParseFuzzyLine("2 1 0 plan"), ScanfReference("2 1 0 plan"));
}

class FuzzyRegressionFileTest : public testing_support::TempDirTest {
 protected:
  FuzzySeen seen_;
};

// A line whose text starts with NUL used to be taken as a plan with an empty text and written
// back as "1 0 0 ", which reads back as no plan: the plans after it moved up and a kept line
// after the seventh plan became a plan. The first file is the input the fuzzer found.
TEST_F(FuzzyRegressionFileTest, WritingThePlansBackKeepsThemAndTheLinesAfterThem) {
  const struct {
    std::string file;
    std::vector<std::string> plans;
    std::vector<std::string> kept;
  } kCases[] = {
      {"1 0 0\0\0lan1p \n0 02 lan2\n0 0 0 pla 0 0 pln4\n1 0 0l pan4\n2 [ 0 plan5\n0 0 0 plan6\n"
       "1 0 0 plan7\n0 0 0 plan8\n  _phand written \nno newli 0ne"s,
       {"0 0 2 lan2", "0 0 0 pla 0 0 pln4", "1 0 0 l pan4", "0 0 0 plan6", "1 0 0 plan7",
        "0 0 0 plan8"},
       {}},
      {"1 0 0 \0x\r\n0 0 0 p1\r\n0 0 0 p2\r\n0 0 0 p3\r\n0 0 0 p4\r\n0 0 0 p5\r\n0 0 0 p6\r\n0 0 0 "
       "p7\r\n"
       "kept by hand\r\n"s,
       {"0 0 0 p1", "0 0 0 p2", "0 0 0 p3", "0 0 0 p4", "0 0 0 p5", "0 0 0 p6", "0 0 0 p7"},
       {"kept by hand"}},
  };
  for (const auto& c : kCases) {
    WriteFile("YOTEIKA.fzy", c.file);
    const FuzzyFile before = ReadFuzzyFile(seen_);
    EXPECT_EQ(before.lines, c.plans);
    EXPECT_EQ(before.beyond_seven, c.kept);
    ASSERT_EQ(WriteFuzzyFile(seen_, before.lines), FuzzyWriteResult::kOk);
    const FuzzyFile after = ReadFuzzyFile(seen_);
    EXPECT_EQ(after.lines, c.plans);
    EXPECT_EQ(after.beyond_seven, c.kept);
    // The lines that are no plans are still there byte for byte.
    const std::string written = ReadFile("YOTEIKA.fzy");
    for (const auto& kept : {"1 0 0\0\0lan1p \n"s, "2 [ 0 plan5\n"s, "1 0 0 \0x\r\n"s})
      EXPECT_EQ(written.find(kept) != std::string::npos, c.file.find(kept) != std::string::npos);
  }
}

}  // namespace
}  // namespace data

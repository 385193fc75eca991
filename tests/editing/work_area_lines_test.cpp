// Long texts in the work area's lists stop at its right frame, cut before a double-byte
// character that would straddle it: the line operations' list of the day's lines, the fuzzy
// plans' list (delete and register) and the fuzzy plans shown as sentences (H).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/encoding.h"
#include "console/keyboard.h"
#include "mainscreen/main_loop.h"
#include "support/headless.h"

namespace editing {
namespace {

using console::PcKey;
using testing_support::Char;
using testing_support::Key;

constexpr int kScriptEnded = -1;

const console::TermEvent kDown = Key(PcKey::Down);
const console::TermEvent kReturn = Char("\x0d");

// The row of the work area as it must read: the frame, the text from its column, blanks, the
// frame.
std::string FramedRow(int column, const std::string& text) {
  std::string row = "│" + std::string(static_cast<std::size_t>(column - 1), ' ') + text;
  const std::size_t cells = static_cast<std::size_t>(column) + console::SjisFromSource(text).size();
  return row + std::string(cells < 79 ? 79 - cells : 0, ' ') + "│";
}

class WorkAreaLinesTest : public testing_support::HeadlessTest {
 protected:
  int Run(const std::vector<console::TermEvent>& keys) {
    SetNow(2026, 6, 10, 10, 0, 0);
    WriteFile("YOTEIKA.TBL", "WORK x\r\n");
    for (const auto& k : keys) keys_.Push(k);
    try {
      return mainscreen::RunYoteika(ui, model, {"1"});
    } catch (const testing_support::ScriptEnded&) {
      return kScriptEnded;
    }
  }
};

// 82-byte entries (the longest the schedule file holds): one with a kanji on the 72nd and 73rd
// byte, which would stand across the frame, one of single-byte characters only.
TEST_F(WorkAreaLinesTest, LineOperationListStopsAtTheFrame) {
  const std::string straddling = std::string(71, 'A') + std::string("漢"_sj) + std::string(9, 'B');
  const std::string single_bytes = std::string(72, 'C') + std::string(10, 'D');
  ASSERT_EQ(straddling.size(), 82u);
  WriteFile("YOTEIKA.DAT",
            "2026  6 10 0 0 0 " + straddling + "\r\n2026  6 10 1 0 0 " + single_bytes + "\r\n");
  // F1, then "削除": the day's lines under the heading, with the line list beside them.
  ASSERT_EQ(Run({Key(PcKey::F1), kDown, kReturn}), kScriptEnded);
  EXPECT_EQ(Row(15), FramedRow(5, " 1" + std::string(71, 'A')));
  EXPECT_EQ(Row(16), FramedRow(5, " 2" + std::string(72, 'C')));
  EXPECT_EQ(Row(17), FramedRow(1, ""));
}

// Hand-edited plans longer than any composed text.
TEST_F(WorkAreaLinesTest, FuzzyPlanListsStopAtTheFrame) {
  const std::string list_straddling =
      std::string(71, 'A') + std::string("漢字"_sj) + std::string(20, 'B');
  const std::string sentence_straddling =
      std::string(75, 'E') + std::string("漢"_sj) + std::string(20, 'F');
  WriteFile("YOTEIKA.DAT", "");
  WriteFile("YOTEIKA.fzy", "0 0 0 " + list_straddling + "\r\n1 0 0 " + sentence_straddling +
                               "\r\n2 0 0 short\r\n");
  // F, then "ファジーの削除": the plans with the line list.
  ASSERT_EQ(Run({Char("f"), kDown, kReturn}), kScriptEnded);
  EXPECT_EQ(Row(15), FramedRow(5, " 1" + std::string(71, 'A')));
  EXPECT_EQ(Row(16), FramedRow(5, " 2" + std::string(72, 'E')));
  EXPECT_EQ(Row(17), FramedRow(5, " 3short     "));
  EXPECT_EQ(Row(18), FramedRow(1, ""));

  // H: the plans as sentences from column 3.
  SetUp();
  WriteFile("YOTEIKA.DAT", "");
  WriteFile("YOTEIKA.fzy", "0 0 0 " + list_straddling + "\r\n1 0 0 " + sentence_straddling +
                               "\r\n2 0 0 short\r\n");
  ASSERT_EQ(Run({Char("h")}), kScriptEnded);
  EXPECT_EQ(Row(15), FramedRow(3, std::string(71, 'A') + "漢字B"));
  EXPECT_EQ(Row(16), FramedRow(3, std::string(75, 'E')));
  EXPECT_EQ(Row(17), FramedRow(3, "shortだそうです。"));
  EXPECT_EQ(Row(18), FramedRow(1, ""));
}

}  // namespace
}  // namespace editing

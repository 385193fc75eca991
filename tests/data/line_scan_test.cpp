/*
 * Checks the block scans behind line splitting against slow byte-at-a-time readings. The scans are
 * compared at two levels: the raw bit masks that ScanBlocks and ScanTextBlocks fill, one 64-bit
 * word per block, and the line starts that ForEachLaterLineStart reports from a whole text.
 * TrickyTexts feeds all three tests, and SupportedScans limits each to what the running CPU can
 * execute. The first test takes the portable scan as its reference, while the other two compute
 * theirs here, so a mistake shared by all scans can still show.
 */
#include "data/line_scan.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace data {
namespace {

// Every block scan this CPU can run.
std::vector<BlockScan> SupportedScans() {
  std::vector<BlockScan> scans;
  for (BlockScan s :
       {BlockScan::kPortable, BlockScan::kSse2, BlockScan::kAvx2, BlockScan::kAvx512}) {
    if (Supported(s)) scans.push_back(s);
  }
  return scans;
}

// The starts of the lines after the first, found a byte at a time.
std::vector<std::size_t> PlainLaterStarts(std::string_view text) {
  std::vector<std::size_t> starts;
  for (std::size_t i = 0; i < text.size(); ++i) {
    std::size_t end = 0;
    if (text[i] == '\n') end = i + 1;
    // A CR before an LF yields 0, meaning no start, and the LF then gives it on the next round: in
    // "a\r\nb" index 1 gives nothing and index 2 gives 3.
    if (text[i] == '\r') end = i + 1 < text.size() && text[i + 1] == '\n' ? 0 : i + 1;
    // A line end on the last byte opens no further line, so "\n" alone has no later start.
    if (end != 0 && end < text.size()) starts.push_back(end);
  }
  return starts;
}

// Texts that stress the block edges: line ends of every kind at random places, digits of
// the years around the head, bytes above 0x7F, lengths around whole blocks.
std::vector<std::string> TrickyTexts() {
  // The fixed seed gives the same texts on every run, so a failure can be repeated.
  std::mt19937 rng(20301231);
  const std::string alphabet = "\r\n\r\n\n\r 0123456789\t2030 2029 2031 a\x82\xa0\xff\x80\x1f";
  std::vector<std::string> texts = {"", "\n", "\r", "\r\n", "2030", "\n2029 12 "};
  for (std::size_t length : {63, 64, 65, 66, 67, 68, 127, 128, 131, 4095, 4096, 4099, 4163, 9000}) {
    for (int k = 0; k < 6; ++k) {
      std::string t;
      for (std::size_t i = 0; i < length; ++i) t.push_back(alphabet[rng() % alphabet.size()]);
      texts.push_back(t);
    }
  }
  // Lines of a schedule file, CR LF split across every block edge.
  std::string lines;
  // Lines run from 19 to 68 bytes, so their ends drift across the block offsets, and the years
  // 2026 to 2032 fall on both sides of 2030.
  for (int i = 0; lines.size() < 10000; ++i)
    lines += std::to_string(2026 + i % 7) + " 12  1 0 0 0 " +
             std::string(static_cast<std::size_t>(i % 50), 'x') + "\r\n";
  texts.push_back(lines);
  return texts;
}

TEST(LineScanTest, EveryScanGivesTheMasksOfThePortableOne) {
  const std::vector<std::uint32_t> heads = {0, HeadOf("2030"), HeadOf("1000"), HeadOf("9999"),
                                            HeadOf("2031")};
  for (const std::string& text : TrickyTexts()) {
    if (text.size() < kScanBlockBytes + 3) continue;
    // A four-byte head starting at a block's last byte reaches three bytes past it, so those must
    // exist behind the last block. The check above also keeps the unsigned subtraction from
    // wrapping on texts under three bytes.
    const std::size_t blocks = (text.size() - 3) / kScanBlockBytes;
    for (std::uint32_t head : heads) {
      std::vector<std::uint64_t> cr0(blocks), lf0(blocks), below0(blocks);
      ScanBlocks(BlockScan::kPortable, text.data(), blocks, head, cr0.data(), lf0.data(),
                 below0.data());
      for (BlockScan scan : SupportedScans()) {
        std::vector<std::uint64_t> cr(blocks), lf(blocks), below(blocks);
        ScanBlocks(scan, text.data(), blocks, head, cr.data(), lf.data(), below.data());
        EXPECT_EQ(cr, cr0) << "scan " << static_cast<int>(scan) << ", " << text.size() << " bytes";
        EXPECT_EQ(lf, lf0) << "scan " << static_cast<int>(scan) << ", " << text.size() << " bytes";
        EXPECT_EQ(below, below0) << "scan " << static_cast<int>(scan) << ", head " << head;
      }
    }
  }
}

TEST(LineScanTest, TextMasksAreTheLineFeedsAndTheBytesUpToTheBlank) {
  std::string all_bytes(256, '\0');
  for (int i = 0; i < 256; ++i) all_bytes[static_cast<std::size_t>(i)] = static_cast<char>(i);
  std::vector<std::string> texts = TrickyTexts();
  texts.push_back(all_bytes + all_bytes);
  for (const std::string& text : texts) {
    const std::size_t blocks = text.size() / kScanBlockBytes;
    std::vector<std::uint64_t> lf0(blocks), low0(blocks);
    for (std::size_t i = 0; i < blocks * kScanBlockBytes; ++i) {
      const std::uint64_t bit = std::uint64_t{1} << (i % kScanBlockBytes);
      if (text[i] == '\n') lf0[i / kScanBlockBytes] |= bit;
      // Without the cast, bytes such as 0x82 would be negative where char is signed and would
      // count as low.
      if (static_cast<unsigned char>(text[i]) <= 0x20) low0[i / kScanBlockBytes] |= bit;
    }
    for (BlockScan scan : SupportedScans()) {
      std::vector<std::uint64_t> lf(blocks), low(blocks);
      ScanTextBlocks(scan, text.data(), blocks, lf.data(), low.data());
      EXPECT_EQ(lf, lf0) << "scan " << static_cast<int>(scan) << ", " << text.size() << " bytes";
      EXPECT_EQ(low, low0) << "scan " << static_cast<int>(scan) << ", " << text.size() << " bytes";
    }
  }
}

TEST(LineScanTest, LineStartsAreThoseOfAPlainSplitAndOnlyHeadsBelowArePassedOver) {
  for (const std::string& text : TrickyTexts()) {
    const std::vector<std::size_t> plain = PlainLaterStarts(text);
    for (BlockScan scan : SupportedScans()) {
      std::vector<std::size_t> all;
      ForEachLaterLineStart(
          text, [&](std::size_t s) { all.push_back(s); }, 0, scan);
      EXPECT_EQ(all, plain) << "scan " << static_cast<int>(scan) << ", " << text.size() << " bytes";

      const std::uint32_t below = HeadOf("2030");
      std::vector<std::size_t> visited;
      ForEachLaterLineStart(
          text, [&](std::size_t s) { visited.push_back(s); }, below, scan);
      // Both lists ascend, so one index suffices: with plain 5, 9, 12 and visited 5, 12, only 9
      // must prove its head is below 2030. A visit at 7 would never match, leaving v short of the
      // size. Passing over is allowed, not demanded.
      std::size_t v = 0;
      for (std::size_t s : plain) {
        if (v < visited.size() && visited[v] == s) {
          ++v;
          continue;
        }
        // A start that was passed over begins with a digit and four bytes below the head.
        ASSERT_LE(s + 4, text.size()) << "a short last line was passed over";
        // This reads four bytes from s, which is why the length check before it must abort the
        // test.
        EXPECT_TRUE(DigitHeadBelow(text.data() + s, below))
            << "start " << s << " passed over wrongly";
      }
      EXPECT_EQ(v, visited.size()) << "a visit that is no line start";
    }
  }
}

}  // namespace
}  // namespace data

// Finding the physical lines of a large text quickly: the line ends (LF, CR LF, lone CR) of
// blocks of 64 bytes are found with vector instructions where the CPU has them, and the line
// starts of a window of blocks are listed before any is visited, so that passing over a line
// costs a few instructions and no mispredicted branch.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace data {

inline constexpr std::size_t kScanBlockBytes = 64;

// The instructions a block scan uses; each gives the same masks.
enum class BlockScan { kPortable, kSse2, kAvx2, kAvx512 };

// True when this CPU can run the scan.
bool Supported(BlockScan scan);
// The fastest scan this CPU can run (chosen once).
BlockScan BestBlockScan();

// The first four bytes at `p` as a number in byte order, so that numbers compare as the bytes do.
inline std::uint32_t HeadOf(const char* p) {
  return static_cast<std::uint32_t>(static_cast<unsigned char>(p[0])) << 24 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(p[1])) << 16 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(p[2])) << 8 |
         static_cast<unsigned char>(p[3]);
}

// True when the four bytes at `p` start with a digit and compare below `below` (a head of
// digits): the cheap test by which a scan passes over lines of earlier years.
inline bool DigitHeadBelow(const char* p, std::uint32_t below) {
  return static_cast<unsigned char>(p[0]) >= '0' && HeadOf(p) < below;
}

// For each of `blocks` blocks of kScanBlockBytes at `p`: bit i of cr[b] (lf[b]) is set when
// byte i of block b is a CR (an LF), and bit i of below[b] when DigitHeadBelow holds at byte i
// (never when `head` is 0). Three bytes after the last block must be readable.
void ScanBlocks(BlockScan scan, const char* p, std::size_t blocks, std::uint32_t head,
                std::uint64_t* cr, std::uint64_t* lf, std::uint64_t* below);

// For each of `blocks` blocks of kScanBlockBytes at `p`: bit i of lf[b] is set when byte i of
// block b is an LF, and bit i of low[b] when it is a blank or below (a byte up to 0x20: the
// bytes no written text holds).
void ScanTextBlocks(BlockScan scan, const char* p, std::size_t blocks, std::uint64_t* lf,
                    std::uint64_t* low);

// The number of offsets a block's ListBits writes whether or not they exist: lines of 16 bytes or
// more end at most four times a block.
inline constexpr unsigned kListedAtOnce = 4;

// Appends `offset` plus the place of each set bit of the block's mask to `list` at `listed`, in
// order. The first kListedAtOnce are written whether or not they exist, which saves a branch per
// bit (the top bit stands in for a missing one, so that the count needs no test for zero); the
// list has room for kListedAtOnce more than it holds.
[[gnu::always_inline]] inline void ListBits(std::uint64_t mask, std::uint16_t offset,
                                            std::uint16_t* list, std::size_t& listed) {
  constexpr std::uint64_t kTopBit = std::uint64_t{1} << (kScanBlockBytes - 1);
  for (unsigned i = 0; i < kListedAtOnce; ++i) {
    list[listed] = static_cast<std::uint16_t>(offset + std::countr_zero(mask | kTopBit));
    listed += mask != 0 ? 1 : 0;
    mask &= mask - 1;
  }
  for (; mask != 0; mask &= mask - 1)
    list[listed++] = static_cast<std::uint16_t>(offset + std::countr_zero(mask));
}

// Calls visit(start) with the start of every physical line of `text` but the first, in order:
// a line ends at an LF, a CR LF or a lone CR, and no line starts at the end of the text. With
// `pass_below` (a head of digits, see DigitHeadBelow), lines that begin below it may be passed
// over without a visit.
template <typename Visit>
void ForEachLaterLineStart(std::string_view text, Visit&& visit, std::uint32_t pass_below = 0,
                           BlockScan scan = BestBlockScan()) {
  constexpr std::size_t kWindowBlocks = 64;
  constexpr std::size_t kWindowBytes = kWindowBlocks * kScanBlockBytes;
  const char* p = text.data();
  const std::size_t n = text.size();
  std::array<std::uint64_t, kWindowBlocks> cr;
  std::array<std::uint64_t, kWindowBlocks> lf;
  std::array<std::uint64_t, kWindowBlocks> below;
  std::array<std::uint16_t, kWindowBytes + kListedAtOnce> ends;  // offsets in the window
  constexpr std::size_t kHeadTail = 3;  // bytes a head reaches past its block
  std::size_t window = 0;
  while (window + kScanBlockBytes + kHeadTail <= n) {
    const std::size_t blocks = std::min(kWindowBlocks, (n - window - kHeadTail) / kScanBlockBytes);
    ScanBlocks(scan, p + window, blocks, pass_below, cr.data(), lf.data(), below.data());
    std::size_t listed = 0;
    for (std::size_t b = 0; b < blocks; ++b) {
      // A CR ends a line unless an LF follows it, which may be the next block's first byte.
      const std::size_t after = window + (b + 1) * kScanBlockBytes;
      const bool lf_next = b + 1 < blocks ? (lf[b + 1] & 1) != 0 : after < n && p[after] == '\n';
      const std::uint64_t lf_after =
          (lf[b] >> 1) | (lf_next ? std::uint64_t{1} << (kScanBlockBytes - 1) : 0);
      // Lines start after their ends; a start in the next block is always visited.
      const std::uint64_t passed = below[b] >> 1;
      std::uint64_t mask = (lf[b] | (cr[b] & ~lf_after)) & ~passed;
      if (mask == 0) continue;
      ListBits(mask, static_cast<std::uint16_t>(b * kScanBlockBytes), ends.data(), listed);
    }
    for (std::size_t i = 0; i < listed; ++i) {
      const std::size_t start = window + ends[i] + 1;
      if (start < n) visit(start);
    }
    window += blocks * kScanBlockBytes;
  }
  for (std::size_t i = window; i + 1 < n; ++i) {
    if (p[i] == '\n' || (p[i] == '\r' && p[i + 1] != '\n')) visit(i + 1);
  }
}

}  // namespace data

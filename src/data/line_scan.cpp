/*
 * Turns blocks of 64 bytes into bit masks, one bit a byte, in four versions that give the same
 * masks: plain C++, SSE2, AVX2 and AVX-512. BestBlockScan picks a version from what Supported
 * reports; ScanBlocks and ScanTextBlocks branch on the choice once a call, not once a block. They
 * do not ask the CPU themselves, so a caller must pass a scan that Supported accepts. A change to
 * the meaning of a mask has to be made in every version.
 */
#include "data/line_scan.h"

#include <array>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define YOTEIKA_X86_SCANS 1
#include <immintrin.h>
#if __has_include(<sys/platform/x86.h>)
#include <sys/platform/x86.h>
#define YOTEIKA_GLIBC_CPU_FEATURES 1
#endif
#endif

namespace data {

namespace {

// Byte by byte: the plain form of the rule that the vector versions must match. The head test at
// byte 63 of the last block can read three bytes past it.
void ScanBlocksPortable(const char* p, std::size_t blocks, std::uint32_t head, std::uint64_t* cr,
                        std::uint64_t* lf, std::uint64_t* below) {
  for (std::size_t b = 0; b < blocks; ++b, p += kScanBlockBytes) {
    std::uint64_t c = 0;
    std::uint64_t l = 0;
    std::uint64_t w = 0;
    for (unsigned i = 0; i < kScanBlockBytes; ++i) {
      // Widened before the shift: an int could not be shifted by up to 63.
      c |= static_cast<std::uint64_t>(p[i] == '\r') << i;
      l |= static_cast<std::uint64_t>(p[i] == '\n') << i;
      w |= static_cast<std::uint64_t>(DigitHeadBelow(p + i, head)) << i;
    }
    cr[b] = c;
    lf[b] = l;
    below[b] = w;
  }
}

void ScanTextBlocksPortable(const char* p, std::size_t blocks, std::uint64_t* lf,
                            std::uint64_t* low) {
  for (std::size_t b = 0; b < blocks; ++b, p += kScanBlockBytes) {
    std::uint64_t l = 0;
    std::uint64_t w = 0;
    for (unsigned i = 0; i < kScanBlockBytes; ++i) {
      l |= static_cast<std::uint64_t>(p[i] == '\n') << i;
      // Unsigned, because where char is signed the bytes from 0x80 on would be negative and count
      // as below the blank.
      w |= static_cast<std::uint64_t>(static_cast<unsigned char>(p[i]) <= ' ') << i;
    }
    lf[b] = l;
    low[b] = w;
  }
}

#if defined(YOTEIKA_X86_SCANS)

// The bits of a compare of 16 (32) bytes as the low bits of a mask.
std::uint64_t Bits16(int movemask) {
  return static_cast<std::uint64_t>(static_cast<std::uint16_t>(movemask));
}
// When byte 31 matches, the int is negative; going through 32 unsigned bits keeps its sign from
// filling bits 32 to 63 of the block's mask.
std::uint64_t Bits32(int movemask) {
  return static_cast<std::uint64_t>(static_cast<std::uint32_t>(movemask));
}

// The bytes of a head with their top bits flipped, so that signed byte compares order them as
// unsigned bytes.
constexpr char Flipped(std::uint32_t head, int byte) {
  // Byte 0 is the head's most significant one, the first in the text. For the head "2024" it is
  // 0x32, which flips to 0xB2.
  return static_cast<char>(((head >> (24 - 8 * byte)) & 0xFF) ^ 0x80);
}
// One less than '0', since the compare is a strict greater-than. As in DigitHeadBelow, there is no
// upper bound at '9'.
constexpr char kFlippedBelowZero = static_cast<char>(('0' - 1) ^ 0x80);

// SSE2 belongs to every x86-64 CPU, so this needs no target attribute.
void ScanBlocksSse2(const char* p, std::size_t blocks, std::uint32_t head, std::uint64_t* cr,
                    std::uint64_t* lf, std::uint64_t* below) {
  const __m128i crs = _mm_set1_epi8('\r');
  const __m128i lfs = _mm_set1_epi8('\n');
  const __m128i flip = _mm_set1_epi8(static_cast<char>(0x80));
  const __m128i below_zero = _mm_set1_epi8(kFlippedBelowZero);
  __m128i heads[4];  // the head's bytes, flipped
  __m128i plain[4];  // the head's bytes
  for (int k = 0; k < 4; ++k) {
    heads[k] = _mm_set1_epi8(Flipped(head, k));
    plain[k] = _mm_set1_epi8(static_cast<char>((head >> (24 - 8 * k)) & 0xFF));
  }
  for (std::size_t b = 0; b < blocks; ++b, p += kScanBlockBytes) {
    std::uint64_t c = 0;
    std::uint64_t l = 0;
    std::uint64_t w = 0;
    for (unsigned k = 0; k < kScanBlockBytes / 16; ++k) {
      const char* at = p + 16 * k;
      const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
      c |= Bits16(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, crs))) << (16 * k);
      l |= Bits16(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, lfs))) << (16 * k);
      // No number is below 0, so w stays 0 and the eight compares are saved.
      if (head == 0) continue;
      // Byte j of the head against byte i + j of the text, for every i at once.
      __m128i lt[4];
      __m128i eq[4];
      for (int j = 0; j < 4; ++j) {
        // For the last 16 bytes of a block, j = 3 reads three bytes past its end; hence the
        // readable bytes the header asks for.
        const __m128i x =
            j == 0 ? bytes : _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + j));
        // SSE2 compares bytes only as signed ones, so "text below head" becomes "flipped head
        // above flipped text".
        lt[j] = _mm_cmpgt_epi8(heads[j], _mm_xor_si128(x, flip));
        eq[j] = _mm_cmpeq_epi8(x, plain[j]);
      }
      // Built from the last byte back to the first: a later byte counts only where all the earlier
      // ones are equal. Text "2019" against the head "2024": the first two bytes are equal and '1'
      // is below '2', so the offset is marked whatever the fourth byte is.
      __m128i less = _mm_or_si128(lt[2], _mm_and_si128(eq[2], lt[3]));
      less = _mm_or_si128(lt[1], _mm_and_si128(eq[1], less));
      less = _mm_or_si128(lt[0], _mm_and_si128(eq[0], less));
      const __m128i digit = _mm_cmpgt_epi8(_mm_xor_si128(bytes, flip), below_zero);
      w |= Bits16(_mm_movemask_epi8(_mm_and_si128(less, digit))) << (16 * k);
    }
    cr[b] = c;
    lf[b] = l;
    below[b] = w;
  }
}

// The attribute lets this function alone use AVX2 while the rest of the file still runs on CPUs
// without it. The steps are those of the SSE2 version on 32 bytes at a time.
__attribute__((target("avx2"))) void ScanBlocksAvx2(const char* p, std::size_t blocks,
                                                    std::uint32_t head, std::uint64_t* cr,
                                                    std::uint64_t* lf, std::uint64_t* below) {
  const __m256i crs = _mm256_set1_epi8('\r');
  const __m256i lfs = _mm256_set1_epi8('\n');
  const __m256i flip = _mm256_set1_epi8(static_cast<char>(0x80));
  const __m256i below_zero = _mm256_set1_epi8(kFlippedBelowZero);
  __m256i heads[4];
  __m256i plain[4];
  for (int k = 0; k < 4; ++k) {
    heads[k] = _mm256_set1_epi8(Flipped(head, k));
    plain[k] = _mm256_set1_epi8(static_cast<char>((head >> (24 - 8 * k)) & 0xFF));
  }
  for (std::size_t b = 0; b < blocks; ++b, p += kScanBlockBytes) {
    std::uint64_t c = 0;
    std::uint64_t l = 0;
    std::uint64_t w = 0;
    for (unsigned k = 0; k < kScanBlockBytes / 32; ++k) {
      const char* at = p + 32 * k;
      const __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
      c |= Bits32(_mm256_movemask_epi8(_mm256_cmpeq_epi8(bytes, crs))) << (32 * k);
      l |= Bits32(_mm256_movemask_epi8(_mm256_cmpeq_epi8(bytes, lfs))) << (32 * k);
      if (head == 0) continue;
      __m256i lt[4];
      __m256i eq[4];
      for (int j = 0; j < 4; ++j) {
        const __m256i x =
            j == 0 ? bytes : _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + j));
        lt[j] = _mm256_cmpgt_epi8(heads[j], _mm256_xor_si256(x, flip));
        eq[j] = _mm256_cmpeq_epi8(x, plain[j]);
      }
      __m256i less = _mm256_or_si256(lt[2], _mm256_and_si256(eq[2], lt[3]));
      less = _mm256_or_si256(lt[1], _mm256_and_si256(eq[1], less));
      less = _mm256_or_si256(lt[0], _mm256_and_si256(eq[0], less));
      const __m256i digit = _mm256_cmpgt_epi8(_mm256_xor_si256(bytes, flip), below_zero);
      w |= Bits32(_mm256_movemask_epi8(_mm256_and_si256(less, digit))) << (32 * k);
    }
    cr[b] = c;
    lf[b] = l;
    below[b] = w;
  }
}

// Compares whole 32-bit numbers rather than single bytes, so it needs no chain of equal and less;
// BMI2 is there for _pdep_u64.
__attribute__((target("avx512f,avx512bw,bmi2"))) void ScanBlocksAvx512(
    const char* p, std::size_t blocks, std::uint32_t head, std::uint64_t* cr, std::uint64_t* lf,
    std::uint64_t* below) {
  const __m512i crs = _mm512_set1_epi8('\r');
  const __m512i lfs = _mm512_set1_epi8('\n');
  // The four bytes from each offset as one big-endian number: a digit first and below the
  // head is one unsigned compare of the number less '0' << 24.
  constexpr std::uint32_t kDigitBase = static_cast<std::uint32_t>('0') << 24;
  // Reverses the bytes of each 32-bit word, as x86 loads them with the first byte lowest.
  const __m512i swap = _mm512_set4_epi32(0x0C0D0E0F, 0x08090A0B, 0x04050607, 0x00010203);
  const __m512i base = _mm512_set1_epi32(static_cast<int>(kDigitBase));
  // A first byte below '0' wraps round to at least 0xD0000000, above any limit a larger head
  // gives. "2019" becomes 0x02303139, below the limit 0x02303234 of "2024"; a line starting with a
  // blank becomes 0xF0 and up, and fails.
  const __m512i limit = _mm512_set1_epi32(static_cast<int>(head - kDigitBase));
  constexpr std::uint64_t kEveryFourth = 0x1111111111111111ull;
  for (std::size_t b = 0; b < blocks; ++b, p += kScanBlockBytes) {
    const __m512i bytes = _mm512_loadu_si512(p);
    cr[b] = _mm512_cmpeq_epi8_mask(bytes, crs);
    lf[b] = _mm512_cmpeq_epi8_mask(bytes, lfs);
    // No number that starts with '0' or above is below such a head. Without this test a head of 0
    // would wrap to a huge limit and mark nearly everything.
    if (head <= kDigitBase) {
      below[b] = 0;
      continue;
    }
    std::uint64_t w = 0;
    for (int k = 0; k < 4; ++k) {
      // Pass k takes the words at offsets k, k + 4, up to k + 60, so four passes cover all 64
      // offsets.
      const __m512i words = _mm512_shuffle_epi8(_mm512_loadu_si512(p + k), swap);
      const __mmask16 less = _mm512_cmplt_epu32_mask(_mm512_sub_epi32(words, base), limit);
      // Spreads the 16 results to every fourth bit, from bit k on: in pass 1, word 2 starts at
      // byte 9 and its result goes to bit 9.
      w |= _pdep_u64(less, kEveryFourth << k);
    }
    below[b] = w;
  }
}

// A byte is up to the blank when the unsigned minimum of it and the blank is the byte itself.
void ScanTextBlocksSse2(const char* p, std::size_t blocks, std::uint64_t* lf, std::uint64_t* low) {
  const __m128i lfs = _mm_set1_epi8('\n');
  const __m128i blanks = _mm_set1_epi8(' ');
  for (std::size_t b = 0; b < blocks; ++b, p += kScanBlockBytes) {
    std::uint64_t l = 0;
    std::uint64_t w = 0;
    for (unsigned k = 0; k < kScanBlockBytes / 16; ++k) {
      const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * k));
      l |= Bits16(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, lfs))) << (16 * k);
      // A tab (0x09) stays itself and is marked; 'A' (0x41) and 0xE6 both become 0x20, differ from
      // the byte and are not.
      const __m128i up_to_blank = _mm_cmpeq_epi8(_mm_min_epu8(bytes, blanks), bytes);
      w |= Bits16(_mm_movemask_epi8(up_to_blank)) << (16 * k);
    }
    lf[b] = l;
    low[b] = w;
  }
}

// Like the other text scans, it reads nothing past the last block.
__attribute__((target("avx2"))) void ScanTextBlocksAvx2(const char* p, std::size_t blocks,
                                                        std::uint64_t* lf, std::uint64_t* low) {
  const __m256i lfs = _mm256_set1_epi8('\n');
  const __m256i blanks = _mm256_set1_epi8(' ');
  for (std::size_t b = 0; b < blocks; ++b, p += kScanBlockBytes) {
    std::uint64_t l = 0;
    std::uint64_t w = 0;
    for (unsigned k = 0; k < kScanBlockBytes / 32; ++k) {
      const __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32 * k));
      l |= Bits32(_mm256_movemask_epi8(_mm256_cmpeq_epi8(bytes, lfs))) << (32 * k);
      const __m256i up_to_blank = _mm256_cmpeq_epi8(_mm256_min_epu8(bytes, blanks), bytes);
      w |= Bits32(_mm256_movemask_epi8(up_to_blank)) << (32 * k);
    }
    lf[b] = l;
    low[b] = w;
  }
}

__attribute__((target("avx512f,avx512bw"))) void ScanTextBlocksAvx512(const char* p,
                                                                      std::size_t blocks,
                                                                      std::uint64_t* lf,
                                                                      std::uint64_t* low) {
  const __m512i lfs = _mm512_set1_epi8('\n');
  const __m512i blanks = _mm512_set1_epi8(' ');
  for (std::size_t b = 0; b < blocks; ++b, p += kScanBlockBytes) {
    const __m512i bytes = _mm512_loadu_si512(p);
    lf[b] = _mm512_cmpeq_epi8_mask(bytes, lfs);
    // AVX-512BW compares unsigned bytes directly into a mask, so neither the minimum nor a
    // movemask is needed.
    low[b] = _mm512_cmple_epu8_mask(bytes, blanks);
  }
}

#endif

}  // namespace

// A scan that is not compiled in falls to the default and is refused, so BestBlockScan cannot
// choose it.
bool Supported(BlockScan scan) {
  switch (scan) {
    case BlockScan::kPortable:
      return true;
#if defined(YOTEIKA_X86_SCANS)
    case BlockScan::kSse2:
      return true;
#if YOTEIKA_GLIBC_CPU_FEATURES
    // What the C library found when it started (no CPUID of our own: in a virtual machine
    // each one is a trip to the host).
    case BlockScan::kAvx2:
      // Active means that the system has enabled the feature too, not just that the CPU has it.
      return CPU_FEATURE_ACTIVE(AVX2);
    case BlockScan::kAvx512:
      // The same three features as in the target attribute of ScanBlocksAvx512; a feature added
      // there must be asked for here and in the builtin branch below.
      return CPU_FEATURE_ACTIVE(AVX512F) && CPU_FEATURE_ACTIVE(AVX512BW) &&
             CPU_FEATURE_ACTIVE(BMI2);
#else
    case BlockScan::kAvx2:
      return __builtin_cpu_supports("avx2");
    case BlockScan::kAvx512:
      return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
             __builtin_cpu_supports("bmi2");
#endif
#endif
    default:
      return false;
  }
}

BlockScan BestBlockScan() {
  // Asked from the widest scan down. The static is set at the first call, and the language makes
  // that safe between threads.
  static const BlockScan best = Supported(BlockScan::kAvx512) ? BlockScan::kAvx512
                                : Supported(BlockScan::kAvx2) ? BlockScan::kAvx2
                                : Supported(BlockScan::kSse2) ? BlockScan::kSse2
                                                              : BlockScan::kPortable;
  return best;
}

void ScanBlocks(BlockScan scan, const char* p, std::size_t blocks, std::uint32_t head,
                std::uint64_t* cr, std::uint64_t* lf, std::uint64_t* below) {
  switch (scan) {
#if defined(YOTEIKA_X86_SCANS)
    case BlockScan::kAvx512:
      ScanBlocksAvx512(p, blocks, head, cr, lf, below);
      return;
    case BlockScan::kAvx2:
      ScanBlocksAvx2(p, blocks, head, cr, lf, below);
      return;
    case BlockScan::kSse2:
      ScanBlocksSse2(p, blocks, head, cr, lf, below);
      return;
#endif
    // Takes kPortable and, where the vector versions are not compiled, every other value as well.
    default:
      ScanBlocksPortable(p, blocks, head, cr, lf, below);
      return;
  }
}

// Takes the same scan value as ScanBlocks, so one choice serves both, though the AVX-512 text scan
// does without BMI2.
void ScanTextBlocks(BlockScan scan, const char* p, std::size_t blocks, std::uint64_t* lf,
                    std::uint64_t* low) {
  switch (scan) {
#if defined(YOTEIKA_X86_SCANS)
    case BlockScan::kAvx512:
      ScanTextBlocksAvx512(p, blocks, lf, low);
      return;
    case BlockScan::kAvx2:
      ScanTextBlocksAvx2(p, blocks, lf, low);
      return;
    case BlockScan::kSse2:
      ScanTextBlocksSse2(p, blocks, lf, low);
      return;
#endif
    default:
      ScanTextBlocksPortable(p, blocks, lf, low);
      return;
  }
}

}  // namespace data

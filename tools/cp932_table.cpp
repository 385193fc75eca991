// Writes the tables of the Shift-JIS (CP932) conversion as the system's iconv does it, for the
// program to convert without iconv: every single byte, every byte pair after a lead byte, and
// every code point that has a CP932 form. Run at build time: cp932_table OUTPUT.
#include <iconv.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr std::uint16_t kNone = 0xFFFF;  // no code point: the byte or pair is refused
constexpr unsigned kNothing = 0xFFFE;     // a code point that converts to no bytes

// The code point of a UTF-32LE text holding exactly one character, or -1; and the reverse.
long OneCodePoint(const std::string& utf32) {
  if (utf32.size() != 4) return -1;
  long cp = 0;
  for (int i = 3; i >= 0; --i) cp = (cp << 8) | static_cast<unsigned char>(utf32[static_cast<std::size_t>(i)]);
  return cp;
}

std::string Utf32Of(long cp) {
  std::string out(4, '\0');
  for (std::size_t i = 0; i < 4; ++i) out[i] = static_cast<char>((cp >> (8 * i)) & 0xFF);
  return out;
}

// One whole conversion: the output, and the errno of a refusal (0 when converted).
struct Result {
  std::string out;
  int error = 0;
};

Result Convert(iconv_t cd, const std::string& in) {
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  std::string out(in.size() * 4 + 8, '\0');
  char* src = const_cast<char*>(in.data());
  std::size_t src_left = in.size();
  char* dst = out.data();
  std::size_t dst_left = out.size();
  if (iconv(cd, &src, &src_left, &dst, &dst_left) == static_cast<std::size_t>(-1))
    return {"", errno};
  out.resize(out.size() - dst_left);
  return {out, 0};
}

void WriteArray(FILE* f, const char* type, const char* name, const std::vector<unsigned>& values) {
  std::fprintf(f, "inline constexpr std::array<%s, %zu> %s = {{", type, values.size(), name);
  for (std::size_t i = 0; i < values.size(); ++i)
    std::fprintf(f, "%s0x%X,", i % 16 == 0 ? "\n    " : " ", values[i]);
  std::fprintf(f, "\n}};\n\n");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: cp932_table OUTPUT\n");
    return 2;
  }
  // Code points travel as UTF-32: iconv's own form of them, no encoding of ours in between.
  iconv_t to_unicode = iconv_open("UTF-32LE", "CP932");
  iconv_t to_sjis = iconv_open("CP932", "UTF-32LE");
  if (to_unicode == reinterpret_cast<iconv_t>(-1) || to_sjis == reinterpret_cast<iconv_t>(-1)) {
    std::fprintf(stderr, "cp932_table: iconv has no CP932\n");
    return 1;
  }
  // Single bytes: a code point, or a lead byte (iconv waits for a second byte), or refused.
  std::vector<unsigned> single(256, kNone), lead_index(256, kNone), pairs;
  int leads = 0;
  for (int b = 0; b < 256; ++b) {
    const Result r = Convert(to_unicode, std::string(1, static_cast<char>(b)));
    if (r.error == EINVAL) {
      lead_index[b] = static_cast<unsigned>(leads++);
      for (int t = 0; t < 256; ++t) {
        const std::string pair = {static_cast<char>(b), static_cast<char>(t)};
        const Result p = Convert(to_unicode, pair);
        const long cp = p.error == 0 ? OneCodePoint(p.out) : -1;
        if (p.error == 0 && (cp < 0 || cp >= kNone)) {
          std::fprintf(stderr, "cp932_table: pair %02X %02X is not one BMP character\n", b, t);
          return 1;
        }
        pairs.push_back(cp < 0 ? kNone : static_cast<unsigned>(cp));
      }
    } else if (r.error == 0) {
      const long cp = OneCodePoint(r.out);
      if (cp < 0 || cp >= kNone) {
        std::fprintf(stderr, "cp932_table: byte %02X is not one BMP character\n", b);
        return 1;
      }
      single[b] = static_cast<unsigned>(cp);
    }
  }
  // Every code point (surrogates aside) with the CP932 bytes iconv gives it, in order.
  std::vector<unsigned> code_points, sjis;
  for (long cp = 0; cp <= 0x10FFFF; ++cp) {
    if (cp >= 0xD800 && cp <= 0xDFFF) continue;
    const Result r = Convert(to_sjis, Utf32Of(cp));
    if (r.error != 0) continue;
    if (r.out.size() > 2) {
      std::fprintf(stderr, "cp932_table: U+%04lX does not fit the table\n", cp);
      return 1;
    }
    // iconv drops some code points (the tag characters): they convert to nothing.
    code_points.push_back(static_cast<unsigned>(cp));
    sjis.push_back(r.out.empty()         ? kNothing
                   : r.out.size() == 1 ? static_cast<unsigned char>(r.out[0])
                                       : (static_cast<unsigned>(static_cast<unsigned char>(r.out[0])) << 8) |
                                             static_cast<unsigned char>(r.out[1]));
  }
  FILE* f = std::fopen(argv[1], "w");
  if (f == nullptr) {
    std::perror(argv[1]);
    return 1;
  }
  std::fprintf(f,
               "// Generated at build time from the system's iconv (CP932) by tools/cp932_table.cpp.\n"
               "// 0xFFFF stands for a byte, pair or code point that iconv refuses; 0xFFFE for a code point that\n"
               "// converts to no bytes.\n\n");
  WriteArray(f, "std::uint16_t", "kCp932Single", single);
  WriteArray(f, "std::uint16_t", "kCp932LeadIndex", lead_index);
  WriteArray(f, "std::uint16_t", "kCp932Pairs", pairs);
  // The reverse table in blocks of 256 code points: for each block of the code space the
  // number of its row in kCp932Blocks (0xFFFF: none of its code points converts).
  constexpr unsigned kBlocks = 0x110000 >> 8;
  std::vector<unsigned> block_index(kBlocks, kNone), blocks;
  for (std::size_t i = 0; i < code_points.size(); ++i) {
    const unsigned block = code_points[i] >> 8;
    if (block_index[block] == kNone) {
      block_index[block] = static_cast<unsigned>(blocks.size() / 256);
      blocks.resize(blocks.size() + 256, kNone);
    }
    blocks[block_index[block] * 256 + (code_points[i] & 0xFF)] = sjis[i];
  }
  WriteArray(f, "std::uint16_t", "kCp932BlockIndex", block_index);
  WriteArray(f, "std::uint16_t", "kCp932Blocks", blocks);
  const bool ok = std::fclose(f) == 0;
  iconv_close(to_unicode);
  iconv_close(to_sjis);
  return ok ? 0 : 1;
}

#include "console/encoding.h"

#include <iconv.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace console {
namespace {

// Runs one whole conversion; nullopt on any invalid or unconvertible input.
std::optional<std::string> Convert(const char* to, const char* from, std::string_view in) {
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
  std::string out(in.size() * 4 + 8, '\0');
  char* src = const_cast<char*>(in.data());
  std::size_t src_left = in.size();
  char* dst = out.data();
  std::size_t dst_left = out.size();
  std::size_t rc = iconv(cd, &src, &src_left, &dst, &dst_left);
  iconv_close(cd);
  if (rc == static_cast<std::size_t>(-1) || src_left != 0) return std::nullopt;
  out.resize(out.size() - dst_left);
  return out;
}

}  // namespace

std::optional<std::string> Utf8ToSjis(std::string_view utf8) {
  return Convert("CP932", "UTF-8", utf8);
}

std::optional<std::string> SjisToUtf8(std::string_view sjis) {
  return Convert("UTF-8", "CP932", sjis);
}

std::string SjisFromSource(std::string_view utf8) {
  auto converted = Utf8ToSjis(utf8);
  if (!converted) {
    std::fprintf(stderr, "internal error: text has no Shift-JIS form: %.*s\n",
                 static_cast<int>(utf8.size()), utf8.data());
    std::abort();
  }
  return *converted;
}

std::size_t SjisCutLength(std::string_view sjis, std::size_t max_bytes) {
  std::size_t i = 0;
  while (i < sjis.size()) {
    const auto b = static_cast<unsigned char>(sjis[i]);
    std::size_t width = 1;
    if (IsSjisLead(b) && i + 1 < sjis.size() &&
        IsSjisTrail(static_cast<unsigned char>(sjis[i + 1])))
      width = 2;
    if (i + width > max_bytes) break;
    i += width;
  }
  return std::min(i, max_bytes);
}

}  // namespace console

#include "support/iconv_reference.h"

#include <iconv.h>

namespace testing_support {

std::string DosFile(std::string_view utf8_lines) {
  std::string with_cr;
  for (const char c : utf8_lines) {
    if (c == '\n') with_cr += '\r';
    with_cr += c;
  }
  return ShiftJis(with_cr);
}

std::string Iconv(const char* to, const char* from, std::string_view text) {
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) return {};
  std::string out(text.size() * 4 + 8, '\0');
  char* src = const_cast<char*>(text.data());
  std::size_t src_left = text.size();
  char* dst = out.data();
  std::size_t dst_left = out.size();
  const std::size_t rc = iconv(cd, &src, &src_left, &dst, &dst_left);
  iconv_close(cd);
  if (rc == static_cast<std::size_t>(-1)) return {};
  out.resize(out.size() - dst_left);
  return out;
}

}  // namespace testing_support

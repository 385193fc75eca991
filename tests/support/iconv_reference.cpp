/*
 * Converts test texts between charsets through iconv, with the descriptor opened in the
 * constructor and closed in the destructor. A failed open or conversion gives nullopt, which Iconv
 * turns into an empty string.
 */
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

IconvReference::IconvReference(const char* to, const char* from) : cd_(iconv_open(to, from)) {}

IconvReference::~IconvReference() {
  if (ok()) iconv_close(cd_);
}

bool IconvReference::ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

std::optional<std::string> IconvReference::operator()(std::string_view text) {
  if (!ok()) return std::nullopt;
  // Resets the shift state, since an earlier text may have left the shared descriptor midway.
  iconv(cd_, nullptr, nullptr, nullptr, nullptr);
  std::string out(text.size() * 4 + 8, '\0');
  char* src = const_cast<char*>(text.data());
  std::size_t src_left = text.size();
  char* dst = out.data();
  std::size_t dst_left = out.size();
  if (iconv(cd_, &src, &src_left, &dst, &dst_left) == static_cast<std::size_t>(-1))
    return std::nullopt;
  // dst_left counts the unused bytes, so this cuts the buffer to the converted length.
  out.resize(out.size() - dst_left);
  return out;
}

std::string Iconv(const char* to, const char* from, std::string_view text) {
  return IconvReference(to, from)(text).value_or(std::string());
}

}  // namespace testing_support

// The reference for every charset conversion the tests check: glibc's iconv on a whole text.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace testing_support {

// One conversion of iconv's, kept open for many texts.
class IconvReference {
 public:
  IconvReference(const char* to, const char* from);
  ~IconvReference();
  IconvReference(const IconvReference&) = delete;
  IconvReference& operator=(const IconvReference&) = delete;
  bool ok() const;
  // The text converted whole; nullopt when iconv refuses any of it.
  std::optional<std::string> operator()(std::string_view text);

 private:
  void* cd_;  // iconv_t
};

// The text converted whole from one charset to another; empty when iconv refuses any of it.
std::string Iconv(const char* to, const char* from, std::string_view text);

// UTF-8 written in a test as EUC-JP, and as Shift-JIS (CP932).
inline std::string EucJp(std::string_view utf8) { return Iconv("EUC-JP", "UTF-8", utf8); }
inline std::string ShiftJis(std::string_view utf8) { return Iconv("CP932", "UTF-8", utf8); }
// Lines written in UTF-8 with LF as a DOS file: Shift-JIS with CR LF.
std::string DosFile(std::string_view utf8_lines);

}  // namespace testing_support

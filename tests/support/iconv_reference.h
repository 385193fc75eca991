// The reference for every charset conversion the tests check: glibc's iconv on a whole text.
#pragma once

#include <string>
#include <string_view>

namespace testing_support {

// The text converted whole from one charset to another; empty when iconv refuses any of it.
std::string Iconv(const char* to, const char* from, std::string_view text);

// UTF-8 written in a test as EUC-JP, and as Shift-JIS (CP932).
inline std::string EucJp(std::string_view utf8) { return Iconv("EUC-JP", "UTF-8", utf8); }
inline std::string ShiftJis(std::string_view utf8) { return Iconv("CP932", "UTF-8", utf8); }
// Lines written in UTF-8 with LF as a DOS file: Shift-JIS with CR LF.
std::string DosFile(std::string_view utf8_lines);

}  // namespace testing_support

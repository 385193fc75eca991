#include "console/encoding.h"

#include <cstdio>
#include <cstdlib>

#include "console/charset.h"

namespace console {

// Each direction keeps its conversion open: opening one costs more than converting a short
// text, and a start converts a hundred literals and glyphs.
std::optional<std::string> Utf8ToSjis(std::string_view utf8) {
  thread_local IconvConverter converter("CP932", "UTF-8");
  return converter.Whole(utf8);
}

std::optional<std::string> SjisToUtf8(std::string_view sjis) {
  thread_local IconvConverter converter("UTF-8", "CP932");
  return converter.Whole(sjis);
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

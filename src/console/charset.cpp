/*
 * Converts text between the terminal's charset and UTF-8 or Shift-JIS with iconv, and finds the
 * first character of a byte string. OfCodeset turns a codeset name into a Charset, and a name
 * iconv cannot convert both ways to and from UTF-8 falls back to UTF-8. Each conversion opens its
 * own IconvConverter for the stored name, so no shift state passes between calls. Text already in
 * the wanted charset is copied without a check of its bytes.
 */
#include "console/charset.h"

#include <iconv.h>
#include <langinfo.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <span>

#include "console/encoding.h"
#include "console/outside.h"

namespace console {
namespace {

// Codeset names of plain ASCII (a C/POSIX locale) and of UTF-8, in upper case.
constexpr std::array<std::string_view, 7> kAsciiNames = {
    "ANSI_X3.4-1968", "ANSI_X3.4-1986", "ANSI_X3.4", "ASCII", "US-ASCII", "ISO646-US", "646"};
constexpr std::array<std::string_view, 4> kUtf8Names = {"UTF-8", "UTF8", "ISO-10646/UTF-8",
                                                        "ISO-10646/UTF8"};

constexpr std::string_view kWidePlaceholder = "〓";  // U+3013, as UTF-8
constexpr std::string_view kNarrowFallback = "?";
constexpr std::string_view kWideFallback = "??";

// The longest character any charset iconv knows takes, in bytes, and room for the UTF-8 bytes
// one character may become (a base and combining marks in the JIS X 0213 charsets).
constexpr std::size_t kMaxCharacterBytes = 8;
constexpr std::size_t kMaxUtf8PerCharacter = 16;

// Folds only the first argument, so the second must already be upper case. The cast keeps bytes
// from 0x80 up in the range toupper accepts.
bool SameName(std::string_view a, std::string_view upper) {
  if (a.size() != upper.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (std::toupper(static_cast<unsigned char>(a[i])) != upper[i]) return false;
  }
  return true;
}

bool AnyName(std::string_view codeset, std::span<const std::string_view> names) {
  for (std::string_view name : names) {
    if (SameName(codeset, name)) return true;
  }
  return false;
}

}  // namespace

// iconv_open takes the target charset first. A failed open leaves cd_ at -1, which the destructor
// must not close.
IconvConverter::IconvConverter(const std::string& to, const std::string& from)
    : cd_(iconv_open(to.c_str(), from.c_str())) {}

IconvConverter::~IconvConverter() {
  if (ok()) iconv_close(cd_);
}

bool IconvConverter::ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

std::optional<std::string> IconvConverter::Whole(std::string_view in) {
  if (!ok()) return std::nullopt;
  iconv(cd_, nullptr, nullptr, nullptr, nullptr);  // back to the initial state
  // Four output bytes for each input byte, plus 8 for a closing shift sequence: 3 bytes in give
  // 20. Output that outgrows this fails and also ends as nullopt.
  std::string out(in.size() * 4 + 8, '\0');
  char* src = const_cast<char*>(in.data());
  std::size_t src_left = in.size();
  char* dst = out.data();
  std::size_t dst_left = out.size();
  const std::size_t rc = iconv(cd_, &src, &src_left, &dst, &dst_left);
  if (rc == static_cast<std::size_t>(-1) || src_left != 0) return std::nullopt;
  // A stateful charset ends in its initial state.
  if (iconv(cd_, nullptr, nullptr, &dst, &dst_left) == static_cast<std::size_t>(-1))
    return std::nullopt;
  out.resize(out.size() - dst_left);
  return out;
}

// Needs a converter whose ok() is true, as it makes no check of its own. errno is read straight
// after the failed call, before anything can overwrite it.
std::optional<std::string> IconvConverter::Prefix(std::string_view in, int& error) {
  iconv(cd_, nullptr, nullptr, nullptr, nullptr);
  std::string out(in.size() * 4 + kMaxUtf8PerCharacter, '\0');
  char* src = const_cast<char*>(in.data());
  std::size_t src_left = in.size();
  char* dst = out.data();
  std::size_t dst_left = out.size();
  error = 0;
  if (iconv(cd_, &src, &src_left, &dst, &dst_left) == static_cast<std::size_t>(-1)) {
    error = errno;
    return std::nullopt;
  }
  out.resize(out.size() - dst_left);
  return out;
}

Charset Charset::OfCodeset(std::string_view codeset) {
  if (IsShiftJisCodeset(codeset)) return ShiftJis();
  if (codeset.empty() || AnyName(codeset, kAsciiNames) || AnyName(codeset, kUtf8Names))
    return Utf8();
  const std::string name(codeset);
  if (!IconvConverter(name, "UTF-8").ok() || !IconvConverter("UTF-8", name).ok()) return Utf8();
  return Charset(CharsetKind::kOther, name);
}

Charset Charset::OfLocale() { return OfCodeset(::nl_langinfo(CODESET)); }

std::optional<std::string> Charset::FromUtf8(std::string_view utf8) const {
  if (kind_ == CharsetKind::kUtf8) return std::string(utf8);
  return IconvConverter(name_, "UTF-8").Whole(utf8);
}

std::string Charset::FromSjis(std::string_view sjis) const {
  if (kind_ == CharsetKind::kShiftJis) return std::string(sjis);
  // One failing character makes the whole conversion nullopt, so the text is then redone in
  // pieces. Each piece starts and ends in the initial shift state, so the results can be joined.
  if (auto whole = IconvConverter(name_, "CP932").Whole(sjis)) return *whole;
  std::string out;
  for (std::size_t i = 0; i < sjis.size();) {
    const std::size_t n = SjisCharacterLength(sjis, i);
    const std::string_view piece = sjis.substr(i, n);
    if (auto converted = IconvConverter(name_, "CP932").Whole(piece)) {
      out += *converted;
    } else if (n == 1) {
      // A lone lead byte, such as 0x81 at the end of the text, has length 1 and lands here.
      out += kNarrowFallback;
    } else {
      out += FromUtf8(kWidePlaceholder).value_or(std::string(kWideFallback));
    }
    i += n;
  }
  return out;
}

std::optional<std::string> Charset::ToSjis(std::string_view bytes) const {
  if (kind_ == CharsetKind::kShiftJis) return std::string(bytes);
  return IconvConverter("CP932", name_).Whole(bytes);
}

Charset::FirstCharacter Charset::ReadFirstCharacter(std::string_view bytes) const {
  using Shape = FirstCharacter::Shape;
  IconvConverter converter("UTF-8", name_);
  if (!converter.ok()) return {Shape::kInvalid, 0, {}};
  // The shortest prefix that converts whole is the first character: every shorter one ended
  // inside it.
  const std::size_t most = std::min(bytes.size(), kMaxCharacterBytes);
  // In EUC-JP the bytes A4 A2 give EINVAL for n = 1 and convert for n = 2, so the length is 2.
  for (std::size_t n = 1; n <= most; ++n) {
    int error = 0;
    if (auto utf8 = converter.Prefix(bytes.substr(0, n), error)) {
      return {Shape::kComplete, n, std::move(*utf8)};
    }
    if (error != EINVAL) return {Shape::kInvalid, 0, {}};
  }
  // Below 8 bytes, more input may still finish the character, and empty input counts as incomplete
  // too. From 8 bytes on, the text is invalid.
  return {bytes.size() < kMaxCharacterBytes ? Shape::kIncomplete : Shape::kInvalid, 0, {}};
}

}  // namespace console

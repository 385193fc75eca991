// The character set the terminal speaks, as the locale names it (nl_langinfo(CODESET)), and
// the conversions between it and the program's Shift-JIS texts. UTF-8 and Shift-JIS have paths
// of their own; every other charset that glibc's iconv knows (EUC-JP, ...) is converted
// through UTF-8 with iconv.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace console {

enum class CharsetKind { kUtf8, kShiftJis, kOther };

class Charset {
 public:
  // UTF-8.
  Charset() = default;
  static Charset Utf8() { return Charset(); }
  static Charset ShiftJis() { return Charset(CharsetKind::kShiftJis, "CP932"); }
  // The charset of a codeset name: the Shift-JIS names, the UTF-8 names, and any other name
  // iconv converts to from UTF-8; an ASCII (C/POSIX) locale, an empty name and a name iconv does
  // not know count as UTF-8.
  static Charset OfCodeset(std::string_view codeset);
  // The charset of the current locale.
  static Charset OfLocale();

  CharsetKind kind() const { return kind_; }
  // The name iconv knows it by.
  const std::string& name() const { return name_; }
  bool operator==(const Charset&) const = default;

  // The UTF-8 text in this charset; nullopt when a character has no form in it.
  std::optional<std::string> FromUtf8(std::string_view utf8) const;
  // A Shift-JIS text in this charset, character by character: a character that has no form in
  // it becomes a placeholder of its width ("〓" or "??" for a double-byte one, "?" for one byte).
  std::string FromSjis(std::string_view sjis) const;
  // Text in this charset as Shift-JIS; nullopt when it is not valid in this charset or a
  // character has no Shift-JIS form.
  std::optional<std::string> ToSjis(std::string_view bytes) const;

  // How the first character of a text in this charset reads.
  struct FirstCharacter {
    enum class Shape { kComplete, kIncomplete, kInvalid } shape;
    std::size_t length = 0;  // bytes of a complete character
    std::string utf8;        // a complete character as UTF-8
  };
  FirstCharacter ReadFirstCharacter(std::string_view bytes) const;

 private:
  Charset(CharsetKind kind, std::string name) : kind_(kind), name_(std::move(name)) {}

  CharsetKind kind_ = CharsetKind::kUtf8;
  std::string name_ = "UTF-8";
};

// One iconv conversion (charset names as iconv knows them), closed when it goes.
class IconvConverter {
 public:
  IconvConverter(const std::string& to, const std::string& from);
  ~IconvConverter();
  IconvConverter(const IconvConverter&) = delete;
  IconvConverter& operator=(const IconvConverter&) = delete;

  bool ok() const;
  // The whole text converted; nullopt on any invalid or unconvertible input.
  std::optional<std::string> Whole(std::string_view in);
  // A text that may end inside a character: the converted text, or the error (EINVAL for an
  // unfinished character, EILSEQ for an invalid one) in `error`.
  std::optional<std::string> Prefix(std::string_view in, int& error);

 private:
  void* cd_;  // iconv_t
};

}  // namespace console

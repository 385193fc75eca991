/*
 * Runs the settings loader on tables written to disk and compares what it fills in.
 * LoadSettingsTable takes no path and looks in the working directory, so each test puts its table
 * into a ScopedWorkDir, which changes that process-wide state and restores it at the end. Most
 * cases are rows of LoadCases: the bytes are written and loaded, Describe turns the settings into
 * a map of texts, and the map is compared with kInitial overlaid by the row's differences, so an
 * unintended change elsewhere shows too. ExpectListShape adds the fixed items and size limits.
 * Separate tests cover number conversion, missing files, file names, huge input and the sample
 * table.
 */
#include "data/settings.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "console/encoding.h"

namespace data {
namespace {

using namespace std::string_literals;
using namespace std::string_view_literals;

// A fresh temporary directory as the working directory while the object lives.
class ScopedWorkDir {
 public:
  ScopedWorkDir() : old_(std::filesystem::current_path()) {
    std::string templ =
        (std::filesystem::temp_directory_path() / "yoteika-settings-XXXXXX").string();
    // mkdtemp writes the chosen name over the XXXXXX in place, so it needs a writable string, and
    // dir_ is taken from it afterwards. ADD_FAILURE stands here because gtest's ASSERT macros
    // cannot be used in a constructor.
    if (::mkdtemp(templ.data()) == nullptr) ADD_FAILURE() << "mkdtemp failed";
    dir_ = templ;
    std::filesystem::current_path(dir_);
  }
  ~ScopedWorkDir() {
    // Leaves the directory before deleting it; otherwise the process would stand in one that is
    // gone and the next current_path() would fail. The error_code overload keeps a failed removal
    // from throwing out of the destructor.
    std::filesystem::current_path(old_);
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  ScopedWorkDir(const ScopedWorkDir&) = delete;
  ScopedWorkDir& operator=(const ScopedWorkDir&) = delete;

  void Write(const std::string& name, std::string_view bytes) const {
    // Truncates, so a second Write under the same name replaces the table, as the reload cases
    // need.
    std::ofstream out(dir_ / name, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  void Remove(const std::string& name) const { std::filesystem::remove(dir_ / name); }

 private:
  std::filesystem::path old_;
  std::filesystem::path dir_;
};

// Shift-JIS of a UTF-8 text written in the test (NUL bytes pass through).
std::string Sj(std::string_view utf8) { return console::SjisFromSource(utf8); }

// Shift-JIS bytes shown readably: characters as UTF-8, bytes that form no character as \xNN.
std::string Readable(std::string_view sjis) {
  std::string out;
  auto escape = [&out](unsigned char b) {
    static const char kHex[] = "0123456789ABCDEF";
    out += "\\x";
    out += kHex[b >> 4];
    out += kHex[b & 15];
  };
  for (std::size_t i = 0; i < sjis.size();) {
    const auto b = static_cast<unsigned char>(sjis[i]);
    // A lead byte makes a pair only when a trail byte follows. The length is tested first so that
    // a lead byte at the end does not cause a read past it; a lone 0x82 there has width 1.
    const std::size_t width = console::IsSjisLead(b) && i + 1 < sjis.size() &&
                                      console::IsSjisTrail(static_cast<unsigned char>(sjis[i + 1]))
                                  ? 2
                                  : 1;
    // Other single bytes are not offered to the converter and come out as escapes, so control
    // bytes, 0x80 or 0xFF stay visible in a failure message. A pair without a UTF-8 form is
    // escaped too, byte by byte.
    const bool convertible = width == 2 || (b >= 0xA1 && b <= 0xDF);  // pairs and half-width kana
    if (b >= 0x20 && b < 0x7F) {
      out += static_cast<char>(b);
    } else if (auto utf8 = convertible ? console::SjisToUtf8(sjis.substr(i, width)) : std::nullopt;
               utf8) {
      out += *utf8;
    } else {
      for (std::size_t k = 0; k < width; ++k) escape(static_cast<unsigned char>(sjis[i + k]));
    }
    i += width;
  }
  return out;
}

// The items a list took from the file, joined by "|".
std::string FileItems(const PhraseList& list, int fixed_last) {
  std::string out;
  // count is the index of the last item, not the number of items, and the slots up to fixed_last
  // are built in. With 朝 and 夜 in a choice list, fixed_last is 1 and count is 3, so slots 2 and 3
  // give "朝|夜". A list with only its fixed items gives an empty string.
  for (int i = fixed_last + 1; i <= list.count; ++i) {
    if (i > fixed_last + 1) out += "|";
    out += Readable(list.items[static_cast<std::size_t>(i)]);
  }
  return out;
}

// Every setting as one readable text per name.
std::map<std::string, std::string> Describe(const Settings& s) {
  // The calendar is not in this map; SampleTableLoads checks it on the Settings directly. A name
  // added here is compared only once kInitial has it as well.
  return {{"when", FileItems(s.when, kChoiceFixedLast)},
          {"where", FileItems(s.where, kChoiceFixedLast)},
          {"who", FileItems(s.who, kChoiceFixedLast)},
          {"work", FileItems(s.work, kCategoryFixedLast)},
          {"private", FileItems(s.private_list, kCategoryFixedLast)},
          {"other", FileItems(s.other, kCategoryFixedLast)},
          {"editor", Readable(s.editor_command)},
          {"secret", Readable(s.secret_text)},
          {"times", std::to_string(s.starts_per_day)},
          {"mojisize", std::to_string(s.character_size)}};
}

// What new settings hold after loading an empty table, written as Describe shows it. Each key must
// also exist in Describe's map, because LoadTable reads that with at(), which throws on a missing
// key.
const std::map<std::string, std::string> kInitial = {{"when", ""},
                                                     {"where", ""},
                                                     {"who", ""},
                                                     {"work", ""},
                                                     {"private", ""},
                                                     {"other", ""},
                                                     {"editor", "vz yoteika.tbl"},
                                                     {"secret", "シークレットです。"},
                                                     {"times", "3"},
                                                     {"mojisize", "0"}};

// Checks the fixed items and the limits every loaded list keeps.
void ExpectListShape(const Settings& s, const std::string& label) {
  for (const PhraseList* list : {&s.when, &s.where, &s.who}) {
    EXPECT_EQ(Readable(list->items[0]), "指定なし") << label;
    EXPECT_EQ(Readable(list->items[1]), "キーボード入力") << label;
    EXPECT_GE(list->count, kChoiceFixedLast) << label;
  }
  for (const PhraseList* list : {&s.work, &s.private_list, &s.other}) {
    EXPECT_EQ(Readable(list->items[0]), "キーボード入力") << label;
    EXPECT_GE(list->count, kCategoryFixedLast) << label;
  }
  for (const PhraseList* list : {&s.when, &s.where, &s.who, &s.work, &s.private_list, &s.other}) {
    // 19 is the highest index, so a list has at most 20 items including the fixed ones: 18 from
    // the table in a choice list, 19 in a category list.
    EXPECT_LE(list->count, 19) << label;
    for (int i = 0; i <= list->count; ++i)
      EXPECT_LE(list->items[static_cast<std::size_t>(i)].size(), 18u) << label;
  }
  EXPECT_LE(s.editor_command.size(), 15u) << label;
  EXPECT_LE(s.secret_text.size(), 49u) << label;
}

// Tokens "<prefix>01" ... "<prefix>NN" separated by blanks.
std::string Numbered(const std::string& prefix, int n) {
  std::string out;
  // The blank in front lets the result stand straight after a keyword: Numbered("t", 2) gives "
  // t01 t02".
  for (int i = 1; i <= n; ++i) {
    out += " " + prefix + (i < 10 ? "0" : "") + std::to_string(i);
  }
  return out;
}

// The items Numbered gives, joined as FileItems joins them.
std::string NumberedItems(const std::string& prefix, int n) {
  // Drops the first blank, which would otherwise turn into a leading "|". n must be at least 1, as
  // substr(1) throws on an empty string.
  std::string out = Numbered(prefix, n).substr(1);
  std::replace(out.begin(), out.end(), ' ', '|');
  return out;
}

// One row of LoadTable. The tables are Shift-JIS, but the expected texts are UTF-8 as Readable
// writes them, so a byte that forms no character is expected as its escape. A setting not listed
// is still checked, against its initial value.
struct LoadCase {
  std::string name;
  std::string before;                           // a table loaded first; empty for none
  std::string file;                             // Shift-JIS bytes of the table
  std::map<std::string, std::string> expected;  // the settings that differ from the initial ones
};

// Lengths count bytes, and two ways of cutting are expected. List items are cut hard at 18:
// "aあいうえおかきくけ" has 19 bytes, so け loses its second byte and 0x82 remains. Editor and secret go
// back to a whole character: eight kana are 16 bytes, a cut at 15 would split the last, so 14
// stay. Likewise 25 kana are 50 bytes, of which 48 stay, or 49 when a leading "a" shifts the
// pairs.
std::vector<LoadCase> LoadCases() {
  // Tokens are cut to 65 bytes: 64 zeros and a 7 just fit and give 7, one more zero pushes the 7
  // out and gives 0. A later word replaces a number, so "TIMES 5 夜" ends as 0 because 夜 starts
  // with no digit. The row with NUL bytes needs the sv suffix, since a plain literal would be
  // taken as ending at the first NUL.
  return {
      {"EmptyFileLeavesOnlyTheFixedItems", "", "", {}},
      {"OnlyWhiteSpace", "", " \r\n\t \r\n", {}},
      {"EverySectionOneWordPerLine",
       "",
       Sj("WHEN\r\n朝\r\n昼\r\nWHERE\r\n本社\r\nWHO\r\n部長\r\nWORK\r\n会議\r\nPRIVATE\r\n映画\r\nE"
          "TC\r\n銀行\r\n"
          "EDITOR\r\nnano\r\nSECRET\r\n秘密です\r\nTIMES\r\n9\r\nMOJISIZE\r\n2\r\n"),
       {{"when", "朝|昼"},
        {"where", "本社"},
        {"who", "部長"},
        {"work", "会議"},
        {"private", "映画"},
        {"other", "銀行"},
        {"editor", "nano"},
        {"secret", "秘密です"},
        {"times", "9"},
        {"mojisize", "2"}}},
      {"KeywordsAndItemsOnOneLine",
       "",
       Sj("WHEN 朝 夜 WHO 部長 課長"),
       {{"when", "朝|夜"}, {"who", "部長|課長"}}},
      {"KeywordsIgnoreCase",
       "",
       Sj("when 朝 Where 本社 wHo 部長 work 会議 Private 映画 etc 銀行 editor nano secret 秘密 "
          "times 5 mojisize 1"),
       {{"when", "朝"},
        {"where", "本社"},
        {"who", "部長"},
        {"work", "会議"},
        {"private", "映画"},
        {"other", "銀行"},
        {"editor", "nano"},
        {"secret", "秘密"},
        {"times", "5"},
        {"mojisize", "1"}}},
      {"KeywordMustBeTheWholeToken",
       "",
       Sj("WHEN WHENEVER WHEN: ＷＨＯ 朝 WHOM"),
       {{"when", "WHENEVER|WHEN:|ＷＨＯ|朝|WHOM"}}},
      {"TokensBeforeTheFirstKeywordAreIgnored", "", Sj("朝 9 nano 秘密 WHEN 夜"), {{"when", "夜"}}},
      {"CommentIsOneTokenOnly",
       "",
       Sj(";設定 WHEN ;いつ 朝 ;WHO 夜 ; 二つの 語\r\n;WORK"),
       {{"when", "朝|夜|二つの|語"}}},
      {"SemicolonInsideATokenIsText", "", Sj("WHEN 朝;昼"), {{"when", "朝;昼"}}},
      {"WhenKeepsEighteenItems",
       "",
       "WHEN" + Numbered("t", 19) + " WHO p",
       {{"when", NumberedItems("t", 18)}, {"who", "p"}}},
      {"WorkKeepsNineteenItems",
       "",
       "WORK" + Numbered("w", 20) + " ETC e",
       {{"work", NumberedItems("w", 19)}, {"other", "e"}}},
      {"SameKeywordTwiceAddsToOneList",
       "",
       Sj("WHEN 朝 WHO 部長 when 夜"),
       {{"when", "朝|夜"}, {"who", "部長"}}},
      {"ReloadRebuildsListsButKeepsTheOtherSettings",
       Sj("WHEN 朝 WORK 会議 TIMES 9 EDITOR nano SECRET 内緒"),
       Sj("WHEN 夜"),
       {{"when", "夜"}, {"times", "9"}, {"editor", "nano"}, {"secret", "内緒"}}},
      {"ReloadOfAnEmptyFileKeepsTheOtherSettings",
       Sj("WHO 部長 MOJISIZE 4"),
       "",
       {{"mojisize", "4"}}},
      {"EditorLastTokenWins", "", "EDITOR vz yoteika.tbl", {{"editor", "yoteika.tbl"}}},
      {"EditorCutTo15Bytes",
       "",
       "EDITOR abcdefghijklmnopqrstuvwxyz",
       {{"editor", "abcdefghijklmno"}}},
      {"EditorCutAtACharacterBoundary",
       "",
       Sj("EDITOR あいうえおかきく"),
       {{"editor", "あいうえおかき"}}},
      {"SecretTakesTheWholeToken",
       "",
       Sj("SECRET 秘密の予定があります。内容は見せられません"),
       {{"secret", "秘密の予定があります。内容は見せられません"}}},
      {"SecretLastTokenWins", "", Sj("SECRET 秘密 内緒"), {{"secret", "内緒"}}},
      {"SecretCutAtACharacterBoundary",
       "",
       Sj("SECRET あいうえおかきくけこさしすせそたちつてとなにぬねの"),
       {{"secret", "あいうえおかきくけこさしすせそたちつてとなにぬね"}}},
      {"SecretCutTo49Bytes",
       "",
       Sj("SECRET aあいうえおかきくけこさしすせそたちつてとなにぬねの"),
       {{"secret", "aあいうえおかきくけこさしすせそたちつてとなにぬね"}}},
      {"TimesWithoutDigitsIsZero", "", "TIMES x5", {{"times", "0"}}},
      {"WordsAfterANumberReplaceIt",
       "",
       Sj("WHEN 朝 TIMES 5 夜"),
       {{"when", "朝"}, {"times", "0"}}},
      {"ItemOf18BytesIsKept", "", Sj("WORK あいうえおかきくけ"), {{"work", "あいうえおかきくけ"}}},
      {"LongItemCutTo18BytesMaySplitACharacter",
       "",
       Sj("WHEN aあいうえおかきくけ"),
       {{"when", "aあいうえおかきく\\x82"}}},
      {"FullWidthBlankDoesNotSeparate", "", Sj("WHEN 朝　昼"), {{"when", "朝　昼"}}},
      {"EveryKindOfWhiteSpaceSeparates",
       "",
       Sj("WHEN\t朝\r昼\n夜\v深夜\f早朝  \t\r\n 正午"),
       {{"when", "朝|昼|夜|深夜|早朝|正午"}}},
      {"NulEndsTheTokenText",
       "",
       Sj("WHEN 朝\0昼 \0夜 深夜 WHO\0x 部長"sv),
       {{"when", "朝|深夜"}, {"who", "部長"}}},
      {"BinaryJunkIsKeptAsBytes",
       "",
       "WHO \x80\xFF\xFD\x01 \x1b[2J \x82"s,
       {{"who", "\\x80\\xFF\\xFD\\x01|\\x1B[2J|\\x82"}}},
      {"CtrlZEndsTheFile", "", Sj("WHEN 朝\r\n\x1a"), {{"when", "朝"}}},
      {"CtrlZInsideATokenEndsTheFile", "", Sj("WHEN 朝\x1aWHO 部長"), {{"when", "朝"}}},
      {"TokenOf65BytesIsUsedWhole", "", "TIMES " + std::string(64, '0') + "7", {{"times", "7"}}},
      {"TokenCutTo65Bytes", "", "TIMES " + std::string(65, '0') + "7", {{"times", "0"}}},
  };
}

TEST(SettingsTest, LoadTable) {
  for (const LoadCase& c : LoadCases()) {
    SCOPED_TRACE(c.name);
    Settings settings;
    ScopedWorkDir dir;
    if (!c.before.empty()) {
      dir.Write("YOTEIKA.TBL", c.before);
      ASSERT_EQ(LoadSettingsTable(settings), SettingsLoad::kLoaded);
    }
    dir.Write("YOTEIKA.TBL", c.file);
    ASSERT_EQ(LoadSettingsTable(settings), SettingsLoad::kLoaded);
    const Settings& s = settings;
    ExpectListShape(s, c.name);
    auto expected = kInitial;
    for (const auto& [key, value] : c.expected) {
      // Catches a misspelt key in a row, which operator[] would otherwise silently add to the map.
      ASSERT_TRUE(expected.count(key)) << key;
      expected[key] = value;
    }
    const auto actual = Describe(s);
    for (const auto& [key, value] : expected) EXPECT_EQ(actual.at(key), value) << key;
  }
}

TEST(SettingsTest, NumbersConvertLikeStrtolClampedTo16Bits) {
  const std::vector<std::string> tokens = {"0",
                                           "9",
                                           "-1",
                                           "+32767",
                                           "32768",
                                           "-32768",
                                           "-32769",
                                           "007",
                                           "12abc",
                                           "x",
                                           "-",
                                           "+-3",
                                           "3.9",
                                           "-0",
                                           "65535",
                                           "100000",
                                           Sj("１２"),
                                           "99999999999999999999",
                                           "-99999999999999999999",
                                           "5" + Sj("回")};
  for (const std::string& token : tokens) {
    SCOPED_TRACE(Readable(token));
    Settings settings;
    ScopedWorkDir dir;
    dir.Write("yoteika.tbl", "TIMES " + token + " MOJISIZE " + token);
    ASSERT_EQ(LoadSettingsTable(settings), SettingsLoad::kLoaded);
    // strtol stops at the first character that is no digit and gives 0 if it found none: 12abc is
    // 12, and full-width １２ is 0 because its first byte is no digit. Twenty-digit tokens saturate
    // in strtol. The clamp then limits the value to 16 bits, so 65535 becomes 32767 and does not
    // wrap to -1.
    const long reference = std::clamp(std::strtol(token.c_str(), nullptr, 10), -32768L, 32767L);
    EXPECT_EQ(settings.starts_per_day, reference);
    EXPECT_EQ(settings.character_size, reference);
  }
}

TEST(SettingsTest, MissingFileResetsTheListsAndKeepsTheRest) {
  Settings settings;
  ScopedWorkDir dir;
  dir.Write("YOTEIKA.TBL", Sj("WHEN 朝 WORK 会議 TIMES 9 SECRET 内緒 EDITOR nano MOJISIZE 2"));
  ASSERT_EQ(LoadSettingsTable(settings), SettingsLoad::kLoaded);
  dir.Remove("YOTEIKA.TBL");

  // The same object is loaded again, so it still holds the first table's values: the lists must
  // lose 朝 and 会議, while 9, 2, nano and 内緒 must survive.
  EXPECT_EQ(LoadSettingsTable(settings), SettingsLoad::kMissing);
  const Settings& s = settings;
  ExpectListShape(s, "missing");
  EXPECT_EQ(s.when.count, kChoiceFixedLast);
  EXPECT_EQ(s.work.count, kCategoryFixedLast);
  EXPECT_EQ(s.starts_per_day, 9);
  EXPECT_EQ(s.character_size, 2);
  EXPECT_EQ(s.editor_command, "nano");
  EXPECT_EQ(s.secret_text, Sj("内緒"));

  // A directory of that name is no table either.
  std::filesystem::create_directory("Yoteika.tbl");
  EXPECT_EQ(LoadSettingsTable(settings), SettingsLoad::kMissing);
}

TEST(SettingsTest, FoundUnderAnyCaseSpelling) {
  for (const char* name : {"Yoteika.tbl", "YOTEIKA.TBL", "yoteika.tbl", "yOTEIKA.tBL"}) {
    SCOPED_TRACE(name);
    Settings settings;
    ScopedWorkDir dir;
    dir.Write(name, "TIMES 7");
    EXPECT_EQ(LoadSettingsTable(settings), SettingsLoad::kLoaded);
    EXPECT_EQ(settings.starts_per_day, 7);
  }
}

// An opened file, even an empty one, is reported as loaded: the caller then shows the waiting
// text; without a file nothing is to be shown.
TEST(SettingsTest, AnOpenedFileIsReportedForTheWaitingText) {
  Settings settings;
  ScopedWorkDir dir;
  EXPECT_EQ(LoadSettingsTable(settings), SettingsLoad::kMissing);
  dir.Write("YOTEIKA.TBL", "");
  EXPECT_EQ(LoadSettingsTable(settings), SettingsLoad::kLoaded);
}

// Deterministic bytes of every value except the end-of-file mark.
std::string Junk(std::size_t n) {
  std::string out(n, '\0');
  // A linear congruential generator with a fixed start, so each run gets the same bytes. Unsigned
  // arithmetic wraps by definition, and bits 16 to 23 are taken because the low bits of such a
  // generator repeat after a short period.
  unsigned state = 12345;
  for (char& c : out) {
    state = state * 1103515245u + 12345u;
    c = static_cast<char>((state >> 16) & 0xFF);
    // A Ctrl-Z would end the table early and hide the TIMES that follows the junk.
    if (c == '\x1a') c = 'z';
  }
  return out;
}

TEST(SettingsTest, HugeFileWithHugeTokensAndJunk) {
  Settings settings;
  ScopedWorkDir dir;
  std::string file =
      "SECRET " + std::string(3'000'000, 's') + " WHEN " + std::string(3'000'000, 'x');
  // Far more words than the list holds: the x token takes slot 2, 17 of the 朝 fill slots 3 to 19,
  // and the rest are dropped.
  for (int i = 0; i < 100'000; ++i) file += Sj(" 朝");
  file += " WHO " + Junk(2'000'000) + " TIMES 8";
  dir.Write("YOTEIKA.TBL", file);
  ASSERT_EQ(LoadSettingsTable(settings), SettingsLoad::kLoaded);
  const Settings& s = settings;
  ExpectListShape(s, "huge");
  EXPECT_EQ(s.secret_text, std::string(49, 's'));
  EXPECT_EQ(s.when.count, 19);
  EXPECT_EQ(s.when.items[2], std::string(18, 'x'));
  EXPECT_EQ(s.when.items[19], Sj("朝"));
  EXPECT_EQ(s.who.count, 19);
  // TIMES stands after the junk, so 8 shows that the loader read on to the end and still knew a
  // keyword after full lists and overlong tokens.
  EXPECT_EQ(s.starts_per_day, 8);
}

TEST(SettingsTest, SampleTableLoads) {
  std::ifstream in(std::filesystem::path(YOTEIKA_SOURCE_DIR) / "examples/sample/YOTEIKA.TBL",
                   std::ios::binary);
  ASSERT_TRUE(in) << "examples/sample/YOTEIKA.TBL";
  std::stringstream content;
  content << in.rdbuf();
  const std::string bytes = content.str();
  ASSERT_TRUE(console::SjisToUtf8(bytes).has_value()) << "the sample is valid CP932";
  // Looking at single bytes is enough: trail bytes in CP932 start at 0x40, so neither CR nor LF
  // can be half of a character.
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] == '\n') {
      ASSERT_TRUE(i > 0 && bytes[i - 1] == '\r') << "LF without CR at " << i;
    }
    if (bytes[i] == '\r') {
      ASSERT_TRUE(i + 1 < bytes.size() && bytes[i + 1] == '\n') << "CR without LF at " << i;
    }
  }

  // The words of each section, read independently, so that no item was cut or dropped.
  std::map<std::string, std::vector<std::string>> words;
  // Empty until the first keyword, so words ahead of it gather under "" and are caught below.
  std::string section;
  std::istringstream tokens(bytes);
  for (std::string token; tokens >> token;) {
    // As in the loader, only the token itself is skipped and not the rest of the line, so a note
    // of several words needs a semicolon on each.
    if (token[0] == ';') continue;
    std::string upper = token;
    std::transform(upper.begin(), upper.end(), upper.begin(),
                   [](char c) { return static_cast<char>(std::toupper(c)); });
    // A keyword absent from this list would count as a word of the section before it and break the
    // comparison, so a new keyword has to be added here too.
    if (upper == "WHEN" || upper == "WHERE" || upper == "WHO" || upper == "WORK" ||
        upper == "PRIVATE" || upper == "ETC" || upper == "EDITOR" || upper == "SECRET" ||
        upper == "TIMES" || upper == "MOJISIZE" || upper == "CALENDAR") {
      section = upper;
    } else {
      words[section].push_back(token);
    }
  }
  EXPECT_TRUE(words[""].empty()) << "words before the first keyword";

  Settings settings;
  ScopedWorkDir dir;
  dir.Write("YOTEIKA.TBL", bytes);
  ASSERT_EQ(LoadSettingsTable(settings), SettingsLoad::kLoaded);
  const Settings& s = settings;
  ExpectListShape(s, "sample");
  const std::vector<std::pair<std::string, std::pair<const PhraseList*, int>>> lists = {
      {"WHEN", {&s.when, kChoiceFixedLast}},
      {"WHERE", {&s.where, kChoiceFixedLast}},
      {"WHO", {&s.who, kChoiceFixedLast}},
      {"WORK", {&s.work, kCategoryFixedLast}},
      {"PRIVATE", {&s.private_list, kCategoryFixedLast}},
      {"ETC", {&s.other, kCategoryFixedLast}}};
  for (const auto& [keyword, entry] : lists) {
    SCOPED_TRACE(keyword);
    const auto& [list, fixed_last] = entry;
    // count is an index and the end of a range is exclusive, hence + 1 on both ends: with
    // fixed_last 1 and count 12, slots 2 to 12 are taken, eleven items.
    std::vector<std::string> loaded(list->items.begin() + fixed_last + 1,
                                    list->items.begin() + list->count + 1);
    EXPECT_EQ(loaded, words[keyword]);
    EXPECT_GE(list->count - fixed_last, 10) << "a useful number of phrases";
    for (const std::string& item : loaded) {
      EXPECT_LE(item.size(), 18u) << Readable(item);
      EXPECT_TRUE(console::SjisToUtf8(item).has_value()) << Readable(item);
      EXPECT_EQ(item.find_first_of(" \t\r\n"), std::string::npos);
    }
  }
  EXPECT_EQ(s.Category(0).items[1], Sj("会議"));
  // Comparing addresses shows that Category returns the list itself and not a copy.
  EXPECT_EQ(&s.Category(1), &s.private_list);
  EXPECT_EQ(&s.Category(2), &s.other);
  EXPECT_EQ(words["EDITOR"].size(), 1u) << "one word: only the last counts";
  EXPECT_EQ(s.editor_command, "./edit-tbl");  // the script next to the table opens it
  // A new user starts in today's calendar; a table without the keyword stays Heisei.
  EXPECT_EQ(words["CALENDAR"], std::vector<std::string>{"MODERN"});
  EXPECT_EQ(s.calendar, calendar::CalendarMode::kModern);
  EXPECT_EQ(s.starts_per_day, 9);
  EXPECT_TRUE(console::SjisToUtf8(s.secret_text).has_value());
  // The last word after SECRET wins, so a text with a blank in it would lose all that stands
  // before the blank.
  EXPECT_EQ(words["SECRET"].size(), 1u);
}

}  // namespace
}  // namespace data

/*
 * Checks the charset side of mail headers: finding a code page and a coder by charset name,
 * converting UTF-8 text to charset bytes and back, and choosing charset and encoding letter from
 * the locale. Towards bytes, a character the charset cannot hold becomes '?' and sets the lost
 * flag; towards text, undecodable bytes become U+FFFD. An unknown charset name has code page 0,
 * yet text is still converted under it. The last test changes the environment of the process and
 * puts it back at its end.
 */
#include <gtest/gtest.h>

#include <typeinfo>

#include "coders/CharsetTable.h"
#include "coders/HeaderEncodingChoice.h"
#include "coders/VqHeaderCoder.h"
#include "coders/VqHeaderCoder2022JP.h"

namespace {

// Upper and lower case make no difference to the lookup, and 0 is the answer for a name that is
// not in the table, the empty name included.
TEST(CharsetTable, HoldsTheRowsTheSystemReaches) {
  // clang-format off
  const std::pair<const char*, int> rows[] = {
      {"US-ASCII", 20127}, {"ISO-8859-1", 28591}, {"ISO-2022-JP", 50220}, {"csEUCKR", 51949}, {"GB2312", 936},
      {"Big5", 950},       {"KOI8-R", 20866},     {"windows-1251", 1251}, {"UTF-8", 65001},   {"utf-8", 65001},
      {"BIG5", 950},       {"x-unknown", 0},      {"", 0},
  };
  // clang-format on
  for (const auto& [name, codePage] : rows) EXPECT_EQ(CodePageOfCharset(name), codePage) << name;
  EXPECT_EQ(CharsetTable().front().name, "US-ASCII");
}

// typeid applied to a reference to a polymorphic object gives the class of the object itself, so
// this compares the coder really chosen. ISO-2022-KR goes to the plain coder in spite of its
// likeness to ISO-2022-JP, so a match on the common beginning would be wrong.
TEST(HeaderCoders, AreFoundByName) {
  // clang-format off
  const std::pair<const char*, const std::type_info&> cases[] = {
      {"ISO-8859-1", typeid(TVqHeaderCoderPlain)},     {"iso-8859-15", typeid(TVqHeaderCoderPlain)},
      {"ISO-2022-JP", typeid(TVqHeaderCoder2022JP)},   {"iso-2022-jp", typeid(TVqHeaderCoder2022JP)},
      {"ISO-2022-KR", typeid(TVqHeaderCoderPlain)},    {"windows-1251", typeid(TVqHeaderCoderPlain)},
      {"KOI8-R", typeid(TVqHeaderCoderPlain)},         {"GB2312", typeid(TVqHeaderCoderPlain)},
      {"US-ASCII", typeid(TVqHeaderCoderPlain)},       {"Big5", typeid(TVqHeaderCoderCodePage)},
      {"csEUCKR", typeid(TVqHeaderCoderCodePage)},     {"UTF-8", typeid(TVqHeaderCoderCodePage)},
      {"", typeid(TVqHeaderCoderCodePage)},
  };
  // clang-format on
  for (const auto& [name, type] : cases) EXPECT_EQ(typeid(FindHeaderCoder(name)), type) << name;
}

TEST(HeaderCoders, ConvertBothWays) {
  // Literals such as "\xDF" "e" are split because 'e' is a hex digit and would otherwise be read
  // as part of the escape. In the ISO-2022-JP row ESC $ B switches to two-byte characters and ESC
  // ( B back to ASCII, so the text ends in ASCII state.
  struct {
    const char* charset;
    std::string text;
    std::string bytes;
    // clang-format off
  } cases[] = {
      {"ISO-8859-1", "Gr\xC3\xBC\xC3\x9F" "e", "Gr\xFC\xDF" "e"},
      {"KOI8-R", "\xD0\x9F\xD1\x80\xD0\xB8", "\xF0\xD2\xC9"},
      {"windows-1251", "\xD0\x9F\xD1\x80\xD0\xB8", "\xCF\xF0\xE8"},
      {"csEUCKR", "\xED\x95\x9C", "\xC7\xD1"},
      {"GB2312", "\xE4\xB8\xAD", "\xD6\xD0"},
      {"Big5", "\xE4\xB8\xAD", "\xA4\xA4"},
      {"ISO-2022-JP", "a\xE6\x97\xA5\xE6\x9C\xAC", "a\x1B$BF|K\\\x1B(B"},
      {"UTF-8", "\xE2\x82\xAC", "\xE2\x82\xAC"},
      {"x-unknown", "\xC3\xA4", "\xE4"},
  };
  // clang-format on
  for (const auto& c : cases) {
    // Set anew for each row, so that a flag raised by one charset cannot be blamed on the next.
    bool lost = false;
    EXPECT_EQ(HeaderTextToBytes(c.charset, c.text, &lost), c.bytes) << c.charset;
    EXPECT_FALSE(lost) << c.charset;
    EXPECT_EQ(HeaderBytesToText(c.charset, c.bytes), c.text) << c.charset;
  }
}

TEST(HeaderCoders, MarkWhatTheCharsetCannotHold) {
  struct {
    const char* charset;
    std::string text;
    std::string bytes;
    // clang-format off
  } cases[] = {
      {"ISO-8859-1", "5 \xE2\x82\xAC", "5 ?"},
      {"US-ASCII", "\xC3\xA4!", "?!"},
      {"ISO-2022-JP", "\xC3\xA4", "?"},
      {"ISO-8859-1", "a\xFF", "a?"},  // malformed UTF-8
  };
  // clang-format on
  for (const auto& c : cases) {
    // Starts as false, so the conversion itself has to raise it; malformed UTF-8 counts as a loss
    // just like a character outside the charset.
    bool lost = false;
    EXPECT_EQ(HeaderTextToBytes(c.charset, c.text, &lost), c.bytes) << c.charset;
    EXPECT_TRUE(lost) << c.charset;
  }
  EXPECT_EQ(HeaderBytesToText("UTF-8", "a\xFF"), "a\xEF\xBF\xBD");
  EXPECT_EQ(HeaderBytesToText("ISO-2022-JP", "\x1B$B$"), "\xEF\xBF\xBD");  // cut-off pair
}

// A half-width sound mark is a character of its own, so letter and mark are two characters that
// become one if a joined form exists. Otherwise the mark is kept as a separate full-width
// character, and nothing is dropped.
TEST(HeaderCoder2022JP, WidensHalfWidthKatakanaJoiningSoundMarks) {
  // clang-format off
  const std::pair<std::string, std::string> cases[] = {
      {"\xEF\xBD\xB1", "\xE3\x82\xA2"},                       // ｱ -> ア
      {"\xEF\xBD\xB6\xEF\xBE\x9E", "\xE3\x82\xAC"},           // ｶﾞ -> ガ
      {"\xEF\xBE\x8A\xEF\xBE\x9F", "\xE3\x83\x91"},           // ﾊﾟ -> パ
      {"\xEF\xBE\x8A\xEF\xBE\x9E", "\xE3\x83\x90"},           // ﾊﾞ -> バ
      {"\xEF\xBD\xB3\xEF\xBE\x9E", "\xE3\x83\xB4"},           // ｳﾞ -> ヴ
      {"\xEF\xBD\xB1\xEF\xBE\x9E", "\xE3\x82\xA2\xE3\x82\x9B"},  // ｱﾞ -> ア゛ (no voiced form)
      {"\xEF\xBD\xB6\xEF\xBE\x9F", "\xE3\x82\xAB\xE3\x82\x9C"},  // ｶﾟ -> カ゜ (not the HA row)
      {"\xEF\xBD\xA1\xEF\xBD\xA5\xEF\xBE\x9D", "\xE3\x80\x82\xE3\x83\xBB\xE3\x83\xB3"},  // ｡･ﾝ
      {"x\xEF\xBE\x9F", "x\xE3\x82\x9C"},                     // a lone mark
      {"\xEF\xBD\xB6", "\xE3\x82\xAB"},                       // a letter at the end
  };
  // clang-format on
  for (const auto& [half, full] : cases) EXPECT_EQ(WidenHalfWidthKatakana(half), full) << half;
  // The conversion to bytes widens by itself: two half-width characters come out as the single
  // pair "%,", which is ガ.
  EXPECT_EQ(HeaderTextToBytes("ISO-2022-JP", "\xEF\xBD\xB6\xEF\xBE\x9E"), "\x1B$B%,\x1B(B");
}

// The language part decides, and for Chinese the region as well: CN and SG give GB2312, TW and HK
// give Big5. A codeset after the dot has no influence, as uk_UA.UTF-8 gives windows-1251. "jam_JM"
// guards against taking the first two letters for the language, and "ja@x" shows that a modifier
// ends it too.
TEST(HeaderEncodingChoice, FollowsTheLanguageOfTheLocale) {
  // clang-format off
  const std::tuple<const char*, char, const char*> cases[] = {
      {"de_DE.UTF-8", 'Q', "ISO-8859-1"}, {"en_US", 'Q', "ISO-8859-1"},     {"C", 'Q', "ISO-8859-1"},
      {"POSIX", 'Q', "ISO-8859-1"},       {"", 'Q', "ISO-8859-1"},          {"zh_CN.UTF-8", 'B', "GB2312"},
      {"zh_SG", 'B', "GB2312"},           {"zh_TW.UTF-8", 'B', "Big5"},     {"zh_HK", 'B', "Big5"},
      {"ja_JP.UTF-8", 'B', "ISO-2022-JP"}, {"ko_KR.EUC-KR", 'B', "csEUCKR"}, {"ru_RU.KOI8-R", 'B', "KOI8-R"},
      {"uk_UA.UTF-8", 'B', "windows-1251"}, {"ru", 'B', "KOI8-R"},          {"jam_JM", 'Q', "ISO-8859-1"},
      {"ja@x", 'B', "ISO-2022-JP"},
  };
  // clang-format on
  for (const auto& [locale, letter, charset] : cases) {
    auto choice = HeaderEncodingForLocale(locale);
    EXPECT_EQ(choice.letter, letter) << locale;
    EXPECT_EQ(choice.charset, charset) << locale;
  }
}

TEST(HeaderEncodingChoice, ReadsLcAllThenLcCtypeThenLang) {
  struct TSavedVariable {
    std::string name;
    // An unset variable and an empty one are different states, and both must be restored exactly.
    std::optional<std::string> value;
  };
  std::vector<TSavedVariable> saved;
  for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const char* value = getenv(name);
    // The value is copied, because the pointer from getenv may no longer be valid after the setenv
    // calls below.
    saved.push_back({name, value ? std::optional<std::string>(value) : std::nullopt});
  }
  setenv("LANG", "ru_RU.UTF-8", 1);
  setenv("LC_CTYPE", "ja_JP.UTF-8", 1);
  // An empty LC_ALL counts as not set, so LC_CTYPE decides and gives the Japanese charset.
  setenv("LC_ALL", "", 1);
  EXPECT_EQ(SystemHeaderEncoding().charset, "ISO-2022-JP");
  // "C" is a real value and beats the Japanese LC_CTYPE.
  setenv("LC_ALL", "C", 1);
  EXPECT_EQ(SystemHeaderEncoding().charset, "ISO-8859-1");
  unsetenv("LC_ALL");
  unsetenv("LC_CTYPE");
  EXPECT_EQ(SystemHeaderEncoding().charset, "KOI8-R");
  // The checks above are EXPECT and not ASSERT, so a failed one does not leave the test before
  // this loop has restored the environment.
  for (const auto& variable : saved) {
    if (variable.value) {
      setenv(variable.name.c_str(), variable.value->c_str(), 1);
    } else {
      unsetenv(variable.name.c_str());
    }
  }
}

}  // namespace

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "coders/HeaderWords.h"
#include "coders/VqHeaderCoder.h"
#include "platform/Utf8.h"

namespace {

const std::string kAddressSpecials = "()[]<>:;.,@\\\"";

// The encoded words of a header text ("=?" charset "?" letter "?" text "?="), in order.
std::vector<std::string> EncodedWords(const std::string& header) {
  std::vector<std::string> words;
  size_t at = 0;
  while ((at = header.find("=?", at)) != std::string::npos) {
    size_t charsetEnd = header.find('?', at + 2);
    size_t letterEnd = charsetEnd == std::string::npos ? charsetEnd : header.find('?', charsetEnd + 1);
    size_t close = letterEnd == std::string::npos ? letterEnd : header.find("?=", letterEnd + 1);
    if (close == std::string::npos) break;
    std::string word = header.substr(at, close + 2 - at);
    if (word.find_first_of(" \t\r\n") != std::string::npos) {
      at += 2;  // plain text that only starts like an encoded word
      continue;
    }
    words.push_back(word);
    at = close + 2;
  }
  return words;
}

struct TEncodeCase {
  std::string value;
  std::string specials;
  char letter;
  std::string charset;
  std::string expected;
};

TEST(EncodeHeaderWords, EncodesOnlyTheWordsThatNeedIt) {
  // clang-format off
  const TEncodeCase cases[] = {
      {"Gr\xC3\xBC\xC3\x9F" "e aus K\xC3\xB6ln", "", 'Q', "ISO-8859-1",
       "=?ISO-8859-1?Q?Gr=FC=DFe?= aus =?ISO-8859-1?Q?K=F6ln?="},
      {"Gr\xC3\xBC\xC3\x9F" "e K\xC3\xB6ln", "", 'Q', "ISO-8859-1", "=?ISO-8859-1?Q?Gr=FC=DFe_K=F6ln?="},
      {"Monthly report", "", 'Q', "ISO-8859-1", "Monthly report"},
      {"a=b c?d_e", "", 'Q', "ISO-8859-1", "a=b c?d_e"},
      // "=" needs encoding once the value holds an encoded word; '=' and '?' are escaped.
      {"=?ISO-8859-1?Q?x?= a=b", "", 'Q', "ISO-8859-1",
       "=?ISO-8859-1?Q?=3D=3FISO-8859-1=3FQ=3Fx=3F=3D_a=3Db?="},
      {"M\xC3\xBCller, Hans", kAddressSpecials, 'Q', "ISO-8859-1", "=?ISO-8859-1?Q?M=FCller=2C?= Hans"},
      {"Smith, John", kAddressSpecials, 'Q', "ISO-8859-1", "=?ISO-8859-1?Q?Smith=2C?= John"},
      {" \xC3\xA4\t", "", 'Q', "ISO-8859-1", " =?ISO-8859-1?Q?=E4?=\t"},  // blanks around a run stay outside
      {"\xC3\xA4 x \xC3\xB6", "", 'Q', "ISO-8859-1", "=?ISO-8859-1?Q?=E4?= x =?ISO-8859-1?Q?=F6?="},
      {"\xC3\xA4\t\xC3\xB6", "", 'Q', "ISO-8859-1", "=?ISO-8859-1?Q?=E4=09=F6?="},
      {"Gr\xC3\xBC\xC3\x9F" "e", "", 'B', "ISO-8859-1", "=?ISO-8859-1?B?R3L832U=?="},
      {"", "", 'Q', "ISO-8859-1", ""},
      {" \t ", "", 'Q', "ISO-8859-1", " \t "},
      // A character the charset cannot hold: the whole value goes as UTF-8, same letter.
      {"Preis 5 \xE2\x82\xAC", "", 'Q', "ISO-8859-1", "Preis 5 =?UTF-8?Q?=E2=82=AC?="},
      {"\xC3\xA4 \xE2\x82\xAC", "", 'B', "ISO-8859-1", "=?UTF-8?B?w6Qg4oKs?="},
      {"\xD0\x9F\xD1\x80\xD0\xB8", "", 'B', "KOI8-R", "=?KOI8-R?B?8NLJ?="},
  };
  // clang-format on
  for (const auto& c : cases) {
    EXPECT_EQ(EncodeHeaderWords(c.value, c.specials, c.letter, c.charset), c.expected) << c.value;
  }
}

TEST(EncodeHeaderWords, LongRunBecomesWordsOfAtMost75Characters) {
  std::string value;
  for (int i = 0; i < 100; ++i) value += "\xC3\xA4";
  std::string header = EncodeHeaderWords(value, "", 'Q', "ISO-8859-1");
  auto words = EncodedWords(header);
  ASSERT_EQ(words.size(), 6u);
  std::string joined;
  for (size_t i = 0; i < words.size(); ++i) {
    joined += (i ? "\r\n " : "") + words[i];
    if (i + 1 < words.size()) {
      EXPECT_EQ(words[i].size(), 74u);  // 19 escapes; a 20th would make 77
    }
  }
  EXPECT_EQ(header, joined);
  EXPECT_EQ(DecodeHeaderWords(header), value);
}

// Multi-byte charsets: every word is cut between characters and decodes by itself.
TEST(EncodeHeaderWords, WordsOfMultiByteCharsetsHoldWholeCharacters) {
  struct {
    std::string charset;
    char letter;
    std::string text;
    // clang-format off
  } cases[] = {
      {"ISO-2022-JP", 'B', "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\xE3\x81\xAE\xE4\xBB\xB6\xE5\x90\x8D"},
      {"UTF-8", 'Q', "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82"},
      {"UTF-8", 'B', "\xE2\x82\xAC\xF0\x9F\x98\x80\xC3\xA4"},
  };
  // clang-format on
  for (const auto& c : cases) {
    std::string value;
    for (int i = 0; i < 8; ++i) value += c.text;
    std::string header = EncodeHeaderWords(value, "", c.letter, c.charset);
    auto words = EncodedWords(header);
    ASSERT_GT(words.size(), 1u) << c.charset;
    for (const auto& word : words) {
      EXPECT_LE(word.size(), 75u) << word;
      std::string decoded = DecodeHeaderWords(word);
      EXPECT_TRUE(IsValidUtf8(decoded) && decoded.find("\xEF\xBF\xBD") == std::string::npos) << word;
    }
    EXPECT_EQ(DecodeHeaderWords(header), value) << c.charset;
  }
  // A charset name of 11 characters leaves room for 14 groups of four.
  std::string header = EncodeHeaderWords(std::string(200, '\x01'), "", 'B', "ISO-2022-JP");
  for (const auto& word : EncodedWords(header)) EXPECT_LE(word.size(), 18u + 14 * 4) << word;
  EXPECT_EQ(EncodedWords(header)[0].size(), 18u + 14 * 4);
}

// Converts as UTF-8 does and counts the bytes it is given: the encoder's work, measured
// without a clock.
class TCountingCoder final : public TVqHeaderCoder {
 public:
  static inline size_t converted = 0;
  std::string Encode(std::string_view, std::string_view text, bool* lost) const override {
    converted += text.size();
    return FindHeaderCoder("UTF-8").Encode("UTF-8", text, lost);
  }
  bool CanHandle(std::string_view charset) const override { return charset == "X-COUNTING"; }
};

// A long run used to be converted again from each word to its end, so twice the text
// cost four times the work.
TEST(EncodeHeaderWords, WorkGrowsInProportionToTheText) {
  TVqHeaderCoderList::Register(std::make_unique<TCountingCoder>());
  auto work = [](size_t characters) {
    std::string value;
    for (size_t i = 0; i < characters; ++i) value += "\xC3\xA4";
    TCountingCoder::converted = 0;
    std::string header = EncodeHeaderWords(value, "", 'Q', "X-COUNTING");
    EXPECT_EQ(header.substr(0, 14), "=?X-COUNTING?Q");
    return TCountingCoder::converted;
  };
  work(1);  // the first use of a charset asks a few more things once
  const size_t single = work(4000);
  const size_t twice = work(8000);
  EXPECT_LT(twice, single * 5 / 2) << single << " bytes converted for 4000 characters, " << twice << " for 8000";
}

TEST(DecodeHeaderWords, DecodesAndJoinsAdjacentWords) {
  // clang-format off
  const std::pair<std::string, std::string> cases[] = {
      // RFC 2047, section 8
      {"(=?ISO-8859-1?Q?a?=)", "(a)"},
      {"(=?ISO-8859-1?Q?a?= b)", "(a b)"},
      {"(=?ISO-8859-1?Q?a?= =?ISO-8859-1?Q?b?=)", "(ab)"},
      {"(=?ISO-8859-1?Q?a?=  =?ISO-8859-1?Q?b?=)", "(ab)"},
      {"(=?ISO-8859-1?Q?a?=\r\n    =?ISO-8859-1?Q?b?=)", "(ab)"},
      {"(=?ISO-8859-1?Q?a_b?=)", "(a b)"},
      {"(=?ISO-8859-1?Q?a?= =?ISO-8859-2?Q?_b?=)", "(a b)"},
      {"=?US-ASCII?Q?Keith_Moore?= <moore@cs.utk.edu>", "Keith Moore <moore@cs.utk.edu>"},
      {"=?ISO-8859-1?Q?Keld_J=F8rn_Simonsen?=", "Keld J\xC3\xB8rn Simonsen"},
      {"=?ISO-8859-1?Q?Andr=E9?= Pirard", "Andr\xC3\xA9 Pirard"},
      {"=?ISO-8859-1?B?SWYgeW91IGNhbiByZWFkIHRoaXMgeW8=?=\r\n =?ISO-8859-2?B?dSB1bmRlcnN0YW5kIHRoZSBleGFtcGxlLg==?=",
       "If you can read this you understand the example."},
      // letters in either case, the letter 8, other letters left alone
      {"=?utf-8?q?=C3=A4?= =?UTF-8?b?w7Y=?=", "\xC3\xA4\xC3\xB6"},
      {"=?ISO-8859-1?8?abc?=", "abc"},
      {"=?UTF-8?X?a?= =?UTF-8?Q?b?=", "=?UTF-8?X?a?=b"},
      {"=?UTF-8?QQ?a?=", "=?UTF-8?QQ?a?="},
      // Q details: a short escape stays, a bad one is a space
      {"=?ISO-8859-1?Q?a=?=", "a="},
      {"=?ISO-8859-1?Q?x=4?=", "x=4"},
      {"=?ISO-8859-1?Q?=zz!?=", " !"},
      // B details: decoding ends at the first padded group; short text gives nothing
      {"=?ISO-8859-1?B?YQ==YWJj?=", "a"},
      {"=?ISO-8859-1?B?YWJ?=", ""},
      {"=?ISO-2022-JP?B?GyRCJCIbKEI=?=", "\xE3\x81\x82"},
      {"=?x-unknown?Q?=E4?=", "\xC3\xA4"},  // a charset nobody knows reads as ISO-8859-1
      {"=??Q?=E4?=", "\xC3\xA4"},
      // not encoded words: delimiters outside one stretch or missing
      {"=?ISO-8859-1?Q?a b?=", "=?ISO-8859-1?Q?a b?="},
      {"=?ISO-8859-1?Q?abc", "=?ISO-8859-1?Q?abc"},
      {"x=?ISO-8859-1?Q?", "x=?ISO-8859-1?Q?"},
      {"a =?ISO-8859-1?Q?b?=c =?ISO-8859-1?Q?d?=", "a bc d"},
      {"", ""},
  };
  // clang-format on
  for (const auto& [text, expected] : cases) EXPECT_EQ(DecodeHeaderWords(text), expected) << text;
}

TEST(ContainsEncodedWord, NeedsAllDelimitersInOneStretchAndAKnownLetter) {
  EXPECT_TRUE(
      ContainsEncodedWord("x =?a?q?"
                          "?= y"));
  EXPECT_TRUE(ContainsEncodedWord("=?a?X?b?==?a?8?b?="));
  EXPECT_FALSE(ContainsEncodedWord("=?a?X?b?="));
  EXPECT_FALSE(ContainsEncodedWord("=?a?Q? b?="));
  EXPECT_FALSE(ContainsEncodedWord("a=b =? ?="));
}

// Mixed text through both directions: ISO-8859-1 where it fits, UTF-8 where it does not.
TEST(HeaderWords, RandomTextRoundTrips) {
  const std::vector<std::string> pieces = {"a",
                                           "Zz",
                                           " ",
                                           "\t",
                                           "=",
                                           "?",
                                           "_",
                                           ".",
                                           ",",
                                           "\"",
                                           "\xC3\xA4",
                                           "\xC3\x9F",
                                           "\xE2\x82\xAC",
                                           "\xD0\x96",
                                           "\xE6\x97\xA5",
                                           "\xEF\xBD\xB1",
                                           "=?"};
  std::mt19937 random(5);
  for (int round = 0; round < 300; ++round) {
    std::string value;
    for (int n = random() % 60; n > 0; --n) value += pieces[random() % pieces.size()];
    char letter = random() % 2 ? 'Q' : 'B';
    std::string specials = random() % 2 ? kAddressSpecials : "";
    std::string header = EncodeHeaderWords(value, specials, letter, "ISO-8859-1");
    for (char c : header) ASSERT_TRUE((c >= 0x20 && c < 0x7F) || c == '\t' || c == '\r' || c == '\n') << header;
    for (const auto& word : EncodedWords(header)) ASSERT_LE(word.size(), 75u) << header;
    ASSERT_EQ(DecodeHeaderWords(header), value) << header;
  }
}

TEST(HeaderWords, ArbitraryBytesNeverBreakEitherDirection) {
  std::mt19937 random(9);
  const char kBytes[] = "=?QqBb8_ \t\r\nA+/\x80\xC3\xFF\x1B$(";
  const std::string alphabet(kBytes, sizeof kBytes);  // the closing NUL too
  for (int round = 0; round < 2000; ++round) {
    std::string bytes(random() % 80, '\0');
    for (char& c : bytes) c = alphabet[random() % alphabet.size()];
    std::string decoded = DecodeHeaderWords(bytes);
    std::string encoded = EncodeHeaderWords(bytes, kAddressSpecials, round % 2 ? 'Q' : 'B', "ISO-2022-JP");
    for (char c : encoded) ASSERT_TRUE(static_cast<unsigned char>(c) < 0x80) << encoded;
  }
}

}  // namespace

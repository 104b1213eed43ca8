/*
 * Turns bytes into hex digits and back in both letter cases, and checks that malformed digit
 * strings are refused as a whole.
 */
#include <gtest/gtest.h>

#include "platform/HexText.h"

namespace {

TEST(HexText, EncodesEveryByteInEitherCaseAndDecodesItBack) {
  std::string bytes;
  // All 256 values are covered, including NUL and those that are negative where char is signed.
  for (int b = 0; b < 256; ++b) bytes += static_cast<char>(b);
  const std::string lower = HexText(bytes);
  const std::string upper = HexText(bytes, THexLetters::Upper);
  EXPECT_EQ(lower.substr(0, 6), "000102");
  EXPECT_EQ(lower.substr(lower.size() - 6), "fdfeff");
  EXPECT_EQ(upper.substr(upper.size() - 6), "FDFEFF");
  EXPECT_EQ(BytesFromHex(lower), bytes);
  EXPECT_EQ(BytesFromHex(upper), bytes);
  EXPECT_EQ(HexText(""), "");
  EXPECT_EQ(BytesFromHex(""), "");
}

TEST(HexText, RefusesWhatIsNotAnEvenNumberOfDigits) {
  // Odd lengths, a bad digit in either position, a blank, a prefix and a sign are all refused.
  for (const char* digits : {"a", "abc", "0g", "g0", " 0", "0x41", "4-"}) {
    EXPECT_EQ(BytesFromHex(digits), std::nullopt) << digits;
  }
  EXPECT_EQ(HexDigitValue('F'), 15);
  // These characters border the digit ranges: '/' and ':' enclose 0 to 9, '@' and 'G' enclose A to
  // F, and '`' and 'g' enclose a to f. A bound that is off by one would show here.
  EXPECT_EQ(HexDigitValue('/'), -1);
  EXPECT_EQ(HexDigitValue(':'), -1);
  EXPECT_EQ(HexDigitValue('@'), -1);
  EXPECT_EQ(HexDigitValue('G'), -1);
  EXPECT_EQ(HexDigitValue('`'), -1);
  EXPECT_EQ(HexDigitValue('g'), -1);
}

}  // namespace

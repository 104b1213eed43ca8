// One-time passwords against the RFC 2289 vectors, for all three hashes.
#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdio>
#include <string>

#include "sasl/VqOTPCalculator.h"
#include "sasl/VqOTPWords.h"
#include "sasl/VqSASLExceptions.h"

namespace {

// Checks the one-time password calculator in three ways. Known vectors go through GenerateKey to a
// 64-bit key, which is compared as hex text and as six words, and the words are then computed once
// more in a single call. Hand-made keys of all zeros, all ones and a single one bit show how key
// bits and checksum are cut into word indexes. The last test covers the accepted range of the
// count. The tests share only constant data and can run in any order.
struct OTPVector {
  TVqHashAlgorithm hash;
  const char* passPhrase;
  const char* seed;
  int count;
  // Sixteen upper-case digits compared as text with the result of Hex, so leading zeros and letter
  // case matter.
  const char* hex;
  const char* sixWords;
};

constexpr auto MD4 = TVqHashAlgorithm::MD4;
constexpr auto MD5 = TVqHashAlgorithm::MD5;
constexpr auto SHA1 = TVqHashAlgorithm::SHA1;

// RFC 2289, appendix C.
const OTPVector kVectors[] = {
    {MD4, "This is a test.", "TeSt", 0, "D1854218EBBB0B51", "ROME MUG FRED SCAN LIVE LACE"},
    {MD4, "This is a test.", "TeSt", 1, "63473EF01CD0B444", "CARD SAD MINI RYE COL KIN"},
    {MD4, "This is a test.", "TeSt", 99, "C5E612776E6C237A", "NOTE OUT IBIS SINK NAVE MODE"},
    {MD4, "AbCdEfGhIjK", "alpha1", 0, "50076F47EB1ADE4E", "AWAY SEN ROOK SALT LICE MAP"},
    {MD4, "AbCdEfGhIjK", "alpha1", 1, "65D20D1949B5F7AB", "CHEW GRIM WU HANG BUCK SAID"},
    {MD4, "AbCdEfGhIjK", "alpha1", 99, "D150C82CCE6F62D1", "ROIL FREE COG HUNK WAIT COCA"},
    {MD4, "OTP's are good", "correct", 0, "849C79D4F6F55388", "FOOL STEM DONE TOOL BECK NILE"},
    {MD4, "OTP's are good", "correct", 1, "8C0992FB250847B1", "GIST AMOS MOOT AIDS FOOD SEEM"},
    {MD4, "OTP's are good", "correct", 99, "3F3BF4B4145FD74B", "TAG SLOW NOV MIN WOOL KENO"},
    {MD5, "This is a test.", "TeSt", 0, "9E876134D90499DD", "INCH SEA ANNE LONG AHEM TOUR"},
    {MD5, "This is a test.", "TeSt", 1, "7965E05436F5029F", "EASE OIL FUM CURE AWRY AVIS"},
    {MD5, "This is a test.", "TeSt", 99, "50FE1962C4965880", "BAIL TUFT BITS GANG CHEF THY"},
    {MD5, "AbCdEfGhIjK", "alpha1", 0, "87066DD9644BF206", "FULL PEW DOWN ONCE MORT ARC"},
    {MD5, "AbCdEfGhIjK", "alpha1", 1, "7CD34C1040ADD14B", "FACT HOOF AT FIST SITE KENT"},
    {MD5, "AbCdEfGhIjK", "alpha1", 99, "5AA37A81F212146C", "BODE HOP JAKE STOW JUT RAP"},
    {MD5, "OTP's are good", "correct", 0, "F205753943DE4CF9", "ULAN NEW ARMY FUSE SUIT EYED"},
    {MD5, "OTP's are good", "correct", 1, "DDCDAC956F234937", "SKIM CULT LOB SLAM POE HOWL"},
    {MD5, "OTP's are good", "correct", 99, "B203E28FA525BE47", "LONG IVY JULY AJAR BOND LEE"},
    {SHA1, "This is a test.", "TeSt", 0, "BB9E6AE1979D8FF4", "MILT VARY MAST OK SEES WENT"},
    {SHA1, "This is a test.", "TeSt", 1, "63D936639734385B", "CART OTTO HIVE ODE VAT NUT"},
    {SHA1, "This is a test.", "TeSt", 99, "87FEC7768B73CCF9", "GAFF WAIT SKID GIG SKY EYED"},
    {SHA1, "AbCdEfGhIjK", "alpha1", 0, "AD85F658EBE383C9", "LEST OR HEEL SCOT ROB SUIT"},
    {SHA1, "AbCdEfGhIjK", "alpha1", 1, "D07CE229B5CF119B", "RITE TAKE GELD COST TUNE RECK"},
    {SHA1, "AbCdEfGhIjK", "alpha1", 99, "27BC71035AAF3DC6", "MAY STAR TIN LYON VEDA STAN"},
    {SHA1, "OTP's are good", "correct", 0, "D51F3E99BF8E6F0B", "RUST WELT KICK FELL TAIL FRAU"},
    {SHA1, "OTP's are good", "correct", 1, "82AEB52D943774E4", "FLIT DOSE ALSO MEW DRUM DEFY"},
    {SHA1, "OTP's are good", "correct", 99, "4F296A74FE1567EC", "AURA ALOE HURL WING BERG WAIT"},
};

// Sixteen digits and the terminating zero need 17 bytes. The padding keeps small keys at full
// width: 1 becomes 0000000000000001. PRIX64 supplies the length modifier that fits uint64_t on the
// platform.
std::string Hex(uint64_t key) {
  char text[17];
  std::snprintf(text, sizeof text, "%016" PRIX64, key);
  return text;
}

TEST(OTPCalculator, Rfc2289Vectors) {
  for (const auto& v : kVectors) {
    // Hash, seed and count are enough to identify a row, because a seed goes with the same pass
    // phrase throughout the table.
    SCOPED_TRACE(std::string(VqHashName(v.hash)) + " " + v.seed + " " + std::to_string(v.count));
    uint64_t key = TVqOTPCalculator::GenerateKey(v.hash, v.seed, v.passPhrase, v.count);
    EXPECT_EQ(Hex(key), v.hex);
    EXPECT_EQ(TVqOTPCalculator::ToSixWordFormat(key), v.sixWords);
    // The one-step call has to agree with GenerateKey followed by ToSixWordFormat.
    EXPECT_EQ(TVqOTPCalculator::GenerateSixWordKey(v.hash, v.seed, v.passPhrase, v.count), v.sixWords);
  }
}

TEST(OTPCalculator, DictionaryEndsAndChecksumBits) {
  EXPECT_STREQ(kOTPWords.front(), "A");
  EXPECT_STREQ(kOTPWords.back(), "YOKE");
  // All zero bits: checksum 0. All one bits: 32 pairs of 3, 96 mod 4 = 0, so the last index is 2044.
  EXPECT_EQ(TVqOTPCalculator::ToSixWordFormat(0), "A A A A A A");
  std::string ones = TVqOTPCalculator::ToSixWordFormat(~uint64_t(0));
  // Six words of 11 bits hold 66 bits: the 64 key bits and two checksum bits. Five words take 55
  // key bits, all ones, which is index 2047. The sixth has the remaining nine ones above a
  // checksum of 0: 511 * 4 = 2044.
  EXPECT_EQ(ones, std::string("YOKE YOKE YOKE YOKE YOKE ") + kOTPWords[2044]);
  // Lowest bit set: checksum 1 lands in the last word's index (4 + 1).
  EXPECT_EQ(TVqOTPCalculator::ToSixWordFormat(1), std::string("A A A A A ") + kOTPWords[5]);
}

TEST(OTPCalculator, CountOutsideRangeIsRefused) {
  // Zero is the lowest valid count, as the vectors with count 0 show, so -1 is the first value
  // below the range.
  EXPECT_THROW(TVqOTPCalculator::GenerateKey(MD5, "seed", "pass", -1), EVqOTPInvalidCount);
  EXPECT_THROW(TVqOTPCalculator::GenerateKey(MD5, "seed", "pass", TVqOTPCalculator::kMaxCount + 1), EVqOTPInvalidCount);
  // The upper bound is inclusive: kMaxCount itself still yields a key.
  EXPECT_NO_THROW(TVqOTPCalculator::GenerateKey(MD5, "seed", "pass", TVqOTPCalculator::kMaxCount));
}

}  // namespace

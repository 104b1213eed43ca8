/*
 * Checks the Base64 encoder and decoder against fixed vectors and against each other. The string
 * forms convert between UTF-8 and ISO-8859-1 around the coding, whereas EncodeBytes and
 * DecodeBytes work on raw bytes and therefore carry the random round trips. The stream form starts
 * at the current position of the source and moves it on, so successive calls continue where the
 * last one stopped.
 */
#include <gtest/gtest.h>

#include <random>

#include "coders/VqCoderMIME.h"

namespace {

struct TVector {
  const char* plain;
  const char* encoded;
};

// RFC 4648, section 10.
const TVector kRfc4648[] = {{"", ""},
                            {"f", "Zg=="},
                            {"fo", "Zm8="},
                            {"foo", "Zm9v"},
                            {"foob", "Zm9vYg=="},
                            {"fooba", "Zm9vYmE="},
                            {"foobar", "Zm9vYmFy"}};

TEST(Base64, PublishedVectorsBothWays) {
  TVqEncoderMIME encoder;
  TVqDecoderMIME decoder;
  for (const auto& v : kRfc4648) {
    EXPECT_EQ(encoder.EncodeString(v.plain), v.encoded) << v.plain;
    EXPECT_EQ(decoder.DecodeString(v.encoded), v.plain) << v.encoded;
  }
}

TEST(Base64, TextIsMappedByIso88591) {
  TVqEncoderMIME encoder;
  // The bits 11100100 split into 111001 and 00 padded to 000000, that is 57 and 0, written as '5'
  // and 'A'; two fill characters complete the group.
  EXPECT_EQ(encoder.EncodeString("\xC3\xA4"), "5A==");      // ä is the byte 0xE4
  EXPECT_EQ(encoder.EncodeString("\xE2\x82\xAC"), "Pw==");  // € is outside: '?'
  EXPECT_EQ(TVqDecoderMIME().DecodeString("5A=="), "\xC3\xA4");
}

TEST(Base64, LongTextIsOneLine) {
  std::string encoded = TVqEncoderMIME().EncodeString(std::string(300, 'x'));
  // 300 bytes are 100 groups of three, each giving four characters.
  EXPECT_EQ(encoded.size(), 400u);
  EXPECT_EQ(encoded.find_first_of("\r\n"), std::string::npos);
}

TEST(Base64, StreamFormReadsTheCountFromThePosition) {
  TVqMemoryStream source(std::string("xxfoobar"));
  source.SetPosition(2);
  TVqMemoryStream destination(std::string("head:"));
  destination.SetPosition(destination.Size());
  // Starting at position 2, three bytes "foo" are read and appended as "Zm9v"; the source then
  // stands at 5, which leaves "bar" for the next call.
  TVqEncoderMIME().Encode(source, destination, 3);
  EXPECT_EQ(destination.Bytes(), "head:Zm9v");
  EXPECT_EQ(source.Position(), 5);
  EXPECT_EQ(TVqEncoderMIME().EncodeStream(source, 100), "YmFy");  // count beyond the end
  EXPECT_EQ(TVqEncoderMIME().EncodeStream(source, -1), "");
}

TEST(Base64, DecoderToleratesUncleanInput) {
  struct {
    const char* encoded;
    // Results may hold NUL bytes, so they need strings with an explicit length. For "Zg=a" the
    // values 25, 32, 0 and 26 make the bytes 0x66, 0x00 and 0x1A.
    std::string bytes;
  } cases[] = {
      {"Zm9v\r\nYmFy", "foobar"},  // line breaks and blanks are skipped
      {" Zm9vYg== \r\n", "foob"},
      {"Zm9vYmFyZ", "foobar"},  // characters beyond a multiple of 4 are dropped
      {"Zg", ""},
      {"====", std::string(1, '\0')},       // only the trailing two fill characters drop bytes
      {"Zg=a", std::string("f\0\x1a", 3)},  // a fill character inside counts as 0
      {"*!*!", std::string(3, '\0')},       // outside the alphabet counts as 0
      {"", ""},
  };
  TVqDecoderMIME decoder;
  for (const auto& c : cases) EXPECT_EQ(decoder.DecodeBytes(c.encoded), c.bytes) << c.encoded;
}

TEST(Base64, RandomBytesRoundTrip) {
  std::mt19937 random(7);
  TVqEncoderMIME encoder;
  TVqDecoderMIME decoder;
  // The lengths 0 to 199 cover all three remainders of a division by 3, hence no, one and two fill
  // characters.
  for (size_t length = 0; length < 200; ++length) {
    std::string bytes(length, '\0');
    for (char& c : bytes) c = static_cast<char>(random());
    std::string encoded = encoder.EncodeBytes(bytes);
    ASSERT_EQ(encoded.size(), TVqEncoder3to4::EncodedLength(length));
    ASSERT_EQ(decoder.DecodeBytes(encoded), bytes) << length;
  }
}

}  // namespace

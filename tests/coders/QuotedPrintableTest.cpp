/*
 * Checks the quoted-printable encoder with exact outputs for the line rules and with random round
 * trips. EncodeQP feeds the encoder through a stream that limits the size of each read, and
 * DecodeQP undoes the result without using the code under test. CR, LF and CR LF all come out as
 * CR LF, and input that does not end in a line end gains one. A decoded text is therefore compared
 * with the normalized input, not with the input itself.
 */
#include <gtest/gtest.h>

#include <random>

#include "coders/VqCoderQuotedPrintable.h"
#include "tests/coders/TrickleStream.h"

namespace {

// The step moves the borders between reads through the input; the encoded text must not depend on
// it.
std::string EncodeQP(const std::string& input, size_t readStep) {
  TTrickleStream source(input, readStep);
  TVqMemoryStream destination;
  TVqEncoderQuotedPrintable().Encode(source, destination);
  return destination.Bytes();
}

// Undoes the encoding by RFC 2045 to check round trips: soft breaks vanish, =XX is a byte.
std::string DecodeQP(const std::string& encoded) {
  std::string out;
  for (size_t i = 0; i < encoded.size(); ++i) {
    if (encoded[i] != '=') {
      out += encoded[i];
    } else if (encoded.compare(i + 1, 2, "\r\n") == 0) {
      // Together with the ++i of the loop this passes the three characters of a soft break.
      i += 2;
    } else {
      // "=3D" takes the digits "3D" as base 16 and gives 61, the character '='. It relies on two
      // hex digits after the '='; stoi throws if there are none.
      out += static_cast<char>(std::stoi(encoded.substr(i + 1, 2), nullptr, 16));
      i += 2;
    }
  }
  return out;
}

struct TCase {
  std::string input;
  std::string encoded;
};

const std::string k70(70, 'k');

// A soft break is written as soon as a line has reached 70 characters, even when nothing follows:
// 70 letters give the line, "=" and then an empty last line. An escape that begins below the limit
// is finished first, so 68 letters and "=3D" make 71 characters before the break.
const TCase kCases[] = {
    {"", ""},
    {"Hello", "Hello\r\n"},
    {"a=b", "a=3Db\r\n"},
    {"\xC4", "=C4\r\n"},
    {std::string(1, '\0'), "=00\r\n"},
    {"end. ", "end.=20\r\n"},
    {"x\t", "x=09\r\n"},
    {"a  b", "a  b\r\n"},
    {" ", "=20\r\n"},
    {"x \r\ny", "x=20\r\ny\r\n"},  // a blank before a line end is escaped
    {".hidden", "=2Ehidden\r\n"},
    {"a.b", "a.b\r\n"},
    {"a\r\n.b", "a\r\n=2Eb\r\n"},
    {"\x7F~!", "=7F~!\r\n"},
    {"a\rb", "a\r\nb\r\n"},  // lone CR and lone LF end lines
    {"a\nb", "a\r\nb\r\n"},
    {"a\r\n", "a\r\n"},
    {"\r\n\r\n", "\r\n\r\n"},      // empty lines
    {"a\n\rb", "a\r\n\r\nb\r\n"},  // LF CR is two line ends
    {std::string(100, 'x'), std::string(70, 'x') + "=\r\n" + std::string(30, 'x') + "\r\n"},
    {k70, k70 + "=\r\n\r\n"},
    {std::string(69, 'x') + ".", std::string(69, 'x') + ".=\r\n\r\n"},
    {std::string(70, 'x') + ".", std::string(70, 'x') + "=\r\n=2E\r\n"},  // dot after a soft break
    {std::string(68, 'x') + "=", std::string(68, 'x') + "=3D=\r\n\r\n"},  // an escape is never split
    {std::string(69, 'x') + "  y", std::string(69, 'x') + " =\r\n y\r\n"},
};

TEST(QuotedPrintable, EncodesByTheLineRules) {
  // 2048 takes each input in one read, while 1 and 3 also part CR from LF and a blank from the
  // line end that decides whether it is escaped.
  for (size_t step : {size_t{2048}, size_t{1}, size_t{3}}) {
    for (const auto& c : kCases) {
      EXPECT_EQ(EncodeQP(c.input, step), c.encoded) << "input \"" << c.input << "\", read step " << step;
    }
  }
}

TEST(QuotedPrintable, CrLfStraddlingTwoReadsIsOneLineEnd) {
  // The CR is byte 2048 and the LF byte 2049, so a read of 2048 bytes separates them. Taken as two
  // line ends, they would leave an empty line.
  std::string input = std::string(2047, 'a') + "\r\n" + "b";
  std::string encoded = EncodeQP(input, 4096);
  EXPECT_EQ(encoded.find("\r\n\r\n"), std::string::npos);
  EXPECT_EQ(DecodeQP(encoded), std::string(2047, 'a') + "\r\nb\r\n");
}

TEST(QuotedPrintable, TextFormMapsByIso88591) {
  EXPECT_EQ(TVqEncoderQuotedPrintable().EncodeString("Gr\xC3\xBC\xC3\x9F\x65 \xE2\x82\xAC"), "Gr=FC=DFe ?\r\n");
  EXPECT_EQ(TVqEncoderQuotedPrintable().EncodeString(""), "");
}

TEST(QuotedPrintable, EncodesFromThePositionToTheEnd) {
  TVqMemoryStream source(std::string("skip|kept"));
  source.SetPosition(5);
  // The count of 1 does not limit the encoding: all four bytes after position 5 come out.
  EXPECT_EQ(TVqEncoderQuotedPrintable().EncodeStream(source, 1), "kept\r\n");
}

// Random lines of bytes: output is 7-bit, lines stay short, no line starts with a dot and
// decoding gives the input back with CR LF line ends.
TEST(QuotedPrintable, RandomTextRoundTrips) {
  std::mt19937 random(11);
  const char kBytes[] = "ab. =\t\r\n\xE4\x01";
  const std::string alphabet(kBytes, sizeof kBytes);  // the closing NUL too
  for (int round = 0; round < 200; ++round) {
    std::string input(random() % 400, '\0');
    for (char& c : input) c = alphabet[random() % alphabet.size()];
    std::string encoded = EncodeQP(input, 1 + random() % 50);

    std::string expected;
    for (size_t i = 0; i < input.size(); ++i) {
      if (input[i] == '\r' || input[i] == '\n') {
        expected += "\r\n";
        // CR LF is one line end, so its LF is skipped; LF CR stays two.
        if (input[i] == '\r' && i + 1 < input.size() && input[i + 1] == '\n') ++i;
      } else {
        expected += input[i];
      }
    }
    if (!input.empty() && input.back() != '\r' && input.back() != '\n') expected += "\r\n";
    ASSERT_EQ(DecodeQP(encoded), expected) << input;

    size_t lineStart = 0;
    for (size_t end; (end = encoded.find("\r\n", lineStart)) != std::string::npos; lineStart = end + 2) {
      std::string line = encoded.substr(lineStart, end - lineStart);
      // The longest case is 69 characters, an escape of three and the '=' of the soft break: 69 +
      // 3 + 1 = 73.
      ASSERT_LE(line.size(), 73u) << line;
      ASSERT_TRUE(line.empty() || line[0] != '.') << line;
      // Trailing blanks may be lost in mail transport, so a line must end in an escape or a soft
      // break instead.
      ASSERT_TRUE(line.empty() || (line.back() != ' ' && line.back() != '\t')) << line;
      for (char c : line) ASSERT_TRUE((c >= 0x20 && c < 0x7F) || c == '\t') << line;
    }
    // Nothing may follow the last CR LF; for empty input both sides are 0.
    ASSERT_EQ(lineStart, encoded.size());
  }
}

}  // namespace

/*
 * Checks the encoders that turn a stream into the lines of a message body, as Base64 or
 * quoted-printable, and the list that finds them by name. Encode writes text ending in CR LF to a
 * stream, while EncodeLines returns the lines without their line ends. The MIME encoder always
 * begins at the start of the source, the quoted-printable one at the current position. Find gives
 * an info object, and its Create makes the encoder.
 */
#include <gtest/gtest.h>

#include <random>

#include "coders/VqCoderMIME.h"
#include "coders/VqMessageEncoderList.h"
#include "tests/coders/TrickleStream.h"

namespace {

std::string RandomBytes(size_t n, unsigned seed) {
  std::mt19937 random(seed);
  std::string bytes(n, '\0');
  for (char& c : bytes) c = static_cast<char>(random());
  return bytes;
}

std::vector<std::string> MimeLines(TVqStream& source) { return TVqMessageEncoderMIME().EncodeLines(source); }

TEST(MessageEncoder, EmptySourceWritesNothing) {
  // Both encoders write to the same output, which must stay empty: not even a line end is written.
  TVqMemoryStream empty;
  TVqMemoryStream out;
  TVqMessageEncoderMIME().Encode(empty, out);
  TVqMessageEncoderQuotedPrintable().Encode(empty, out);
  EXPECT_EQ(out.Size(), 0);
}

// 57 bytes are 19 groups of three and fill a line of 19 * 4 = 76 characters. With 58 bytes the one
// left over makes a padded group of four on a second line.
TEST(MessageEncoder, MimeLinesHold57BytesEach) {
  struct {
    size_t size;
    std::vector<size_t> lineLengths;
  } cases[] = {{1, {4}}, {57, {76}}, {58, {76, 4}}, {114, {76, 76}}, {115, {76, 76, 4}}};
  for (const auto& c : cases) {
    TVqMemoryStream source(std::string(c.size, 'z'));
    TVqMemoryStream out;
    TVqMessageEncoderMIME().Encode(source, out);
    std::vector<size_t> lengths;
    source.SetPosition(0);
    for (const auto& line : MimeLines(source)) lengths.push_back(line.size());
    EXPECT_EQ(lengths, c.lineLengths) << c.size;
    EXPECT_EQ(out.Bytes().substr(out.Bytes().size() - 2), "\r\n");
  }
  TVqMemoryStream source(std::string(58, 'z'));
  EXPECT_EQ(MimeLines(source).back(), "eg==");
}

// Several read batches, a source that trickles, and a position left at the end: the whole
// source is encoded from its start and decodes to the same bytes.
TEST(MessageEncoder, MimeStreamsAnyInputFromTheStart) {
  // The stream hands out at most 1000 bytes per read, which is no multiple of 57. An encoder that
  // closed a line at the end of each read would leave short or padded lines in the middle, which
  // the length check below catches.
  for (size_t size : {size_t{57 * 1024}, size_t{57 * 1024 * 2 + 5}}) {
    std::string bytes = RandomBytes(size, static_cast<unsigned>(size));
    TTrickleStream source(bytes, 1000);
    source.SetPosition(source.Size());
    auto lines = MimeLines(source);
    std::string joined;
    for (size_t i = 0; i < lines.size(); ++i) {
      if (i + 1 < lines.size()) {
        ASSERT_EQ(lines[i].size(), 76u) << i;
      }
      joined += lines[i];
    }
    EXPECT_EQ(TVqDecoderMIME().DecodeBytes(joined), bytes);
  }
}

TEST(MessageEncoder, QuotedPrintableLinesFromThePosition) {
  // Position 5 skips "skip|". The dot at the start of a line and the blank at the end of one are
  // escaped, while "one" stays as it is.
  TVqMemoryStream source(std::string("skip|one\n.two "));
  source.SetPosition(5);
  EXPECT_EQ(TVqMessageEncoderQuotedPrintable().EncodeLines(source), (std::vector<std::string>{"one", "=2Etwo=20"}));
}

TEST(MessageEncoderList, FindsBuiltInKindsWithoutRegardToCase) {
  auto mime = TVqMessageEncoderList::Find("mime").Create();
  auto qp = TVqMessageEncoderList::Find("Qp").Create();
  EXPECT_NE(dynamic_cast<TVqMessageEncoderMIME*>(mime.get()), nullptr);
  EXPECT_NE(dynamic_cast<TVqMessageEncoderQuotedPrintable*>(qp.get()), nullptr);
}

TEST(MessageEncoderList, UnknownNameRaisesWithTheName) {
  // Caught by hand rather than with EXPECT_THROW, because the message must carry the name that was
  // asked for.
  try {
    TVqMessageEncoderList::Find("UUE");
    FAIL() << "no exception";
  } catch (const EVqException& e) {
    EXPECT_EQ(e.Message(), "Message encoder not found: UUE");
  }
  // The beginning of a known name is not enough for a match.
  EXPECT_THROW(TVqMessageEncoderList::Find("MIM"), EVqException);
}

TEST(MessageEncoderList, RegisteredKindIsFound) {
  // Puts the MIME kind under a second name; finding it as "b64" shows that added names ignore case
  // too.
  TVqMessageEncoderList::Register("B64", std::make_unique<TVqMessageEncoderInfoMIME>());
  auto encoder = TVqMessageEncoderList::Find("b64").Create();
  EXPECT_NE(dynamic_cast<TVqMessageEncoderMIME*>(encoder.get()), nullptr);
}

}  // namespace

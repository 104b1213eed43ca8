#include "coders/VqCoderMIME.h"
#include "coders/VqMessageCoder.h"
#include "tests/fuzz/FuzzTarget.h"

VQ_FUZZ_TARGET(base64) {
  TVqDecoderMIME decoder;
  (void)decoder.DecodeBytes(input);  // a server challenge can hold anything

  std::string encoded = TVqEncoderMIME().EncodeBytes(input);
  FUZZ_CHECK(encoded.size() == TVqEncoder3to4::EncodedLength(input.size()));
  FUZZ_CHECK(decoder.DecodeBytes(encoded) == input);

  // The attachment form: 76-character lines, each ended by CR LF, decoding to the same bytes.
  TVqMemoryStream source{std::string(input)}, destination;
  TVqMessageEncoderMIME().Encode(source, destination);
  const std::string& lines = destination.Bytes();
  std::string joined;
  for (size_t start = 0; start < lines.size();) {
    size_t end = lines.find("\r\n", start);
    FUZZ_CHECK(end != std::string::npos && end - start <= 76);
    FUZZ_CHECK(end + 2 == lines.size() || end - start == 76);
    joined.append(lines, start, end - start);
    start = end + 2;
  }
  FUZZ_CHECK(joined == encoded);
}

#include "coders/VqCoderQuotedPrintable.h"
#include "tests/fuzz/FuzzTarget.h"

namespace {

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;  // the encoder writes upper case only
}

// A strict decoder for what the encoder may write: "=XY", soft breaks "=\r\n", CR LF.
std::string DecodeQuotedPrintable(std::string_view encoded) {
  std::string bytes;
  for (size_t i = 0; i < encoded.size(); ++i) {
    char c = encoded[i];
    if (c != '=') {
      bytes += c;
      continue;
    }
    FUZZ_CHECK(i + 2 < encoded.size());
    if (encoded.substr(i + 1, 2) == "\r\n") {
      i += 2;
      continue;
    }
    int high = HexValue(encoded[i + 1]), low = HexValue(encoded[i + 2]);
    FUZZ_CHECK(high >= 0 && low >= 0);
    bytes += static_cast<char>(high * 16 + low);
    i += 2;
  }
  return bytes;
}

// Every line end (CR LF, lone CR, lone LF) becomes CR LF, and the last line gets one too.
std::string WithCrLfLines(std::string_view bytes) {
  std::string lines;
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] == '\r' || bytes[i] == '\n') {
      if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
      lines += "\r\n";
    } else {
      lines += bytes[i];
    }
  }
  if (!bytes.empty() && bytes.back() != '\r' && bytes.back() != '\n') lines += "\r\n";
  return lines;
}

}  // namespace

VQ_FUZZ_TARGET(quoted_printable) {
  std::string encoded = TVqEncoderQuotedPrintable().EncodeBytes(input);

  // Lines: CR LF only, printable 7-bit, at most 76 characters, none reads as a lone dot
  // or starts with one, no blank before a line end.
  size_t lineStart = 0;
  while (lineStart < encoded.size()) {
    size_t end = encoded.find("\r\n", lineStart);
    FUZZ_CHECK(end != std::string::npos);
    std::string_view line(encoded.data() + lineStart, end - lineStart);
    FUZZ_CHECK(line.size() <= 76);
    FUZZ_CHECK(line.empty() || (line.front() != '.' && line.back() != ' ' && line.back() != '\t'));
    for (char c : line) FUZZ_CHECK((c >= ' ' && c <= '~') || c == '\t');
    lineStart = end + 2;
  }
  FUZZ_CHECK(DecodeQuotedPrintable(encoded) == WithCrLfLines(input));
}

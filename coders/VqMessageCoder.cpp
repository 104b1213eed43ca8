#include "coders/VqMessageCoder.h"

#include <algorithm>

#include "coders/VqCoderMIME.h"
#include "coders/VqCoderQuotedPrintable.h"

namespace {

constexpr size_t kBytesPerLine = TVqEncoder3to4::kBytesPerLine;
constexpr size_t kLineLength = TVqEncoder3to4::EncodedLength(kBytesPerLine);
// Lines encoded per read and write: large enough to keep stream calls off the profile, and
// reads of 64 KB or more pass file streams without a copy through their buffer.
constexpr size_t kLinesPerBatch = 1152;

// Reads until the buffer is full or the source ends.
size_t ReadFully(TVqStream& source, unsigned char* buffer, size_t count) {
  size_t got = 0;
  while (got < count) {
    size_t n = source.Read(buffer + got, count - got);
    if (n == 0) break;
    got += n;
  }
  return got;
}

}  // namespace

std::vector<std::string> TVqMessageEncoder::EncodeLines(TVqStream& source) {
  TVqMemoryStream buffer;
  Encode(source, buffer);
  const std::string& text = buffer.Bytes();
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find("\r\n", start);
    if (end == std::string::npos) {
      lines.push_back(text.substr(start));
      break;
    }
    lines.push_back(text.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

void TVqMessageEncoderMIME::Encode(TVqStream& source, TVqStream& destination) {
  source.SetPosition(0);
  // The size is taken once: a file that shrinks meanwhile ends the loop at its real end
  // instead of waiting for bytes that never come.
  const int64_t size = source.Size();
  TVqEncoderMIME encoder;
  std::vector<unsigned char> input(kBytesPerLine * kLinesPerBatch);
  std::string output((kLineLength + 2) * kLinesPerBatch, '\0');
  int64_t taken = 0;
  while (taken < size) {
    size_t want = static_cast<size_t>(std::min<int64_t>(size - taken, input.size()));
    size_t got = ReadFully(source, input.data(), want);
    if (got == 0) break;
    taken += static_cast<int64_t>(got);
    char* out = output.data();
    for (size_t at = 0; at < got; at += kBytesPerLine) {
      out += encoder.EncodeBlock(input.data() + at, std::min(kBytesPerLine, got - at), out);
      *out++ = '\r';
      *out++ = '\n';
    }
    destination.Write(output.data(), static_cast<size_t>(out - output.data()));
    if (got < want) break;
  }
}

void TVqMessageEncoderQuotedPrintable::Encode(TVqStream& source, TVqStream& destination) {
  TVqEncoderQuotedPrintable().Encode(source, destination);
}

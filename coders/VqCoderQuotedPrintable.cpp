#include "coders/VqCoderQuotedPrintable.h"

#include <array>
#include <cstring>
#include <memory>
#include <string>

#include "platform/HexText.h"

namespace {

constexpr size_t kReadSize = 2048;
constexpr size_t kFlushSize = 64 * 1024;
constexpr int kSoftBreakColumn = 70;

enum class ByteClass : unsigned char { Token, Dot, Blank, LineEnd };

// What each byte is written as, away from the start of a line and the end of one.
struct TToken {
  char text[4];
  unsigned char length;
};

// "=" and the byte's two upper-case hex digits.
std::string EscapeOf(unsigned char c) {
  const char byte = static_cast<char>(c);
  return "=" + HexText(std::string_view(&byte, 1), THexLetters::Upper);
}

std::array<TToken, 256> MakeTokens() {
  std::array<TToken, 256> tokens{};
  for (int c = 0; c < 256; ++c) {
    if (c >= 0x21 && c <= 0x7E && c != '=') {
      tokens[c] = {{static_cast<char>(c)}, 1};
    } else {
      const std::string escape = EscapeOf(static_cast<unsigned char>(c));
      tokens[c] = {{escape[0], escape[1], escape[2]}, 3};
    }
  }
  return tokens;
}
const std::array<TToken, 256> kTokens = MakeTokens();

constexpr std::array<ByteClass, 256> MakeClasses() {
  std::array<ByteClass, 256> classes{};
  for (int c = 0; c < 256; ++c) classes[c] = ByteClass::Token;
  classes['\r'] = classes['\n'] = ByteClass::LineEnd;
  classes[' '] = classes['\t'] = ByteClass::Blank;
  classes['.'] = ByteClass::Dot;
  return classes;
}
constexpr std::array<ByteClass, 256> kClasses = MakeClasses();

// Writes the encoded form; a blank is held back until the next byte tells whether it ends its line.
class TQuotedPrintableWriter {
 public:
  // The buffer is left uninitialised: a short text part must not pay for clearing it.
  explicit TQuotedPrintableWriter(TVqStream& destination)
      : destination_(destination), buffer_(std::make_unique_for_overwrite<char[]>(kBufferSize)) {}

  void Put(const unsigned char* bytes, size_t n) {
    out_ = buffer_.get() + used_;
    for (size_t i = 0; i < n; ++i) {
      unsigned char c = bytes[i];
      if (afterCR_) {
        afterCR_ = false;
        if (c == '\n') continue;
      }
      ByteClass byteClass = kClasses[c];
      if (byteClass == ByteClass::Token) {
        ReleaseBlank(false);
        lineOpen_ = true;
        Token(c);
        continue;
      }
      switch (byteClass) {
        case ByteClass::LineEnd:
          EndLine();
          afterCR_ = c == '\r';
          break;
        case ByteClass::Blank:
          ReleaseBlank(false);
          lineOpen_ = true;
          heldBlank_ = static_cast<char>(c);
          break;
        default:  // a dot, escaped where it would start an output line
          ReleaseBlank(false);
          lineOpen_ = true;
          column_ == 0 ? Escaped(c) : Token(c);
      }
    }
    used_ = static_cast<size_t>(out_ - buffer_.get());
    if (used_ >= kFlushSize) Flush();
  }

  // The last line ends with CR LF even without a terminator in the input.
  void Finish() {
    out_ = buffer_.get() + used_;
    if (lineOpen_) EndLine();
    used_ = static_cast<size_t>(out_ - buffer_.get());
    Flush();
  }

 private:
  // An escape, a soft line break and a held blank's escape and line end at most.
  static constexpr size_t kMaxOutputPerByte = 8;
  static constexpr size_t kBufferSize = kFlushSize + kReadSize * kMaxOutputPerByte;

  void Advance(int length) {
    column_ += length;
    if (column_ >= kSoftBreakColumn) {
      Append("=\r\n", 3);
      column_ = 0;
    }
  }

  void Append(const char* text, size_t length) {
    std::memcpy(out_, text, length);
    out_ += length;
  }

  void Token(unsigned char c) {
    const TToken& token = kTokens[c];
    std::memcpy(out_, token.text, 3);  // the buffer has room; only length bytes count
    out_ += token.length;
    Advance(token.length);
  }

  void Escaped(unsigned char c) {
    std::memcpy(out_, EscapeOf(c).data(), 3);
    out_ += 3;
    Advance(3);
  }

  // A held blank is literal inside a line and escaped at its end.
  void ReleaseBlank(bool endsLine) {
    if (heldBlank_ == 0) return;
    unsigned char blank = static_cast<unsigned char>(heldBlank_);
    heldBlank_ = 0;
    if (endsLine) {
      Escaped(blank);
    } else {
      *out_++ = static_cast<char>(blank);
      Advance(1);
    }
  }

  void EndLine() {
    ReleaseBlank(true);
    Append("\r\n", 2);
    column_ = 0;
    lineOpen_ = false;
  }

  void Flush() {
    if (used_ > 0) destination_.Write(buffer_.get(), used_);
    used_ = 0;
  }

  TVqStream& destination_;
  std::unique_ptr<char[]> buffer_;
  size_t used_ = 0;      // bytes of buffer_ waiting to be written
  char* out_ = nullptr;  // write position while a chunk is encoded
  int column_ = 0;
  char heldBlank_ = 0;
  bool lineOpen_ = false;
  bool afterCR_ = false;
};

}  // namespace

void TVqEncoderQuotedPrintable::Encode(TVqStream& source, TVqStream& destination, int64_t) {
  TQuotedPrintableWriter writer(destination);
  unsigned char buffer[kReadSize];
  for (;;) {
    size_t n = source.Read(buffer, sizeof buffer);
    if (n == 0) break;
    writer.Put(buffer, n);
  }
  writer.Finish();
}

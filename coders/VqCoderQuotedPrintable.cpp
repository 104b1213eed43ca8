#include "coders/VqCoderQuotedPrintable.h"

#include <array>
#include <string>

namespace {

constexpr size_t kReadSize = 2048;
constexpr size_t kFlushSize = 64 * 1024;
constexpr int kSoftBreakColumn = 70;

enum class ByteClass : unsigned char { Literal, Escaped, Blank, LineEnd };

constexpr std::array<ByteClass, 256> MakeClasses() {
  std::array<ByteClass, 256> classes{};
  for (int c = 0; c < 256; ++c) {
    if (c == '\r' || c == '\n') {
      classes[c] = ByteClass::LineEnd;
    } else if (c == ' ' || c == '\t') {
      classes[c] = ByteClass::Blank;
    } else if (c >= 0x21 && c <= 0x7E && c != '=') {
      classes[c] = ByteClass::Literal;
    } else {
      classes[c] = ByteClass::Escaped;
    }
  }
  return classes;
}
constexpr std::array<ByteClass, 256> kClasses = MakeClasses();

// Writes the encoded form; a blank is held back until the next byte tells whether it ends its line.
class TQuotedPrintableWriter {
 public:
  explicit TQuotedPrintableWriter(TVqStream& destination) : destination_(destination) {
    out_.reserve(kFlushSize + kReadSize * 8);
  }

  void Put(const unsigned char* bytes, size_t n) {
    for (size_t i = 0; i < n; ++i) {
      unsigned char c = bytes[i];
      if (afterCR_) {
        afterCR_ = false;
        if (c == '\n') continue;
      }
      switch (kClasses[c]) {
        case ByteClass::LineEnd:
          EndLine();
          afterCR_ = c == '\r';
          continue;
        case ByteClass::Blank:
          ReleaseBlank(false);
          lineOpen_ = true;
          heldBlank_ = static_cast<char>(c);
          continue;
        case ByteClass::Literal:
          ReleaseBlank(false);
          lineOpen_ = true;
          if (c == '.' && column_ == 0) {
            Escaped(c);
          } else {
            out_ += static_cast<char>(c);
            Advance(1);
          }
          continue;
        case ByteClass::Escaped:
          ReleaseBlank(false);
          lineOpen_ = true;
          Escaped(c);
          continue;
      }
    }
    if (out_.size() >= kFlushSize) Flush();
  }

  // The last line ends with CR LF even without a terminator in the input.
  void Finish() {
    if (lineOpen_) EndLine();
    Flush();
  }

 private:
  void Advance(int length) {
    column_ += length;
    if (column_ >= kSoftBreakColumn) {
      out_ += "=\r\n";
      column_ = 0;
    }
  }

  void Escaped(unsigned char c) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    out_ += '=';
    out_ += kHex[c >> 4];
    out_ += kHex[c & 15];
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
      out_ += static_cast<char>(blank);
      Advance(1);
    }
  }

  void EndLine() {
    ReleaseBlank(true);
    out_ += "\r\n";
    column_ = 0;
    lineOpen_ = false;
  }

  void Flush() {
    destination_.Write(out_);
    out_.clear();
  }

  TVqStream& destination_;
  std::string out_;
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

#include "platform/PrintableText.h"

namespace {

bool IsControl(unsigned char c) { return c < 0x20 || c == 0x7F; }

bool IsPairedBreak(std::string_view text, size_t at) {
  return text[at] == '\r' ? at + 1 < text.size() && text[at + 1] == '\n' : at > 0 && text[at - 1] == '\r';
}

}  // namespace

std::string EscapeControls(std::string_view text, TLineBreaks breaks) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string result;
  result.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    bool isBreak = c == '\r' || c == '\n';
    if (!IsControl(c) || (isBreak && breaks == TLineBreaks::Keep) ||
        (isBreak && breaks == TLineBreaks::KeepCrLfPairs && IsPairedBreak(text, i))) {
      result += static_cast<char>(c);
    } else if (isBreak && breaks == TLineBreaks::ToBlanks) {
      result += ' ';
    } else {
      result += "\\x";
      result += kHex[c >> 4];
      result += kHex[c & 0x0F];
    }
  }
  return result;
}

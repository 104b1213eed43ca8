/*
 * EscapeControls walks the text once, taking whole UTF-8 sequences from 0x80 upwards and single
 * bytes below, and either copies each piece or writes it through AppendHex.
 */
#include "platform/PrintableText.h"

#include <cstdint>

#include "platform/HexText.h"
#include "platform/Utf8.h"

namespace {

bool IsControl(unsigned char c) { return c < 0x20 || c == 0x7F; }

bool IsC1Byte(unsigned char c) { return c >= 0x80 && c <= 0x9F; }

// Code points that control a terminal or the direction of the text around them.
bool IsHiddenFormatting(char32_t c) {
  return (c >= 0x80 && c <= 0x9F) || c == 0x061C || c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E) ||
         (c >= 0x2066 && c <= 0x2069);
}

// Looks ahead from a CR and back from an LF. In CR CR LF the first CR has no partner and is
// escaped, while the other two bytes stay.
bool IsPairedBreak(std::string_view text, size_t at) {
  return text[at] == '\r' ? at + 1 < text.size() && text[at + 1] == '\n' : at > 0 && text[at - 1] == '\r';
}

// The value's low bytes, as many as the digits take, in upper-case hex after the prefix.
void AppendHex(std::string& result, const char* prefix, uint32_t value, int digits) {
  std::string bytes;
  // Highest byte first: with 4 digits the shifts are 8 and 0, so 0x202E gives the bytes 20 and 2E.
  for (int shift = 4 * (digits - 2); shift >= 0; shift -= 8) bytes += static_cast<char>((value >> shift) & 0xFF);
  result += prefix + HexText(bytes, THexLetters::Upper);
}

}  // namespace

std::string EscapeControls(std::string_view text, TLineBreaks breaks) {
  std::string result;
  result.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c >= 0x80) {
      size_t next = i;
      const char32_t codePoint = NextCodePoint(text, next);
      if (next - i > 1 && IsHiddenFormatting(codePoint)) {
        AppendHex(result, "\\u", codePoint, 4);
      } else if (next - i == 1 && IsC1Byte(c)) {
        AppendHex(result, "\\x", c, 2);
      } else {
        result.append(text.substr(i, next - i));
      }
      i = next;
      continue;
    }
    const bool isBreak = c == '\r' || c == '\n';
    if (!IsControl(c) || (isBreak && breaks == TLineBreaks::Keep) ||
        (isBreak && breaks == TLineBreaks::KeepCrLfPairs && IsPairedBreak(text, i))) {
      result += static_cast<char>(c);
    } else if (isBreak && breaks == TLineBreaks::ToBlanks) {
      result += ' ';
    } else {
      AppendHex(result, "\\x", c, 2);
    }
    ++i;
  }
  return result;
}

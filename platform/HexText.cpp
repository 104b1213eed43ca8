/*
 * Turns bytes into hexadecimal digits and back; decoding gives nothing at all, rather than a part,
 * when one character is no digit.
 */
#include "platform/HexText.h"

std::string HexText(std::string_view bytes, THexLetters letters) {
  const char* digits = letters == THexLetters::Upper ? "0123456789ABCDEF" : "0123456789abcdef";
  std::string text;
  text.reserve(bytes.size() * 2);
  for (char c : bytes) {
    // As a signed char, 0xAF would be negative and index before the digits; unsigned it gives 10
    // and 15.
    const auto byte = static_cast<unsigned char>(c);
    text += digits[byte >> 4];
    text += digits[byte & 0x0F];
  }
  return text;
}

int HexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::optional<std::string> BytesFromHex(std::string_view digits) {
  if (digits.size() % 2 != 0) return std::nullopt;
  std::string bytes;
  bytes.reserve(digits.size() / 2);
  for (size_t i = 0; i < digits.size(); i += 2) {
    const int high = HexDigitValue(digits[i]);
    const int low = HexDigitValue(digits[i + 1]);
    if (high < 0 || low < 0) return std::nullopt;
    // "4a" gives 4 * 16 + 10 = 74.
    bytes += static_cast<char>(high * 16 + low);
  }
  return bytes;
}

/*
 * Compares and trims text for the SASL layer, working on views without copying.
 */
#include "sasl/VqSASLText.h"

#include <algorithm>
#include <cctype>

namespace {

bool SameLetter(char a, char b) {
  // toupper is undefined for negative values other than EOF, which a plain char can hold, hence
  // the casts.
  return std::toupper(static_cast<unsigned char>(a)) == std::toupper(static_cast<unsigned char>(b));
}

// Compared unsigned, so bytes from 0x80 up do not count as control characters.
bool IsBlankOrControl(char c) { return static_cast<unsigned char>(c) <= ' '; }

}  // namespace

bool VqSameTextAscii(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), SameLetter);
}

bool VqStartsWithTextAscii(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && VqSameTextAscii(text.substr(0, prefix.size()), prefix);
}

std::string_view VqTrimBlanks(std::string_view text) {
  while (!text.empty() && IsBlankOrControl(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlankOrControl(text.back())) text.remove_suffix(1);
  return text;
}

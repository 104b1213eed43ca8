#include <algorithm>

#include "coders/HeaderWords.h"
#include "platform/Utf8.h"
#include "tests/fuzz/FuzzTarget.h"

namespace {

// The specials the header build passes for display names.
constexpr std::string_view kAddressSpecials = "()[]<>:;.,@\\\"";

// A stretch shaped like an encoded word whose letter is not Q, B or 8 is not decoded but
// still joins a decoded word after it (the blanks between vanish): such text does not
// come back as it was, by design.
bool HasUndecodableWord(std::string_view text) {
  size_t start = 0;
  while (start < text.size()) {
    size_t end = std::min(text.find_first_of(" \t", start), text.size());
    std::string_view stretch = text.substr(start, end - start);
    size_t open = stretch.find("=?");
    size_t first = open == stretch.npos ? stretch.npos : stretch.find('?', open + 2);
    size_t second = first == stretch.npos ? stretch.npos : stretch.find('?', first + 1);
    if (second != stretch.npos && stretch.find("?=", second + 1) != stretch.npos) {
      std::string_view letter = stretch.substr(first + 1, second - first - 1);
      if (letter.size() != 1 || std::string_view("QqBb8").find(letter[0]) == std::string_view::npos) return true;
    }
    start = end + 1;
  }
  return false;
}

bool WithinLatin1(std::string_view text) {
  for (size_t pos = 0; pos < text.size();)
    if (NextCodePoint(text, pos) > 0xFF) return false;
  return true;
}

}  // namespace

VQ_FUZZ_TARGET(header_words) {
  (void)DecodeHeaderWords(input);  // any header text a server or file could hold
  if (input.empty()) return;

  // First byte: letter, charset and specials; the rest is the value.
  const unsigned char choice = static_cast<unsigned char>(input[0]);
  std::string_view value = input.substr(1);
  // Header values are single lines (the encoder takes CR and LF for blanks, the decoder
  // does not).
  if (!IsValidUtf8(value) || value.find_first_of("\r\n") != value.npos || HasUndecodableWord(value)) return;
  const char letter = choice & 1 ? 'B' : 'Q';
  const std::string_view specials = choice & 2 ? kAddressSpecials : std::string_view();
  const bool latin1 = choice & 4;
  if (latin1 && !WithinLatin1(value)) return;  // the rest would become '?' by design

  std::string encoded = EncodeHeaderWords(value, specials, letter, latin1 ? "ISO-8859-1" : "UTF-8");
  for (char c : encoded) FUZZ_CHECK(static_cast<unsigned char>(c) < 0x80);
  FUZZ_CHECK(DecodeHeaderWords(encoded) == value);
}

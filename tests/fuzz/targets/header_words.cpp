#include "coders/HeaderWords.h"
#include "platform/Utf8.h"
#include "tests/fuzz/FuzzTarget.h"

namespace {

// The specials the header build passes for display names.
constexpr std::string_view kAddressSpecials = "()[]<>:;.,@\\\"";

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
  if (!IsValidUtf8(value)) return;
  const char letter = choice & 1 ? 'B' : 'Q';
  const std::string_view specials = choice & 2 ? kAddressSpecials : std::string_view();
  const bool latin1 = choice & 4;
  if (latin1 && !WithinLatin1(value)) return;  // the rest would become '?' by design

  std::string encoded = EncodeHeaderWords(value, specials, letter, latin1 ? "ISO-8859-1" : "UTF-8");
  for (char c : encoded) FUZZ_CHECK(static_cast<unsigned char>(c) < 0x80);
  FUZZ_CHECK(DecodeHeaderWords(encoded) == value);
}

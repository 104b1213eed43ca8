/*
 * Exclusive-ors the bytes of a text with two bytes taken from the key, in two passes whose order
 * does not matter.
 */
#include "accounts/PasswordScrambler.h"

namespace {
constexpr int32_t kSecondKeyDistance = 247;
constexpr size_t kMaxPasswordBytes = 255;
}  // namespace

std::string ScramblePassword(int32_t key, std::string_view text) {
  const auto first = static_cast<unsigned char>(key & 0xFF);
  // With key 10859 the first byte is 107 and this one 116 (10612 modulo 256).
  const auto second = static_cast<unsigned char>((key - kSecondKeyDistance) & 0xFF);
  std::string intermediate;
  for (char c : text.substr(0, kMaxPasswordBytes)) {
    intermediate += static_cast<char>(static_cast<unsigned char>(c) ^ first);
  }
  std::string result;
  for (char c : intermediate) result += static_cast<char>(static_cast<unsigned char>(c) ^ second);
  return result;
}

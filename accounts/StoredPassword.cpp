#include "accounts/StoredPassword.h"

#include <optional>

#include "accounts/PasswordScrambler.h"
#include "platform/Utf8.h"

namespace {

constexpr std::string_view kHexMarker = "hex:";
constexpr char kHexDigits[] = "0123456789abcdef";

bool IsEndCharacter(char c) { return c == ' ' || c == '"'; }

bool CanStandAsItIs(std::string_view text) {
  if (text.empty()) return true;
  if (text.substr(0, kHexMarker.size()) == kHexMarker) return false;
  if (IsEndCharacter(text.front()) || IsEndCharacter(text.back())) return false;
  for (char c : text) {
    auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) return false;
  }
  return IsValidUtf8(text);
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::optional<std::string> DecodeHex(std::string_view digits) {
  if (digits.size() % 2 != 0) return std::nullopt;
  std::string bytes;
  for (size_t i = 0; i < digits.size(); i += 2) {
    int high = HexValue(digits[i]);
    int low = HexValue(digits[i + 1]);
    if (high < 0 || low < 0) return std::nullopt;
    bytes += static_cast<char>(high * 16 + low);
  }
  return bytes;
}

}  // namespace

std::string PasswordToIni(std::string_view password) {
  std::string scrambled = ScramblePassword(kPasswordKey, password);
  if (CanStandAsItIs(scrambled)) return scrambled;
  std::string stored(kHexMarker);
  for (char c : scrambled) {
    auto byte = static_cast<unsigned char>(c);
    stored += kHexDigits[byte >> 4];
    stored += kHexDigits[byte & 0x0F];
  }
  return stored;
}

std::string PasswordFromIni(std::string_view stored) {
  if (stored.substr(0, kHexMarker.size()) == kHexMarker) {
    // A hand-written value that only looks like the hex form is taken as it stands.
    if (std::optional<std::string> bytes = DecodeHex(stored.substr(kHexMarker.size()))) {
      return ScramblePassword(kPasswordKey, *bytes);
    }
  }
  return ScramblePassword(kPasswordKey, stored);
}

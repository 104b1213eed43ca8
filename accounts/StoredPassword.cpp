/*
 * Turns passwords and secrets into INI text and back, by scrambling and by hex digits behind a
 * marker. A password goes through a single scrambler call and so keeps at most 255 bytes, while a
 * secret goes through in chunks at full length. Scrambling reverses itself, so both directions
 * share it and differ in how they treat marker and digits.
 */
#include "accounts/StoredPassword.h"

#include <optional>

#include "accounts/PasswordScrambler.h"
#include "platform/HexText.h"
#include "platform/Utf8.h"

namespace {

constexpr std::string_view kPasswordMarker = "hex:";
constexpr std::string_view kSecretMarker = "vqs:";
constexpr size_t kScrambleChunk = 255;  // the scrambler's reach

bool StartsWith(std::string_view text, std::string_view marker) { return text.substr(0, marker.size()) == marker; }

bool IsEndCharacter(char c) { return c == ' ' || c == '"'; }

bool CanStandAsItIs(std::string_view text) {
  if (text.empty()) return true;
  if (StartsWith(text, kPasswordMarker)) return false;
  if (IsEndCharacter(text.front()) || IsEndCharacter(text.back())) return false;
  for (char c : text) {
    // Unsigned, so that bytes from 0x80 up do not count as control characters where char is
    // signed; IsValidUtf8 judges those.
    auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) return false;
  }
  return IsValidUtf8(text);
}

// The scrambler over a text of any length, a chunk of its reach at a time.
std::string ScrambledWhole(std::string_view text) {
  std::string result;
  // A text of 600 bytes goes through as 255, 255 and 90. The length stays the same, so a second
  // run meets the same chunk borders and restores the text.
  for (size_t start = 0; start < text.size(); start += kScrambleChunk) {
    result += ScramblePassword(kPasswordKey, text.substr(start, kScrambleChunk));
  }
  return result;
}

}  // namespace

std::string PasswordToIni(std::string_view password) {
  std::string scrambled = ScramblePassword(kPasswordKey, password);
  if (CanStandAsItIs(scrambled)) return scrambled;
  return std::string(kPasswordMarker) + HexText(scrambled);
}

std::string PasswordFromIni(std::string_view stored) {
  if (StartsWith(stored, kPasswordMarker)) {
    if (std::optional<std::string> bytes = BytesFromHex(stored.substr(kPasswordMarker.size()))) {
      return ScramblePassword(kPasswordKey, *bytes);
    }
  }
  return ScramblePassword(kPasswordKey, stored);
}

std::string SecretToIni(std::string_view secret) {
  return std::string(kSecretMarker) + HexText(ScrambledWhole(secret));
}

std::string SecretFromIni(std::string_view stored) {
  if (!StartsWith(stored, kSecretMarker)) return std::string(stored);
  std::string_view digits = stored.substr(kSecretMarker.size());
  // As secrets have always been read: a last odd digit is left out, and only the lower-case
  // digits this program writes count.
  digits = digits.substr(0, digits.size() - digits.size() % 2);
  const std::optional<std::string> bytes = BytesFromHex(digits);
  // Encoding the bytes again is what enforces lower case: "4A" comes back as "4a", differs, and
  // gives an empty secret.
  if (!bytes || HexText(*bytes) != digits) return {};
  return ScrambledWhole(*bytes);
}

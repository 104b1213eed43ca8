/*
 * Computes the one-time password for a server challenge: NextWord cuts the text into its words,
 * ParseCount reads the count, and TVqOTPCalculator turns hash, seed, password and count into six
 * words. SKEY takes MD4 as given, while OTP reads the hash name from the challenge.
 */
#include "sasl/VqSASLOneTime.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/AsciiText.h"
#include "sasl/VqDigest.h"
#include "sasl/VqOTPCalculator.h"
#include "sasl/VqSASLExceptions.h"

namespace {

// Cuts the text up to the next space (or the end) off the front of rest.
std::string_view NextWord(std::string_view& rest) {
  // Without a space, find gives npos and substr takes all that is left. Two spaces in a row yield
  // an empty word.
  size_t space = rest.find(' ');
  std::string_view word = rest.substr(0, space);
  rest = space == std::string_view::npos ? std::string_view() : rest.substr(space + 1);
  return word;
}

// A count above the calculator's limit saturates there, so the calculator reports it.
std::optional<int64_t> ParseCount(std::string_view word) {
  if (word.empty()) return std::nullopt;
  int64_t value = 0;
  for (char c : word) {
    if (c < '0' || c > '9') return std::nullopt;
    // Capped at each digit, so however many digits the server sends, value never exceeds kMaxCount
    // + 1.
    value = std::min<int64_t>(value * 10 + (c - '0'), TVqOTPCalculator::kMaxCount + 1);
  }
  return value;
}

}  // namespace

bool TVqSASLSKey::CanStart() const { return !VqFIPSModeEnabled(); }

std::string TVqSASLSKey::AnswerAfterUser(const std::string& challenge) const {
  std::string_view rest = TrimView(challenge);
  int64_t count = ParseCount(NextWord(rest)).value_or(0);
  std::string_view seed = NextWord(rest);
  return TVqOTPCalculator::GenerateSixWordKey(TVqHashAlgorithm::MD4, seed, GetPassword(), count);
}

std::string TVqSASLOTP::AnswerAfterUser(const std::string& challenge) const {
  static constexpr std::string_view kPrefix = "otp-";
  size_t start = challenge.find(kPrefix);
  if (start == std::string::npos) return {};
  // For "otp-md5 487 dog ext" the words are "md5", "487" and "dog"; what follows the seed is
  // ignored.
  std::string_view rest = std::string_view(challenge).substr(start + kPrefix.size(), 65535);

  std::string_view method = NextWord(rest);
  std::optional<int64_t> count = ParseCount(TrimView(NextWord(rest)));
  std::string_view seed = NextWord(rest);
  if (!count) throw EVqOTPInvalidCount("Invalid OTP count");

  TVqHashAlgorithm algorithm;
  // The names match in lower case only: "MD5" raises EVqOTPUnknownMethod.
  if (method == "md4") {
    algorithm = TVqHashAlgorithm::MD4;
  } else if (method == "md5") {
    algorithm = TVqHashAlgorithm::MD5;
  } else if (method == "sha1") {
    algorithm = TVqHashAlgorithm::SHA1;
  } else {
    throw EVqOTPUnknownMethod("Unknown OTP method");
  }
  return "word:" + TVqOTPCalculator::GenerateSixWordKey(algorithm, seed, GetPassword(), *count);
}

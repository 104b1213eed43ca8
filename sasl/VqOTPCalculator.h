#pragma once
// One-time passwords of RFC 2289 (S/KEY and OTP): hash chain, 64-bit folding and the six-word form.
#include <cstdint>
#include <string>
#include <string_view>

#include "sasl/VqDigest.h"

class TVqOTPCalculator {
 public:
  // Highest count we compute: a hostile challenge must not keep us hashing for hours.
  static constexpr int64_t kMaxCount = 99999;

  // The 64-bit one-time password for seed, pass phrase and count, its first byte most
  // significant. Raises EVqFIPSAlgorithmNotAllowed for MD4/MD5 in FIPS mode and
  // EVqOTPInvalidCount for a count outside 0..kMaxCount.
  static uint64_t GenerateKey(TVqHashAlgorithm algorithm, std::string_view seed, std::string_view password,
                              int64_t count);
  // Six dictionary words separated by single blanks.
  static std::string ToSixWordFormat(uint64_t key);
  static std::string GenerateSixWordKey(TVqHashAlgorithm algorithm, std::string_view seed, std::string_view password,
                                        int64_t count);
};

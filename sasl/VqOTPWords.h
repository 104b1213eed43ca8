#pragma once
// The RFC 2289 dictionary that turns 11-bit indexes into words.
#include <array>

extern const std::array<const char*, 2048> kOTPWords;

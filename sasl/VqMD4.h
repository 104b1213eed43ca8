#pragma once
// MD4 (RFC 1320) in plain code: OpenSSL keeps MD4 in its legacy provider, which the
// program does not load, so SKEY and OTP with MD4 fall back to this.
#include <string>
#include <string_view>

// The 16-byte digest of the given bytes.
std::string VqMD4(std::string_view bytes);

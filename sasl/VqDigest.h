#pragma once
// Plain digests for the one-time passwords, through OpenSSL, with MD4 built in
// where OpenSSL does not offer it.
#include <openssl/types.h>

#include <string>
#include <string_view>

enum class TVqHashAlgorithm { MD4, MD5, SHA1 };

// "MD4", "MD5" or "SHA1".
const char* VqHashName(TVqHashAlgorithm algorithm);

// True when OpenSSL's default properties ask for FIPS-approved algorithms.
bool VqFIPSModeEnabled();

// Hashes many short inputs with one algorithm; fetches the OpenSSL digest once.
class TVqHasher {
 public:
  explicit TVqHasher(TVqHashAlgorithm algorithm);
  ~TVqHasher();
  TVqHasher(const TVqHasher&) = delete;
  TVqHasher& operator=(const TVqHasher&) = delete;

  std::string Hash(std::string_view bytes) const;

 private:
  TVqHashAlgorithm algorithm_;
  EVP_MD* md_ = nullptr;  // null only for MD4 without the legacy provider
};

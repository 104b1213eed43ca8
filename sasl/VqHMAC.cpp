/*
 * Computes keyed digests with OpenSSL under a key stored in the object. The constructor already
 * installs a random key, so HashValue has one even before SetKey is called, and each SetKey call
 * replaces the key before it.
 */
#include "sasl/VqHMAC.h"

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

#include "platform/VqException.h"

TVqHMAC::TVqHMAC(const char* digestName, size_t digestLength, size_t blockLength)
    : digestName_(digestName), digestLength_(digestLength), blockLength_(blockLength) {
  // Relies on digestLength_ being initialised already, because the empty key makes SetKey draw
  // that many random bytes.
  SetKey({});
}

void TVqHMAC::SetKey(std::string_view key) {
  if (!key.empty()) {
    key_ = key;
    return;
  }
  // The string gets its full size first, 16 bytes for MD5 or 20 for SHA1, because RAND_bytes
  // writes straight into its buffer.
  key_.assign(digestLength_, '\0');
  if (RAND_bytes(reinterpret_cast<unsigned char*>(key_.data()), int(key_.size())) != 1) {
    ERR_clear_error();
    throw EVqException("No random bytes for an HMAC key");
  }
}

std::string TVqHMAC::HashValue(std::string_view message) const {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  const EVP_MD* md = EVP_get_digestbyname(digestName_);
  if (!md || !HMAC(md, key_.data(), int(key_.size()), reinterpret_cast<const unsigned char*>(message.data()),
                   message.size(), digest, &length)) {
    ERR_clear_error();
    throw EVqException(std::string("HMAC-") + digestName_ + " is not available");
  }
  return std::string(reinterpret_cast<const char*>(digest), length);
}

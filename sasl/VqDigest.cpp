/*
 * Hashes byte strings through an OpenSSL digest that the constructor fetches and the destructor
 * releases, so repeated Hash calls skip the lookup. When the fetch yields nothing, only MD4
 * carries on, with the built-in VqMD4.
 */
#include "sasl/VqDigest.h"

#include <openssl/err.h>
#include <openssl/evp.h>

#include "platform/VqException.h"
#include "sasl/VqMD4.h"

const char* VqHashName(TVqHashAlgorithm algorithm) {
  switch (algorithm) {
    case TVqHashAlgorithm::MD4: return "MD4";
    case TVqHashAlgorithm::MD5: return "MD5";
    case TVqHashAlgorithm::SHA1: return "SHA1";
  }
  return "";
}

bool VqFIPSModeEnabled() { return EVP_default_properties_is_fips_enabled(nullptr) != 0; }

TVqHasher::TVqHasher(TVqHashAlgorithm algorithm) : algorithm_(algorithm) {
  // A failed fetch leaves errors on OpenSSL's queue; they are ours to drop.
  ERR_set_mark();
  md_ = EVP_MD_fetch(nullptr, VqHashName(algorithm), nullptr);
  ERR_pop_to_mark();
  // A missing MD5 or SHA1 must throw here, because Hash takes a null md_ to mean MD4 and would
  // return the wrong digest.
  if (!md_ && algorithm != TVqHashAlgorithm::MD4) {
    throw EVqException(std::string("Digest ") + VqHashName(algorithm) + " is not available");
  }
}

TVqHasher::~TVqHasher() { EVP_MD_free(md_); }

std::string TVqHasher::Hash(std::string_view bytes) const {
  if (!md_) return VqMD4(bytes);
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (EVP_Digest(bytes.data(), bytes.size(), digest, &length, md_, nullptr) != 1) {
    // Empties OpenSSL's per-thread error queue, so that a later call does not find this failure
    // there.
    ERR_clear_error();
    throw EVqException(std::string("Digest ") + VqHashName(algorithm_) + " failed");
  }
  return std::string(reinterpret_cast<const char*>(digest), length);
}

// Digests, keyed digests and the built-in MD4 against their published vectors.
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/provider.h>

#include <string>

#include "platform/HexText.h"
#include "sasl/VqDigest.h"
#include "sasl/VqHMAC.h"
#include "sasl/VqMD4.h"

namespace {

struct DigestCase {
  std::string input;
  const char* hex;
};

std::string Repeat(char c, size_t n) { return std::string(n, c); }

// RFC 1320, appendix A.5.
const DigestCase kMD4Suite[] = {
    {"", "31d6cfe0d16ae931b73c59d7e0c089c0"},
    {"a", "bde52cb31de33e46245e05fbdbd6fb24"},
    {"abc", "a448017aaf21d8525fc10ae87aa6729d"},
    {"message digest", "d9130a8164549fe818874806e1c7014b"},
    {"abcdefghijklmnopqrstuvwxyz", "d79e1c308aa5bbcdeea8ed63df412da9"},
    {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "043f8582f241db351ce627e153e7f0e4"},
    {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
     "e33b4ddc9c38f2199c3e7b164fcc0536"},
};

TEST(MD4, BuiltInMatchesRfcSuite) {
  for (const auto& c : kMD4Suite) EXPECT_EQ(HexText(VqMD4(c.input)), c.hex) << '"' << c.input << '"';
}

TEST(MD4, HasherMatchesRfcSuiteWithoutLegacyProvider) {
  // One hasher serves all the inputs, so a digest must not depend on what was hashed before it.
  TVqHasher md4(TVqHashAlgorithm::MD4);
  for (const auto& c : kMD4Suite) EXPECT_EQ(HexText(md4.Hash(c.input)), c.hex) << '"' << c.input << '"';
}

// Padding crosses a block at 55/56 and 63/64 bytes; compare every length around there
// with OpenSSL's own MD4, loaded into a private library context.
TEST(MD4, BuiltInMatchesOpenSslAcrossBlockBoundaries) {
  // The provider is loaded into a context of its own, so the default context that other OpenSSL
  // calls use stays as it was.
  OSSL_LIB_CTX* context = OSSL_LIB_CTX_new();
  OSSL_PROVIDER* legacy = OSSL_PROVIDER_load(context, "legacy");
  EVP_MD* md4 = legacy ? EVP_MD_fetch(context, "MD4", nullptr) : nullptr;
  if (!md4) {
    OSSL_PROVIDER_unload(legacy);
    OSSL_LIB_CTX_free(context);
    GTEST_SKIP() << "OpenSSL's legacy provider is not installed";
  }
  // MD4 appends one marker byte and an 8-byte length: 55 + 1 + 8 fills a 64-byte block exactly,
  // while 56 bytes need a second one. Going up to 200 meets the same edge again at 119/120 and
  // 183/184.
  for (size_t length = 0; length <= 200; ++length) {
    std::string input;
    // The factor 37 is odd, so no byte value repeats within 256 positions. The input starts 11,
    // 48, 85, and a byte taken from the wrong place changes the digest.
    for (size_t i = 0; i < length; ++i) input.push_back(char(i * 37 + 11));
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    ASSERT_EQ(EVP_Digest(input.data(), input.size(), digest, &size, md4, nullptr), 1);
    // The digest may contain zero bytes, so the string is built from the reported size and not up
    // to a terminator.
    EXPECT_EQ(VqMD4(input), std::string(reinterpret_cast<char*>(digest), size)) << "length " << length;
  }
  // The fetched digest and the provider both belong to the context, which therefore has to be
  // freed last.
  EVP_MD_free(md4);
  OSSL_PROVIDER_unload(legacy);
  OSSL_LIB_CTX_free(context);
}

TEST(Hasher, Md5AndSha1) {
  EXPECT_EQ(HexText(TVqHasher(TVqHashAlgorithm::MD5).Hash("abc")), "900150983cd24fb0d6963f7d28e17f72");
  EXPECT_EQ(HexText(TVqHasher(TVqHashAlgorithm::SHA1).Hash("abc")), "a9993e364706816aba3e25717850c26c9cd0d89d");
}

struct HMACCase {
  std::string key;
  std::string data;
  // A null digest here or in the next field means that the case does not apply to that hash and is
  // skipped for it.
  const char* md5;
  const char* sha1;
};

// RFC 2202 cases 1, 2, 3, 6 and 7 (the last two with an 80-byte key, longer than a block).
// The SHA-1 cases 1 and 3 use 20-byte keys; MD5's use 16 bytes.
TEST(HMAC, Rfc2202Cases) {
  // HMAC first replaces a key longer than the 64-byte block by its digest, 16 bytes for MD5 and 20
  // for SHA-1. Shorter keys are used as they are, so these cases take a different path.
  const std::string largerKey = Repeat('\xaa', 80);
  const HMACCase cases[] = {
      {Repeat('\x0b', 16), "Hi There", "9294727a3638bb1c13f48ef8158bfc9d", nullptr},
      {Repeat('\x0b', 20), "Hi There", nullptr, "b617318655057264e28bc0b6fb378c8ef146be00"},
      {"Jefe", "what do ya want for nothing?", "750c783e6ab0b503eaa86e310a5db738",
       "effcdf6ae5eb2fa2d27416d5f184df9c259a7c79"},
      {Repeat('\xaa', 16), Repeat('\xdd', 50), "56be34521d144c88dbb8c733f0e8b3f6", nullptr},
      {Repeat('\xaa', 20), Repeat('\xdd', 50), nullptr, "125d7342b9ac11cd91a39af48aa17b4f63f175d3"},
      {largerKey, "Test Using Larger Than Block-Size Key - Hash Key First", "6b1ab7fe4bd7bf8f0b62e6ce61b9d0cd",
       "aa4ae5e15272d00e95705637ce8a3b55ed402112"},
      {largerKey, "Test Using Larger Than Block-Size Key and Larger Than One Block-Size Data",
       "6f630fad67cda0ee1fb1f562db3aa53e", "e8e99d0f45237d786d6bbaa7965c7808bbff1a91"},
  };
  for (const auto& c : cases) {
    if (c.md5) {
      // A new object per case keeps the previous key out of the result; the key must be set before
      // the data is hashed.
      TVqHMACMD5 hmac;
      hmac.SetKey(c.key);
      EXPECT_EQ(HexText(hmac.HashValue(c.data)), c.md5) << c.data;
    }
    if (c.sha1) {
      TVqHMACSHA1 hmac;
      hmac.SetKey(c.key);
      EXPECT_EQ(HexText(hmac.HashValue(c.data)), c.sha1) << c.data;
    }
  }
}

// An empty key is not used as such: SetKey fills in random bytes, and Key() is the way to learn
// which.
TEST(HMAC, EmptyKeyBecomesRandomBytesOfDigestLength) {
  TVqHMACMD5 md5;
  TVqHMACSHA1 sha1;
  md5.SetKey("");
  sha1.SetKey("");
  EXPECT_EQ(md5.Key().size(), 16u);
  EXPECT_EQ(sha1.Key().size(), 20u);
  TVqHMACMD5 other;
  other.SetKey("");
  // Two independent 16-byte random keys are equal with a chance of 1 in 2^128, so this does not
  // fail by accident.
  EXPECT_NE(md5.Key(), other.Key());
  // The digests differ from run to run because the keys do, so just their lengths can be checked.
  EXPECT_EQ(md5.HashValue("x").size(), 16u);
  EXPECT_EQ(sha1.HashValue("x").size(), 20u);
}

}  // namespace

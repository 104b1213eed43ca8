#pragma once
// Keyed digests (RFC 2104) for the CRAM mechanisms.
#include <cstddef>
#include <string>
#include <string_view>

class TVqHMAC {
 public:
  virtual ~TVqHMAC() = default;

  // An empty key is replaced by random bytes as long as the digest, so that an empty
  // password never yields a digest anyone could predict.
  void SetKey(std::string_view key);
  const std::string& Key() const { return key_; }
  const char* DigestName() const { return digestName_; }
  size_t DigestLength() const { return digestLength_; }
  size_t BlockLength() const { return blockLength_; }

  // The raw digest of message under the key (a key longer than a block is hashed first).
  std::string HashValue(std::string_view message) const;

 protected:
  TVqHMAC(const char* digestName, size_t digestLength, size_t blockLength);

 private:
  std::string key_;
  const char* digestName_;
  size_t digestLength_;
  size_t blockLength_;
};

class TVqHMACMD5 : public TVqHMAC {
 public:
  TVqHMACMD5() : TVqHMAC("MD5", 16, 64) {}
};

class TVqHMACSHA1 : public TVqHMAC {
 public:
  TVqHMACSHA1() : TVqHMAC("SHA1", 20, 64) {}
};

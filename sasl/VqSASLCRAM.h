#pragma once
// CRAM-MD5 and CRAM-SHA1 (RFC 2195): the user name and a keyed digest of the server's challenge.
#include <string>

#include "sasl/VqSASLUserPass.h"

class TVqSASLCRAMBase : public TVqSASLUserPass {
 public:
  std::string FirstResponse(const std::string& challenge, const std::string& host, const std::string& service) override;
  // Lower-case hexadecimal keyed digest of challenge under password.
  virtual std::string KeyedDigest(const std::string& password, const std::string& challenge) const = 0;
};

class TVqSASLCRAMMD5 : public TVqSASLCRAMBase {
 public:
  // Needs only that MD5 is allowed.
  bool CanStart() const override;
  std::string KeyedDigest(const std::string& password, const std::string& challenge) const override;
  std::string MechanismName() const override { return "CRAM-MD5"; }
};

class TVqSASLCRAMSHA1 : public TVqSASLCRAMBase {
 public:
  std::string KeyedDigest(const std::string& password, const std::string& challenge) const override;
  std::string MechanismName() const override { return "CRAM-SHA1"; }
};

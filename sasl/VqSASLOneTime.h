#pragma once
// SKEY (RFC 2222) and OTP (RFC 2444): the user name first, then a one-time password
// computed from the server's count and seed.
#include "sasl/VqSASLUserPass.h"

// Base of both: the user name goes first, whatever follows is answered by OneTimeResponse.
class TVqSASLOneTimeBase : public TVqSASLUserPass {
 public:
  std::optional<std::string> InitialResponse(const std::string& host, const std::string& service) override;
  std::string FirstResponse(const std::string& challenge, const std::string& host,
                            const std::string& service) override;
  std::string NextResponse(const std::string& challenge, const std::string& host,
                           const std::string& service) override;

 protected:
  virtual std::string OneTimeResponse(const std::string& challenge) const = 0;
};

class TVqSASLSKey : public TVqSASLOneTimeBase {
 public:
  // Needs only that MD4 is allowed.
  bool CanStart() const override;
  std::string MechanismName() const override { return "SKEY"; }

 protected:
  // Challenge "count seed": the six words of the MD4 one-time password.
  std::string OneTimeResponse(const std::string& challenge) const override;
};

class TVqSASLOTP : public TVqSASLOneTimeBase {
 public:
  std::string MechanismName() const override { return "OTP"; }

 protected:
  // Challenge "otp-<hash> count seed ...": "word:" and the six words; empty without "otp-".
  std::string OneTimeResponse(const std::string& challenge) const override;
};

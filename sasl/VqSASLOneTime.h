#pragma once
// SKEY (RFC 2222) and OTP (RFC 2444): the user name first, then a one-time password
// computed from the server's count and seed.
#include "sasl/VqSASLUserFirst.h"

class TVqSASLSKey : public TVqSASLUserFirst {
 public:
  // Needs only that MD4 is allowed.
  bool CanStart() const override;
  std::string MechanismName() const override { return "SKEY"; }

 protected:
  // Challenge "count seed": the six words of the MD4 one-time password.
  std::string AnswerAfterUser(const std::string& challenge) const override;
};

class TVqSASLOTP : public TVqSASLUserFirst {
 public:
  std::string MechanismName() const override { return "OTP"; }

 protected:
  // Challenge "otp-<hash> count seed ...": "word:" and the six words; empty without "otp-".
  std::string AnswerAfterUser(const std::string& challenge) const override;
};

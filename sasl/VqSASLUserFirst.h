#pragma once
// Base of LOGIN, SKEY and OTP: the user name goes first (with the AUTH command when it
// may), and every further challenge is answered by AnswerAfterUser.
#include "sasl/VqSASLUserPass.h"

class TVqSASLUserFirst : public TVqSASLUserPass {
 public:
  std::optional<std::string> InitialResponse(const std::string& host, const std::string& service) override;
  std::string FirstResponse(const std::string& challenge, const std::string& host, const std::string& service) override;
  std::string NextResponse(const std::string& challenge, const std::string& host, const std::string& service) override;

 protected:
  virtual std::string AnswerAfterUser(const std::string& challenge) const = 0;
};

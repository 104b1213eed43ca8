#pragma once
// LOGIN: the user name first, then the password to every further prompt.
#include "sasl/VqSASLUserPass.h"

class TVqSASLLogin : public TVqSASLUserPass {
 public:
  std::optional<std::string> InitialResponse(const std::string& host, const std::string& service) override;
  std::string FirstResponse(const std::string& challenge, const std::string& host,
                            const std::string& service) override;
  std::string NextResponse(const std::string& challenge, const std::string& host,
                           const std::string& service) override;
  std::string MechanismName() const override { return "LOGIN"; }
};

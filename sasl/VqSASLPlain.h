#pragma once
// PLAIN (RFC 4616): authorization identity, user name and password in one message.
#include <string>

#include "sasl/VqSASLUserPass.h"

class TVqSASLPlain : public TVqSASLUserPass {
 public:
  // The identity to act as; empty acts as the user itself.
  std::string LoginAs;

  std::optional<std::string> InitialResponse(const std::string& host, const std::string& service) override;
  std::string FirstResponse(const std::string& challenge, const std::string& host, const std::string& service) override;
  bool CanStart() const override;
  std::string MechanismName() const override { return "PLAIN"; }

 private:
  std::string PlainText() const;
};

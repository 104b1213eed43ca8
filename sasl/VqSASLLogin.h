#pragma once
// LOGIN: the user name first, then the password to every further prompt.
#include "sasl/VqSASLUserFirst.h"

class TVqSASLLogin : public TVqSASLUserFirst {
 public:
  std::string MechanismName() const override { return "LOGIN"; }

 protected:
  std::string AnswerAfterUser(const std::string& challenge) const override;
};

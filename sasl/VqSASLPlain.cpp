/*
 * Builds the whole login as one message, the same whether it goes with the command or answers the
 * first challenge.
 */
#include "sasl/VqSASLPlain.h"

std::string TVqSASLPlain::PlainText() const {
  const std::string& user = GetUsername();
  // Without a user name, LoginAs fills both fields: "bob" gives bob, NUL, bob, NUL, password.
  const std::string& authenticationId = user.empty() ? LoginAs : user;
  std::string text = LoginAs;
  text.push_back('\0');
  text += authenticationId;
  text.push_back('\0');
  text += GetPassword();
  return text;
}

std::optional<std::string> TVqSASLPlain::InitialResponse(const std::string&, const std::string&) { return PlainText(); }

std::string TVqSASLPlain::FirstResponse(const std::string&, const std::string&, const std::string&) {
  return PlainText();
}

bool TVqSASLPlain::CanStart() const { return TVqSASLUserPass::CanStart() || !LoginAs.empty(); }

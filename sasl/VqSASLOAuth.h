#pragma once
// Login with an OAuth 2.0 bearer token: XOAUTH2 (the providers' older form) and OAUTHBEARER
// (RFC 7628). Both take mailbox and token from a token source. A refused token comes back as
// a JSON challenge, which each mechanism answers as its rules demand so the server sends its
// final refusal; the challenge's status then explains the refusal. A token refused with an
// error challenge or 535 (revoked before its time) is renewed by the source and tried again.
#include <cstdint>
#include <string>

#include "sasl/VqSASL.h"

class TVqOAuthTokenSource;

class TVqSASLOAuth : public TVqSASL {
 public:
  void SetTokenSource(TVqOAuthTokenSource* source) { source_ = source; }

  std::optional<std::string> InitialResponse(const std::string& host, const std::string& service) override;
  std::string FirstResponse(const std::string& challenge, const std::string& host, const std::string& service) override;
  // Any challenge after the token is the server's error report.
  std::string NextResponse(const std::string& challenge, const std::string& host, const std::string& service) override;
  bool CanStart() const override { return source_ != nullptr; }
  bool IsTokenLogin() const override { return true; }
  bool PrepareRetryAfterRefusal(const std::string& replyCode) override;
  std::string RefusalExplanation() const override;

 protected:
  // The mechanism's message for this mailbox and token.
  virtual std::string ClientResponse(const std::string& user, const std::string& token,
                                     const std::string& host) const = 0;
  // What the mechanism sends back to the error challenge.
  virtual std::string ErrorAcknowledgement() const = 0;

 private:
  TVqOAuthTokenSource* source_ = nullptr;
  bool errorChallenge_ = false;  // the server answered the token with an error challenge
  std::string errorStatus_;
};

class TVqSASLXOAuth2 : public TVqSASLOAuth {
 public:
  std::string MechanismName() const override { return "XOAUTH2"; }

 protected:
  std::string ClientResponse(const std::string& user, const std::string& token, const std::string& host) const override;
  std::string ErrorAcknowledgement() const override { return {}; }
};

class TVqSASLOAuthBearer : public TVqSASLOAuth {
 public:
  int32_t Port = 0;  // the server's port, sent along with the host; 0 leaves it out

  std::string MechanismName() const override { return "OAUTHBEARER"; }

 protected:
  std::string ClientResponse(const std::string& user, const std::string& token, const std::string& host) const override;
  std::string ErrorAcknowledgement() const override { return "\x01"; }
};

#include "sasl/VqSASLOAuth.h"

#include "sasl/OAuthErrorChallenge.h"
#include "sasl/VqOAuthTokenSource.h"

namespace {

// An authorization identity in the GS2 header: ',' and '=' would end or confuse the field.
std::string Gs2SaslName(const std::string& name) {
  std::string escaped;
  for (char c : name) {
    if (c == '=')
      escaped += "=3D";
    else if (c == ',')
      escaped += "=2C";
    else
      escaped.push_back(c);
  }
  return escaped;
}

}  // namespace

std::optional<std::string> TVqSASLOAuth::InitialResponse(const std::string& host, const std::string&) {
  errorChallenge_ = false;
  errorStatus_.clear();
  // Asked for the token first: a source that cannot give one says why in its own words.
  const std::string token = source_->AccessToken();
  return ClientResponse(source_->UserName(), token, host);
}

std::string TVqSASLOAuth::FirstResponse(const std::string&, const std::string& host, const std::string& service) {
  return *InitialResponse(host, service);
}

std::string TVqSASLOAuth::NextResponse(const std::string& challenge, const std::string&, const std::string&) {
  errorChallenge_ = true;
  errorStatus_ = VqOAuthErrorStatus(challenge);
  return ErrorAcknowledgement();
}

// 535 or an error challenge says the token was not good; any other refusal (a temporary
// 454, a 530) would not change with a new one.
bool TVqSASLOAuth::PrepareRetryAfterRefusal(const std::string& replyCode) {
  return (errorChallenge_ || replyCode == "535") && source_->RenewAccessToken();
}

std::string TVqSASLOAuth::RefusalExplanation() const { return VqOAuthRefusalExplanation(errorStatus_); }

std::string TVqSASLXOAuth2::ClientResponse(const std::string& user, const std::string& token,
                                           const std::string&) const {
  return "user=" + user +
         "\x01"
         "auth=Bearer " +
         token + "\x01\x01";
}

std::string TVqSASLOAuthBearer::ClientResponse(const std::string& user, const std::string& token,
                                               const std::string& host) const {
  std::string message = "n,a=" + Gs2SaslName(user) + ",\x01";
  if (!host.empty()) message += "host=" + host + "\x01";
  if (Port > 0) message += "port=" + std::to_string(Port) + "\x01";
  return message + "auth=Bearer " + token + "\x01\x01";
}

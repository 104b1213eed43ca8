#pragma once
// The token requests of the OAuth flows (RFC 6749, RFC 8628): each posts one grant to the
// account's token endpoint and returns the tokens, or throws EOAuthError with a German
// message naming the cause (the provider's error code kept apart from our own text).
#include <cstdint>
#include <functional>
#include <string>

#include "accounts/OAuthHttp.h"
#include "accounts/OAuthSettings.h"

struct TOAuthTokens {
  std::string accessToken;
  std::string refreshToken;  // empty: none issued (client credentials) or none known
  int64_t expiresAt = 0;     // seconds since the epoch; 0: unknown
};

// The longest an access token is trusted, whatever lifetime the provider claims (real ones
// live an hour or so); an absurd claim would otherwise keep a revoked token in use for ever.
constexpr int64_t kMaxAccessTokenLifetimeSeconds = 24 * 60 * 60;
// The expiry, but not later than the longest trusted lifetime from now.
int64_t CappedExpiry(int64_t expiresAt);

// Raised when the stored sign-in can no longer be used (expired or revoked refresh
// token, refused device code): the person has to sign in again.
VQ_DECLARE_EXCEPTION(EOAuthSignInNeeded, EOAuthError);

class TOAuthGrants {
 public:
  TOAuthGrants(TOAuthSettings settings, int32_t timeoutMs);

  TOAuthTokens RedeemCode(const std::string& code, const std::string& verifier, const std::string& redirectUri);
  // A new access token for the refresh token; the refresh token stays when none is returned.
  TOAuthTokens Refresh(const std::string& refreshToken);
  TOAuthTokens ClientCredentials();

  // The texts to show come from the server: they are made printable here, as every
  // server text is, before any terminal or box sees them.
  struct TDeviceCode {
    std::string deviceCode;
    std::string userCode;
    std::string verificationUri;
    std::string verificationUriComplete;  // may be empty
    int32_t interval = 5;                 // seconds between polls, at least 1 (RFC 8628: 5 if not given)
    int64_t expiresAt = 0;
  };
  TDeviceCode StartDeviceLogin();
  // Polls until the person has signed in, honouring the interval and "slow_down" (5 s
  // more each time, up to a few minutes). wait(seconds) does the waiting, so that callers can bound or watch it.
  TOAuthTokens PollDeviceLogin(const TDeviceCode& device, const std::function<void(int32_t)>& wait);

  const TOAuthEndpoints& Endpoints() const { return endpoints_; }

 private:
  TOAuthAnswer Post(const std::string& url, TFormFields fields, const char* what);
  TOAuthTokens Tokens(const TOAuthAnswer& answer, const std::string& keptRefreshToken);
  [[noreturn]] void Refused(const TOAuthAnswer& answer, const char* what);

  TOAuthSettings settings_;
  TOAuthEndpoints endpoints_;
  int32_t timeoutMs_;
};

// Seconds since the epoch, by the system clock (token expiry is wall-clock time).
int64_t OAuthNow();

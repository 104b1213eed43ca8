#pragma once
// The OAuth login of an account: which provider, which client, and the endpoints the
// provider presets fill in.
#include <cstdint>
#include <string>

enum TOAuthProvider : int32_t { okpNone = 0, okpMicrosoft = 1, okpGoogle = 2, okpOwn = 3 };
// How the tokens are had: a person signs in once (delegated), or the client signs in for
// itself (a service account; Microsoft 365 "client credentials").
enum TOAuthFlow : int32_t { ofDelegated = 0, ofClientCredentials = 1 };

struct TOAuthSettings {
  TOAuthProvider provider = okpNone;
  TOAuthFlow flow = ofDelegated;
  std::string clientId;
  std::string clientSecret;  // clear text in memory only
  std::string tenant;        // Microsoft: the directory, "organizations" or "common"
  // Own endpoints; for the presets they are filled from the provider when empty.
  std::string authorizeUrl;
  std::string tokenUrl;
  std::string deviceUrl;
  std::string scope;
};

struct TOAuthEndpoints {
  std::string authorizeUrl;
  std::string tokenUrl;
  std::string deviceUrl;
  std::string scope;
};

// The endpoints to use: the provider's preset, each replaced by the account's own value
// where one is given.
TOAuthEndpoints ResolveEndpoints(const TOAuthSettings& settings);
// The provider's name for messages and the log.
std::string OAuthProviderName(TOAuthProvider provider);
// A stored number as a provider; anything unknown reads as okpNone.
TOAuthProvider ParseOAuthProvider(int32_t value);

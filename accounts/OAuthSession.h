#pragma once
// The tokens of an account between runs, and the access token of a send: the stored one
// while it has more than a few minutes left, else a silent renewal (refresh token, or a
// new client-credentials sign-in). Nothing here waits for a person.
#include <cstdint>
#include <optional>
#include <string>

#include "accounts/Account.h"
#include "accounts/OAuthGrants.h"
#include "accounts/SecretStore.h"

// The names of the stored secrets (the INI keys where no keyring answers).
constexpr const char* kRefreshTokenName = "OAuthRefreshToken";
constexpr const char* kAccessTokenName = "OAuthAccessToken";
constexpr const char* kAccessExpiryName = "OAuthAccessExpiry";
// An access token with less left than this is renewed before use.
constexpr int64_t kRenewBeforeSeconds = 5 * 60;

enum class TTokenOrigin { Stored, Refreshed, ClientCredentials };

struct TAccessToken {
  std::string token;
  TTokenOrigin origin = TTokenOrigin::Stored;
  bool saved = true;  // false: renewed, but the store did not take it
};

TOAuthTokens LoadTokens(const std::string& account, TSecretStore& store);
// False when a token could not be stored. The three values go to the store together (one
// replacement of the INI file); the expiry is capped as when it was issued.
bool SaveTokens(const std::string& account, const TOAuthTokens& tokens, TSecretStore& store);

// The access token to send with. Throws EOAuthSignInNeeded with the way to sign in again
// when there is no usable sign-in, EOAuthError for every other cause.
TAccessToken CurrentAccessToken(const TMailAccount& account, int32_t timeoutMs, TSecretStore& store);

// A new access token after the server refused the current one (revoked before its time):
// the refresh token redeemed, or a new client-credentials sign-in. Nothing when there is no
// refresh token; throws as CurrentAccessToken.
std::optional<TAccessToken> RenewRefusedAccessToken(const TMailAccount& account, int32_t timeoutMs,
                                                    TSecretStore& store);

// What the person does to sign in again, for the messages: the command line and the dialog.
std::string SignInAgainHint(const std::string& account);

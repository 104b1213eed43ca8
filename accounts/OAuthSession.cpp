/*
 * Decides which access token an account sends with and writes renewed tokens back to the secret
 * store. CurrentAccessToken returns the stored token while it is fresh; RenewRefusedAccessToken
 * skips that test, because the server has already turned the token down. Both end in
 * RenewAccessToken, which picks the grant by the account's flow. A failed save does not lose the
 * new token: it is still returned, with saved set to false.
 */
#include "accounts/OAuthSession.h"

namespace {

// Missing, empty, non-numeric and out-of-range text all give 0, which StillFresh counts as
// expired.
int64_t StoredNumber(const std::optional<std::string>& text) {
  try {
    return text ? std::stoll(*text) : 0;
  } catch (const std::exception&) {
    return 0;  // a damaged expiry only costs a renewal
  }
}

// Strictly more than 300 seconds must be left: 301 is fresh, 300 is not. An unknown expiry of 0
// makes the difference negative, so such a token is renewed at every use.
bool StillFresh(const TOAuthTokens& tokens) {
  return !tokens.accessToken.empty() && tokens.expiresAt - OAuthNow() > kRenewBeforeSeconds;
}

// SaveTokens hands all three values to the store, so the tokens passed in must already carry the
// refresh token that is to be kept.
TAccessToken Renewed(const TMailAccount& account, const TOAuthTokens& tokens, TTokenOrigin origin,
                     TSecretStore& store) {
  return {tokens.accessToken, origin, SaveTokens(account.Accountname, tokens, store)};
}

// A new access token without asking a person: a new client-credentials sign-in, or the
// refresh token redeemed.
TAccessToken RenewAccessToken(const TMailAccount& account, const std::string& refreshToken, int32_t timeoutMs,
                              TSecretStore& store) {
  TOAuthGrants grants(account.OAuth, timeoutMs);
  // Tested before the refresh token, since this flow needs none and would otherwise fail as not
  // signed in.
  if (account.OAuth.flow == ofClientCredentials) {
    return Renewed(account, grants.ClientCredentials(), TTokenOrigin::ClientCredentials, store);
  }
  if (refreshToken.empty()) {
    // Under cron the sign-in usually sits in the session's keyring, not in the file.
    if (const std::string keyring = store.MissingKeyring();
        !keyring.empty() && store.KeptInKeyring(account.Accountname, kRefreshTokenName))
      throw EOAuthSignInNeeded(keyring + ": die Anmeldung des Kontos \"" + account.Accountname +
                               "\" ist dort nicht zu lesen und die INI-Datei hält keine. Bitte den Versand in der "
                               "Sitzung des Benutzers starten. Sonst: " +
                               SignInAgainHint(account.Accountname));
    throw EOAuthSignInNeeded("Für das Konto \"" + account.Accountname + "\" liegt keine OAuth-Anmeldung vor. " +
                             SignInAgainHint(account.Accountname));
  }
  // Only EOAuthSignInNeeded is caught, to add the way to sign in again. Any other EOAuthError,
  // such as a time-out, passes unchanged and does not send the person to a new sign-in.
  try {
    return Renewed(account, grants.Refresh(refreshToken), TTokenOrigin::Refreshed, store);
  } catch (const EOAuthSignInNeeded& expired) {
    throw EOAuthSignInNeeded(expired.Message() + " " + SignInAgainHint(account.Accountname));
  }
}

}  // namespace

std::string SignInAgainHint(const std::string& account) {
  return "Bitte neu anmelden: velquint /A:" + account + " /OAUTHLOGIN (oder im Kontendialog mit \"Anmelden …\").";
}

// A secret the store does not have becomes an empty token or an expiry of 0, so a first run needs
// no special case: the result is simply not fresh.
TOAuthTokens LoadTokens(const std::string& account, TSecretStore& store) {
  TOAuthTokens tokens;
  tokens.refreshToken = store.Read(account, kRefreshTokenName).value_or("");
  tokens.accessToken = store.Read(account, kAccessTokenName).value_or("");
  // An expiry stored far ahead (by hand, or from an absurd claim) is not trusted either.
  tokens.expiresAt = CappedExpiry(StoredNumber(store.Read(account, kAccessExpiryName)));
  return tokens;
}

bool SaveTokens(const std::string& account, const TOAuthTokens& tokens, TSecretStore& store) {
  const int64_t expiresAt = CappedExpiry(tokens.expiresAt);
  // An expiry of 0 is handed over as empty text, which StoredNumber turns back into 0.
  return store.WriteAll(account, {{kAccessTokenName, tokens.accessToken},
                                  {kAccessExpiryName, expiresAt > 0 ? std::to_string(expiresAt) : ""},
                                  {kRefreshTokenName, tokens.refreshToken}});
}

TAccessToken CurrentAccessToken(const TMailAccount& account, int32_t timeoutMs, TSecretStore& store) {
  const TOAuthTokens stored = LoadTokens(account.Accountname, store);
  if (StillFresh(stored)) return {stored.accessToken, TTokenOrigin::Stored, true};
  return RenewAccessToken(account, stored.refreshToken, timeoutMs, store);
}

std::optional<TAccessToken> RenewRefusedAccessToken(const TMailAccount& account, int32_t timeoutMs,
                                                    TSecretStore& store) {
  const std::string refreshToken = LoadTokens(account.Accountname, store).refreshToken;
  // Without a refresh token a delegated account gets nothing here, where RenewAccessToken would
  // throw.
  if (account.OAuth.flow != ofClientCredentials && refreshToken.empty()) return std::nullopt;
  return RenewAccessToken(account, refreshToken, timeoutMs, store);
}

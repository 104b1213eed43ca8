#include "accounts/OAuthSession.h"

namespace {

int64_t StoredNumber(const std::optional<std::string>& text) {
  try {
    return text ? std::stoll(*text) : 0;
  } catch (const std::exception&) {
    return 0;  // a damaged expiry only costs a renewal
  }
}

bool StillFresh(const TOAuthTokens& tokens) {
  return !tokens.accessToken.empty() && tokens.expiresAt - OAuthNow() > kRenewBeforeSeconds;
}

TAccessToken Renewed(const TMailAccount& account, const TOAuthTokens& tokens, TTokenOrigin origin,
                     TSecretStore& store) {
  return {tokens.accessToken, origin, SaveTokens(account.Accountname, tokens, store)};
}

}  // namespace

std::string SignInAgainHint(const std::string& account) {
  return "Bitte neu anmelden: velquint /A:" + account + " /OAUTHLOGIN (oder im Kontendialog mit \"Anmelden …\").";
}

TOAuthTokens LoadTokens(const std::string& account, TSecretStore& store) {
  TOAuthTokens tokens;
  tokens.refreshToken = store.Read(account, kRefreshTokenName).value_or("");
  tokens.accessToken = store.Read(account, kAccessTokenName).value_or("");
  tokens.expiresAt = StoredNumber(store.Read(account, kAccessExpiryName));
  return tokens;
}

bool SaveTokens(const std::string& account, const TOAuthTokens& tokens, TSecretStore& store) {
  bool saved = store.Write(account, kAccessTokenName, tokens.accessToken);
  saved =
      store.Write(account, kAccessExpiryName, tokens.expiresAt > 0 ? std::to_string(tokens.expiresAt) : "") && saved;
  return store.Write(account, kRefreshTokenName, tokens.refreshToken) && saved;
}

TAccessToken CurrentAccessToken(const TMailAccount& account, int32_t timeoutMs, TSecretStore& store) {
  const TOAuthTokens stored = LoadTokens(account.Accountname, store);
  if (StillFresh(stored)) return {stored.accessToken, TTokenOrigin::Stored, true};
  TOAuthGrants grants(account.OAuth, timeoutMs);
  if (account.OAuth.flow == ofClientCredentials) {
    return Renewed(account, grants.ClientCredentials(), TTokenOrigin::ClientCredentials, store);
  }
  if (stored.refreshToken.empty()) {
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
  try {
    return Renewed(account, grants.Refresh(stored.refreshToken), TTokenOrigin::Refreshed, store);
  } catch (const EOAuthSignInNeeded& expired) {
    throw EOAuthSignInNeeded(expired.Message() + " " + SignInAgainHint(account.Accountname));
  }
}

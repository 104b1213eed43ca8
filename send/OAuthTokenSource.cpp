/*
 * Supplies the user name and access token with which an OAuth account logs in, and logs where each
 * token came from. MakeOAuthTokenSource builds the source of one account, and LockedTokenSource
 * wraps it when several connections share the run's secrets. The first AccessToken call obtains a
 * token and keeps it; later calls return that one until RenewAccessToken replaces it.
 */
#include "send/OAuthTokenSource.h"

#include "accounts/OAuthSession.h"
#include "send/SendLog.h"

namespace {

// What fetch returns; its failure goes into the log too.
template <class Fetch>
auto LoggingErrors(Fetch fetch) -> decltype(fetch()) {
  // Only EOAuthError is logged, and it is thrown on, so the caller still meets the failure; other
  // exceptions pass through unlogged.
  try {
    return fetch();
  } catch (const EOAuthError& error) {
    LogLine("    OAuth : Error:" + error.Message());
    throw;
  }
}

// Asks for the token only when the server is about to get it, so that an account whose
// server takes no OAuth mechanism never talks to the provider.
class TAccountTokenSource : public TVqOAuthTokenSource {
 public:
  TAccountTokenSource(TMailAccount account, TRunCredentials& credentials, int32_t readTimeout)
      : account_(std::move(account)), credentials_(credentials), readTimeout_(readTimeout) {}

  // An account without an SMTP user logs in under its sender address.
  std::string UserName() override { return account_.SMTPUser.empty() ? account_.SenderEmail : account_.SMTPUser; }

  std::string AccessToken() override {
    // An empty token_ means that none has been obtained yet. If the fetch throws, it stays empty
    // and the next call tries again.
    if (token_.empty()) {
      TSecretStore& store = credentials_.Secrets();
      Keep(LoggingErrors([&] { return CurrentAccessToken(account_, readTimeout_, store); }), store.Where());
    }
    return token_;
  }

  // Goes past the kept token, which the server has refused. On false token_ is unchanged, so
  // asking AccessToken again would only return the refused token.
  bool RenewAccessToken() override {
    LogLine("    OAuth : Token vom Server abgelehnt, wird erneuert");
    TSecretStore& store = credentials_.Secrets();
    const std::optional<TAccessToken> access =
        LoggingErrors([&] { return RenewRefusedAccessToken(account_, readTimeout_, store); });
    if (!access) {
      LogLine("    OAuth : Kein Refresh-Token gespeichert, das Token kann nicht erneuert werden");
      return false;
    }
    Keep(*access, store.Where());
    return true;
  }

 private:
  void Keep(const TAccessToken& access, const std::string& where) {
    LogLine("    OAuth : " + OriginText(access.origin) + " (" + OAuthProviderName(account_.OAuth.provider) + ", " +
            where + ")");
    // A token that could not be saved still serves this source, so this is logged and not treated
    // as a failure.
    if (!access.saved) LogLine("    OAuth : Erneuertes Token konnte nicht gespeichert werden");
    token_ = access.token;
  }

  static std::string OriginText(TTokenOrigin origin) {
    switch (origin) {
      case TTokenOrigin::Refreshed: return "Token erneuert";
      case TTokenOrigin::ClientCredentials: return "Token als Dienstkonto geholt";
      default: return "Gespeichertes Token verwendet";
    }
  }

  TMailAccount account_;
  TRunCredentials& credentials_;
  int32_t readTimeout_;
  std::string token_;
};

// The run's secrets serve every connection: one asks at a time.
class TLockedTokenSource : public TVqOAuthTokenSource {
 public:
  // The mutex is not recursive: a caller that already holds it must not call into this source.
  TLockedTokenSource(std::unique_ptr<TVqOAuthTokenSource> source, std::mutex& lock)
      : source_(std::move(source)), lock_(lock) {}
  std::string UserName() override {
    const std::lock_guard guard(lock_);
    return source_->UserName();
  }
  std::string AccessToken() override {
    // Held for the whole call, so while one connection waits for the provider the others wait
    // here.
    const std::lock_guard guard(lock_);
    return source_->AccessToken();
  }
  bool RenewAccessToken() override {
    const std::lock_guard guard(lock_);
    return source_->RenewAccessToken();
  }

 private:
  std::unique_ptr<TVqOAuthTokenSource> source_;
  std::mutex& lock_;
};

}  // namespace

std::unique_ptr<TVqOAuthTokenSource> LockedTokenSource(std::unique_ptr<TVqOAuthTokenSource> source, std::mutex& lock) {
  // Null stands for a password login; a wrapper around it would pass for an OAuth source and have
  // nothing to call.
  if (!source) return nullptr;
  return std::make_unique<TLockedTokenSource>(std::move(source), lock);
}

std::unique_ptr<TVqOAuthTokenSource> MakeOAuthTokenSource(const TMailAccount& account, TRunCredentials& credentials,
                                                          int32_t readTimeout) {
  if (account.OAuth.provider == okpNone) return nullptr;
  return std::make_unique<TAccountTokenSource>(account, credentials, readTimeout);
}

#pragma once
// The sign-in of a person in the browser: authorization code with PKCE (RFC 7636, S256),
// the redirect received on a loopback port of 127.0.0.1. The caller opens the URL of
// BeginAuthorization() in the browser; CompleteAuthorization() waits for the redirect
// and redeems the code. A request whose state differs, or that carries no code, gets an error
// page and the wait goes on; several connections are served at once, each for a few seconds,
// so that no stray or idle one holds up the real redirect. Cancel() ends that wait from
// another thread (the window's cancel button).
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "accounts/OAuthGrants.h"
#include "platform/LoopbackListener.h"

class TOAuthBrowserLogin {
 public:
  TOAuthBrowserLogin(TOAuthSettings settings, int32_t timeoutMs);
  ~TOAuthBrowserLogin();
  TOAuthBrowserLogin(const TOAuthBrowserLogin&) = delete;
  TOAuthBrowserLogin& operator=(const TOAuthBrowserLogin&) = delete;

  // Opens the loopback listener and returns the authorization URL to show in the browser.
  std::string BeginAuthorization();
  // Waits until the browser is redirected back, at most until the deadline; then
  // exchanges the code for tokens. Throws EOAuthError naming the cause.
  TOAuthTokens CompleteAuthorization(std::chrono::steady_clock::time_point deadline);
  // Makes a waiting (or the next) CompleteAuthorization() throw EOAuthCancelled at once.
  // Safe to call from any thread while the object lives.
  void Cancel();

 private:
  std::string AwaitCode(std::chrono::steady_clock::time_point deadline);
  // Answers one browser request; the code when it is the redirect of this sign-in.
  std::optional<std::string> CodeOf(TStreamSocket& client, const std::string& request) const;

  TOAuthGrants grants_;
  TOAuthSettings settings_;
  TLoopbackListener listener_;  // its wake-up is Cancel()
  std::string redirectUri_;
  std::string state_;
  std::string verifier_;
};

// The sign-in in the browser was called off by the person; no error to show.
class EOAuthCancelled : public EOAuthError {
 public:
  EOAuthCancelled() : EOAuthError("Die Anmeldung wurde abgebrochen.") {}
};

// base64url without padding of SHA-256 of the verifier: the S256 code challenge.
std::string PkceChallenge(const std::string& verifier);

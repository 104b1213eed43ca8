#pragma once
// The OAuth part of the accounts dialog: provider preset, client, tenant, own endpoints, and
// "Anmelden …", the sign-in in the system browser (authorization code with PKCE). The core's
// TOAuthBrowserLogin does the protocol; the wait for the browser's redirect runs on a worker
// thread so that the window stays responsive, and the cancel button, leaving the account or
// hiding the dialog ends it. The tokens of a sign-in go into the secret store when the
// account is saved, so that cancelling the edit leaves no trace.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "accounts/Account.h"
#include "accounts/OAuthGrants.h"
#include "send/RunContext.h"
#include "windows/logic/OAuthSignInView.h"

class TOAuthBrowserLogin;

class TOAuthSignIn {
 public:
  // The record the fields edit, or nullptr when none is shown.
  using TCurrentAccount = std::function<TMailAccount*()>;
  // The run gives the INI file of the token store and the time-out; the run and the view
  // must outlive the logic.
  TOAuthSignIn(const TRunContext& run, TOAuthSignInView& view, TCurrentAccount current);
  // Ends a running sign-in; the view is not touched any more.
  ~TOAuthSignIn();

  // The provider list and an empty account; once, after the view has built its controls.
  void FormCreate();
  // Fills the fields from the record and shows whether it is signed in; ends a running
  // sign-in and forgets one not yet stored.
  void ShowAccount(const TMailAccount& account);
  // Checks the fields before a save; shows the first problem and returns false.
  bool Validate();
  // Stores the tokens of a sign-in made since the account was shown, under its name.
  void StorePendingTokens(const std::string& accountName);
  bool SigningIn() const { return login_ != nullptr; }

  // The view's events.
  void Changed(TOAuthControl control);
  void Clicked(TOAuthControl control);
  // The dialog was hidden: the wait for the browser ends.
  void Hidden() { CancelSignIn(); }

 private:
  struct TOutcome {
    std::optional<TOAuthTokens> tokens;
    bool cancelled = false;
    std::string error;
  };

  TOAuthProvider ShownProvider() const;
  void ProviderChanged();
  void StartSignIn();
  // Ends a running sign-in and waits for its worker.
  void EndLogin();
  void CancelSignIn();
  void Finished(const TOutcome& outcome);
  void ShowState(const std::string& text);
  void ShowFailure(const std::string& text);
  std::string SignedInText(const TMailAccount& account) const;

  const TRunContext& run_;
  TOAuthSignInView& view_;
  TCurrentAccount current_;
  bool showing_ = false;
  std::unique_ptr<TOAuthBrowserLogin> login_;
  std::thread worker_;
  std::optional<TOAuthTokens> pending_;
};

#pragma once
// The OAuth part of the accounts dialog as its logic (TOAuthSignIn) sees it.
#include <functional>
#include <string>

#include "windows/logic/WindowView.h"

enum class TOAuthControl {
  comboOAuthProvider,
  edOAuthClientID,
  edOAuthClientSecret,
  edOAuthTenant,
  edOAuthAuthorizeURL,
  edOAuthTokenURL,
  cmdOAuthSignIn,
  cmdOAuthCancel,
  lbOAuthState,
};

class TOAuthSignInView : public TWindowView<TOAuthControl> {
 public:
  // Opens the authorization address in the system browser.
  virtual void OpenUrl(const std::string& url) = 0;
  // Runs the action later on the window's thread; may be called from any thread. An action
  // still pending when the view goes away is dropped.
  virtual void PostToWindowThread(std::function<void()> action) = 0;
};

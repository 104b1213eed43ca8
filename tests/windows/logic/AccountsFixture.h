#pragma once
// The accounts dialog's logic with its OAuth part, each on a fake view, over two accounts
// in the test's INI file; the dialog is shown. Secrets stay in the INI file (no keyring).
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>

#include "tests/windows/logic/FakeView.h"
#include "tests/windows/logic/LogicFixture.h"
#include "windows/logic/AccountsDialog.h"
#include "windows/logic/OAuthSignIn.h"

class TFakeAccountsView : public TFakeView<TAccountsControl, TAccountsDialogView> {
 public:
  void Accept() override { calls.push_back("Accept"); }
};

class TFakeOAuthView : public TFakeView<TOAuthControl, TOAuthSignInView> {
 public:
  std::function<void(const std::string&)> openUrl = [](const std::string&) {};

  void OpenUrl(const std::string& url) override { openUrl(url); }
  void PostToWindowThread(std::function<void()> action) override;
  // Waits for the next posted action and runs it here, the window's thread; false when none
  // came in time.
  bool RunPosted();

 private:
  std::mutex mutex_;
  std::condition_variable posted_;
  std::deque<std::function<void()>> actions_;
};

class TAccountsTest : public TLogicTest {
 protected:
  void SetUp() override;
  // Leaves edit mode first, as the user would have to.
  void TearDown() override;

  TFakeAccountsView view;
  TFakeOAuthView oauthView;
  TOAuthSignIn oauth{run, oauthView, [this] { return dialog.CurrentRecord(); }};
  TAccountsDialog dialog{run, view, oauth};
};

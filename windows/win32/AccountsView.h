#pragma once
// The accounts dialog in Win32, a view of TAccountsDialog with its OAuth part: the account
// list, the buttons beside it and the account's settings; fixed size, modal to the main window.
#include "send/RunContext.h"
#include "windows/logic/AccountsDialog.h"
#include "windows/logic/AccountsDialogView.h"
#include "windows/logic/OAuthSignIn.h"
#include "windows/win32/ControlView.h"
#include "windows/win32/OAuthView.h"

class TWin32AccountsView final : public TWin32Window, public TWin32Controls<TAccountsControl, TAccountsDialogView> {
 public:
  // The run must outlive the dialog.
  TWin32AccountsView(TRunContext& run, HWND owner);

  TAccountsDialog& Logic() { return logic_; }
  // Shows the dialog modally to the owner; true when it ended with OK.
  bool RunModal(HWND owner);
  void Accept() override;

 private:
  void BuildSettings(const TDesignRect& group);
  void OnCommand(int id, int code, HWND control) override;
  void OnClose() override;
  LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

  // Declared in this order: the OAuth logic ends its sign-in before its view goes.
  TWin32OAuthView oauthView_;
  TOAuthSignIn oauth_;
  TAccountsDialog logic_;
  bool accepted_ = false;
};

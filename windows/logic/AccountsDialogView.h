#pragma once
// The accounts dialog as its logic (TAccountsDialog) sees it. Its OAuth part has a view of
// its own (OAuthSignInView.h).
#include "windows/logic/WindowView.h"

enum class TAccountsControl {
  listAccounts,
  cmdNewAccount,
  cmdSaveAccount,
  cmdEdAccount,
  cmdCancel,
  cmdDelAccount,
  cmdOK,
  grpSettings,  // the fields of the account, enabled only in edit mode
  edAccountname,
  edSMTPServer,
  edSMTPPort,
  comboEncryption,
  comboSMTPAuth,
  edSMTPUser,
  edSMTPPass,
  edSMTPPass2,
  chkPasswordInKeyring,
  edSenderRealname,
  edSenderEmail,
};

class TAccountsDialogView : public TWindowView<TAccountsControl> {
 public:
  // Ends the modal dialog with OK.
  virtual void Accept() = 0;
};

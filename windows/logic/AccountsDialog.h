#pragma once
// The accounts dialog: shows one record of the run's accounts at a time, edits it in place
// and saves, cancels or deletes through the account store. In edit mode the list is locked,
// the fields are open and the dialog cannot be closed.
#include <string>

#include "accounts/Account.h"
#include "send/RunContext.h"
#include "windows/logic/AccountsDialogView.h"
#include "windows/logic/OAuthSignIn.h"

class TAccountsDialog {
 public:
  // The run, the view and the OAuth part must outlive the logic.
  TAccountsDialog(TRunContext& run, TAccountsDialogView& view, TOAuthSignIn& oauth);

  // The fixed lists; once, after the view has built its controls.
  void FormCreate();
  // At every show: the title, the keyring choice, and the reloaded accounts from the first.
  void FormShow();
  // The run's account names into listAccounts.
  void ShowAccountList();
  void ShowAccount(bool editMode);
  // Checks the fields before a save; shows the first problem and returns false.
  bool ValidateAccount();

  bool EditMode() const { return editMode_; }
  int CurrentAccount() const { return current_; }
  // The record shown, or nullptr when there is none.
  TMailAccount* CurrentRecord();

  // The view's events. Escape presses "Abbrechen"; a close is refused in edit mode and
  // otherwise ends the dialog with OK.
  void Changed(TAccountsControl control);
  void Clicked(TAccountsControl control);
  void EscapePressed();
  void CloseRequested();

 private:
  // Offers the keyring choice only when a keyring answers now.
  void CheckKeyring();
  // Reloads the table and shows its first account in view mode.
  void ReloadAndShowFirst();
  void cmdNewAccountClick();
  void cmdSaveAccountClick();
  void cmdDelAccountClick();
  void StoreAuthChoice();
  // Keeps the stored encryption in step with the box and suggests the choice's usual port.
  void StoreEncryptionChoice();

  TRunContext& run_;
  TAccountTable& accounts_;  // the run's
  TAccountsDialogView& view_;
  TOAuthSignIn& oauth_;
  bool editMode_ = false;
  int current_ = -1;
  bool showing_ = false;  // fields are being filled from the record
};

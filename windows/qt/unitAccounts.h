#pragma once
// The accounts dialog: shows one record of the run's accounts at a time, edits it in place and
// saves, cancels or deletes through the account store. In edit mode the list is locked
// and the dialog cannot be closed.
#include <QDialog>

#include "send/RunContext.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class TOAuthSignInBox;

class TfrmAccounts : public QDialog {
 public:
  // The run must outlive the dialog.
  explicit TfrmAccounts(TRunContext& run, QWidget* parent = nullptr);

  // The run's account names into listAccounts.
  void ShowAccountList();
  void ShowAccount(bool editMode);
  // Checks the fields before a save; shows the first problem and returns false.
  bool ValidateAccount();

  bool EditMode = false;
  int CurrentAccount = -1;

  QGroupBox* GroupBox2;
  QListWidget* listAccounts;
  QPushButton* cmdNewAccount;
  QPushButton* cmdSaveAccount;
  QPushButton* cmdEdAccount;
  QPushButton* cmdCancel;
  QPushButton* cmdDelAccount;
  QPushButton* cmdOK;
  QGroupBox* grpSettings;
  QLineEdit* edAccountname;
  QLineEdit* edSMTPServer;
  QLineEdit* edSMTPPort;
  QComboBox* comboEncryption;
  QLabel* lbEncryption;
  QComboBox* comboSMTPAuth;
  QLineEdit* edSMTPUser;
  QLineEdit* edSMTPPass;
  QLineEdit* edSMTPPass2;
  QLineEdit* edSenderRealname;
  QLineEdit* edSenderEmail;
  TOAuthSignInBox* grpOAuth;  // provider, client and "Anmelden …"
  // Enabled only while a keyring answers; checked from the dialog's show on.
  QCheckBox* chkPasswordInKeyring;

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void reject() override;

 private:
  QGroupBox* BuildSettings();
  TOAuthSignInBox* BuildOAuth();
  QCheckBox* BuildKeyringChoice();
  // Offers the keyring choice only when a keyring answers now.
  void CheckKeyring();
  void SetTabOrder();
  void ConnectEditing();

  void FormShow();
  void listAccountsClick();
  void cmdNewAccountClick();
  void cmdEdAccountClick();
  void cmdSaveAccountClick();
  void cmdCancelClick();
  void cmdDelAccountClick();

  // Reloads the table and shows its first account in view mode.
  void ReloadAndShowFirst();
  bool HasCurrent() const;
  void StoreAuthChoice();
  // Keeps the stored encryption in step with the box and suggests the choice's usual port.
  void StoreEncryptionChoice();

  TRunContext& run_;
  TAccountTable& accounts_;  // the run's
  bool showing_ = false;     // fields are being filled from the record
};

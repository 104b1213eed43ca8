#pragma once
// The Qt view of the accounts dialog (windows/logic/AccountsDialog): builds the list, the
// buttons and the fields and forwards their events, Escape and the close to the logic.
#include <QDialog>
#include <memory>

#include "send/RunContext.h"
#include "windows/logic/AccountsDialog.h"
#include "windows/qt/QtView.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class TOAuthSignInBox;

class TfrmAccounts : public QDialog, public TQtView<TAccountsControl, TAccountsDialogView> {
 public:
  // The run must outlive the dialog.
  explicit TfrmAccounts(TRunContext& run, QWidget* parent = nullptr);
  ~TfrmAccounts() override;

  TAccountsDialog& Logic() { return *logic_; }
  // The run's account names into listAccounts.
  void ShowAccountList() { logic_->ShowAccountList(); }
  bool EditMode() const { return logic_->EditMode(); }
  int CurrentAccount() const { return logic_->CurrentAccount(); }

  void Accept() override { accept(); }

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
  QGroupBox* BuildSettings(TRunContext& run);
  QCheckBox* BuildKeyringChoice();
  void SetTabOrder();
  void NameControls();

  // Made once the controls are there; the OAuth box asks it for the record shown.
  std::unique_ptr<TAccountsDialog> logic_;
};

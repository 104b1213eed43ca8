#pragma once
// The main window of the interactive mode. Its controls show the run's request and write
// every edit straight back into it; the core pushes changes with ShowRequest.
#include <QWidget>
#include <string>
#include <vector>

#include "send/RunContext.h"

class QCheckBox;
class QComboBox;
class QFileDialog;
class QGroupBox;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class TfrmAccounts;
class TfrmHelp;

class TfrmMain : public QWidget {
 public:
  // The run must outlive the window.
  explicit TfrmMain(TRunContext& run, QWidget* parent = nullptr);

  // The windows created after this one, opened by its buttons.
  void SetDialogs(TfrmAccounts* accounts, TfrmHelp* help);
  // The request and the log flag into the controls.
  void ShowRequest();
  // The run's account names into comboAccount; no account is selected afterwards.
  void ShowAccounts();
  // The four checks before a send; the first that fails shows its message.
  bool CheckRequest();
  bool SendRunning() const { return sending_; }

  QLineEdit* edMailTo;
  QLineEdit* edMailCC;
  QLineEdit* edMailBCC;
  QComboBox* comboAccount;
  QPushButton* cmdSetup;
  QLineEdit* edMailSubject;
  QComboBox* comboContentType;
  QPushButton* cmdLoadBody;
  QPlainTextEdit* memoMailBody;
  QListWidget* listboxAttachments;
  QPushButton* cmdLoadAttachment;
  QPushButton* cmdRemoveAttachment;
  QPushButton* cmdHelp;
  QPushButton* cmdClose;
  QCheckBox* chkOneMailPerReceipt;
  QCheckBox* chkLog;
  QPushButton* cmdSend;
  QFileDialog* OpenDialog1;

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  QWidget* BuildContents();
  QGroupBox* BuildRecipients();
  QGroupBox* BuildSender();
  QGroupBox* BuildMessage();
  QGroupBox* BuildAttachments();
  QGroupBox* BuildActions();
  void SetTabOrder();
  void ConnectEditing();

  void cmdSendClick();
  void cmdLoadBodyClick();
  void cmdLoadAttachmentClick();
  void cmdRemoveAttachmentClick();
  void cmdSetupClick();
  void cmdHelpClick();
  void cmdCloseClick();
  void chkLogClick();

  // Runs the file dialog; the chosen files, or none when it was cancelled.
  std::vector<std::string> ChooseFiles();
  void AddAttachment(const std::string& path);
  void StoreAttachments();
  void StoreAccountChoice();

  TRunContext& run_;
  TfrmAccounts* frmAccounts_ = nullptr;
  TfrmHelp* frmHelp_ = nullptr;
  bool showing_ = false;  // controls are being filled from the record
  bool sending_ = false;
};

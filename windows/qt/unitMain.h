#pragma once
// The Qt view of the main window (windows/logic/MainWindow): builds the controls and
// forwards their events to the logic.
#include <QWidget>
#include <string>
#include <vector>

#include "send/RunContext.h"
#include "windows/logic/MainWindow.h"
#include "windows/qt/QtView.h"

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

class TfrmMain : public QWidget, public TQtView<TMainControl, TMainWindowView> {
 public:
  // The run must outlive the window.
  explicit TfrmMain(TRunContext& run, QWidget* parent = nullptr);

  // The windows created after this one, opened by its buttons.
  void SetDialogs(TfrmAccounts* accounts, TfrmHelp* help);
  // The request and the log flag into the controls.
  void ShowRequest() { logic_.ShowRequest(); }
  // The run's account names into comboAccount; no account is selected afterwards.
  void ShowAccounts() { logic_.ShowAccounts(); }
  // The four checks before a send; the first that fails shows its message.
  bool CheckRequest() { return logic_.CheckRequest(); }
  bool SendRunning() const { return logic_.SendRunning(); }

  std::vector<std::string> ChooseFiles() override;
  bool RunAccountsDialog() override;
  void RunHelpWindow() override;
  void SetWindowEnabled(bool enabled) override { setEnabled(enabled); }
  void ShowWindow() override { show(); }
  void Close() override { close(); }
  void Quit() override;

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
  void NameControls();

  TMainWindow logic_;
  TfrmAccounts* frmAccounts_ = nullptr;
  TfrmHelp* frmHelp_ = nullptr;
};

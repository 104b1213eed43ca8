#pragma once
// The front end with the Qt windows: creates them, shows the request and the accounts in
// them, shows the message boxes and the progress of a send run, and runs the message loop.
#include <memory>

#include "app/FrontEnd.h"

class QApplication;
class TfrmAccounts;
class TfrmHelp;
class TfrmMain;
class TfrmProcess;

class TQtFrontEnd : public TFrontEnd {
 public:
  // Uses the application object that is already there. The windows show and edit the run,
  // which must outlive the front end.
  explicit TQtFrontEnd(TRunContext& run);
  // Takes over the application object.
  TQtFrontEnd(TRunContext& run, std::unique_ptr<QApplication> application);
  ~TQtFrontEnd() override;

  void ShowMessageBox(const std::string& text, const std::string& caption) override;
  int AskQuestion(const std::string& text, const std::string& caption, int style) override;
  void ProcessMessages() override;
  void BeginSendRun() override;
  void EndSendRun() override;
  void ShowProgress(const std::string& text, int position) override;
  void SetProgressMaximum(int64_t maximum) override;
  void HideProgressBar() override;
  void SetCancelAction(std::function<void()> action) override;

  void CreateWindows() override;
  void AccountsLoaded() override;
  void SetTitles(const std::string& applicationTitle, const std::string& mainWindowTitle) override;
  void RequestChanged() override;
  int RunMessageLoop() override;
  bool BatchRun() const override;

  TfrmMain* frmMain() const { return frmMain_.get(); }
  TfrmAccounts* frmAccounts() const { return frmAccounts_.get(); }
  TfrmHelp* frmHelp() const { return frmHelp_.get(); }
  TfrmProcess* frmProcess() const { return frmProcess_.get(); }

 private:
  TRunContext& run_;
  // Declared first so that the windows go before the application object.
  std::unique_ptr<QApplication> application_;
  std::unique_ptr<TfrmMain> frmMain_;
  std::unique_ptr<TfrmAccounts> frmAccounts_;
  std::unique_ptr<TfrmHelp> frmHelp_;
  std::unique_ptr<TfrmProcess> frmProcess_;
};

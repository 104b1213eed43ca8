#pragma once
// The main window of the interactive mode. Its controls show the run's request and every
// edit goes straight back into it; the core pushes changes with ShowRequest. The send
// button checks the request and runs the send.
#include <string>
#include <vector>

#include "send/RunContext.h"
#include "windows/logic/MainWindowView.h"

class TMainWindow {
 public:
  // The run and the view must outlive the logic.
  TMainWindow(TRunContext& run, TMainWindowView& view);

  // Fills the fixed lists; once, after the view has built its controls.
  void FormCreate();
  // The request and the log flag into the controls.
  void ShowRequest();
  // The run's account names into comboAccount; no account is selected afterwards.
  void ShowAccounts();
  // The four checks before a send; the first that fails shows its message.
  bool CheckRequest();
  bool SendRunning() const { return sending_; }

  // The view's events: a control's text, choice or check changed; a button was pressed.
  void Changed(TMainControl control);
  void Clicked(TMainControl control);
  // The window is to close; false keeps it open (a send run is under way).
  bool CloseRequested();

 private:
  void cmdSendClick();
  void cmdLoadBodyClick();
  void cmdLoadAttachmentClick();
  void cmdRemoveAttachmentClick();
  void cmdSetupClick();
  void AddAttachment(const std::string& path);
  void StoreAccountChoice();

  TRunContext& run_;
  TMainWindowView& view_;
  std::vector<std::string> accountNames_;  // comboAccount's items
  bool showing_ = false;                   // controls are being filled from the record
  bool sending_ = false;
};

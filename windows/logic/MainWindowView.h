#pragma once
// The main window as its logic (TMainWindow) sees it.
#include <string>
#include <vector>

#include "windows/logic/WindowView.h"

enum class TMainControl {
  edMailTo,
  edMailCC,
  edMailBCC,
  comboAccount,
  cmdSetup,
  edMailSubject,
  comboContentType,
  cmdLoadBody,
  memoMailBody,
  listboxAttachments,
  cmdLoadAttachment,
  cmdRemoveAttachment,
  cmdHelp,
  cmdClose,
  chkOneMailPerReceipt,
  chkLog,
  cmdSend,
};

class TMainWindowView : public TWindowView<TMainControl> {
 public:
  // The file-open dialog with multiple selection: the chosen files, none when cancelled.
  virtual std::vector<std::string> ChooseFiles() = 0;
  // Runs the accounts dialog modally; true when it ended with OK (it always saves first).
  virtual bool RunAccountsDialog() = 0;
  virtual void RunHelpWindow() = 0;
  // The whole window, disabled during a send run.
  virtual void SetWindowEnabled(bool enabled) = 0;
  virtual void ShowWindow() = 0;
  // Asks the window to close; the view asks TMainWindow::CloseRequested.
  virtual void Close() = 0;
  // Ends the message loop, and so the program, with exit code 0.
  virtual void Quit() = 0;
};

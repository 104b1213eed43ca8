#pragma once
// The main window in Win32, a view of TMainWindow: the recipients, the sender account, the
// message, the attachments and the actions, laid out as the designed window and resizable,
// with scroll bars below its smallest size.
#include <string>
#include <vector>

#include "send/RunContext.h"
#include "windows/logic/MainWindow.h"
#include "windows/logic/MainWindowView.h"
#include "windows/win32/ControlView.h"

class TWin32AccountsView;
class TWin32HelpView;

class TWin32MainView final : public TWin32Window, public TWin32Controls<TMainControl, TMainWindowView> {
 public:
  // The run must outlive the window.
  explicit TWin32MainView(TRunContext& run);

  TMainWindow& Logic() { return logic_; }
  // The windows its buttons open.
  void SetDialogs(TWin32AccountsView* accounts, TWin32HelpView* help);

  std::vector<std::string> ChooseFiles() override;
  bool RunAccountsDialog() override;
  void RunHelpWindow() override;
  void SetWindowEnabled(bool enabled) override;
  void ShowWindow() override;
  void Close() override;
  void Quit() override;

 private:
  void BuildMessage(const TDesignRect& group);
  void BuildAttachments(const TDesignRect& group);
  void BuildActions(const TDesignRect& group);
  void BuildRecipients(const TDesignRect& group);
  void BuildSender(const TDesignRect& group);

  void OnCommand(int id, int code, HWND control) override;
  void OnClose() override;

  TMainWindow logic_;
  TWin32AccountsView* accounts_ = nullptr;
  TWin32HelpView* help_ = nullptr;
};

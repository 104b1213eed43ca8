#pragma once
// The progress window of a send run in Win32, a view of TProgressWindow: the status line above
// a progress bar in the group "Status ". Its close box cancels the mail under way and hides it.
#include "windows/logic/ProgressWindow.h"
#include "windows/logic/ProgressWindowView.h"
#include "windows/win32/ControlView.h"

class TWin32ProgressView final : public TWin32Window, public TWin32Controls<TProgressControl, TProgressWindowView> {
 public:
  TWin32ProgressView();

  TProgressWindow& Logic() { return logic_; }
  void ProcessMessages() override;

 private:
  void OnCommand(int, int, HWND) override {}
  void OnClose() override;

  TProgressWindow logic_;
};

#pragma once
// The help window in Win32, a view of THelpWindow: the title "Velquint", the version, the
// help text and "&OK".
#include "send/RunContext.h"
#include "windows/logic/HelpWindow.h"
#include "windows/logic/HelpWindowView.h"
#include "windows/win32/ControlView.h"

class TWin32HelpView final : public TWin32Window, public TWin32Controls<THelpControl, THelpWindowView> {
 public:
  // The run must outlive the window.
  TWin32HelpView(const TRunContext& run, HWND owner);

  // Modal to the owner until "&OK", Enter, Escape or the close box.
  void RunModal(HWND owner);
  void Close() override;

 private:
  void OnCommand(int id, int code, HWND control) override;
  void OnClose() override;

  THelpWindow logic_;
};

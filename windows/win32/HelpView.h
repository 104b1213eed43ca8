#pragma once
// The help window in Win32: the title "Velquint", the version, the help text and "&OK".
#include <string>
#include <vector>

#include "windows/win32/Window.h"

class TWin32HelpView final : public TWin32Window {
 public:
  // The text's lines; the window is wide enough that they do not wrap again.
  TWin32HelpView(const std::vector<std::string>& helpLines, HWND owner);

  void SetVersion(const std::string& text);
  // Modal to the owner until "&OK", Enter, Escape or the close box.
  void ShowModal();

 private:
  void OnCommand(int id, int code, HWND control) override;
  void OnClose() override;

  HWND owner_;
  HWND lbTitle_ = nullptr;
  HWND lbVersion_ = nullptr;
  HWND memoHelp_ = nullptr;
  HWND cmdOK_ = nullptr;
};

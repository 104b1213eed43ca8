#pragma once
// The progress window of a send run in Win32: the status line above a progress bar in the
// group "Status ". Its close box runs what the owner has set (cancelling the mail under way)
// and hides it.
#include <cstdint>
#include <functional>
#include <string>

#include "windows/win32/Window.h"

class TWin32ProgressView final : public TWin32Window {
 public:
  TWin32ProgressView();

  void SetStatus(const std::string& text);
  // The bar counts in int: a larger maximum is clamped.
  void SetBarMaximum(int64_t maximum);
  void SetBarPosition(int position);
  int BarMaximum() const;
  void HideBar();

  std::function<void()> closed;

 private:
  void OnCommand(int, int, HWND) override {}
  void OnClose() override;

  HWND grpStatus_ = nullptr;
  HWND lbStatus_ = nullptr;
  HWND ProgressBar1_ = nullptr;
};

/*
 * Pumps the thread's messages in three ways: until WM_QUIT, until nothing is waiting, or until a
 * modal window is hidden. Each way goes through Dispatch, where dialog keys are tried first. The
 * two inner loops post a WM_QUIT they meet again, so that the main loop ends too.
 * TThreadWindowsDisabled blocks input to the thread's windows for a scope instead.
 */
#include "windows/win32/MessageLoop.h"

#include "windows/win32/Window.h"

namespace {

void Dispatch(MSG& message) {
  if (TWin32Window::TranslateDialogKeys(message)) return;
  ::TranslateMessage(&message);
  ::DispatchMessageW(&message);
}

}  // namespace

int RunMainLoop() {
  MSG message{};
  while (::GetMessageW(&message, nullptr, 0, 0) > 0) Dispatch(message);
  return static_cast<int>(message.wParam);
}

void ProcessPendingMessages() {
  MSG message{};
  while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    if (message.message == WM_QUIT) {
      ::PostQuitMessage(static_cast<int>(message.wParam));
      return;
    }
    Dispatch(message);
  }
}

void RunModal(HWND window, HWND owner) {
  // EnableWindow returns nonzero when the window was already disabled; such an owner is left
  // disabled at the end.
  const bool ownerWasEnabled = owner != nullptr && !::EnableWindow(owner, FALSE);
  ::ShowWindow(window, SW_SHOW);
  ::SetForegroundWindow(window);
  MSG message{};
  while (::IsWindowVisible(window)) {
    const BOOL got = ::GetMessageW(&message, nullptr, 0, 0);
    // 0 means WM_QUIT and is passed on; -1 is an error and ends only this loop.
    if (got <= 0) {
      if (got == 0) ::PostQuitMessage(static_cast<int>(message.wParam));
      break;
    }
    Dispatch(message);
  }
  // The owner is enabled before the window goes, so that it, not another program, gets activated.
  if (ownerWasEnabled) ::EnableWindow(owner, TRUE);
  ::ShowWindow(window, SW_HIDE);
  if (owner != nullptr) ::SetActiveWindow(owner);
}

TThreadWindowsDisabled::TThreadWindowsDisabled() : active_(::GetActiveWindow()) {
  ::EnumThreadWindows(
      ::GetCurrentThreadId(),
      [](HWND window, LPARAM list) -> BOOL {
        // Only windows disabled here are listed, so the destructor enables none that was disabled
        // before.
        if (::IsWindowVisible(window) && ::IsWindowEnabled(window)) {
          ::EnableWindow(window, FALSE);
          reinterpret_cast<std::vector<HWND>*>(list)->push_back(window);
        }
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&disabled_));
}

TThreadWindowsDisabled::~TThreadWindowsDisabled() {
  for (HWND window : disabled_)
    if (::IsWindow(window)) ::EnableWindow(window, TRUE);
  // The box took the activation along when it went, as the window under it was disabled then.
  if (active_ != nullptr && ::IsWindow(active_) && ::IsWindowVisible(active_)) ::SetActiveWindow(active_);
}

#pragma once
// The window messages of the program's one thread: the main loop, the pending messages a send
// run lets through, and the loop of a modal window.
#include <windows.h>

#include <vector>

// Until WM_QUIT; returns its exit code.
int RunMainLoop();
// Handles what is waiting and returns; a WM_QUIT met here is put back for the main loop.
void ProcessPendingMessages();
// Shows the window with its owner disabled and handles messages until the window is hidden.
void RunModal(HWND window, HWND owner);

// While it lives, the thread's other top-level windows take no input: a message box without
// an owner (system-modal, as the program's boxes are) would otherwise leave them usable. The
// window active before is active again afterwards.
class TThreadWindowsDisabled {
 public:
  TThreadWindowsDisabled();
  ~TThreadWindowsDisabled();
  TThreadWindowsDisabled(const TThreadWindowsDisabled&) = delete;
  TThreadWindowsDisabled& operator=(const TThreadWindowsDisabled&) = delete;

 private:
  HWND active_;
  std::vector<HWND> disabled_;
};

#pragma once
// The OAuth part of the accounts dialog in Win32, a view of TOAuthSignIn: its controls sit in
// the accounts dialog's window, in a group box of their own. A sign-in's outcome arrives from
// the worker thread through PostToWindowThread.
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "windows/logic/OAuthSignInView.h"
#include "windows/win32/ControlView.h"

class TWin32OAuthView final : public TWin32Controls<TOAuthControl, TOAuthSignInView> {
 public:
  // Command ids from firstId on.
  TWin32OAuthView(TWin32Window& window, int firstId);

  // Makes the group box and its controls in the window, in tab order.
  void Build(TDesignRect group);
  // A WM_COMMAND of the window: true when it came from one of these controls.
  bool Command(int id, int code) { return ControlCommand(id, code); }
  // Runs the actions posted from other threads; on the window's thread, when kRunPosted came.
  void RunPosted();
  static constexpr UINT kRunPosted = WM_APP + 1;

  void OpenUrl(const std::string& url) override;
  void PostToWindowThread(std::function<void()> action) override;

 private:
  TWin32Window& window_;
  std::mutex mutex_;
  std::vector<std::function<void()>> posted_;
};

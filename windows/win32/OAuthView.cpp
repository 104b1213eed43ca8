/*
 * Builds the OAuth group inside another view's window and brings work from other threads onto that
 * window's thread. PostToWindowThread queues an action and posts kRunPosted to the window; whoever
 * handles the window's messages must answer it with RunPosted, which empties the queue and runs
 * the actions in order. The mutex guards the queue alone, not the controls.
 */
#include "windows/win32/OAuthView.h"

#include <windows.h>
// The headers below need <windows.h> before them.
#include <commctrl.h>
#include <shellapi.h>

#include "platform/win32/WideText.h"
#include "windows/logic/Guarded.h"

namespace {

constexpr int kLabelWidth = 110;
constexpr int kRowPitch = 24;

}  // namespace

// The reference is kept here as well because the base class holds its own as private.
TWin32OAuthView::TWin32OAuthView(TWin32Window& window, int firstId)
    : TWin32Controls(window, firstId), window_(window) {}

void TWin32OAuthView::Build(TDesignRect group) {
  HWND box = window_.AddGroup(0, "Anmeldung mit OAuth 2.0", group, akTopLeft);
  window_.OpenGroup(box);
  // In a group 400 wide the fields start at 124 and are 266 wide, which leaves 10 pixels at the
  // right.
  const int fieldX = 8 + kLabelWidth + 6, fieldWidth = group.width - fieldX - 10;
  int row = 0;
  // The control is an argument and so is made before the body runs: rect() still sees the current
  // row, the label joins the same row, and only then does row advance.
  auto field = [&](const char* caption, TOAuthControl control, HWND made) {
    window_.AddLabel(caption, Inside(group, 8, 22 + row * kRowPitch, kLabelWidth, 13), akTopLeft, SS_RIGHT);
    ++row;
    return Name(control, made);
  };
  auto rect = [&] { return Inside(group, fieldX, 18 + row * kRowPitch, fieldWidth, 21); };
  HWND provider = field("Anbieter", TOAuthControl::comboOAuthProvider,
                        window_.AddComboBox(Id(TOAuthControl::comboOAuthProvider), rect(), akTopLeft, false));
  window_.SetToolTip(provider,
                     "Anbieter, bei dem sich das Konto statt mit dem Passwort anmeldet. Die Client-ID registrieren Sie "
                     "selbst beim Anbieter (Microsoft Entra, Google Cloud).");
  field("Client-ID", TOAuthControl::edOAuthClientID,
        window_.AddEdit(Id(TOAuthControl::edOAuthClientID), rect(), akTopLeft));
  field("Client-Geheimnis", TOAuthControl::edOAuthClientSecret,
        window_.AddPasswordEdit(Id(TOAuthControl::edOAuthClientSecret), rect(), akTopLeft));
  HWND tenant = field("Tenant", TOAuthControl::edOAuthTenant,
                      window_.AddEdit(Id(TOAuthControl::edOAuthTenant), rect(), akTopLeft));
  ::SendMessageW(tenant, EM_SETCUEBANNER, TRUE, reinterpret_cast<LPARAM>(L"leer: organizations"));
  field("Autorisierungs-URL", TOAuthControl::edOAuthAuthorizeURL,
        window_.AddEdit(Id(TOAuthControl::edOAuthAuthorizeURL), rect(), akTopLeft));
  field("Token-URL", TOAuthControl::edOAuthTokenURL,
        window_.AddEdit(Id(TOAuthControl::edOAuthTokenURL), rect(), akTopLeft));
  // Six fields have been added by now, so the buttons start at 16 + 6 * 24 = 160 and the state
  // text at 192.
  const int buttonsY = 16 + row * kRowPitch;
  Name(TOAuthControl::cmdOAuthSignIn, window_.AddButton(Id(TOAuthControl::cmdOAuthSignIn), "Anmelden …",
                                                        Inside(group, fieldX, buttonsY, 100, 25), akTopLeft));
  Name(TOAuthControl::cmdOAuthCancel, window_.AddButton(Id(TOAuthControl::cmdOAuthCancel), "Anmeldung abbrechen",
                                                        Inside(group, fieldX + 106, buttonsY, 140, 25), akTopLeft));
  Name(TOAuthControl::lbOAuthState,
       window_.AddLabel("", Inside(group, 8, buttonsY + 32, group.width - 16, 28), akTopLeft));
  window_.CloseGroup();
}

void TWin32OAuthView::OpenUrl(const std::string& url) {
  ::ShellExecuteW(window_.Handle(), L"open", Widen(url).c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

// May be called from any thread while the window exists. The action is queued before the message
// is posted, so the handler finds it there.
void TWin32OAuthView::PostToWindowThread(std::function<void()> action) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    posted_.push_back(std::move(action));
  }
  ::PostMessageW(window_.Handle(), kRunPosted, 0, 0);
}

void TWin32OAuthView::RunPosted() {
  // The queue is swapped out under the lock and run without it, so an action may post another one
  // without a deadlock; that one waits for its own message. If an earlier run already took the
  // actions, the queue is empty and nothing happens.
  std::vector<std::function<void()>> actions;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    actions.swap(posted_);
  }
  for (const std::function<void()>& action : actions) Guarded(action);
}

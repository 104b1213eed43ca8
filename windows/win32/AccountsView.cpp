/*
 * Builds the accounts dialog at a fixed size from design rectangles and ties its controls to two
 * logics, one for the accounts and one for the OAuth part. The constructor creates the controls,
 * finishes the layout, runs FormCreate of both logics and connects the event hooks last. From then
 * on a command goes to the dialog's own controls first, then to the OAuth view, and from there
 * through a hook into the logic. RunModal starts from a cleared result and reports whether Accept
 * was called before the dialog ended.
 */
#include "windows/win32/AccountsView.h"

#include "windows/logic/Guarded.h"
#include "windows/win32/MessageLoop.h"

namespace {

using C = TAccountsControl;

constexpr int kFirstId = 500;
// Control ids count up from their first id, so the dialog's own controls must stay within 500 to
// 599, or the two ranges would overlap.
constexpr int kFirstOAuthId = 600;
constexpr int kLabelWidth = 132;  // "Passwortwiederholung" in the message font
constexpr int kFieldWidth = 180;
constexpr int kWideFieldWidth = 260;
constexpr int kRowPitch = 24;
constexpr int kOAuthHeight = 232;
// The list and the buttons beside it, the settings with the OAuth part below the fields.
constexpr TDesignRect kSettings{298, 10, 8 + kLabelWidth + 6 + kWideFieldWidth + 10,
                                20 + 11 * kRowPitch + kOAuthHeight + 14};
// The settings box comes to 416 by 530, so the client area is 298 + 416 + 9 = 723 wide and 10 +
// 530 + 45 = 585 high. The 45 below the box make room for the close button.
constexpr SIZE kClient{kSettings.x + kSettings.width + 9, kSettings.y + kSettings.height + 45};

}  // namespace

// The lambda given to oauth_ uses logic_, which is constructed after it, so it must not be called
// while the members are still being initialised.
TWin32AccountsView::TWin32AccountsView(TRunContext& run, HWND owner)
    : TWin32Window({WS_POPUP | WS_CAPTION | WS_SYSMENU, kClient, {0, 0}, owner}),
      TWin32Controls(static_cast<TWin32Window&>(*this), kFirstId),
      oauthView_(*this, kFirstOAuthId),
      oauth_(run, oauthView_, [this] { return logic_.CurrentRecord(); }),
      logic_(run, *this, oauth_) {
  const TDesignRect list{7, 10, 150, kSettings.height};
  AddGroup(0, "Account-Liste", list, akTopLeft);
  Name(C::listAccounts,
       AddListBox(Id(C::listAccounts), Inside(list, 8, 18, list.width - 16, list.height - 26), akTopLeft, false));
  const struct {
    C control;
    const char* caption;
    int y;
  } buttons[] = {{C::cmdNewAccount, "&Neuer Account", 32},
                 {C::cmdSaveAccount, "Account &Speichern", 69},
                 {C::cmdEdAccount, "Account &Bearbeiten", 107},
                 {C::cmdCancel, "&Abbrechen", 145},
                 {C::cmdDelAccount, "Account &löschen", 182}};
  for (const auto& button : buttons)
    Name(button.control, AddButton(Id(button.control), button.caption, {167, button.y, 124, 30}, akTopLeft));
  BuildSettings(kSettings);
  Name(C::cmdOK,
       AddDefaultButton(Id(C::cmdOK), "S&chliessen", {kClient.cx - 105, kClient.cy - 36, 96, 27}, akBottomRight));
  FinishLayout();
  oauth_.FormCreate();
  logic_.FormCreate();
  // Connected after both FormCreate calls, so that values set during start-up do not come back to
  // the logics as changes.
  changed = [this](C control) { Guarded([&] { logic_.Changed(control); }); };
  clicked = [this](C control) { Guarded([&] { logic_.Clicked(control); }); };
  oauthView_.changed = [this](TOAuthControl control) { Guarded([&] { oauth_.Changed(control); }); };
  oauthView_.clicked = [this](TOAuthControl control) { Guarded([&] { oauth_.Clicked(control); }); };
}

void TWin32AccountsView::BuildSettings(const TDesignRect& group) {
  // The fields in tab order; each row's label beside it, right-aligned.
  HWND box = Name(C::grpSettings, AddGroup(Id(C::grpSettings), "Account-Einstellungen", group, akTopLeft));
  OpenGroup(box);
  const int fieldX = 8 + kLabelWidth + 6;
  // The control is created as an argument, before its label. A null caption gives a row without a
  // label, as for the check box, which carries its own text.
  auto row = [&](int line, const char* caption, C control, HWND made) {
    if (caption != nullptr)
      AddLabel(caption, Inside(group, 8, 22 + line * kRowPitch, kLabelWidth, 13), akTopLeft, SS_RIGHT);
    return Name(control, made);
  };
  // Row 3, for example, starts at 18 + 3 * 24 = 90 inside the box and its label at 94, which
  // brings the text level with the field's.
  auto at = [&](int line, int width) { return Inside(group, fieldX, 18 + line * kRowPitch, width, 21); };
  row(0, "Account-Name", C::edAccountname, AddEdit(Id(C::edAccountname), at(0, kFieldWidth), akTopLeft));
  row(1, "SMTP-Server", C::edSMTPServer, AddEdit(Id(C::edSMTPServer), at(1, kFieldWidth), akTopLeft));
  row(2, "SMTP-Port", C::edSMTPPort, AddEdit(Id(C::edSMTPPort), at(2, kFieldWidth), akTopLeft));
  row(4, "Identifikation", C::comboSMTPAuth, AddComboBox(Id(C::comboSMTPAuth), at(4, kFieldWidth), akTopLeft, true));
  row(5, "Benutzername", C::edSMTPUser, AddEdit(Id(C::edSMTPUser), at(5, kFieldWidth), akTopLeft));
  row(6, "Passwort", C::edSMTPPass, AddPasswordEdit(Id(C::edSMTPPass), at(6, kFieldWidth), akTopLeft));
  row(7, "Passwortwiederholung", C::edSMTPPass2, AddPasswordEdit(Id(C::edSMTPPass2), at(7, kFieldWidth), akTopLeft));
  row(8, nullptr, C::chkPasswordInKeyring,
      AddCheckBox(Id(C::chkPasswordInKeyring), "Passwort im Schlüsselbund speichern", at(8, kWideFieldWidth),
                  akTopLeft));
  row(9, "Absender-Realname", C::edSenderRealname, AddEdit(Id(C::edSenderRealname), at(9, kFieldWidth), akTopLeft));
  row(10, "Absender-Email", C::edSenderEmail, AddEdit(Id(C::edSenderEmail), at(10, kFieldWidth), akTopLeft));
  HWND encryption = row(3, "Verschlüsselung", C::comboEncryption,
                        AddComboBox(Id(C::comboEncryption), at(3, kWideFieldWidth), akTopLeft, false));
  TWin32Window::SetToolTip(
      encryption,
      "STARTTLS: die Verbindung beginnt unverschlüsselt und wird vor der Anmeldung verschlüsselt "
      "(üblich bei Port 587 und 25).\nSSL/TLS: verschlüsselt vom ersten Byte an (üblich bei Port 465).\n"
      "Unverschlüsselt wird nie gesendet.");
  // Starts at 20 + 264 + 4 = 288 inside the box and ends at 520, 10 above its lower edge.
  oauthView_.Build(Inside(group, 8, 20 + 11 * kRowPitch + 4, group.width - 16, kOAuthHeight));
  CloseGroup();
}

bool TWin32AccountsView::RunModal(HWND owner) {
  // Without this an earlier OK would still count when the dialog is cancelled this time.
  accepted_ = false;
  Guarded([this] { logic_.FormShow(); });
  CenterOnScreen();
  ::RunModal(Handle(), owner);
  // Closing the dialog ends the wait for the browser.
  Guarded([this] { oauth_.Hidden(); });
  return accepted_;
}

void TWin32AccountsView::Accept() {
  // Set before hiding, because RunModal reads it once the modal loop has returned.
  accepted_ = true;
  Hide();
}

void TWin32AccountsView::OnCommand(int id, int code, HWND) {
  if (ControlCommand(id, code) || oauthView_.Command(id, code)) return;
  // Escape presses "Abbrechen" instead of closing the dialog.
  if (id == IDCANCEL) Guarded([this] { logic_.EscapePressed(); });
}

void TWin32AccountsView::OnClose() {
  // The window is not hidden here; what the close request leads to is up to the logic.
  Guarded([this] { logic_.CloseRequested(); });
}

LRESULT TWin32AccountsView::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  // Taken out before the base class sees it; 0 tells Windows that the message was handled.
  if (message == TWin32OAuthView::kRunPosted) {
    oauthView_.RunPosted();
    return 0;
  }
  return TWin32Window::HandleMessage(message, wParam, lParam);
}

/*
 * Builds the main window's five groups from one designed client area and joins their controls to
 * the logic. The constructor computes the rectangles, adds the groups in tab order, finishes the
 * layout, runs FormCreate and only then sets the event hooks. From there a command goes through
 * OnCommand to the control table and on to the logic inside Guarded. The logic in turn calls this
 * view to choose files, open the other windows, close and quit. Those other windows are not owned
 * here; SetDialogs supplies them, and without it their buttons open nothing.
 */
#include "windows/win32/MainView.h"

#include "windows/logic/Guarded.h"
#include "windows/win32/AccountsView.h"
#include "windows/win32/FileOpenDialog.h"
#include "windows/win32/HelpView.h"

namespace {

constexpr int kFirstId = 100;
// The designed client area and the size below which the window scrolls.
constexpr SIZE kClient{679, 496};
constexpr SIZE kSmallest{650, 470};
constexpr int kMargin = 4;
constexpr int kTopHeight = 109;
constexpr int kSenderWidth = 294;
constexpr int kAttachmentsHeight = 99;
constexpr int kActionsHeight = 48;

}  // namespace

// The logic gets a reference to this view while no control exists yet, so its work on the controls
// has to wait for FormCreate.
TWin32MainView::TWin32MainView(TRunContext& run)
    : TWin32Window({WS_OVERLAPPEDWINDOW, kClient, kSmallest, nullptr}),
      TWin32Controls(static_cast<TWin32Window&>(*this), kFirstId),
      logic_(run, *this) {
  const int width = kClient.cx - 2 * kMargin;
  // The message group takes what the fixed heights leave over: 496 - 8 - 109 - 99 - 48 = 232.
  const int messageHeight = kClient.cy - 2 * kMargin - kTopHeight - kAttachmentsHeight - kActionsHeight;
  const TDesignRect recipients{kMargin, kMargin, width - kSenderWidth, kTopHeight};
  // Of the 671 pixels between the margins the recipients take 377 and the sender 294, starting at
  // x = 381.
  const TDesignRect sender{kMargin + recipients.width, kMargin, kSenderWidth, kTopHeight};
  const TDesignRect message{kMargin, kMargin + kTopHeight, width, messageHeight};
  const TDesignRect attachments{kMargin, message.y + message.height, width, kAttachmentsHeight};
  // The groups stack without gaps: message at 113, attachments at 345, actions at 444. The last
  // ends at 492, one margin above the lower edge.
  const TDesignRect actions{kMargin, attachments.y + attachments.height, width, kActionsHeight};
  // Made in tab order: the message, the attachments, the actions, then the top panel.
  BuildMessage(message);
  BuildAttachments(attachments);
  BuildActions(actions);
  BuildRecipients(recipients);
  BuildSender(sender);
  FinishLayout();
  logic_.FormCreate();
  // Both hooks are set after FormCreate, so changes made while the logic fills the controls do not
  // come back to it as events.
  changed = [this](TMainControl control) { Guarded([&] { logic_.Changed(control); }); };
  clicked = [this](TMainControl control) { Guarded([&] { logic_.Clicked(control); }); };
}

void TWin32MainView::BuildMessage(const TDesignRect& group) {
  // Group boxes take id 0, outside the range of the named controls, which starts at 100.
  AddGroup(0, "Nachricht", group, akAll);
  AddLabel("Betreff", Inside(group, 8, 14, 100, 13), akTopLeft);
  // Only the subject stretches. The type box and the load button keep to the right edge, so the
  // gaps between the three remain when the window widens.
  Name(TMainControl::edMailSubject,
       AddEdit(Id(TMainControl::edMailSubject), Inside(group, 8, 28, 221, 21), akStretchTop));
  AddLabel("Inhalts-Typ", Inside(group, 234, 14, 120, 13), akTopRight);
  Name(TMainControl::comboContentType,
       AddComboBox(Id(TMainControl::comboContentType), Inside(group, 234, 28, 120, 21), akTopRight, true));
  // The memo starts at 68, below its caption, and ends 8 pixels above the group's lower edge: 68 +
  // (232 - 76) = 224.
  Name(TMainControl::memoMailBody,
       AddMemo(Id(TMainControl::memoMailBody), Inside(group, 8, 68, group.width - 16, group.height - 76), akAll, false,
               false));
  Name(TMainControl::cmdLoadBody, AddButton(Id(TMainControl::cmdLoadBody), "Text aus Datei &laden",
                                            Inside(group, group.width - 144, 24, 136, 27), akTopRight));
  AddLabel("Emailtext", Inside(group, 8, 53, 100, 13), akTopLeft);
}

void TWin32MainView::BuildAttachments(const TDesignRect& group) {
  AddGroup(0, "Dateianhänge", group, akStretchBottom);
  // With the group 671 wide the list ends at 485 and the buttons start at 493, which leaves 8
  // pixels between them and 8 at the right.
  Name(TMainControl::listboxAttachments,
       AddListBox(Id(TMainControl::listboxAttachments), Inside(group, 8, 18, group.width - 194, 73), akStretchBottom,
                  true));
  Name(TMainControl::cmdLoadAttachment, AddButton(Id(TMainControl::cmdLoadAttachment), "&Datei(en) anhängen",
                                                  Inside(group, group.width - 178, 18, 170, 27), akBottomRight));
  Name(TMainControl::cmdRemoveAttachment,
       AddButton(Id(TMainControl::cmdRemoveAttachment), "Markierte Datei(en) &entfernen",
                 Inside(group, group.width - 178, 60, 170, 27), akBottomRight));
}

void TWin32MainView::BuildActions(const TDesignRect& group) {
  AddGroup(0, "", group, akStretchBottom);
  Name(TMainControl::cmdHelp,
       AddButton(Id(TMainControl::cmdHelp), "&Hilfe/Info", Inside(group, 16, 14, 100, 27), akBottomLeft));
  Name(TMainControl::cmdClose,
       AddButton(Id(TMainControl::cmdClose), "&Beenden", Inside(group, 126, 14, 100, 27), akBottomLeft));
  Name(TMainControl::cmdSend, AddButton(Id(TMainControl::cmdSend), "Email &senden",
                                        Inside(group, group.width - 116, 14, 100, 27), akBottomRight));
  // The two check boxes stand one above the other between the left and right buttons; the lower
  // one ends at 44 of the group's 48 pixels.
  Name(TMainControl::chkOneMailPerReceipt,
       AddCheckBox(Id(TMainControl::chkOneMailPerReceipt), "Pro Empfänger eine eigene Email senden.",
                   Inside(group, 242, 8, 270, 18), akBottomLeft));
  Name(TMainControl::chkLog, AddCheckBox(Id(TMainControl::chkLog), "\"Logfile.log\" schreiben",
                                         Inside(group, 242, 26, 270, 18), akBottomLeft));
}

void TWin32MainView::BuildRecipients(const TDesignRect& group) {
  AddGroup(0, "Empfänger ", group, akStretchTop);
  const char* const captions[] = {"Empfänger (TO:)", "Empfänger (CC:)", "Empfänger (BCC:)"};
  const TMainControl fields[] = {TMainControl::edMailTo, TMainControl::edMailCC, TMainControl::edMailBCC};
  // Captions and fields are matched by position, so both arrays must keep the same order. The
  // edits sit at 18, 48 and 78, each label 4 pixels lower to line up with the text.
  for (int row = 0; row < 3; ++row) {
    AddLabel(captions[row], Inside(group, 8, 22 + 30 * row, 106, 13), akTopLeft, SS_LEFTNOWORDWRAP);
    Name(fields[row], AddEdit(Id(fields[row]), Inside(group, 116, 18 + 30 * row, group.width - 126, 21), akStretchTop));
  }
}

void TWin32MainView::BuildSender(const TDesignRect& group) {
  AddGroup(0, "Absender (Account)", group, akTopRight);
  AddLabel("Accountname", Inside(group, 9, 22, 76, 13), akTopRight, SS_LEFTNOWORDWRAP);
  Name(TMainControl::comboAccount,
       AddComboBox(Id(TMainControl::comboAccount), Inside(group, 88, 18, group.width - 98, 21), akTopRight, true));
  // Ends at 284, the same right edge as the account box above: 94 + 190 and 88 + 196.
  Name(TMainControl::cmdSetup, AddButton(Id(TMainControl::cmdSetup), "&Accounts bearbeiten/anlegen",
                                         Inside(group, group.width - 200, 56, 190, 28), akTopRight));
}

void TWin32MainView::SetDialogs(TWin32AccountsView* accounts, TWin32HelpView* help) {
  accounts_ = accounts;
  help_ = help;
}

std::vector<std::string> TWin32MainView::ChooseFiles() { return ChooseFilesToOpen(Handle()); }

// Without an accounts window the answer is false, and the null pointer is not used.
bool TWin32MainView::RunAccountsDialog() { return accounts_ != nullptr && accounts_->RunModal(Handle()); }

void TWin32MainView::RunHelpWindow() {
  if (help_ != nullptr) help_->RunModal(Handle());
}

void TWin32MainView::SetWindowEnabled(bool enabled) { ::EnableWindow(Handle(), enabled ? TRUE : FALSE); }

void TWin32MainView::ShowWindow() { Show(); }

// Sent, not posted: WM_CLOSE has been handled by the time this returns.
void TWin32MainView::Close() { ::SendMessageW(Handle(), WM_CLOSE, 0, 0); }

// Only asks for the end: the code after this call still runs, and a message loop stops when it
// next fetches WM_QUIT.
void TWin32MainView::Quit() { ::PostQuitMessage(0); }

void TWin32MainView::OnCommand(int id, int code, HWND) { ControlCommand(id, code); }

// The window stays open unless CloseRequested answers true, as close starts out false. Closing
// hides the window; the object and its controls live on.
void TWin32MainView::OnClose() {
  bool close = false;
  Guarded([&] { close = logic_.CloseRequested(); });
  if (close) Hide();
}

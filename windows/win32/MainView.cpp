#include "windows/win32/MainView.h"

#include "windows/win32/ControlText.h"

namespace {

enum : int {
  idMailTo = 100,
  idMailCC,
  idMailBCC,
  idAccount,
  idSetup,
  idMailSubject,
  idContentType,
  idLoadBody,
  idMailBody,
  idAttachments,
  idLoadAttachment,
  idRemoveAttachment,
  idHelp,
  idClose,
  idOneMailPerReceipt,
  idLog,
  idSend,
};

// The designed client area and the size below which the window scrolls.
constexpr SIZE kClient{679, 496};
constexpr SIZE kSmallest{650, 470};
constexpr int kTopHeight = 109;
constexpr int kSenderWidth = 294;
constexpr int kAttachmentsHeight = 99;
constexpr int kActionsHeight = 48;
constexpr int kMessageHeight = kClient.cy - kTopHeight - kAttachmentsHeight - kActionsHeight;

}  // namespace

TWin32MainView::TWin32MainView() : TWin32Window({WS_OVERLAPPEDWINDOW, kClient, kSmallest, nullptr}) {
  // Created in tab order: the message, the attachments, the actions, then the top panel.
  const TDesignRect recipients{0, 0, kClient.cx - kSenderWidth, kTopHeight};
  const TDesignRect sender{recipients.width, 0, kSenderWidth, kTopHeight};
  const TDesignRect message{0, kTopHeight, kClient.cx, kMessageHeight};
  const TDesignRect attachments{0, message.y + message.height, kClient.cx, kAttachmentsHeight};
  const TDesignRect actions{0, attachments.y + attachments.height, kClient.cx, kActionsHeight};
  BuildMessage(message);
  BuildAttachments(attachments);
  BuildActions(actions);
  BuildRecipients(recipients);
  BuildSender(sender);
  FinishLayout();
}

void TWin32MainView::BuildMessage(const TDesignRect& group) {
  AddGroup(0xFFFF, "Nachricht", group, akAll);
  AddLabel("Betreff", Inside(group, 8, 13, 100, 13), akTopLeft);
  edMailSubject = AddEdit(idMailSubject, Inside(group, 8, 28, 221, 21), akStretchTop);
  AddLabel("Inhalts-Typ", Inside(group, 234, 13, 120, 13), akTopRight);
  comboContentType = AddComboBox(idContentType, Inside(group, 234, 28, 120, 21), akTopRight, true);
  memoMailBody = AddMemo(idMailBody, Inside(group, 8, 68, group.width - 16, group.height - 76), akAll, false, false);
  cmdLoadBody = AddButton(idLoadBody, "Text aus Datei &laden", Inside(group, 534, 24, 135, 27), akTopRight);
  AddLabel("Emailtext", Inside(group, 8, 53, 100, 13), akTopLeft);
}

void TWin32MainView::BuildAttachments(const TDesignRect& group) {
  AddGroup(0xFFFF, "Dateianhänge", group, akStretchBottom);
  listboxAttachments = AddListBox(idAttachments, Inside(group, 8, 18, 484, 73), akStretchBottom, true);
  cmdLoadAttachment =
      AddButton(idLoadAttachment, "&Datei(en) anhängen", Inside(group, 504, 18, 165, 27), akBottomRight);
  cmdRemoveAttachment =
      AddButton(idRemoveAttachment, "Markierte Datei(en) &entfernen", Inside(group, 504, 60, 165, 27), akBottomRight);
}

void TWin32MainView::BuildActions(const TDesignRect& group) {
  AddGroup(0xFFFF, "", group, akStretchBottom);
  cmdHelp = AddButton(idHelp, "&Hilfe/Info", Inside(group, 22, 14, 100, 27), akBottomLeft);
  cmdClose = AddButton(idClose, "&Beenden", Inside(group, 134, 14, 100, 27), akBottomLeft);
  cmdSend = AddButton(idSend, "Email &senden", Inside(group, 560, 14, 100, 27), akBottomRight);
  chkOneMailPerReceipt = AddCheckBox(idOneMailPerReceipt, "Pro Empfänger eine eigene Email senden.",
                                     Inside(group, 248, 8, 260, 18), akBottomLeft);
  chkLog = AddCheckBox(idLog, "\"Logfile.log\" schreiben", Inside(group, 248, 26, 220, 18), akBottomLeft);
}

void TWin32MainView::BuildRecipients(const TDesignRect& group) {
  AddGroup(0xFFFF, "Empfänger ", group, akStretchTop);
  AddLabel("Empfänger (TO:)", Inside(group, 8, 22, 92, 13), akTopLeft);
  edMailTo = AddEdit(idMailTo, Inside(group, 100, 18, group.width - 110, 21), akStretchTop);
  AddLabel("Empfänger (CC:)", Inside(group, 8, 52, 92, 13), akTopLeft);
  edMailCC = AddEdit(idMailCC, Inside(group, 100, 48, group.width - 110, 21), akStretchTop);
  AddLabel("Empfänger (BCC:)", Inside(group, 8, 82, 92, 13), akTopLeft);
  edMailBCC = AddEdit(idMailBCC, Inside(group, 100, 78, group.width - 110, 21), akStretchTop);
}

void TWin32MainView::BuildSender(const TDesignRect& group) {
  AddGroup(0xFFFF, "Absender (Account)", group, akTopRight);
  AddLabel("Accountname", Inside(group, 9, 22, 72, 13), akTopRight);
  comboAccount = AddComboBox(idAccount, Inside(group, 84, 18, 196, 21), akTopRight, true);
  cmdSetup = AddButton(idSetup, "&Accounts bearbeiten/anlegen", Inside(group, 90, 56, 190, 28), akTopRight);
}

void TWin32MainView::OnCommand(int, int, HWND) {}

void TWin32MainView::OnClose() {}

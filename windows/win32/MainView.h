#pragma once
// The main window in Win32: the recipients, the sender account, the message, the attachments
// and the actions, laid out as the designed window and resizable, with scroll bars below its
// smallest size.
#include <string>

#include "windows/win32/Window.h"

class TWin32MainView final : public TWin32Window {
 public:
  TWin32MainView();

  HWND edMailTo = nullptr;
  HWND edMailCC = nullptr;
  HWND edMailBCC = nullptr;
  HWND comboAccount = nullptr;
  HWND cmdSetup = nullptr;
  HWND edMailSubject = nullptr;
  HWND comboContentType = nullptr;
  HWND cmdLoadBody = nullptr;
  HWND memoMailBody = nullptr;
  HWND listboxAttachments = nullptr;
  HWND cmdLoadAttachment = nullptr;
  HWND cmdRemoveAttachment = nullptr;
  HWND cmdHelp = nullptr;
  HWND cmdClose = nullptr;
  HWND chkOneMailPerReceipt = nullptr;
  HWND chkLog = nullptr;
  HWND cmdSend = nullptr;

 private:
  void BuildMessage(const TDesignRect& group);
  void BuildAttachments(const TDesignRect& group);
  void BuildActions(const TDesignRect& group);
  void BuildRecipients(const TDesignRect& group);
  void BuildSender(const TDesignRect& group);

  void OnCommand(int id, int code, HWND control) override;
  void OnClose() override;
};

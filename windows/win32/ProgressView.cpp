#include "windows/win32/ProgressView.h"

#include "windows/logic/Guarded.h"
#include "windows/win32/MessageLoop.h"

namespace {

constexpr int kFirstId = 400;
constexpr int kWidth = 516;
// Two lines of status: error texts of the server are shown here too.
constexpr int kHeight = 92;
constexpr TFontSpec kStatusFont{L"Tahoma", 10, false};

}  // namespace

TWin32ProgressView::TWin32ProgressView()
    : TWin32Window({WS_POPUP | WS_CAPTION | WS_SYSMENU, {kWidth, kHeight}, {0, 0}, nullptr}),
      TWin32Controls(static_cast<TWin32Window&>(*this), kFirstId),
      logic_(*this) {
  const TDesignRect group{4, 2, kWidth - 8, kHeight - 6};
  AddGroup(0, "Status ", group, akAll);
  HWND status = Name(TProgressControl::lbStatus,
                     AddLabel("", Inside(group, 8, 18, group.width - 16, 34), akStretchTop, SS_CENTER | SS_NOPREFIX));
  SetControlFont(status, kStatusFont);
  Name(TProgressControl::ProgressBar1,
       AddProgressBar(Id(TProgressControl::ProgressBar1), Inside(group, 8, 56, group.width - 16, 22), akStretchTop));
  FinishLayout();
  logic_.FormCreate();
}

void TWin32ProgressView::ProcessMessages() {
  // The status is painted at once, also when no message is waiting.
  ::UpdateWindow(Handle());
  ProcessPendingMessages();
}

void TWin32ProgressView::OnClose() {
  // Closing is always allowed; during a transfer it cancels the mail first.
  Guarded([this] { logic_.Closing(); });
  Hide();
}

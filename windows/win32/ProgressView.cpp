#include "windows/win32/ProgressView.h"

#include <commctrl.h>
#include <windows.h>

#include <algorithm>
#include <climits>

#include "windows/win32/ControlText.h"

namespace {

constexpr int kWidth = 516;
// Two lines of status: error texts of the server are shown here too.
constexpr int kHeight = 92;
constexpr TFontSpec kStatusFont{L"Tahoma", 10, false};

}  // namespace

TWin32ProgressView::TWin32ProgressView()
    : TWin32Window({WS_POPUP | WS_CAPTION | WS_SYSMENU, {kWidth, kHeight}, {0, 0}, nullptr}) {
  const TDesignRect group{4, 2, kWidth - 8, kHeight - 6};
  grpStatus_ = AddGroup(0xFFFF, "Status ", group, akAll);
  lbStatus_ = AddLabel("", Inside(group, 8, 18, group.width - 16, 34), akStretchTop, SS_CENTER);
  SetControlFont(lbStatus_, kStatusFont);
  ProgressBar1_ = AddProgressBar(0, Inside(group, 8, 56, group.width - 16, 22), akStretchTop);
  ::SendMessageW(ProgressBar1_, PBM_SETRANGE32, 0, 100);
  FinishLayout();
}

void TWin32ProgressView::SetStatus(const std::string& text) {
  SetControlText(lbStatus_, text);
  ::UpdateWindow(lbStatus_);
}

void TWin32ProgressView::SetBarMaximum(int64_t maximum) {
  ::SendMessageW(ProgressBar1_, PBM_SETRANGE32, 0, static_cast<LPARAM>(std::clamp<int64_t>(maximum, 0, INT_MAX)));
  ::SendMessageW(ProgressBar1_, PBM_SETPOS, 0, 0);
}

void TWin32ProgressView::SetBarPosition(int position) {
  ::SendMessageW(ProgressBar1_, PBM_SETPOS, static_cast<WPARAM>(position), 0);
}

int TWin32ProgressView::BarMaximum() const {
  return static_cast<int>(::SendMessageW(ProgressBar1_, PBM_GETRANGE, FALSE, 0));
}

void TWin32ProgressView::HideBar() { ::ShowWindow(ProgressBar1_, SW_HIDE); }

void TWin32ProgressView::OnClose() {
  if (closed) closed();
  Hide();
}

#include "windows/win32/HelpView.h"

#include <algorithm>

#include "platform/win32/WideText.h"
#include "windows/win32/ControlText.h"
#include "windows/win32/MessageLoop.h"

namespace {

enum : int { idOK = IDOK };

constexpr int kDesignedWidth = 477;
constexpr int kDesignedHeight = 576;
constexpr TFontSpec kTitleFont{L"Verdana", 20, true};

// The longest line in the message font at the design's DPI, plus the memo's frame, margins
// and scroll bar.
int WidthForLines(const std::vector<std::string>& lines) {
  HDC screen = ::GetDC(nullptr);
  const TFont font = MakeFont(TFontSpec{}, 96);
  HGDIOBJ previous = ::SelectObject(screen, font.get());
  int longest = 0;
  for (const std::string& line : lines) {
    const std::wstring text = Widen(line);
    SIZE extent{};
    if (::GetTextExtentPoint32W(screen, text.c_str(), static_cast<int>(text.size()), &extent))
      longest = std::max<int>(longest, extent.cx);
  }
  ::SelectObject(screen, previous);
  ::ReleaseDC(nullptr, screen);
  return std::max(kDesignedWidth, longest + 60);
}

}  // namespace

TWin32HelpView::TWin32HelpView(const std::vector<std::string>& helpLines, HWND owner)
    : TWin32Window({WS_POPUP | WS_CAPTION | WS_SYSMENU, {WidthForLines(helpLines), kDesignedHeight}, {0, 0}, owner}),
      owner_(owner) {
  const int width = WidthForLines(helpLines);
  lbTitle_ = AddLabel("Velquint", {0, 4, width, 36}, akStretchTop, SS_CENTER);
  SetControlFont(lbTitle_, kTitleFont);
  lbVersion_ = AddLabel("", {0, 42, width, 19}, akStretchTop, SS_CENTER);
  memoHelp_ = AddMemo(0, {8, 64, width - 16, kDesignedHeight - 64 - 42}, akAll, true, true);
  SetMemoLines(memoHelp_, helpLines);
  cmdOK_ = AddDefaultButton(idOK, "&OK", {(width - 75) / 2, kDesignedHeight - 34, 75, 25}, akHCenter | akBottom);
  FinishLayout();
}

void TWin32HelpView::SetVersion(const std::string& text) { SetControlText(lbVersion_, text); }

void TWin32HelpView::ShowModal() {
  CenterOnScreen();
  FocusControl(cmdOK_);
  RunModal(Handle(), owner_);
}

void TWin32HelpView::OnCommand(int id, int, HWND) {
  if (id == IDOK || id == IDCANCEL) Hide();
}

void TWin32HelpView::OnClose() { Hide(); }

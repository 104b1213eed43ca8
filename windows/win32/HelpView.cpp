/*
 * Lays out the help window at a width measured from its own text and ties it to the logic. The
 * constructor makes the controls, finishes the layout and runs FormCreate before clicks are let
 * through. RunModal has the logic prepare the showing, centres the window and stays in the modal
 * loop, which ends once the window is hidden; Close, Escape and the close box each do just that.
 */
#include "windows/win32/HelpView.h"

#include <algorithm>

#include "platform/win32/WideText.h"
#include "windows/logic/Guarded.h"
#include "windows/win32/Dpi.h"
#include "windows/win32/MessageLoop.h"

namespace {

constexpr int kFirstId = 300;
constexpr int kDesignedWidth = 477;
constexpr int kDesignedHeight = 576;
constexpr TFontSpec kTitleFont{L"Verdana", 20, true};

// Wide enough that the text's own lines do not wrap again: the longest line in the message
// font at the design's DPI, plus the memo's frame, margins and scroll bar.
int WidthForLines(const std::vector<std::string>& lines) {
  HDC screen = ::GetDC(nullptr);
  const TFont font = MakeFont(TFontSpec{}, kDesignDpi);
  // The previous object is kept to be selected again: a font must not be deleted while a device
  // context still holds it.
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
  // A longest line of 500 pixels gives 560; up to 417 the designed 477 stays.
  return std::max(kDesignedWidth, longest + 60);
}

}  // namespace

TWin32HelpView::TWin32HelpView(const TRunContext& run, HWND owner)
    : TWin32Window({WS_POPUP | WS_CAPTION | WS_SYSMENU, {WidthForLines(HelpLines()), kDesignedHeight}, {0, 0}, owner}),
      TWin32Controls(static_cast<TWin32Window&>(*this), kFirstId),
      logic_(run, *this) {
  // The same measurement as for the client area above; the two must agree, or the controls would
  // not fit the window.
  const int width = WidthForLines(HelpLines());
  HWND title = Name(THelpControl::lbTitle, AddLabel("Velquint", {0, 4, width, 36}, akStretchTop, SS_CENTER));
  SetControlFont(title, kTitleFont);
  Name(THelpControl::lbVersion, AddLabel("", {0, 42, width, 19}, akStretchTop, SS_CENTER));
  Name(THelpControl::memoHelp,
       AddMemo(Id(THelpControl::memoHelp), {8, 64, width - 16, kDesignedHeight - 64 - 42}, akAll, true, true));
  Name(THelpControl::cmdOK, AddDefaultButton(Id(THelpControl::cmdOK), "&OK",
                                             {(width - 75) / 2, kDesignedHeight - 34, 75, 25}, akHCenter | akBottom));
  FinishLayout();
  logic_.FormCreate();
  // Set after FormCreate: until then the hook is empty and clicks are dropped.
  clicked = [this](THelpControl control) { Guarded([&] { logic_.Clicked(control); }); };
}

void TWin32HelpView::RunModal(HWND owner) {
  Guarded([&] { logic_.FormShow(); });
  CenterOnScreen();
  ::RunModal(Handle(), owner);
}

void TWin32HelpView::Close() { Hide(); }

void TWin32HelpView::OnCommand(int id, int code, HWND) {
  // Escape closes the window, as its close box does.
  if (!ControlCommand(id, code) && id == IDCANCEL) Hide();
}

void TWin32HelpView::OnClose() { Hide(); }

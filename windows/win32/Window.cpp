/*
 * Gives a C++ object to each top-level window and makes it behave like a dialog. The system's
 * messages enter through WindowProcedure, which finds the object in the window's user data and
 * hands them to HandleMessage; from there they go to the subclass's OnCommand and OnClose or to
 * focus, layout, scrolling and DPI handling. The constructor makes the window, the subclass adds
 * its controls, and FinishLayout then sizes everything. Relayout, Scroll and DpiChanged share dpi_
 * and scroll_, from which the layout places the controls.
 */
#include "windows/win32/Window.h"

#include <windows.h>
// The headers below need <windows.h> before them.
#include <commctrl.h>

#include <algorithm>

#include "platform/win32/WideText.h"
#include "windows/win32/Dpi.h"

namespace {

constexpr wchar_t kWindowClass[] = L"VelquintWindow";
// The program's icon in the executable's resources (app/win32/Velquint.rc.in).
constexpr int kIconId = 1;
constexpr int kScrollLine = 20;  // designed pixels per arrow click

// The static is set on the first call only, so the class is registered once for all windows, with
// the procedure of that first call.
ATOM RegisterWindowClass(WNDPROC procedure) {
  static const ATOM atom = [procedure] {
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof(windowClass);
    windowClass.lpfnWndProc = procedure;
    windowClass.hInstance = ::GetModuleHandleW(nullptr);
    windowClass.hIcon = ::LoadIconW(windowClass.hInstance, MAKEINTRESOURCEW(kIconId));
    windowClass.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
    // A window class takes a system colour as its index plus one, since zero means no background
    // brush.
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    windowClass.lpszClassName = kWindowClass;
    return ::RegisterClassExW(&windowClass);
  }();
  return atom;
}

// Null before WM_NCCREATE has stored the object and after the destructor has cleared it.
TWin32Window* WindowOf(HWND window) {
  return reinterpret_cast<TWin32Window*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
}

// Asks the control itself: a check box is a button too, but does not report either push button
// code, so Enter on it still goes to the default button.
bool IsPushButton(HWND control) {
  const LRESULT code = ::SendMessageW(control, WM_GETDLGCODE, 0, 0);
  return (code & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)) != 0;
}

}  // namespace

// The scroll bar styles join style_ before the window is made, and FinishLayout measures the frame
// with the same value. window_ is already set by WM_NCCREATE inside CreateWindowExW; the DPI can
// be asked for only afterwards.
TWin32Window::TWin32Window(const TFrame& frame) : layout_(frame.designedClient, frame.minimum), style_(frame.style) {
  RegisterWindowClass(&TWin32Window::WindowProcedure);
  if (layout_.Scrolls()) style_ |= WS_HSCROLL | WS_VSCROLL;
  window_ = ::CreateWindowExW(WS_EX_CONTROLPARENT, kWindowClass, L"", style_, CW_USEDEFAULT, CW_USEDEFAULT,
                              CW_USEDEFAULT, CW_USEDEFAULT, frame.owner, nullptr, ::GetModuleHandleW(nullptr), this);
  dpi_ = WindowDpi(window_);
}

// The link to the object is cut before DestroyWindow, because that call sends further messages.
// They would reach an object whose derived part is gone and whose OnCommand and OnClose are pure
// virtual; now they get the default handling.
TWin32Window::~TWin32Window() {
  if (window_ == nullptr) return;
  ::SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
  ::DestroyWindow(window_);
}

LRESULT CALLBACK TWin32Window::WindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // Carries the pointer given to CreateWindowExW. A message that comes earlier, such as
  // WM_GETMINMAXINFO, finds no object and gets the default handling.
  if (message == WM_NCCREATE) {
    auto* self = static_cast<TWin32Window*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
    ::SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    self->window_ = window;
  }
  TWin32Window* self = WindowOf(window);
  return self != nullptr ? self->HandleMessage(message, wParam, lParam)
                         : ::DefWindowProcW(window, message, wParam, lParam);
}

LRESULT TWin32Window::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_COMMAND: OnCommand(LOWORD(wParam), HIWORD(wParam), reinterpret_cast<HWND>(lParam)); return 0;
    case WM_CLOSE: OnClose(); return 0;
    // IsDialogMessageW asks this when Enter is pressed. With the answer 0 it sends IDOK instead of
    // a button's id.
    case DM_GETDEFID: {
      // A focused push button is the one Enter presses, as in a dialog.
      HWND focus = ::GetFocus();
      const int id =
          focus != nullptr && ::GetParent(focus) == window_ && IsPushButton(focus) ? ::GetDlgCtrlID(focus) : defaultId_;
      return id != 0 ? MAKELRESULT(id, DC_HASDEFID) : 0;
    }
    // The focused control is remembered on leaving and restored on return; if there is none or it
    // has been disabled, the first tab stop takes its place. The default handling is skipped, as
    // it would put the focus on the window itself.
    case WM_ACTIVATE:
      if (LOWORD(wParam) == WA_INACTIVE) {
        HWND focus = ::GetFocus();
        if (focus != nullptr && ::IsChild(window_, focus)) focus_ = focus;
      } else {
        if (focus_ == nullptr || !::IsWindowEnabled(focus_)) focus_ = ::GetNextDlgTabItem(window_, nullptr, FALSE);
        if (focus_ != nullptr) ::SetFocus(focus_);
      }
      return 0;
    // A nonzero lParam means wParam is the control's handle; otherwise wParam is the direction,
    // nonzero for the previous control.
    case WM_NEXTDLGCTL:
      // As a dialog does it: the next or previous control in tab order, or the one given.
      MoveFocus(lParam != 0 ? reinterpret_cast<HWND>(wParam)
                            : ::GetNextDlgTabItem(window_, ::GetFocus(), static_cast<BOOL>(wParam)));
      return 0;
    case WM_SIZE:
      if (wParam != SIZE_MINIMIZED) Relayout();
      return 0;
    case WM_HSCROLL:
    case WM_VSCROLL:
      // lParam is zero for the window's own bars and holds a handle when a scroll bar control
      // sends the message.
      if (lParam == 0) Scroll(message == WM_HSCROLL ? SB_HORZ : SB_VERT, LOWORD(wParam));
      return 0;
    case WM_DPICHANGED: DpiChanged(HIWORD(wParam), *reinterpret_cast<const RECT*>(lParam)); return 0;
    default: return ::DefWindowProcW(window_, message, wParam, lParam);
  }
}

// Finds the top-level window above the message's target. Other windows may keep anything in their
// user data, so it is only compared with null here, and the class name decides whether the window
// is one of ours before IsDialogMessageW may take the key.
bool TWin32Window::TranslateDialogKeys(MSG& message) {
  if (message.hwnd == nullptr) return false;
  HWND root = ::GetAncestor(message.hwnd, GA_ROOT);
  if (root == nullptr || WindowOf(root) == nullptr) return false;
  wchar_t className[64] = {};
  ::GetClassNameW(root, className, 64);
  return std::wstring_view(className) == kWindowClass && ::IsDialogMessageW(root, &message);
}

void TWin32Window::SetWindowTitle(const std::string& title) { ::SetWindowTextW(window_, Widen(title).c_str()); }

void TWin32Window::Show() {
  ::ShowWindow(window_, SW_SHOW);
  ::SetForegroundWindow(window_);
}

// In an inactive window the control is only remembered; WM_ACTIVATE sets the focus later.
void TWin32Window::FocusControl(HWND control) {
  focus_ = control;
  if (::GetActiveWindow() == window_) ::SetFocus(control);
}

void TWin32Window::MoveFocus(HWND control) {
  if (control == nullptr) return;
  ::SetFocus(control);
  // An edit's text is selected when Tab brings the focus to it.
  if (::SendMessageW(control, WM_GETDLGCODE, 0, 0) & DLGC_HASSETSEL) ::SendMessageW(control, EM_SETSEL, 0, -1);
}

// Climbs from the control through its enclosing group boxes; one disabled link is enough for
// false. A control without an entry was never put in a group nor switched, and ends the climb as
// usable.
bool TWin32Window::Usable(HWND control) const {
  for (HWND current = control; current != nullptr;) {
    const auto found = states_.find(current);
    if (found == states_.end()) return true;
    if (!found->second.enabled) return false;
    current = found->second.group;
  }
  return true;
}

// Moves the focus away before disabling, since a disabled window would keep it and swallow the
// keys. Then it repeats for the members of a group box, nested ones included. If the focus lands
// on a member that is disabled later in the loop, that member's turn moves it on again.
void TWin32Window::ApplyEnabled(HWND control) {
  const bool usable = Usable(control);
  // A control that becomes unusable while it has the focus hands it on, as in a dialog.
  if (!usable && ::GetFocus() == control) MoveFocus(::GetNextDlgTabItem(window_, control, FALSE));
  ::EnableWindow(control, usable ? TRUE : FALSE);
  for (const auto& [member, state] : states_)
    if (state.group == control) ApplyEnabled(member);
}

void TWin32Window::EnableControl(HWND control, bool enabled) {
  if (control == nullptr) return;
  // Only the control's own wish is stored. A control switched off inside a group stays off when
  // the group is disabled and enabled again.
  states_[control].enabled = enabled;
  ApplyEnabled(control);
}

void TWin32Window::SetToolTip(HWND control, const std::string& text) {
  if (toolTips_ == nullptr) {
    toolTips_ = ::CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX,
                                  CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, window_, nullptr,
                                  ::GetModuleHandleW(nullptr), nullptr);
    // Long explanations wrap instead of running across the screen.
    ::SendMessageW(toolTips_, TTM_SETMAXTIPWIDTH, 0, ScaleToDpi(400, dpi_));
  }
  std::wstring wide = Widen(text);
  TTTOOLINFOW tool{};
  tool.cbSize = sizeof(tool);
  // uId is a control's handle, and the tool tip watches that control's mouse messages itself, so
  // nothing has to relay them.
  tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
  tool.hwnd = window_;
  tool.uId = reinterpret_cast<UINT_PTR>(control);
  tool.lpszText = wide.data();
  ::SendMessageW(toolTips_, TTM_DELTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
  // The old entry was removed just before, so a new text replaces it and an empty one leaves the
  // control without a tip.
  if (!wide.empty()) ::SendMessageW(toolTips_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
}

void TWin32Window::OpenGroup(HWND group) { openGroups_.push_back(group); }

void TWin32Window::CloseGroup() {
  if (!openGroups_.empty()) openGroups_.pop_back();
}

void TWin32Window::Hide() { ::ShowWindow(window_, SW_HIDE); }

bool TWin32Window::Visible() const { return window_ != nullptr && ::IsWindowVisible(window_); }

void TWin32Window::CenterOnScreen() {
  RECT frame{};
  ::GetWindowRect(window_, &frame);
  MONITORINFO monitor{};
  monitor.cbSize = sizeof(monitor);
  if (!::GetMonitorInfoW(::MonitorFromWindow(window_, MONITOR_DEFAULTTOPRIMARY), &monitor)) return;
  const RECT& area = monitor.rcWork;
  const int width = frame.right - frame.left, height = frame.bottom - frame.top;
  // A work area 1920 wide and a window 1000 wide give an offset of 460. A window larger than the
  // area starts at its left or top edge, so the title bar stays in reach.
  const int x = area.left + std::max(0L, (area.right - area.left - width) / 2);
  const int y = area.top + std::max(0L, (area.bottom - area.top - height) / 2);
  ::SetWindowPos(window_, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void TWin32Window::FinishLayout() {
  const SIZE designed = layout_.Designed();
  RECT frame{0, 0, ScaleToDpi(designed.cx, dpi_), ScaleToDpi(designed.cy, dpi_)};
  ::AdjustWindowRectExForDpi(&frame, style_, FALSE, WS_EX_CONTROLPARENT, dpi_);
  ApplyFonts();
  ::SetWindowPos(window_, nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  // Needed even after the resize: if the size was already right, no WM_SIZE came.
  Relayout();
  CenterOnScreen();
}

SIZE TWin32Window::ClientPixels() const {
  RECT client{};
  ::GetClientRect(window_, &client);
  return {client.right - client.left, client.bottom - client.top};
}

void TWin32Window::Relayout() {
  if (window_ == nullptr) return;
  SIZE client = ClientPixels();
  if (layout_.Scrolls()) {
    UpdateScrollBars(client, layout_.LaidOutSize(dpi_, client));
    client = ClientPixels();  // a scroll bar takes room from the client area
  }
  const SIZE laidOut = layout_.LaidOutSize(dpi_, client);
  // Growing the window shrinks the scroll range: with 900 pixels of content and 600 visible, an
  // offset of 400 is cut to 300.
  scroll_.x = std::clamp<LONG>(scroll_.x, 0, std::max<LONG>(0, laidOut.cx - client.cx));
  scroll_.y = std::clamp<LONG>(scroll_.y, 0, std::max<LONG>(0, laidOut.cy - client.cy));
  layout_.Apply(dpi_, client, scroll_);
  ::InvalidateRect(window_, nullptr, TRUE);
}

void TWin32Window::UpdateScrollBars(SIZE client, SIZE laidOut) {
  auto update = [this](int bar, LONG content, LONG visible, LONG position) {
    SCROLLINFO info{};
    info.cbSize = sizeof(info);
    info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    info.nMin = 0;
    // The range is inclusive. Content of 600 with 600 visible gives 0 to 599 and a page of 600,
    // and the system hides a bar whose page covers its range.
    info.nMax = content - 1;
    info.nPage = static_cast<UINT>(std::max(0L, visible));
    info.nPos = position;
    ::SetScrollInfo(window_, bar, &info, TRUE);
  };
  update(SB_HORZ, laidOut.cx, client.cx, scroll_.x);
  update(SB_VERT, laidOut.cy, client.cy, scroll_.y);
}

void TWin32Window::Scroll(int bar, WORD request) {
  SCROLLINFO info{};
  info.cbSize = sizeof(info);
  info.fMask = SIF_ALL;
  if (!::GetScrollInfo(window_, bar, &info)) return;
  int position = info.nPos;
  const int line = ScaleToDpi(kScrollLine, dpi_);
  switch (request) {
    case SB_LINEUP: position -= line; break;
    case SB_LINEDOWN: position += line; break;
    case SB_PAGEUP: position -= static_cast<int>(info.nPage); break;
    case SB_PAGEDOWN: position += static_cast<int>(info.nPage); break;
    case SB_THUMBTRACK:
    // Taken from the scroll info, as the message itself carries only 16 bits of the position.
    case SB_THUMBPOSITION: position = info.nTrackPos; break;
    case SB_TOP: position = info.nMin; break;
    case SB_BOTTOM: position = info.nMax; break;
    default: return;
  }
  // The last position shows the final page: 899 - 600 + 1 = 300 for 900 pixels of content, the
  // same limit as in Relayout. SB_BOTTOM is cut to it as well.
  position = std::clamp(position, info.nMin, std::max(info.nMin, info.nMax - static_cast<int>(info.nPage) + 1));
  (bar == SB_HORZ ? scroll_.x : scroll_.y) = position;
  info.fMask = SIF_POS;
  info.nPos = position;
  ::SetScrollInfo(window_, bar, &info, TRUE);
  layout_.Apply(dpi_, ClientPixels(), scroll_);
  ::InvalidateRect(window_, nullptr, TRUE);
}

// dpi_ changes first, because the fonts and the WM_SIZE caused by the resize already work with it.
void TWin32Window::DpiChanged(UINT dpi, const RECT& suggested) {
  // The system suggests the frame for the new DPI; the controls and fonts follow it.
  dpi_ = dpi;
  ApplyFonts();
  ::SetWindowPos(window_, nullptr, suggested.left, suggested.top, suggested.right - suggested.left,
                 suggested.bottom - suggested.top, SWP_NOZORDER | SWP_NOACTIVATE);
  Relayout();
}

// Controls with equal specs share a font: specs and fonts_ grow together, so a spec's index is
// also its font's. The old fonts live in a local until the function ends, when no control uses
// them any more.
void TWin32Window::ApplyFonts() {
  // Made anew for the DPI, set on every control, and only then the old ones freed.
  std::vector<TFont> previous = std::move(fonts_);
  fonts_.clear();
  std::vector<TFontSpec> specs;
  for (const TControlFont& entry : controlFonts_) {
    auto found = std::find(specs.begin(), specs.end(), entry.spec);
    if (found == specs.end()) {
      specs.push_back(entry.spec);
      fonts_.push_back(MakeFont(entry.spec, dpi_));
      // push_back may have moved the elements, so the iterator is taken afresh.
      found = specs.end() - 1;
    }
    ::SendMessageW(entry.control, WM_SETFONT, reinterpret_cast<WPARAM>(fonts_[found - specs.begin()].get()), TRUE);
  }
}

// The kinds of controls a window is built from (TWin32Window's Add… members).

#include <windows.h>
// The headers below need <windows.h> before them.
#include <commctrl.h>

#include "platform/win32/WideText.h"
#include "windows/win32/Window.h"

namespace {

// Every control the keyboard reaches is a group of its own, so the arrow keys stay inside it.
constexpr DWORD kFocusable = WS_TABSTOP | WS_GROUP;

}  // namespace

// Makes the control with no size and enters it for the layout, the enclosing group and the fonts;
// FinishLayout gives it its place and font. For a child window the menu argument holds the
// control's id. On failure it returns null and enters nothing.
HWND TWin32Window::AddControl(const wchar_t* className, const std::string& text, DWORD style, int id, TDesignRect rect,
                              unsigned anchors, DWORD exStyle) {
  HWND control =
      ::CreateWindowExW(exStyle, className, Widen(text).c_str(), WS_CHILD | WS_VISIBLE | style, 0, 0, 0, 0, window_,
                        reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), ::GetModuleHandleW(nullptr), nullptr);
  if (control == nullptr) return nullptr;
  layout_.Add(control, rect, anchors);
  // The innermost open group owns the control. A group box made inside another gets an owner too,
  // which is how Usable can climb.
  if (!openGroups_.empty()) states_[control].group = openGroups_.back();
  controlFonts_.push_back({control, TFontSpec{}});
  return control;
}

// Changes only the entry; the control shows the font after the next ApplyFonts, so this belongs
// before FinishLayout.
void TWin32Window::SetControlFont(HWND control, TFontSpec spec) {
  for (TControlFont& entry : controlFonts_)
    if (entry.control == control) entry.spec = spec;
}

HWND TWin32Window::AddLabel(const std::string& text, TDesignRect rect, unsigned anchors, DWORD align) {
  // No "&" mnemonics in labels: their texts are shown as they are.
  return AddControl(WC_STATICW, text, align | SS_NOPREFIX, -1, rect, anchors);
}

HWND TWin32Window::AddButton(int id, const std::string& caption, TDesignRect rect, unsigned anchors) {
  return AddControl(WC_BUTTONW, caption, BS_PUSHBUTTON | kFocusable, id, rect, anchors);
}

// The style gives the look, while the stored id is what DM_GETDEFID answers. A second call
// replaces that id.
HWND TWin32Window::AddDefaultButton(int id, const std::string& caption, TDesignRect rect, unsigned anchors) {
  SetDefaultButton(id);
  return AddControl(WC_BUTTONW, caption, BS_DEFPUSHBUTTON | kFocusable, id, rect, anchors);
}

// The box toggles itself before it notifies, so OnCommand finds the new state.
HWND TWin32Window::AddCheckBox(int id, const std::string& caption, TDesignRect rect, unsigned anchors) {
  return AddControl(WC_BUTTONW, caption, BS_AUTOCHECKBOX | kFocusable, id, rect, anchors);
}

// Makes the frame only; controls become members once the caller passes the handle to OpenGroup. It
// is no tab stop.
HWND TWin32Window::AddGroup(int id, const std::string& caption, TDesignRect rect, unsigned anchors) {
  return AddControl(WC_BUTTONW, caption, BS_GROUPBOX, id, rect, anchors);
}

HWND TWin32Window::AddEdit(int id, TDesignRect rect, unsigned anchors) {
  return AddControl(WC_EDITW, "", ES_AUTOHSCROLL | kFocusable, id, rect, anchors, WS_EX_CLIENTEDGE);
}

HWND TWin32Window::AddPasswordEdit(int id, TDesignRect rect, unsigned anchors) {
  HWND edit = AddControl(WC_EDITW, "", ES_AUTOHSCROLL | ES_PASSWORD | kFocusable, id, rect, anchors, WS_EX_CLIENTEDGE);
  ::SendMessageW(edit, EM_SETPASSWORDCHAR, L'*', 0);
  return edit;
}

HWND TWin32Window::AddMemo(int id, TDesignRect rect, unsigned anchors, bool wrap, bool readOnly) {
  // ES_WANTRETURN makes Enter start a new line here instead of pressing the default button.
  DWORD style = ES_MULTILINE | ES_WANTRETURN | ES_AUTOVSCROLL | WS_VSCROLL | kFocusable;
  // A multi-line edit wraps its lines unless it may scroll sideways.
  if (!wrap) style |= ES_AUTOHSCROLL | WS_HSCROLL;
  if (readOnly) style |= ES_READONLY;
  HWND memo = AddControl(WC_EDITW, "", style, id, rect, anchors, WS_EX_CLIENTEDGE);
  ::SendMessageW(memo, EM_SETLIMITTEXT, 0, 0);  // no 32 KB limit on a mail's text
  return memo;
}

HWND TWin32Window::AddComboBox(int id, TDesignRect rect, unsigned anchors, bool editable) {
  // The height includes the dropped-down list.
  rect.height += 150;
  // rect is a copy, so a field designed 24 high becomes 174 here without changing the caller's
  // rectangle.
  const DWORD kind = editable ? CBS_DROPDOWN | CBS_AUTOHSCROLL : CBS_DROPDOWNLIST;
  return AddControl(WC_COMBOBOXW, "", kind | WS_VSCROLL | kFocusable, id, rect, anchors);
}

HWND TWin32Window::AddListBox(int id, TDesignRect rect, unsigned anchors, bool multiSelect) {
  // LBS_NOINTEGRALHEIGHT keeps the height from the layout instead of cutting it to whole items.
  DWORD style = LBS_NOTIFY | LBS_NOINTEGRALHEIGHT | WS_VSCROLL | WS_HSCROLL | kFocusable;
  if (multiSelect) style |= LBS_EXTENDEDSEL;
  return AddControl(WC_LISTBOXW, "", style, id, rect, anchors, WS_EX_CLIENTEDGE);
}

// Its window class exists only after InitCommonControlsEx, which the front end's constructor
// calls. The keyboard skips it.
HWND TWin32Window::AddProgressBar(int id, TDesignRect rect, unsigned anchors) {
  return AddControl(PROGRESS_CLASSW, "", 0, id, rect, anchors);
}

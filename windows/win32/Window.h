#pragma once
// A top-level window of the program and the controls in it: made hidden with the designed
// client size at the DPI of its monitor, its controls laid out from their designed rectangles
// (ControlLayout) and re-scaled, with their fonts, when the window moves to a monitor of
// another DPI. The keyboard works as in a dialog: Tab in creation order, the "&" letters with
// Alt, Enter for the default button and Escape for the window's cancel command.
#include <windows.h>

#include <map>
#include <string>
#include <vector>

#include "windows/win32/ControlLayout.h"
#include "windows/win32/Fonts.h"

class TWin32Window {
 public:
  TWin32Window(const TWin32Window&) = delete;
  TWin32Window& operator=(const TWin32Window&) = delete;
  virtual ~TWin32Window();

  HWND Handle() const { return window_; }
  void SetWindowTitle(const std::string& title);
  // Shows the window and brings it to the front.
  void Show();
  void Hide();
  bool Visible() const;
  void CenterOnScreen();
  // The control that has the focus whenever the window is activated, until the user moves it.
  void FocusControl(HWND control);

  // The controls, in tab order. Captions may hold "&" before the mnemonic letter. Controls made
  // between OpenGroup and CloseGroup belong to that group box: disabling it disables them.
  HWND AddLabel(const std::string& text, TDesignRect rect, unsigned anchors, DWORD align = SS_LEFT);
  HWND AddButton(int id, const std::string& caption, TDesignRect rect, unsigned anchors);
  // The button Enter presses.
  HWND AddDefaultButton(int id, const std::string& caption, TDesignRect rect, unsigned anchors);
  HWND AddCheckBox(int id, const std::string& caption, TDesignRect rect, unsigned anchors);
  HWND AddGroup(int id, const std::string& caption, TDesignRect rect, unsigned anchors);
  HWND AddEdit(int id, TDesignRect rect, unsigned anchors);
  HWND AddPasswordEdit(int id, TDesignRect rect, unsigned anchors);
  // Multi-line, with a vertical scroll bar; wrapped lines or a horizontal scroll bar.
  HWND AddMemo(int id, TDesignRect rect, unsigned anchors, bool wrap, bool readOnly);
  // A drop-down list; editable: the user may type text that is no item.
  HWND AddComboBox(int id, TDesignRect rect, unsigned anchors, bool editable);
  HWND AddListBox(int id, TDesignRect rect, unsigned anchors, bool multiSelect);
  HWND AddProgressBar(int id, TDesignRect rect, unsigned anchors);
  void OpenGroup(HWND group);
  void CloseGroup();
  // A face of its own for a control made above.
  void SetControlFont(HWND control, TFontSpec spec);

  // A control's own enabled state; it is usable only while its groups are enabled too. The
  // focus moves on from a control that becomes unusable.
  void EnableControl(HWND control, bool enabled);
  void SetToolTip(HWND control, const std::string& text);
  void MoveFocus(HWND control);

  // For the message loop: whether the message is one of this program's windows' keyboard
  // navigation (then it has been handled).
  static bool TranslateDialogKeys(MSG& message);

 protected:
  struct TFrame {
    DWORD style;          // WS_OVERLAPPEDWINDOW for a resizable window, else a fixed dialog frame
    SIZE designedClient;  // 96-DPI pixels
    SIZE minimum;         // below it the window scrolls; 0 x 0 for a window that is never smaller
    HWND owner = nullptr;
  };
  explicit TWin32Window(const TFrame& frame);

  // Makes the window's size fit its design at the current DPI; call once the controls are there.
  void FinishLayout();
  // The id Enter sends when the focus is on no button.
  void SetDefaultButton(int id) { defaultId_ = id; }

  // A control's notification (BN_CLICKED, EN_CHANGE, CBN_SELCHANGE …), or IDOK / IDCANCEL
  // from the keyboard.
  virtual void OnCommand(int id, int code, HWND control) = 0;
  // The close box (or Alt+F4); the window stays unless the override hides it.
  virtual void OnClose() = 0;
  // Messages of a window's own; the rest go to the default handling.
  virtual LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam);

  UINT Dpi() const { return dpi_; }

 private:
  static LRESULT CALLBACK WindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  HWND AddControl(const wchar_t* className, const std::string& text, DWORD style, int id, TDesignRect rect,
                  unsigned anchors, DWORD exStyle = 0);
  SIZE ClientPixels() const;
  void Relayout();
  void ApplyFonts();
  void UpdateScrollBars(SIZE client, SIZE laidOut);
  void Scroll(int bar, WORD request);
  void DpiChanged(UINT dpi, const RECT& suggested);
  bool Usable(HWND control) const;
  void ApplyEnabled(HWND control);

  struct TControlFont {
    HWND control;
    TFontSpec spec;
  };
  struct TControlState {
    HWND group = nullptr;  // the group box it belongs to
    bool enabled = true;   // its own state
  };

  HWND window_ = nullptr;
  TControlLayout layout_;
  DWORD style_;
  UINT dpi_ = 96;
  POINT scroll_{0, 0};
  int defaultId_ = 0;
  HWND focus_ = nullptr;  // given back on activation, as a dialog does
  HWND toolTips_ = nullptr;
  std::vector<HWND> openGroups_;
  std::map<HWND, TControlState> states_;
  std::vector<TControlFont> controlFonts_;
  std::vector<TFont> fonts_;  // those in use at the current DPI
};

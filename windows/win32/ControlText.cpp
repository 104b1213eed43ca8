/*
 * Reads and writes standard Win32 controls by handle and keeps no state of its own. KindOf finds
 * out what a handle is, and the item functions use that to choose between the combo box and list
 * box messages. Text is converted between narrow strings and the wide strings of Windows on the
 * way, and the memo functions add the translation of line ends on top.
 */
#include "windows/win32/ControlText.h"

#include <windows.h>
// The headers below need <windows.h> before them.
#include <commctrl.h>

#include "platform/win32/WideText.h"

namespace {

bool IsCombo(HWND control) { return KindOf(control) == TControlKind::ComboBox; }

// Such lists need other messages for reading and setting the selection than single-choice lists.
bool MultiSelect(HWND list) { return (::GetWindowLongW(list, GWL_STYLE) & (LBS_EXTENDEDSEL | LBS_MULTIPLESEL)) != 0; }

std::wstring ItemText(HWND control, int row) {
  const bool combo = IsCombo(control);
  const LRESULT length = ::SendMessageW(control, combo ? CB_GETLBTEXTLEN : LB_GETTEXTLEN, static_cast<WPARAM>(row), 0);
  // The control answers a row that does not exist with a negative error value.
  if (length < 0) return {};
  // One more than the length, as the control also writes a terminating null; it is cut off again
  // below.
  std::wstring text(static_cast<size_t>(length) + 1, L'\0');
  ::SendMessageW(control, combo ? CB_GETLBTEXT : LB_GETTEXT, static_cast<WPARAM>(row),
                 reinterpret_cast<LPARAM>(text.data()));
  text.resize(static_cast<size_t>(length));
  return text;
}

}  // namespace

TControlKind KindOf(HWND control) {
  wchar_t name[32] = {};
  if (control == nullptr || ::GetClassNameW(control, name, 32) == 0) return TControlKind::Other;
  const LONG style = ::GetWindowLongW(control, GWL_STYLE);
  if (::lstrcmpiW(name, WC_STATICW) == 0) return TControlKind::Label;
  if (::lstrcmpiW(name, WC_EDITW) == 0) return (style & ES_MULTILINE) ? TControlKind::Memo : TControlKind::Edit;
  if (::lstrcmpiW(name, WC_COMBOBOXW) == 0) return TControlKind::ComboBox;
  if (::lstrcmpiW(name, WC_LISTBOXW) == 0) return TControlKind::ListBox;
  if (::lstrcmpiW(name, PROGRESS_CLASSW) == 0) return TControlKind::ProgressBar;
  if (::lstrcmpiW(name, WC_BUTTONW) == 0) {
    // Push buttons, check boxes and group boxes share one window class and differ in the low style
    // bits. Types not listed here, radio buttons among them, count as Button.
    switch (style & BS_TYPEMASK) {
      case BS_GROUPBOX: return TControlKind::Group;
      case BS_CHECKBOX:
      case BS_AUTOCHECKBOX: return TControlKind::CheckBox;
      default: return TControlKind::Button;
    }
  }
  return TControlKind::Other;
}

void SetControlText(HWND control, const std::string& text) { ::SetWindowTextW(control, Widen(text).c_str()); }

std::string ControlText(HWND control) {
  const int length = ::GetWindowTextLengthW(control);
  std::wstring text(static_cast<size_t>(length) + 1, L'\0');
  // The length asked for beforehand can be larger than the text, so the count actually copied
  // decides the final size.
  text.resize(static_cast<size_t>(::GetWindowTextW(control, text.data(), length + 1)));
  return Narrow(text);
}

// A multi-line edit control breaks lines at CR LF, so each line feed gets a carriage return:
// "a\nb" is stored as "a\r\nb".
void SetMemoText(HWND memo, const std::string& text) {
  std::string crlf;
  crlf.reserve(text.size());
  for (char c : text) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  SetControlText(memo, crlf);
}

std::string MemoText(HWND memo) {
  const std::string text = ControlText(memo);
  std::string plain;
  plain.reserve(text.size());
  // Drops just the one carriage return directly before a line feed, the reverse of SetMemoText; a
  // carriage return elsewhere is kept.
  for (size_t i = 0; i < text.size(); ++i)
    if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) plain += text[i];
  return plain;
}

void SetMemoLines(HWND memo, const std::vector<std::string>& lines) {
  std::string text;
  // The separator goes before each line but the first, so the text has no trailing line break, and
  // an empty list clears the memo.
  for (size_t i = 0; i < lines.size(); ++i) text += (i == 0 ? "" : "\n") + lines[i];
  SetMemoText(memo, text);
}

void SetChecked(HWND checkBox, bool checked) {
  ::SendMessageW(checkBox, BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
}

// A third, indeterminate state would read as not checked.
bool Checked(HWND checkBox) { return ::SendMessageW(checkBox, BM_GETCHECK, 0, 0) == BST_CHECKED; }

void SetItemsOf(HWND control, const std::vector<std::string>& items) {
  const bool combo = IsCombo(control);
  // The edit part of a combo box keeps its text, as the items are replaced under it.
  const std::string text = combo ? ControlText(control) : std::string();
  ::SendMessageW(control, WM_SETREDRAW, FALSE, 0);
  ::SendMessageW(control, combo ? CB_RESETCONTENT : LB_RESETCONTENT, 0, 0);
  for (const std::string& item : items)
    ::SendMessageW(control, combo ? CB_ADDSTRING : LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(Widen(item).c_str()));
  // Resetting the content has emptied the edit part. The selection is not restored, so callers
  // choose a row again if they need one.
  if (combo) SetControlText(control, text);
  ::SendMessageW(control, WM_SETREDRAW, TRUE, 0);
  ::InvalidateRect(control, nullptr, TRUE);
}

// Row -1 appends at the end.
void InsertItemOf(HWND control, int row, const std::string& text) {
  ::SendMessageW(control, IsCombo(control) ? CB_INSERTSTRING : LB_INSERTSTRING, static_cast<WPARAM>(row),
                 reinterpret_cast<LPARAM>(Widen(text).c_str()));
}

void RemoveItemOf(HWND control, int row) {
  ::SendMessageW(control, IsCombo(control) ? CB_DELETESTRING : LB_DELETESTRING, static_cast<WPARAM>(row), 0);
}

std::vector<int> SelectedRowsOf(HWND control) {
  // A combo box or single-choice list yields one row or none.
  if (IsCombo(control) || !MultiSelect(control)) {
    const int current = CurrentItem(control);
    return current >= 0 ? std::vector<int>{current} : std::vector<int>{};
  }
  const int count = static_cast<int>(::SendMessageW(control, LB_GETSELCOUNT, 0, 0));
  if (count <= 0) return {};
  std::vector<int> rows(static_cast<size_t>(count));
  const int found = static_cast<int>(
      ::SendMessageW(control, LB_GETSELITEMS, static_cast<WPARAM>(count), reinterpret_cast<LPARAM>(rows.data())));
  // An error result is negative and becomes an empty list.
  rows.resize(static_cast<size_t>(found < 0 ? 0 : found));
  return rows;
}

int CurrentItem(HWND control) {
  switch (KindOf(control)) {
    case TControlKind::ComboBox: return static_cast<int>(::SendMessageW(control, CB_GETCURSEL, 0, 0));
    case TControlKind::ListBox:
      // With multiple selection this is the row with the focus caret, which need not be selected;
      // SelectedRowsOf gives the selected ones.
      return static_cast<int>(::SendMessageW(control, MultiSelect(control) ? LB_GETCARETINDEX : LB_GETCURSEL, 0, 0));
    default: return -1;
  }
}

// Row -1 clears the selection. A multiple-choice list does not take LB_SETCURSEL, so it is first
// deselected as a whole, where -1 stands for all rows, and then the one row is selected.
void SetCurrentItem(HWND control, int row) {
  if (IsCombo(control)) {
    ::SendMessageW(control, CB_SETCURSEL, static_cast<WPARAM>(row), 0);
  } else if (MultiSelect(control)) {
    ::SendMessageW(control, LB_SETSEL, FALSE, -1);
    if (row >= 0) ::SendMessageW(control, LB_SETSEL, TRUE, row);
    ::SendMessageW(control, LB_SETCARETINDEX, static_cast<WPARAM>(row), FALSE);
  } else {
    ::SendMessageW(control, LB_SETCURSEL, static_cast<WPARAM>(row), 0);
  }
}

void SyncComboText(HWND combo) {
  const int current = CurrentItem(combo);
  // Without a chosen row the typed text stays as it is.
  if (current >= 0) ::SetWindowTextW(combo, ItemText(combo, current).c_str());
}

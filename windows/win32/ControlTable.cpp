/*
 * Keeps a window's controls in a table by index and translates between the logic's requests and
 * Win32 notifications. Setters that alter a value go through ChangeQuietly, which silences Command
 * while the control is changed and reports a real difference afterwards. User actions arrive
 * through Command, which turns the id back into an index and calls the matching hook.
 */
#include "windows/win32/ControlTable.h"

#include <windows.h>
// The headers below need <windows.h> before them.
#include <commctrl.h>

#include "windows/win32/ControlText.h"
#include "windows/win32/Window.h"

// Some messages notify the parent at once, as setting an edit's text does, while others such as
// BM_SETCHECK send nothing. Comparing the value before and after gives one report in both cases:
// moving a choice from 2 to 0 reports once, from 2 to 2 not at all. The flag is cleared before the
// report, so the hook may change controls itself.
template <class Read, class Apply>
void TWin32ControlTable::ChangeQuietly(int index, Read read, Apply apply) {
  const auto before = read();
  quiet_ = true;
  apply();
  quiet_ = false;
  if (read() != before) Report(changed, index);
}

void TWin32ControlTable::Report(const std::function<void(int)>& hook, int index) {
  // Hooks are empty until the window sets them; changes before that pass silently.
  if (hook) hook(index);
}

void TWin32ControlTable::Register(int index, HWND control) {
  // Indexes may arrive in any order; gaps hold null until their control is registered.
  if (index >= static_cast<int>(controls_.size())) controls_.resize(static_cast<size_t>(index) + 1, nullptr);
  controls_[static_cast<size_t>(index)] = control;
}

HWND TWin32ControlTable::Control(int index) const {
  return index >= 0 && index < static_cast<int>(controls_.size()) ? controls_[static_cast<size_t>(index)] : nullptr;
}

void TWin32ControlTable::SetText(int index, const std::string& text) {
  HWND control = Control(index);
  ChangeQuietly(
      index, [&] { return Text(index); },
      [&] {
        if (KindOf(control) == TControlKind::Memo)
          SetMemoText(control, text);
        else
          SetControlText(control, text);
      });
}

std::string TWin32ControlTable::Text(int index) const {
  HWND control = Control(index);
  return KindOf(control) == TControlKind::Memo ? MemoText(control) : ControlText(control);
}

void TWin32ControlTable::SetEnabled(int index, bool enabled) { window_.EnableControl(Control(index), enabled); }

void TWin32ControlTable::SetVisible(int index, bool visible) {
  ::ShowWindow(Control(index), visible ? SW_SHOWNA : SW_HIDE);
}

void TWin32ControlTable::SetToolTip(int index, const std::string& text) { window_.SetToolTip(Control(index), text); }

void TWin32ControlTable::SetFocus(int index) { window_.FocusControl(Control(index)); }

void TWin32ControlTable::SetChecked(int index, bool checked) {
  ChangeQuietly(
      index, [&] { return Checked(index); }, [&] { ::SetChecked(Control(index), checked); });
}

bool TWin32ControlTable::Checked(int index) const { return ::Checked(Control(index)); }

// The value compared is the selected row, not the items: refilling a list that had row 1 selected
// reports a change, refilling one without a selection does not.
void TWin32ControlTable::SetItems(int index, const std::vector<std::string>& items) {
  HWND control = Control(index);
  ChangeQuietly(
      index, [&] { return CurrentItem(control); }, [&] { SetItemsOf(control, items); });
}

void TWin32ControlTable::InsertItem(int index, int row, const std::string& text) {
  HWND control = Control(index);
  ChangeQuietly(
      index, [&] { return CurrentItem(control); }, [&] { InsertItemOf(control, row, text); });
}

void TWin32ControlTable::RemoveItem(int index, int row) {
  HWND control = Control(index);
  ChangeQuietly(
      index, [&] { return CurrentItem(control); }, [&] { RemoveItemOf(control, row); });
}

std::vector<int> TWin32ControlTable::SelectedRows(int index) const { return SelectedRowsOf(Control(index)); }

void TWin32ControlTable::SetCurrentIndex(int index, int current) {
  HWND control = Control(index);
  ChangeQuietly(
      index, [&] { return CurrentItem(control); }, [&] { SetCurrentItem(control, current); });
}

int TWin32ControlTable::CurrentIndex(int index) const { return CurrentItem(Control(index)); }

void TWin32ControlTable::SetMaximum(int index, int maximum) {
  ::SendMessageW(Control(index), PBM_SETRANGE32, 0, maximum);
}

void TWin32ControlTable::SetPosition(int index, int position) {
  ::SendMessageW(Control(index), PBM_SETPOS, static_cast<WPARAM>(position), 0);
}

bool TWin32ControlTable::Command(int id, int code) {
  const int index = id - firstId_;
  HWND control = Control(index);
  // An id outside the table, such as 2 with a first id of 500, gives no control, and the window
  // can try it elsewhere.
  if (control == nullptr) return false;
  // Still claimed as handled, though nothing is reported.
  if (quiet_) return true;
  // Notification codes overlap between classes, 5 being CBN_EDITCHANGE for a combo box but
  // LBN_KILLFOCUS for a list box, so the kind is settled before the code is read.
  switch (KindOf(control)) {
    case TControlKind::Button:
      if (code == BN_CLICKED) Report(clicked, index);
      break;
    case TControlKind::CheckBox:
      if (code == BN_CLICKED) Report(changed, index);
      break;
    case TControlKind::Edit:
    case TControlKind::Memo:
      if (code == EN_CHANGE) Report(changed, index);
      break;
    case TControlKind::ComboBox:
      if (code == CBN_SELCHANGE) {
        // The edit part shows the chosen item only after this notification: show it now, so
        // that the logic reads the text and the choice together.
        quiet_ = true;
        SyncComboText(control);
        quiet_ = false;
        Report(changed, index);
      } else if (code == CBN_EDITCHANGE) {
        // Typed text is already in the edit part here, so no syncing is needed.
        Report(changed, index);
      }
      break;
    case TControlKind::ListBox:
      if (code == LBN_SELCHANGE) Report(changed, index);
      break;
    default: break;
  }
  return true;
}

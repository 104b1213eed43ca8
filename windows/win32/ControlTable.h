#pragma once
// The controls of one window logic's view, by the index of the logic's enum, and what the
// logic asks of them (TWindowView): texts, items, choices, checks, enabled states. Changes the
// user makes are reported through the hooks; a change the logic makes is reported once too,
// when it changed the value, as the logic expects of every view.
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

class TWin32Window;

class TWin32ControlTable {
 public:
  // The controls' command ids are firstId + index.
  TWin32ControlTable(TWin32Window& window, int firstId) : window_(window), firstId_(firstId) {}

  int IdOf(int index) const { return firstId_ + index; }
  void Register(int index, HWND control);
  HWND Control(int index) const;

  void SetText(int index, const std::string& text);
  std::string Text(int index) const;
  void SetEnabled(int index, bool enabled);
  void SetVisible(int index, bool visible);
  void SetToolTip(int index, const std::string& text);
  void SetFocus(int index);
  void SetChecked(int index, bool checked);
  bool Checked(int index) const;
  void SetItems(int index, const std::vector<std::string>& items);
  void InsertItem(int index, int row, const std::string& text);
  void RemoveItem(int index, int row);
  std::vector<int> SelectedRows(int index) const;
  void SetCurrentIndex(int index, int current);
  int CurrentIndex(int index) const;
  void SetMaximum(int index, int maximum);
  void SetPosition(int index, int position);

  // A WM_COMMAND of the window: true when it came from one of these controls.
  bool Command(int id, int code);

  std::function<void(int index)> changed;  // a text, choice or check
  std::function<void(int index)> clicked;  // a push button

 private:
  // Runs the logic's change without the control's own notifications, then reports it once
  // when the value differs.
  template <class Read, class Apply>
  void ChangeQuietly(int index, Read read, Apply apply);
  void Report(const std::function<void(int)>& hook, int index);

  TWin32Window& window_;
  int firstId_;
  std::vector<HWND> controls_;
  bool quiet_ = false;
};

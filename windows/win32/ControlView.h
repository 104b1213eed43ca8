#pragma once
// The part of a window logic's view that every Win32 view shares: the controls, named by the
// logic's enum, do what the logic's TWindowView asks, and their events go to the logic's
// Changed and Clicked through the two hooks. A window view derives from TWin32Window and from
// this; a view whose controls sit in another's window (the OAuth part of the accounts dialog)
// from this alone.
#include <functional>
#include <string>
#include <vector>

#include "platform/UserInterface.h"
#include "windows/win32/ControlTable.h"
#include "windows/win32/MessageBoxes.h"
#include "windows/win32/Window.h"

template <class TControl, class TInterface>
class TWin32Controls : public TInterface {
 public:
  // The logic's event handlers; set once the logic exists.
  std::function<void(TControl)> changed;
  std::function<void(TControl)> clicked;

  void SetText(TControl c, const std::string& text) override { table_.SetText(Index(c), text); }
  std::string Text(TControl c) const override { return table_.Text(Index(c)); }
  void SetEnabled(TControl c, bool enabled) override { table_.SetEnabled(Index(c), enabled); }
  void SetVisible(TControl c, bool visible) override { table_.SetVisible(Index(c), visible); }
  void SetToolTip(TControl c, const std::string& text) override { table_.SetToolTip(Index(c), text); }
  void SetFocus(TControl c) override { table_.SetFocus(Index(c)); }
  void SetChecked(TControl c, bool checked) override { table_.SetChecked(Index(c), checked); }
  bool Checked(TControl c) const override { return table_.Checked(Index(c)); }
  void SetItems(TControl c, const std::vector<std::string>& items) override { table_.SetItems(Index(c), items); }
  void InsertItem(TControl c, int row, const std::string& text) override { table_.InsertItem(Index(c), row, text); }
  void RemoveItem(TControl c, int row) override { table_.RemoveItem(Index(c), row); }
  std::vector<int> SelectedRows(TControl c) const override { return table_.SelectedRows(Index(c)); }
  void SetCurrentIndex(TControl c, int index) override { table_.SetCurrentIndex(Index(c), index); }
  int CurrentIndex(TControl c) const override { return table_.CurrentIndex(Index(c)); }
  void SetMaximum(TControl c, int maximum) override { table_.SetMaximum(Index(c), maximum); }
  void SetPosition(TControl c, int position) override { table_.SetPosition(Index(c), position); }

  void SetTitle(const std::string& title) override { window_.SetWindowTitle(title); }
  // The notice and the question go through the process's user interface, the Win32 front end.
  void ShowMessageBox(const std::string& text, const std::string& caption) override {
    UserInterface().ShowMessageBox(text, caption);
  }
  bool AskYesNo(const std::string& text, const std::string& caption) override {
    return UserInterface().AskQuestion(text, caption, kStyleYesNo) == kAnswerYes;
  }
  void ShowPlainMessage(const std::string& text) override { ShowPlainBox(window_.Handle(), text); }

 protected:
  // The controls' command ids are firstId + the enum's value.
  TWin32Controls(TWin32Window& window, int firstId) : table_(window, firstId), window_(window) {
    table_.changed = [this](int index) {
      if (changed) changed(static_cast<TControl>(index));
    };
    table_.clicked = [this](int index) {
      if (clicked) clicked(static_cast<TControl>(index));
    };
  }

  static int Index(TControl c) { return static_cast<int>(c); }
  int Id(TControl c) const { return table_.IdOf(Index(c)); }
  HWND Control(TControl c) const { return table_.Control(Index(c)); }
  // Names the control made for c, so that the logic reaches it.
  HWND Name(TControl c, HWND control) {
    table_.Register(Index(c), control);
    return control;
  }
  // A WM_COMMAND of the window: true when it came from one of these controls.
  bool ControlCommand(int id, int code) { return table_.Command(id, code); }

 private:
  TWin32ControlTable table_;
  TWin32Window& window_;
};

#pragma once
// The generic part of a Qt window's view: its widgets by the window's control enum, the
// message boxes, and the widgets' signals forwarded to the window's logic.
#include <QWidget>
#include <map>
#include <string>
#include <vector>

#include "platform/UserInterface.h"
#include "windows/qt/MessageBoxes.h"
#include "windows/qt/QtControls.h"
#include "windows/qt/QtText.h"

template <class TControl, class TView>
class TQtView : public TView {
 public:
  void SetText(TControl control, const std::string& text) override { SetWidgetText(Widget(control), text); }
  std::string Text(TControl control) const override { return WidgetText(Widget(control)); }
  void SetEnabled(TControl control, bool enabled) override { Widget(control)->setEnabled(enabled); }
  void SetVisible(TControl control, bool visible) override { Widget(control)->setVisible(visible); }
  void SetToolTip(TControl control, const std::string& text) override { Widget(control)->setToolTip(ToQ(text)); }
  void SetFocus(TControl control) override { Widget(control)->setFocus(); }
  void SetChecked(TControl control, bool checked) override { SetWidgetChecked(Widget(control), checked); }
  bool Checked(TControl control) const override { return WidgetChecked(Widget(control)); }
  void SetItems(TControl control, const std::vector<std::string>& items) override {
    SetWidgetItems(Widget(control), items);
  }
  void InsertItem(TControl control, int row, const std::string& text) override {
    InsertWidgetItem(Widget(control), row, text);
  }
  void RemoveItem(TControl control, int row) override { RemoveWidgetItem(Widget(control), row); }
  std::vector<int> SelectedRows(TControl control) const override { return WidgetSelectedRows(Widget(control)); }
  void SetCurrentIndex(TControl control, int index) override { SetWidgetCurrentIndex(Widget(control), index); }
  int CurrentIndex(TControl control) const override { return WidgetCurrentIndex(Widget(control)); }
  void SetMaximum(TControl control, int maximum) override { SetWidgetMaximum(Widget(control), maximum); }
  void SetPosition(TControl control, int position) override { SetWidgetPosition(Widget(control), position); }

  void SetTitle(const std::string& title) override { window_->setWindowTitle(ToQ(title)); }

  // The notice and the question go through the process's user interface, the Qt front end.
  void ShowMessageBox(const std::string& text, const std::string& caption) override {
    UserInterface().ShowMessageBox(text, caption);
  }
  bool AskYesNo(const std::string& text, const std::string& caption) override {
    return UserInterface().AskQuestion(text, caption, kStyleYesNo) == kAnswerYes;
  }
  void ShowPlainMessage(const std::string& text) override { ::ShowPlainMessage(window_, text); }

 protected:
  explicit TQtView(QWidget* window) : window_(window) {}

  // Names a widget as the window's control; once each, before Connect.
  void Add(TControl control, QWidget* widget) { controls_[control] = widget; }
  // Forwards every named control's edits and presses to the logic, which outlives the widgets' signals.
  template <class TLogic>
  void Connect(TLogic& logic) {
    for (const auto& [control, widget] : controls_) {
      std::function<void()> changed, clicked;
      if constexpr (requires { logic.Changed(control); }) changed = [&logic, control] { logic.Changed(control); };
      if constexpr (requires { logic.Clicked(control); }) clicked = [&logic, control] { logic.Clicked(control); };
      ConnectWidget(widget, window_, changed, clicked);
    }
  }

 private:
  QWidget* Widget(TControl control) const { return controls_.at(control); }

  QWidget* window_;
  std::map<TControl, QWidget*> controls_;
};

#pragma once
// A view without a toolkit for the window logic's tests: every control is a record of what
// the logic set, every box is recorded and answered from a preset. The user's part is played
// by Type, Choose, Check and Press, which change a control and tell the logic, as a view does;
// a disabled control cannot be used, as on screen.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

struct TFakeBox {
  std::string kind;  // "notice", "question" or "plain"
  std::string text;
  std::string caption;
  bool operator==(const TFakeBox&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const TFakeBox& box) {
  return out << box.kind << " [" << box.caption << "] " << box.text;
}

struct TFakeControl {
  std::string text;
  bool enabled = true;
  bool visible = true;
  bool checked = false;
  std::string toolTip;
  std::vector<std::string> items;
  int current = -1;
  std::vector<int> selected;
  int maximum = 0;
  int position = 0;
};

template <class TControl, class TView>
class TFakeView : public TView {
 public:
  std::map<TControl, TFakeControl> controls;
  std::string title;
  std::vector<TFakeBox> boxes;
  bool answerYes = true;           // what questions get
  std::vector<std::string> calls;  // the window's own actions, by name

  TFakeControl& operator[](TControl control) { return controls[control]; }

  void SetText(TControl control, const std::string& text) override { controls[control].text = text; }
  std::string Text(TControl control) const override { return At(control).text; }
  void SetEnabled(TControl control, bool enabled) override { controls[control].enabled = enabled; }
  void SetVisible(TControl control, bool visible) override { controls[control].visible = visible; }
  void SetToolTip(TControl control, const std::string& text) override { controls[control].toolTip = text; }
  void SetFocus(TControl) override { calls.push_back("SetFocus"); }
  void SetChecked(TControl control, bool checked) override { controls[control].checked = checked; }
  bool Checked(TControl control) const override { return At(control).checked; }
  void SetItems(TControl control, const std::vector<std::string>& items) override {
    TFakeControl& c = controls[control];
    c.items = items;
    c.current = -1;
    c.selected.clear();
  }
  void InsertItem(TControl control, int row, const std::string& text) override {
    std::vector<std::string>& items = controls[control].items;
    ASSERT_TRUE(row >= 0 && row <= static_cast<int>(items.size())) << row;
    items.insert(items.begin() + row, text);
  }
  void RemoveItem(TControl control, int row) override {
    std::vector<std::string>& items = controls[control].items;
    ASSERT_TRUE(row >= 0 && row < static_cast<int>(items.size())) << row;
    items.erase(items.begin() + row);
  }
  std::vector<int> SelectedRows(TControl control) const override { return At(control).selected; }
  // As a combo box does, the current item's text becomes the control's text.
  void SetCurrentIndex(TControl control, int index) override {
    TFakeControl& c = controls[control];
    c.current = index;
    c.text = index >= 0 && index < static_cast<int>(c.items.size()) ? c.items[index] : "";
  }
  int CurrentIndex(TControl control) const override { return At(control).current; }
  void SetMaximum(TControl control, int maximum) override { controls[control].maximum = maximum; }
  void SetPosition(TControl control, int position) override { controls[control].position = position; }
  void SetTitle(const std::string& text) override { title = text; }
  void ShowMessageBox(const std::string& text, const std::string& caption) override {
    boxes.push_back({"notice", text, caption});
  }
  bool AskYesNo(const std::string& text, const std::string& caption) override {
    boxes.push_back({"question", text, caption});
    return answerYes;
  }
  void ShowPlainMessage(const std::string& text) override { boxes.push_back({"plain", text, ""}); }

  // The user's part.
  template <class TLogic>
  void Type(TLogic& logic, TControl control, const std::string& text) {
    if (!Usable(control)) return;
    controls[control].text = text;
    logic.Changed(control);
  }
  template <class TLogic>
  void Choose(TLogic& logic, TControl control, int index) {
    if (!Usable(control)) return;
    SetCurrentIndex(control, index);
    logic.Changed(control);
  }
  template <class TLogic>
  void Check(TLogic& logic, TControl control, bool checked) {
    if (!Usable(control)) return;
    controls[control].checked = checked;
    logic.Changed(control);
  }
  template <class TLogic>
  void Press(TLogic& logic, TControl control) {
    if (Usable(control)) logic.Clicked(control);
  }

 private:
  const TFakeControl& At(TControl control) const {
    static const TFakeControl untouched;
    const auto found = controls.find(control);
    return found == controls.end() ? untouched : found->second;
  }
  bool Usable(TControl control) {
    if (At(control).enabled) return true;
    ADD_FAILURE() << "control " << static_cast<int>(control) << " is disabled";
    return false;
  }
};

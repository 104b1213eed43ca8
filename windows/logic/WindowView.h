#pragma once
// What the window logic asks of a toolkit's window: the window's controls, named by the
// window's own enum, and the message boxes. Each toolkit implements it once per window; the
// logic never sees a widget. Texts are UTF-8; a multi-line text separates its lines with '\n'.
// A view reports the user's edits and presses to its logic (Changed, Clicked); whether it
// also reports the changes the logic makes itself does not matter to the logic.
#include <string>
#include <vector>

template <class TControl>
class TWindowView {
 public:
  virtual ~TWindowView() = default;

  // Edits, the multi-line text, labels and the edit field of a combo box.
  virtual void SetText(TControl control, const std::string& text) = 0;
  virtual std::string Text(TControl control) const = 0;
  // A disabled group disables what it holds.
  virtual void SetEnabled(TControl control, bool enabled) = 0;
  virtual void SetVisible(TControl control, bool visible) = 0;
  virtual void SetToolTip(TControl control, const std::string& text) = 0;
  virtual void SetFocus(TControl control) = 0;
  // Check boxes.
  virtual void SetChecked(TControl control, bool checked) = 0;
  virtual bool Checked(TControl control) const = 0;
  // Lists and combo boxes: their items, single items, the selected rows and the current
  // item (-1: none).
  virtual void SetItems(TControl control, const std::vector<std::string>& items) = 0;
  virtual void InsertItem(TControl control, int row, const std::string& text) = 0;
  virtual void RemoveItem(TControl control, int row) = 0;
  virtual std::vector<int> SelectedRows(TControl control) const = 0;
  virtual void SetCurrentIndex(TControl control, int index) = 0;
  virtual int CurrentIndex(TControl control) const = 0;
  // Progress bars count from 0 to their maximum.
  virtual void SetMaximum(TControl control, int maximum) = 0;
  virtual void SetPosition(TControl control, int position) = 0;

  virtual void SetTitle(const std::string& title) = 0;

  // The message boxes. A CR in a text breaks the line; texts are shown as they are, never
  // as markup. The notice and the question stay above every window and take the focus
  // (system-modal, in the foreground), with no icon; the question's default is Yes and
  // Escape answers No.
  virtual void ShowMessageBox(const std::string& text, const std::string& caption) = 0;
  virtual bool AskYesNo(const std::string& text, const std::string& caption) = 0;
  // The toolkit's simple message: the application's title as caption, one OK button, modal
  // to this window.
  virtual void ShowPlainMessage(const std::string& text) = 0;
};

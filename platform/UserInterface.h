#pragma once
// The one door through which the core reaches the user: message boxes, pending
// window messages and the view of a send run. The core never includes a window
// toolkit; the windows supply their own implementation, a run without a display
// uses the headless one, and tests use a recording one.
#include <cstdint>
#include <functional>
#include <string>

// Button identifiers and styles of the yes/no question, with the values callers rely on.
constexpr int kStyleYesNo = 4;
constexpr int kAnswerYes = 6;
constexpr int kAnswerNo = 7;

class TUserInterface {
 public:
  virtual ~TUserInterface() = default;

  // A box with the text, the caption and one OK button; returns when it is confirmed.
  // A CR in the text breaks the line.
  virtual void ShowMessageBox(const std::string& text, const std::string& caption) = 0;
  // A yes/no question; style is added to the box's own style; returns kAnswerYes or kAnswerNo.
  virtual int AskQuestion(const std::string& text, const std::string& caption, int style) = 0;
  // Lets the windows repaint and react (a close of the progress window among others).
  virtual void ProcessMessages() = 0;

  // The view of a send run: the main window is hidden and the progress window shown,
  // then closed again at the end.
  virtual void BeginSendRun() = 0;
  virtual void EndSendRun() = 0;
  // Status text and bar position of the progress view; processes pending messages too.
  virtual void ShowProgress(const std::string& text, int position) = 0;
  // Sets the bar's maximum and puts the bar back to 0.
  virtual void SetProgressMaximum(int64_t maximum) = 0;
  virtual void HideProgressBar() = 0;
  // What closing the progress window during a transfer does; an empty action clears it.
  virtual void SetCancelAction(std::function<void()> action) = 0;
};

// The implementation in use for this process. Set once at start-up (and by tests).
// (Not named UI: OpenSSL declares a type of that name.)
TUserInterface& UserInterface();
void SetUI(TUserInterface* ui);

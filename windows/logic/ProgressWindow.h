#pragma once
// The progress window of a send run: one status line and a progress bar. Closing it while a
// mail is in transfer runs the cancel action the send run has set.
#include <cstdint>
#include <functional>
#include <string>

#include "windows/logic/ProgressWindowView.h"

class TProgressWindow {
 public:
  // The view must outlive the logic.
  explicit TProgressWindow(TProgressWindowView& view);

  // The title and an empty status line; once, after the view has built its controls.
  void FormCreate();
  // Bar position when above 0 (a position beyond the maximum shows a full bar), then the
  // status text; then pending window messages are processed.
  void ShowProgress(const std::string& text, int position);
  // Sets the maximum and puts the bar back to 0.
  void SetProgressMaximum(int64_t maximum);
  // Hides the bar for the rest of the process.
  void HideProgressBar();
  void SetCancelAction(std::function<void()> action);
  // The window is closing: always allowed; during a transfer it cancels the mail first.
  void Closing();

 private:
  TProgressWindowView& view_;
  int maximum_ = 100;
  std::function<void()> cancelAction_;
};

/*
 * Shows a send run's progress and passes the closing of the window on to the cancel action.
 * maximum_ mirrors the bar's maximum, because ShowProgress limits positions to it.
 */
#include "windows/logic/ProgressWindow.h"

#include <algorithm>
#include <climits>

TProgressWindow::TProgressWindow(TProgressWindowView& view) : view_(view) {}

void TProgressWindow::FormCreate() {
  view_.SetTitle("Velquint - Übertragungsfortschritt");
  view_.SetMaximum(TProgressControl::ProgressBar1, maximum_);
  view_.SetPosition(TProgressControl::ProgressBar1, 0);
  view_.SetText(TProgressControl::lbStatus, "");
}

void TProgressWindow::ShowProgress(const std::string& text, int position) {
  // With a maximum of 100, position 130 fills the bar at 100; 0 or less leaves it where it is.
  if (position > 0) view_.SetPosition(TProgressControl::ProgressBar1, std::min(position, maximum_));
  view_.SetText(TProgressControl::lbStatus, text);
  // Closing, and with it the cancel action, can run inside this call.
  view_.ProcessMessages();
}

void TProgressWindow::SetProgressMaximum(int64_t maximum) {
  // The bar counts in int; sizes beyond that are out of the program's range anyway.
  maximum_ = static_cast<int>(std::clamp<int64_t>(maximum, 0, INT_MAX));
  view_.SetMaximum(TProgressControl::ProgressBar1, maximum_);
  view_.SetPosition(TProgressControl::ProgressBar1, 0);
}

void TProgressWindow::HideProgressBar() { view_.SetVisible(TProgressControl::ProgressBar1, false); }

void TProgressWindow::SetCancelAction(std::function<void()> action) { cancelAction_ = std::move(action); }

void TProgressWindow::Closing() {
  // Calling an empty std::function would throw.
  if (cancelAction_) cancelAction_();
}

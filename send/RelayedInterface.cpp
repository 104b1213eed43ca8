/*
 * Connection threads store text and boxes under the mutex; Serve takes them all out and shows them
 * on its caller's thread.
 */
#include "send/RelayedInterface.h"

void TRelayedInterface::ShowMessageBox(const std::string& text, const std::string& caption) {
  const std::lock_guard lock(mutex_);
  boxes_.emplace_back(text, caption);
}

void TRelayedInterface::ShowProgress(const std::string& text, int) {
  const std::lock_guard lock(mutex_);
  progress_ = text;
}

void TRelayedInterface::Serve(TUserInterface& ui) {
  std::optional<std::string> progress;
  std::deque<std::pair<std::string, std::string>> boxes;
  {
    // Only the swap holds the lock, so connections can go on posting while a box is open.
    const std::lock_guard lock(mutex_);
    progress.swap(progress_);
    boxes.swap(boxes_);
  }
  if (progress) ui.ShowProgress(*progress, 0);
  for (const auto& [text, caption] : boxes) ui.ShowMessageBox(text, caption);
  ui.ProcessMessages();
}

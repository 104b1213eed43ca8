#pragma once
// The user-interface door of the connections of a parallel run. They work on threads of their
// own while the windows belong to the run's thread, so what a connection shows is kept here
// and shown when the run's thread serves the door. With several mails under way at once no
// bar follows a single mail: only the status text and the message boxes are passed on.
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "platform/UserInterface.h"

class TRelayedInterface : public TUserInterface {
 public:
  // Kept for the run's thread; returns at once, so that a box never holds up a connection.
  void ShowMessageBox(const std::string& text, const std::string& caption) override;
  // A connection never asks; the answer is no.
  int AskQuestion(const std::string&, const std::string&, int) override { return kAnswerNo; }
  void ProcessMessages() override {}
  void BeginSendRun() override {}
  void EndSendRun() override {}
  // The latest text wins; the position is left to the run's thread.
  void ShowProgress(const std::string& text, int position) override;
  void SetProgressMaximum(int64_t) override {}
  void HideProgressBar() override {}
  void SetCancelAction(std::function<void()>) override {}

  // On the run's thread: shows what the connections showed since the last call, then lets
  // the windows react (a cancel among others).
  void Serve(TUserInterface& ui);

 private:
  std::mutex mutex_;
  std::optional<std::string> progress_;
  std::deque<std::pair<std::string, std::string>> boxes_;  // text, caption
};

#pragma once
// The front end of a run without a display: messages go to stderr as "Velquint: text"
// (none with /SILENT), questions are answered No, the progress is one updating line on a
// terminal, and there are no windows, so the interactive mode cannot run. The Windows desktop
// program shows its messages in boxes instead (TMessageBoxFrontEnd).
#include "app/FrontEnd.h"

class THeadlessFrontEnd : public TFrontEnd {
 public:
  // The flags tell whether the run is silent; they must outlive the front end. windowsMissing:
  // why the window mode cannot run although a display answered (LoadGuiFrontEnd), or on a
  // system without the windows.
  explicit THeadlessFrontEnd(const TRunFlags& flags, std::string windowsMissing = {})
      : flags_(flags), windowsMissing_(std::move(windowsMissing)) {}

  void ShowMessageBox(const std::string& text, const std::string& caption) override;
  int AskQuestion(const std::string& text, const std::string& caption, int style) override;
  void ProcessMessages() override {}
  void BeginSendRun() override {}
  void EndSendRun() override;
  void ShowProgress(const std::string& text, int position) override;
  void SetProgressMaximum(int64_t) override {}
  void HideProgressBar() override {}
  void SetCancelAction(std::function<void()>) override {}

  void CreateWindows() override {}
  void AccountsLoaded() override {}
  void SetTitles(const std::string&, const std::string&) override {}
  void RequestChanged() override {}
  // Says that the window mode needs a display, or why the windows could not be loaded; returns 1.
  int RunMessageLoop() override;
  bool HasWindows() const override { return false; }

 protected:
  const TRunFlags& Flags() const { return flags_; }

 private:
  const TRunFlags& flags_;
  std::string windowsMissing_;
  bool progressLineOpen_ = false;
};

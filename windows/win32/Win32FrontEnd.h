#pragma once
// The front end of the Windows desktop program: the four windows in Win32, the system's
// message boxes (none with /SILENT), the progress of a send run and the message loop. Where no
// window can be made (no desktop), a batch run still sends and shows its boxes.
#include <functional>
#include <memory>

#include "app/FrontEnd.h"
#include "app/MessageBoxFrontEnd.h"

class TWin32AccountsView;
class TWin32HelpView;
class TWin32MainView;
class TWin32ProgressView;

class TWin32FrontEnd final : public TFrontEnd {
 public:
  // The windows show and edit the run, which must outlive the front end.
  explicit TWin32FrontEnd(TRunContext& run);
  ~TWin32FrontEnd() override;

  void ShowMessageBox(const std::string& text, const std::string& caption) override;
  int AskQuestion(const std::string& text, const std::string& caption, int style) override;
  void ProcessMessages() override;
  void BeginSendRun() override;
  void EndSendRun() override;
  void ShowProgress(const std::string& text, int position) override;
  void SetProgressMaximum(int64_t maximum) override;
  void HideProgressBar() override;
  void SetCancelAction(std::function<void()> action) override;

  void CreateWindows() override;
  void AccountsLoaded() override;
  void SetTitles(const std::string& applicationTitle, const std::string& mainWindowTitle) override;
  void RequestChanged() override;
  int RunMessageLoop() override;
  bool BatchRun() const override { return run_.flags.batchMode; }

 private:
  // False where no window could be made (no desktop).
  bool WindowsMade() const;

  TRunContext& run_;
  TMessageBoxFrontEnd boxes_;  // the boxes and their /SILENT rule
  std::unique_ptr<TWin32MainView> main_;
  std::unique_ptr<TWin32AccountsView> accounts_;
  std::unique_ptr<TWin32HelpView> help_;
  std::unique_ptr<TWin32ProgressView> progress_;
};

#include "windows/win32/Win32FrontEnd.h"

#include <commctrl.h>
#include <windows.h>

#include <algorithm>

#include "app/Usage.h"
#include "windows/win32/HelpView.h"
#include "windows/win32/MainView.h"
#include "windows/win32/MessageLoop.h"
#include "windows/win32/ProgressView.h"

TWin32FrontEnd::TWin32FrontEnd(TRunContext& run) : run_(run), boxes_(run.flags) {
  INITCOMMONCONTROLSEX controls{sizeof(controls), ICC_STANDARD_CLASSES | ICC_PROGRESS_CLASS};
  ::InitCommonControlsEx(&controls);
}

TWin32FrontEnd::~TWin32FrontEnd() = default;

void TWin32FrontEnd::ShowMessageBox(const std::string& text, const std::string& caption) {
  TThreadWindowsDisabled modal;
  boxes_.ShowMessageBox(text, caption);
}

int TWin32FrontEnd::AskQuestion(const std::string& text, const std::string& caption, int style) {
  TThreadWindowsDisabled modal;
  return boxes_.AskQuestion(text, caption, style);
}

void TWin32FrontEnd::ProcessMessages() { ProcessPendingMessages(); }

void TWin32FrontEnd::CreateWindows() {
  main_ = std::make_unique<TWin32MainView>();
  help_ = std::make_unique<TWin32HelpView>(std::vector<std::string>{}, main_->Handle());
  progress_ = std::make_unique<TWin32ProgressView>();
  progress_->SetWindowTitle("Velquint - Übertragungsfortschritt");
  progress_->closed = [this] {
    if (cancelAction_) cancelAction_();
  };
}

void TWin32FrontEnd::AccountsLoaded() {}

void TWin32FrontEnd::SetTitles(const std::string&, const std::string& mainWindowTitle) {
  main_->SetWindowTitle(mainWindowTitle);
}

void TWin32FrontEnd::RequestChanged() {}

int TWin32FrontEnd::RunMessageLoop() {
  if (main_ == nullptr || main_->Handle() == nullptr) {
    ShowMessageBox(
        "Velquint kann hier kein Fenster öffnen. Ohne Fenster verschickt Velquint Mails nur mit "
        "Parametern im Stapelbetrieb.\r" +
            UsageLine(),
        "Velquint - Fehler");
    return 1;
  }
  main_->CenterOnScreen();
  main_->Show();
  return RunMainLoop();
}

void TWin32FrontEnd::BeginSendRun() {
  main_->Hide();
  progress_->CenterOnScreen();
  progress_->Show();
  ProcessPendingMessages();
}

void TWin32FrontEnd::EndSendRun() {
  cancelAction_ = nullptr;
  progress_->Hide();
}

void TWin32FrontEnd::ShowProgress(const std::string& text, int position) {
  if (position > 0) progress_->SetBarPosition(std::min(position, progress_->BarMaximum()));
  progress_->SetStatus(text);
  ProcessPendingMessages();
}

void TWin32FrontEnd::SetProgressMaximum(int64_t maximum) { progress_->SetBarMaximum(maximum); }

void TWin32FrontEnd::HideProgressBar() { progress_->HideBar(); }

void TWin32FrontEnd::SetCancelAction(std::function<void()> action) { cancelAction_ = std::move(action); }

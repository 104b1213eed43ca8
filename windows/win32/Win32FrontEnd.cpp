/*
 * Turns the run's front-end calls into calls on four Win32 windows and the message boxes.
 * CreateWindows has to come before SetTitles, BeginSendRun and the progress calls, which go
 * through the window pointers unchecked; AccountsLoaded, RequestChanged and RunMessageLoop ask
 * WindowsMade first. A send run goes from BeginSendRun through the progress calls to EndSendRun,
 * all on the one progress window.
 */
#include "windows/win32/Win32FrontEnd.h"

#include <windows.h>
// The headers below need <windows.h> before them.
#include <commctrl.h>

#include "app/Usage.h"
#include "windows/win32/AccountsView.h"
#include "windows/win32/HelpView.h"
#include "windows/win32/MainView.h"
#include "windows/win32/MessageLoop.h"
#include "windows/win32/ProgressView.h"

TWin32FrontEnd::TWin32FrontEnd(TRunContext& run) : run_(run), boxes_(run.flags) {
  INITCOMMONCONTROLSEX controls{sizeof(controls), ICC_STANDARD_CLASSES | ICC_PROGRESS_CLASS | ICC_TAB_CLASSES};
  ::InitCommonControlsEx(&controls);
}

// Defaulted here, where the view classes are complete, as the unique_ptr members need. They are
// destroyed in reverse order, so the views given the main window's handle are gone before it.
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
  main_ = std::make_unique<TWin32MainView>(run_);
  accounts_ = std::make_unique<TWin32AccountsView>(run_, main_->Handle());
  help_ = std::make_unique<TWin32HelpView>(run_, main_->Handle());
  progress_ = std::make_unique<TWin32ProgressView>();
  main_->SetDialogs(accounts_.get(), help_.get());
}

// The pointer is null until CreateWindows has run; the handle is null when the system made no
// window.
bool TWin32FrontEnd::WindowsMade() const { return main_ != nullptr && main_->Handle() != nullptr; }

void TWin32FrontEnd::AccountsLoaded() {
  // Without windows (no desktop) the controls hold nothing: the run keeps the request itself.
  if (!WindowsMade()) return;
  main_->Logic().ShowAccounts();
  accounts_->Logic().ShowAccountList();
}

void TWin32FrontEnd::SetTitles(const std::string&, const std::string& mainWindowTitle) {
  // The taskbar shows the main window's title; the program has no other.
  main_->SetTitle(mainWindowTitle);
}

void TWin32FrontEnd::RequestChanged() {
  if (WindowsMade()) main_->Logic().ShowRequest();
}

int TWin32FrontEnd::RunMessageLoop() {
  if (!WindowsMade()) {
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
  // Lets the window just shown paint itself before the run goes on.
  ProcessPendingMessages();
}

void TWin32FrontEnd::EndSendRun() {
  // Dropped before hiding, so the progress window keeps no action of a run that has ended.
  progress_->Logic().SetCancelAction(nullptr);
  progress_->Hide();
}

void TWin32FrontEnd::ShowProgress(const std::string& text, int position) {
  progress_->Logic().ShowProgress(text, position);
}

void TWin32FrontEnd::SetProgressMaximum(int64_t maximum) { progress_->Logic().SetProgressMaximum(maximum); }

void TWin32FrontEnd::HideProgressBar() { progress_->Logic().HideProgressBar(); }

void TWin32FrontEnd::SetCancelAction(std::function<void()> action) {
  progress_->Logic().SetCancelAction(std::move(action));
}

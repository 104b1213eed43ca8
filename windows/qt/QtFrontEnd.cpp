/*
 * Carries the program's calls for messages, progress and windows to four window objects that it
 * owns. CreateWindows has to run before the calls that reach a window, because the pointers are
 * empty until then. A send run swaps the main window for the progress window, whose logic then
 * takes the texts, the maximum and the cancel action.
 */
#include "windows/qt/QtFrontEnd.h"

#include <QApplication>

#include "windows/qt/MessageBoxes.h"
#include "windows/qt/QtText.h"
#include "windows/qt/WindowLook.h"
#include "windows/qt/unitAccounts.h"
#include "windows/qt/unitHelp.h"
#include "windows/qt/unitMain.h"
#include "windows/qt/unitProcess.h"

TQtFrontEnd::TQtFrontEnd(TRunContext& run) : run_(run) {}

TQtFrontEnd::TQtFrontEnd(TRunContext& run, std::unique_ptr<QApplication> application)
    : run_(run), application_(std::move(application)) {}

// Defined here because unique_ptr needs the complete window types to delete them, and the header
// only declares them.
TQtFrontEnd::~TQtFrontEnd() = default;

void TQtFrontEnd::ShowMessageBox(const std::string& text, const std::string& caption) {
  QtShowMessageBox(text, caption);
}

int TQtFrontEnd::AskQuestion(const std::string& text, const std::string& caption, int style) {
  return QtAskQuestion(text, caption, style);
}

void TQtFrontEnd::ProcessMessages() { QCoreApplication::processEvents(); }

void TQtFrontEnd::CreateWindows() {
  // The main window ends the program; a closed progress window must not.
  QGuiApplication::setQuitOnLastWindowClosed(false);
  frmMain_ = std::make_unique<TfrmMain>(run_);
  // The two dialogs are Qt children of the main window and also held by unique_ptr. Members are
  // destroyed in reverse order, so the dialogs go first and leave their parent's child list;
  // otherwise they would be deleted twice.
  frmAccounts_ = std::make_unique<TfrmAccounts>(run_, frmMain_.get());
  frmHelp_ = std::make_unique<TfrmHelp>(run_, frmMain_.get());
  frmProcess_ = std::make_unique<TfrmProcess>();
  frmMain_->SetDialogs(frmAccounts_.get(), frmHelp_.get());
}

void TQtFrontEnd::AccountsLoaded() {
  frmMain_->ShowAccounts();
  frmAccounts_->ShowAccountList();
}

void TQtFrontEnd::SetTitles(const std::string& applicationTitle, const std::string& mainWindowTitle) {
  // The name, not the display name: on some window systems (X11 among them) the toolkit
  // appends a display name to every window title, and the titles must stay our own texts.
  QCoreApplication::setApplicationName(ToQ(applicationTitle));
  frmMain_->setWindowTitle(ToQ(mainWindowTitle));
}

void TQtFrontEnd::RequestChanged() { frmMain_->ShowRequest(); }

bool TQtFrontEnd::BatchRun() const { return run_.flags.batchMode; }

int TQtFrontEnd::RunMessageLoop() {
  frmMain_->show();
  CenterOnScreen(frmMain_.get());
  return QApplication::exec();
}

void TQtFrontEnd::BeginSendRun() {
  frmMain_->hide();
  frmProcess_->show();
  CenterOnScreen(frmProcess_.get());
  frmProcess_->raise();
  // Lets the progress window paint before the caller goes on without returning to the message
  // loop.
  QCoreApplication::processEvents();
}

void TQtFrontEnd::EndSendRun() {
  // Drops the callback, so that nothing it captured is kept or called after the run.
  frmProcess_->Logic().SetCancelAction(nullptr);
  frmProcess_->hide();
}

void TQtFrontEnd::ShowProgress(const std::string& text, int position) {
  frmProcess_->Logic().ShowProgress(text, position);
}

void TQtFrontEnd::SetProgressMaximum(int64_t maximum) { frmProcess_->Logic().SetProgressMaximum(maximum); }

void TQtFrontEnd::HideProgressBar() { frmProcess_->Logic().HideProgressBar(); }

void TQtFrontEnd::SetCancelAction(std::function<void()> action) {
  frmProcess_->Logic().SetCancelAction(std::move(action));
}

/*
 * Ties the main window's controls to the run's request in both directions. ShowRequest and
 * ShowAccounts fill the controls under showing_, which makes Changed ignore the events this
 * raises; a user's edit passes through Changed into the request at once. Sending therefore needs
 * no collecting step: cmdSendClick checks the request and hands the run to DoSending. The
 * attachment list and the request's attachments are changed together, so a row number is valid in
 * both.
 */
#include "windows/logic/MainWindow.h"

#include <algorithm>

#include "accounts/Account.h"
#include "accounts/AccountStore.h"
#include "platform/AsciiText.h"
#include "platform/TextFile.h"
#include "platform/UserInterface.h"
#include "run/RunState.h"
#include "send/SendRun.h"
#include "windows/logic/MemoText.h"

namespace {

constexpr const char* kNoticeCaption = "Velquint - Hinweis";

}  // namespace

TMainWindow::TMainWindow(TRunContext& run, TMainWindowView& view) : run_(run), view_(view) {}

void TMainWindow::FormCreate() {
  showing_ = true;
  view_.SetItems(TMainControl::comboContentType,
                 std::vector<std::string>(std::begin(kContentTypeChoices), std::end(kContentTypeChoices)));
  showing_ = false;
}

void TMainWindow::ShowRequest() {
  const TMailRequest& request = run_.request;
  showing_ = true;
  view_.SetText(TMainControl::edMailTo, request.mailTo);
  view_.SetText(TMainControl::edMailCC, request.mailCC);
  view_.SetText(TMainControl::edMailBCC, request.mailBCC);
  view_.SetText(TMainControl::edMailSubject, request.subject);
  view_.SetText(TMainControl::memoMailBody, MemoText(request.bodyLines));
  view_.SetText(TMainControl::comboContentType, request.contentType);
  // The paths are taken out and added again one by one, because AddAttachment brings them into
  // sorted order and fills the list box in step. The clear gives the moved-from vector a known,
  // empty state first.
  const std::vector<std::string> attachments = std::move(run_.request.attachments);
  run_.request.attachments.clear();
  view_.SetItems(TMainControl::listboxAttachments, {});
  for (const std::string& path : attachments) AddAttachment(path);
  const int index = run_.request.accountIndex;
  // The index counts in the names ShowAccounts stored, so with three accounts 0 to 2 are known and
  // 3 shows no choice. ShowAccounts itself resets the request's index to -1, so an account to
  // preselect must be set after that call and before this one.
  const bool known = index >= 0 && index < static_cast<int>(accountNames_.size());
  view_.SetCurrentIndex(TMainControl::comboAccount, known ? index : -1);
  if (!known) view_.SetText(TMainControl::comboAccount, "");
  view_.SetChecked(TMainControl::chkOneMailPerReceipt, run_.request.oneMailPerRecipient);
  view_.SetChecked(TMainControl::chkLog, run_.flags.logEnabled);
  showing_ = false;
  // Runs after showing_ is off, since it does nothing while the flag is set. It turns an index
  // that matched no account into -1 in the request too.
  StoreAccountChoice();
}

void TMainWindow::ShowAccounts() {
  accountNames_.clear();
  for (const TMailAccount& account : run_.store.accounts) accountNames_.push_back(account.Accountname);
  showing_ = true;
  view_.SetItems(TMainControl::comboAccount, accountNames_);
  view_.SetCurrentIndex(TMainControl::comboAccount, -1);
  view_.SetText(TMainControl::comboAccount, "");
  showing_ = false;
  StoreAccountChoice();
}

bool TMainWindow::CheckRequest() {
  const TMailRequest& request = run_.request;
  // The chain keeps the first problem found, so one message appears at a time. One filled
  // recipient field is enough, and account index 0 is a valid choice.
  const char* problem = nullptr;
  if (request.mailTo.empty() && request.mailCC.empty() && request.mailBCC.empty())
    problem = "Bitte Empfänger (MAILTO: und/oder CC: und/oder BCC:) eingeben.";
  else if (request.accountIndex < 0)
    problem = "Bitte Account auswählen.";
  else if (request.subject.empty())
    problem = "Bitte Betreff eingeben.";
  else if (request.bodyLines.empty())
    problem = "Bitte Mailtext eingeben.";
  if (problem == nullptr) return true;
  view_.ShowMessageBox(problem, kNoticeCaption);
  return false;
}

void TMainWindow::Changed(TMainControl control) {
  if (showing_) return;
  TMailRequest& request = run_.request;
  switch (control) {
    case TMainControl::edMailTo: request.mailTo = view_.Text(control); break;
    case TMainControl::edMailCC: request.mailCC = view_.Text(control); break;
    case TMainControl::edMailBCC: request.mailBCC = view_.Text(control); break;
    case TMainControl::edMailSubject: request.subject = view_.Text(control); break;
    case TMainControl::memoMailBody: request.bodyLines = MemoLines(view_.Text(control)); break;
    case TMainControl::comboContentType: request.contentType = view_.Text(control); break;
    case TMainControl::comboAccount: StoreAccountChoice(); break;
    case TMainControl::chkOneMailPerReceipt: request.oneMailPerRecipient = view_.Checked(control); break;
    case TMainControl::chkLog:
      run_.flags.logEnabled = view_.Checked(control);
      // The log choice is kept in the run's flags and in the request; both must change together.
      request.log = run_.flags.logEnabled;
      break;
    default: break;
  }
}

void TMainWindow::Clicked(TMainControl control) {
  switch (control) {
    case TMainControl::cmdSend: cmdSendClick(); break;
    case TMainControl::cmdLoadBody: cmdLoadBodyClick(); break;
    case TMainControl::cmdLoadAttachment: cmdLoadAttachmentClick(); break;
    case TMainControl::cmdRemoveAttachment: cmdRemoveAttachmentClick(); break;
    case TMainControl::cmdSetup: cmdSetupClick(); break;
    case TMainControl::cmdHelp: view_.RunHelpWindow(); break;
    case TMainControl::cmdClose: view_.Close(); break;
    default: break;
  }
}

bool TMainWindow::CloseRequested() {
  // The window is hidden during a send run; it cannot end the program under it.
  if (sending_) return false;
  view_.Quit();
  return true;
}

void TMainWindow::cmdSendClick() {
  // One send run at a time: pending messages are processed while a run starts.
  if (sending_ || !CheckRequest()) return;
  // Set before the run starts, so that a second click or a close arriving while messages are
  // processed is turned away.
  sending_ = true;
  view_.SetWindowEnabled(false);
  auto finish = [this] {
    UserInterface().EndSendRun();
    sending_ = false;
    view_.SetWindowEnabled(true);
    view_.ShowWindow();
  };
  try {
    DoSending(run_);
  } catch (...) {
    // The window must come back after a failed run as well; otherwise it would stay disabled and
    // sending_ would block each later send and close. The exception then goes on to the caller.
    finish();
    throw;
  }
  finish();
}

void TMainWindow::cmdLoadBodyClick() {
  // The body is replaced only by a file that was chosen and could be read.
  const std::vector<std::string> files = view_.ChooseFiles();
  if (files.empty()) return;
  // The dialog allows several files, but the first one alone becomes the body.
  run_.request.bodyLines = ReadTextFileLines(files.front());
  showing_ = true;
  view_.SetText(TMainControl::memoMailBody, MemoText(run_.request.bodyLines));
  showing_ = false;
}

void TMainWindow::cmdLoadAttachmentClick() {
  for (const std::string& path : view_.ChooseFiles()) AddAttachment(path);
}

void TMainWindow::cmdRemoveAttachmentClick() {
  std::vector<int> rows = view_.SelectedRows(TMainControl::listboxAttachments);
  // Highest row first, so that a removal does not shift the rows still to come. With a, b, c and
  // rows 0 and 2, c goes first and then a, leaving b; in rising order row 2 would no longer exist.
  std::sort(rows.rbegin(), rows.rend());
  std::vector<std::string>& attachments = run_.request.attachments;
  for (int row : rows) {
    if (row < 0 || row >= static_cast<int>(attachments.size())) continue;
    view_.RemoveItem(TMainControl::listboxAttachments, row);
    attachments.erase(attachments.begin() + row);
  }
}

void TMainWindow::cmdSetupClick() {
  // After OK the accounts may have changed in number and order, so the old index means nothing any
  // more. ShowAccounts clears the choice, and the user has to select an account again.
  if (sending_ || !view_.RunAccountsDialog()) return;
  LoadAccounts(run_.store);
  ShowAccounts();
}

void TMainWindow::AddAttachment(const std::string& path) {
  // Sorted with letter case ignored; an equal path goes after the ones already there.
  std::vector<std::string>& attachments = run_.request.attachments;
  const auto place =
      std::upper_bound(attachments.begin(), attachments.end(), path,
                       [](const std::string& a, const std::string& b) { return CompareTextAscii(a, b) < 0; });
  // The position is used before the insert below, which may invalidate the iterator. With A and b
  // present, a new B gets row 2.
  view_.InsertItem(TMainControl::listboxAttachments, static_cast<int>(place - attachments.begin()), path);
  attachments.insert(place, path);
}

void TMainWindow::StoreAccountChoice() {
  if (showing_) return;
  // A typed name is no choice: the text must be the chosen item's own.
  const int index = view_.CurrentIndex(TMainControl::comboAccount);
  const bool chosen = index >= 0 && index < static_cast<int>(accountNames_.size()) &&
                      view_.Text(TMainControl::comboAccount) == accountNames_[index];
  run_.request.accountIndex = chosen ? index : -1;
}

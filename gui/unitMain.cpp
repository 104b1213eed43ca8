/*
 * Runs the main window, where a mail is put together and sent. Edits travel from the widgets
 * through the connected handlers into run_.request, and DoSending is handed run_ and no widget.
 * ShowRequest and ShowAccounts go the other way and set showing_ meanwhile, so that the signals
 * they raise write nothing back. A click on the send button passes CheckRequest first; while the
 * run lasts, sending_ blocks a second run, the account dialog and closing. The constructor builds
 * the widgets before it sets the tab order and the connections, since both use the finished
 * pointers.
 */
#include "gui/unitMain.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "accounts/Account.h"
#include "accounts/AccountStore.h"
#include "gui/QtText.h"
#include "gui/SlotGuard.h"
#include "gui/WidgetFactories.h"
#include "gui/WindowLook.h"
#include "gui/unitAccounts.h"
#include "gui/unitHelp.h"
#include "platform/AsciiText.h"
#include "platform/TextFile.h"
#include "platform/UserInterface.h"
#include "send/SendRun.h"

namespace {

constexpr const char* kNoticeCaption = "Velquint - Hinweis";

// The memo's text and the body's lines. A line break at the very end of the text adds no
// line, so a body of one empty line is the text "\n" and an empty text is no line at all.
std::vector<std::string> MemoLines(const QString& text) {
  std::vector<std::string> lines;
  if (text.isEmpty()) return lines;
  const QStringList parts = text.split(QLatin1Char('\n'));
  // The split yields one empty part after a final line feed, and that part is dropped: "a\n\n"
  // splits into "a", "", "" and gives the two lines "a" and "". For "a\n" just "a" remains.
  const qsizetype count = text.endsWith(QLatin1Char('\n')) ? parts.size() - 1 : parts.size();
  for (qsizetype i = 0; i < count; ++i) lines.push_back(FromQ(parts[i]));
  return lines;
}

QString MemoText(const std::vector<std::string>& lines) {
  QStringList parts;
  for (const std::string& line : lines) parts << ToQ(line);
  QString text = parts.join(QLatin1Char('\n'));
  // Makes up for the line that MemoLines drops. The lines "a" and "" join to "a\n", which would be
  // read back as "a" alone; with the extra line feed the text is "a\n\n" and both lines survive. A
  // single empty line becomes "\n" in the same way.
  if (!lines.empty() && lines.back().empty()) text += QLatin1Char('\n');
  return text;
}

}  // namespace

TfrmMain::TfrmMain(TRunContext& run, QWidget* parent) : QWidget(parent), run_(run) {
  setObjectName("frmMain");
  auto* scroll = new QScrollArea(this);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  // The contents are created without a parent; setWidget makes the scroll area their owner. It
  // also brings the controls into this window, which SetTabOrder needs, because Qt links widgets
  // only within one window.
  scroll->setWidget(BuildContents());
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(scroll);

  // One dialog object serves both the body and the attachment button through ChooseFiles. It
  // allows several files to be marked, of which the body button uses the first.
  OpenDialog1 = new QFileDialog(this);
  OpenDialog1->setObjectName("OpenDialog1");
  OpenDialog1->setFileMode(QFileDialog::ExistingFiles);

  SetTabOrder();
  ConnectEditing();
  resize(687, 530);
}

// The groups come from their build methods without a parent. Once a layout that belongs to
// contents takes them in, Qt makes them its children, so they need no delete of their own.
QWidget* TfrmMain::BuildContents() {
  auto* contents = new QWidget;
  // Below this size the window scrolls instead of squeezing its controls.
  contents->setMinimumSize(650, 470);
  auto* top = new QHBoxLayout;
  top->addWidget(BuildRecipients(), 1);
  top->addWidget(BuildSender());
  auto* layout = new QVBoxLayout(contents);
  layout->setContentsMargins(4, 4, 4, 4);
  layout->addLayout(top);
  layout->addWidget(BuildMessage(), 1);
  layout->addWidget(BuildAttachments());
  layout->addWidget(BuildActions());
  return contents;
}

QGroupBox* TfrmMain::BuildRecipients() {
  auto* group = new QGroupBox("Empfänger ");
  group->setFixedHeight(109);
  edMailTo = MakeLineEdit("edMailTo", group);
  edMailCC = MakeLineEdit("edMailCC", group);
  edMailBCC = MakeLineEdit("edMailBCC", group);
  auto* grid = new QGridLayout(group);
  grid->addWidget(new QLabel("Empfänger (TO:)", group), 0, 0);
  grid->addWidget(edMailTo, 0, 1);
  grid->addWidget(new QLabel("Empfänger (CC:)", group), 1, 0);
  grid->addWidget(edMailCC, 1, 1);
  grid->addWidget(new QLabel("Empfänger (BCC:)", group), 2, 0);
  grid->addWidget(edMailBCC, 2, 1);
  return group;
}

QGroupBox* TfrmMain::BuildSender() {
  auto* group = new QGroupBox("Absender (Account)");
  group->setFixedHeight(109);
  group->setMinimumWidth(294);
  comboAccount = MakeEditableComboBox("comboAccount", {}, group);
  comboAccount->setMinimumWidth(196);
  cmdSetup = MakeFixedButton("&Accounts bearbeiten/anlegen", "cmdSetup", {190, 28}, group);
  auto* grid = new QGridLayout(group);
  grid->addWidget(new QLabel("Accountname", group), 0, 0);
  grid->addWidget(comboAccount, 0, 1, Qt::AlignRight);
  grid->addWidget(cmdSetup, 1, 0, 1, 2, Qt::AlignRight);
  return group;
}

QGroupBox* TfrmMain::BuildMessage() {
  auto* group = new QGroupBox("Nachricht");
  edMailSubject = MakeLineEdit("edMailSubject", group);
  comboContentType = MakeEditableComboBox("comboContentType", {}, group, 120);
  // The first item added to an empty combo box becomes the current one and changes its text. The
  // handlers are connected later in the constructor, so this does not overwrite the request's
  // content type.
  for (const char* choice : kContentTypeChoices) comboContentType->addItem(choice);
  cmdLoadBody = MakeFixedButton("Text aus Datei &laden", "cmdLoadBody", {140, 27}, group);
  memoMailBody = new QPlainTextEdit(group);
  memoMailBody->setObjectName("memoMailBody");
  memoMailBody->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  memoMailBody->setLineWrapMode(QPlainTextEdit::NoWrap);

  auto* grid = new QGridLayout(group);
  grid->addWidget(new QLabel("Betreff", group), 0, 0);
  grid->addWidget(new QLabel("Inhalts-Typ", group), 0, 1);
  grid->addWidget(edMailSubject, 1, 0);
  grid->addWidget(comboContentType, 1, 1);
  grid->addWidget(cmdLoadBody, 1, 3, Qt::AlignRight);
  grid->addWidget(new QLabel("Emailtext", group), 2, 0);
  grid->addWidget(memoMailBody, 3, 0, 1, 4);
  grid->setColumnStretch(0, 1);
  // Column 2 holds no widget of its own; its minimum width keeps a gap between the content type
  // and the load button. The body field below spans all four columns.
  grid->setColumnMinimumWidth(2, 120);
  grid->setRowStretch(3, 1);
  return group;
}

QGroupBox* TfrmMain::BuildAttachments() {
  auto* group = new QGroupBox("Dateianhänge");
  group->setFixedHeight(99);
  listboxAttachments = new QListWidget(group);
  listboxAttachments->setObjectName("listboxAttachments");
  listboxAttachments->setSelectionMode(QAbstractItemView::ExtendedSelection);
  cmdLoadAttachment = MakeFixedButton("&Datei(en) anhängen", "cmdLoadAttachment", {190, 27}, group);
  cmdRemoveAttachment = MakeFixedButton("Markierte Datei(en) &entfernen", "cmdRemoveAttachment", {190, 27}, group);
  auto* buttons = new QVBoxLayout;
  buttons->addWidget(cmdLoadAttachment);
  buttons->addWidget(cmdRemoveAttachment);
  auto* layout = new QHBoxLayout(group);
  layout->addWidget(listboxAttachments, 1);
  layout->addSpacing(12);
  layout->addLayout(buttons);
  return group;
}

QGroupBox* TfrmMain::BuildActions() {
  auto* group = new QGroupBox;
  group->setFixedHeight(56);
  cmdHelp = MakeFixedButton("&Hilfe/Info", "cmdHelp", {100, 27}, group);
  cmdClose = MakeFixedButton("&Beenden", "cmdClose", {100, 27}, group);
  chkOneMailPerReceipt = new QCheckBox("Pro Empfänger eine eigene Email senden.", group);
  chkOneMailPerReceipt->setObjectName("chkOneMailPerReceipt");
  chkLog = new QCheckBox("\"Logfile.log\" schreiben", group);
  chkLog->setObjectName("chkLog");
  cmdSend = MakeFixedButton("Email &senden", "cmdSend", {100, 27}, group);
  auto* checks = new QVBoxLayout;
  checks->setSpacing(0);
  checks->addWidget(chkOneMailPerReceipt);
  checks->addWidget(chkLog);
  auto* layout = new QHBoxLayout(group);
  layout->setContentsMargins(16, 2, 16, 2);
  layout->addWidget(cmdHelp);
  layout->addWidget(cmdClose);
  layout->addSpacing(8);
  layout->addLayout(checks);
  layout->addStretch(1);
  layout->addWidget(cmdSend);
  return group;
}

void TfrmMain::SetTabOrder() {
  // Message, attachments, actions, then the recipients and the sender at the top.
  const QList<QWidget*> order = {edMailSubject,
                                 comboContentType,
                                 memoMailBody,
                                 cmdLoadBody,
                                 listboxAttachments,
                                 cmdLoadAttachment,
                                 cmdRemoveAttachment,
                                 cmdHelp,
                                 cmdClose,
                                 cmdSend,
                                 chkOneMailPerReceipt,
                                 chkLog,
                                 edMailTo,
                                 edMailCC,
                                 edMailBCC,
                                 comboAccount,
                                 cmdSetup};
  // Each call links one neighbouring pair, so the calls must run from front to back to form a
  // chain. A new control takes its place in the tab order by its position in the list.
  for (qsizetype i = 1; i < order.size(); ++i) QWidget::setTabOrder(order[i - 1], order[i]);
}

// Connects the widgets to the request. The handlers that copy a value test showing_, either here
// or in the method they call; without that test, filling the widgets from the request would write
// back into it halfway through.
void TfrmMain::ConnectEditing() {
  // The inner lambda copies the widget pointer and the member pointer, since it runs long after
  // this local helper is gone. The member pointer lets one handler serve four different text
  // fields of the request.
  auto edited = [this](QLineEdit* edit, std::string TMailRequest::*field) {
    ConnectGuarded(edit, &QLineEdit::textChanged, this, [this, edit, field] {
      if (!showing_) run_.request.*field = FromQ(edit->text());
    });
  };
  edited(edMailTo, &TMailRequest::mailTo);
  edited(edMailCC, &TMailRequest::mailCC);
  edited(edMailBCC, &TMailRequest::mailBCC);
  edited(edMailSubject, &TMailRequest::subject);
  ConnectGuarded(memoMailBody, &QPlainTextEdit::textChanged, this, [this] {
    if (!showing_) run_.request.bodyLines = MemoLines(memoMailBody->toPlainText());
  });
  ConnectGuarded(comboContentType, &QComboBox::editTextChanged, this, [this] {
    if (!showing_) run_.request.contentType = FromQ(comboContentType->currentText());
  });
  // Both signals are needed. Typing changes the text while the index may stay, and choosing
  // another account of the same name changes the index while the text stays.
  ConnectGuarded(comboAccount, &QComboBox::currentIndexChanged, this, [this] { StoreAccountChoice(); });
  ConnectGuarded(comboAccount, &QComboBox::editTextChanged, this, [this] { StoreAccountChoice(); });
  ConnectGuarded(chkOneMailPerReceipt, &QCheckBox::toggled, this, [this] {
    if (!showing_) run_.request.oneMailPerRecipient = chkOneMailPerReceipt->isChecked();
  });
  ConnectGuarded(chkLog, &QCheckBox::toggled, this, [this] { chkLogClick(); });

  ConnectGuarded(cmdSend, &QPushButton::clicked, this, [this] { cmdSendClick(); });
  ConnectGuarded(cmdLoadBody, &QPushButton::clicked, this, [this] { cmdLoadBodyClick(); });
  ConnectGuarded(cmdLoadAttachment, &QPushButton::clicked, this, [this] { cmdLoadAttachmentClick(); });
  ConnectGuarded(cmdRemoveAttachment, &QPushButton::clicked, this, [this] { cmdRemoveAttachmentClick(); });
  ConnectGuarded(cmdSetup, &QPushButton::clicked, this, [this] { cmdSetupClick(); });
  ConnectGuarded(cmdHelp, &QPushButton::clicked, this, [this] { cmdHelpClick(); });
  ConnectGuarded(cmdClose, &QPushButton::clicked, this, [this] { cmdCloseClick(); });
}

// A null pointer is allowed for either dialog: the button for it then does nothing.
void TfrmMain::SetDialogs(TfrmAccounts* accounts, TfrmHelp* help) {
  frmAccounts_ = accounts;
  frmHelp_ = help;
}

// Shows the request in the widgets. ShowAccounts has to run earlier, because the account index is
// checked against the entries of the combo box. It also resets the index to -1, so an account to
// be preselected must be put into the request between the two calls.
void TfrmMain::ShowRequest() {
  showing_ = true;
  edMailTo->setText(ToQ(run_.request.mailTo));
  edMailCC->setText(ToQ(run_.request.mailCC));
  edMailBCC->setText(ToQ(run_.request.mailBCC));
  edMailSubject->setText(ToQ(run_.request.subject));
  memoMailBody->setPlainText(MemoText(run_.request.bodyLines));
  comboContentType->setEditText(ToQ(run_.request.contentType));
  listboxAttachments->clear();
  for (const std::string& path : run_.request.attachments) AddAttachment(path);
  // With three accounts, the indexes 0 to 2 are known; 3 or -1 leaves the box without a choice,
  // and StoreAccountChoice at the end then writes -1 into the request.
  const bool known = run_.request.accountIndex >= 0 && run_.request.accountIndex < comboAccount->count();
  comboAccount->setCurrentIndex(known ? run_.request.accountIndex : -1);
  if (!known) comboAccount->setEditText(QString());
  chkOneMailPerReceipt->setChecked(run_.request.oneMailPerRecipient);
  chkLog->setChecked(run_.flags.logEnabled);
  // The flag must be cleared before StoreAccountChoice, which returns at once while it is set.
  showing_ = false;
  // The list may have put the paths in another order; the record follows the list.
  StoreAttachments();
  StoreAccountChoice();
}

void TfrmMain::ShowAccounts() {
  showing_ = true;
  comboAccount->clear();
  for (const TMailAccount& account : run_.store.accounts) comboAccount->addItem(ToQ(account.Accountname));
  // Adding the first account to the empty box made it the current one. Taking that back forces a
  // deliberate choice, so that no mail goes out through an account nobody picked.
  comboAccount->setCurrentIndex(-1);
  comboAccount->setEditText(QString());
  showing_ = false;
  // The box has no choice now, so this stores -1. An index chosen earlier is dropped even if the
  // account still exists, because its position in the reloaded list may have changed.
  StoreAccountChoice();
}

// Reports the first gap it finds and leaves the rest for the next attempt. The tests look for
// empty values without trimming: a subject of one blank passes, and so does a body of one empty
// line, since its list holds one entry.
bool TfrmMain::CheckRequest() {
  const char* problem = nullptr;
  if (run_.request.mailTo.empty() && run_.request.mailCC.empty() && run_.request.mailBCC.empty())
    problem = "Bitte Empfänger (MAILTO: und/oder CC: und/oder BCC:) eingeben.";
  else if (run_.request.accountIndex < 0)
    problem = "Bitte Account auswählen.";
  else if (run_.request.subject.empty())
    problem = "Bitte Betreff eingeben.";
  else if (run_.request.bodyLines.empty())
    problem = "Bitte Mailtext eingeben.";
  if (problem == nullptr) return true;
  UserInterface().ShowMessageBox(problem, kNoticeCaption);
  return false;
}

void TfrmMain::cmdSendClick() {
  // One send run at a time: pending messages are processed while a run starts.
  if (sending_ || !CheckRequest()) return;
  sending_ = true;
  setEnabled(false);
  // Undoes the state of the run on both ways out, after success and after an exception. If
  // sending_ stayed set, the window could neither send again nor be closed.
  auto finish = [this] {
    UserInterface().EndSendRun();
    sending_ = false;
    setEnabled(true);
    show();
  };
  try {
    DoSending(run_);
  } catch (...) {
    finish();
    // The exception goes on to the Guarded wrapper of the click, which reports it. By then the
    // window is visible and enabled again.
    throw;
  }
  finish();
}

// Returns an empty list when the dialog is cancelled, which both callers treat as no change.
std::vector<std::string> TfrmMain::ChooseFiles() {
  std::vector<std::string> files;
  if (OpenDialog1->exec() != QDialog::Accepted) return files;
  for (const QString& file : OpenDialog1->selectedFiles()) files.push_back(FromQ(file));
  return files;
}

void TfrmMain::cmdLoadBodyClick() {
  // The body is replaced only by a file that was chosen and could be read.
  const std::vector<std::string> files = ChooseFiles();
  if (files.empty()) return;
  // The file is read completely before the assignment, so an exception while reading leaves the
  // old body in place. The request is set directly here, and the memo is then filled under
  // showing_ so that its change signal does not convert the text back.
  run_.request.bodyLines = ReadTextFileLines(files.front());
  showing_ = true;
  memoMailBody->setPlainText(MemoText(run_.request.bodyLines));
  showing_ = false;
}

void TfrmMain::cmdLoadAttachmentClick() {
  for (const std::string& path : ChooseFiles()) AddAttachment(path);
  StoreAttachments();
}

void TfrmMain::cmdRemoveAttachmentClick() {
  // Runs from the bottom up because a removal shifts the rows below it. Going down with rows 1 and
  // 2 marked, removing row 1 would move the second one to row 1, and the loop would go on at row 2
  // and miss it. takeItem hands the item over to the caller, hence the delete.
  for (int row = listboxAttachments->count() - 1; row >= 0; --row) {
    if (listboxAttachments->item(row)->isSelected()) delete listboxAttachments->takeItem(row);
  }
  StoreAttachments();
}

void TfrmMain::cmdSetupClick() {
  if (sending_ || frmAccounts_ == nullptr) return;
  if (frmAccounts_->exec() != QDialog::Accepted) return;
  // The accounts are loaded again before the box is refilled, since ShowAccounts reads them from
  // the store. The user has to choose an account anew afterwards.
  LoadAccounts(run_.store);
  ShowAccounts();
}

void TfrmMain::cmdHelpClick() {
  if (frmHelp_ != nullptr) frmHelp_->exec();
}

void TfrmMain::cmdCloseClick() { close(); }

// The setting is kept twice, in the run's flags and in the request, and both must change together.
// ShowRequest takes the box's state from the flags.
void TfrmMain::chkLogClick() {
  if (showing_) return;
  run_.flags.logEnabled = chkLog->isChecked();
  run_.request.log = run_.flags.logEnabled;
}

void TfrmMain::closeEvent(QCloseEvent* event) {
  // The window is hidden during a send run; it cannot end the program under it.
  if (sending_) {
    event->ignore();
    return;
  }
  event->accept();
  // Ends the event loop explicitly, so the program's end does not depend on whether Qt counts this
  // as the last open window.
  QCoreApplication::exit(0);
}

void TfrmMain::AddAttachment(const std::string& path) {
  // Sorted with letter case ignored; an equal path goes after the ones already there.
  int row = 0;
  // With "a.txt" and "C.txt" in the list, "B.txt" passes the first, stops at the second and goes
  // in at row 1. The scan relies on the list being sorted already, which holds as long as items
  // are added through this method.
  while (row < listboxAttachments->count() && CompareTextAscii(FromQ(listboxAttachments->item(row)->text()), path) <= 0)
    ++row;
  listboxAttachments->insertItem(row, ToQ(path));
}

// Rebuilds the request's paths from the rows, so their order is the one on screen. The item text
// is the sole source, so it must remain the full path and not a shortened form.
void TfrmMain::StoreAttachments() {
  run_.request.attachments.clear();
  for (int row = 0; row < listboxAttachments->count(); ++row)
    run_.request.attachments.push_back(FromQ(listboxAttachments->item(row)->text()));
}

void TfrmMain::StoreAccountChoice() {
  if (showing_) return;
  // A typed name is no choice: the text must be the chosen item's own.
  const int index = comboAccount->currentIndex();
  // Typing can leave the old index in place: with "Office" chosen and its last letter deleted, the
  // index still points at that item, but the texts differ and -1 is stored. A valid index is also
  // the position in run_.store.accounts, because ShowAccounts adds the names in that order.
  const bool chosen = index >= 0 && comboAccount->currentText() == comboAccount->itemText(index);
  run_.request.accountIndex = chosen ? index : -1;
}

/*
 * Builds the main window group by group inside a scroll area and forwards the controls' edits and
 * presses to the logic. The logic calls back through the view for file choice, the two dialogs and
 * the end of the program. Widgets are built and registered before FormCreate, and signals are
 * connected after it. The dialogs belong to the front end and arrive through SetDialogs once this
 * window exists; until then, a request to open one does nothing.
 */
#include "windows/qt/unitMain.h"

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

#include "windows/qt/SlotGuard.h"
#include "windows/qt/WidgetFactories.h"
#include "windows/qt/WindowLook.h"
#include "windows/qt/unitAccounts.h"
#include "windows/qt/unitHelp.h"

// logic_ is initialised before the body builds a widget, so its constructor can store the view but
// not use a control.
TfrmMain::TfrmMain(TRunContext& run, QWidget* parent) : QWidget(parent), TQtView(this), logic_(run, *this) {
  setObjectName("frmMain");
  auto* scroll = new QScrollArea(this);
  scroll->setFrameShape(QFrame::NoFrame);
  // The contents grow with the window and shrink with it down to their minimum size; after that,
  // scroll bars appear.
  scroll->setWidgetResizable(true);
  // The contents come without a parent; setWidget makes the scroll area their owner.
  scroll->setWidget(BuildContents());
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(scroll);

  OpenDialog1 = new QFileDialog(this);
  OpenDialog1->setObjectName("OpenDialog1");
  OpenDialog1->setFileMode(QFileDialog::ExistingFiles);

  SetTabOrder();
  // Has to precede FormCreate and Connect: the first looks controls up by their enum value, the
  // second walks the registered ones.
  NameControls();
  logic_.FormCreate();
  // Comes after FormCreate, so that filling the controls there does not count as editing.
  Connect(logic_);
  // Only the starting size, since the user may resize this window. It exceeds the 650 by 470 of
  // the contents, so the window opens without scroll bars.
  resize(687, 530);
}

QWidget* TfrmMain::BuildContents() {
  auto* contents = new QWidget;
  // Below this size the window scrolls instead of squeezing its controls.
  contents->setMinimumSize(650, 470);
  auto* top = new QHBoxLayout;
  // The stretch of 1 gives spare width to the recipients. In the same way spare height goes to the
  // message below, as the other groups have fixed heights.
  top->addWidget(BuildRecipients(), 1);
  top->addWidget(BuildSender());
  auto* layout = new QVBoxLayout(contents);
  layout->setContentsMargins(4, 4, 4, 4);
  // Both groups in the top row were made without a parent. Adding the row to the layout of the
  // contents reparents them, and from then on they are deleted with the window.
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
  // A minimum and not a fixed width, so the box can grow for long account names.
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
  cmdLoadBody = MakeFixedButton("Text aus Datei &laden", "cmdLoadBody", {140, 27}, group);
  memoMailBody = new QPlainTextEdit(group);
  memoMailBody->setObjectName("memoMailBody");
  memoMailBody->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  // Lines are shown unbroken, with a horizontal scroll bar for long ones, so the user sees only
  // line breaks that are in the text.
  memoMailBody->setLineWrapMode(QPlainTextEdit::NoWrap);

  auto* grid = new QGridLayout(group);
  grid->addWidget(new QLabel("Betreff", group), 0, 0);
  grid->addWidget(new QLabel("Inhalts-Typ", group), 0, 1);
  grid->addWidget(edMailSubject, 1, 0);
  grid->addWidget(comboContentType, 1, 1);
  grid->addWidget(cmdLoadBody, 1, 3, Qt::AlignRight);
  grid->addWidget(new QLabel("Emailtext", group), 2, 0);
  // Spans columns 0 to 3, the full width including the load button's column.
  grid->addWidget(memoMailBody, 3, 0, 1, 4);
  grid->setColumnStretch(0, 1);
  // Column 2 holds no widget of its own. Its minimum of 120 keeps the load button apart from the
  // content type box, while column 0 takes the spare width for the subject.
  grid->setColumnMinimumWidth(2, 120);
  grid->setRowStretch(3, 1);
  return group;
}

QGroupBox* TfrmMain::BuildAttachments() {
  auto* group = new QGroupBox("Dateianhänge");
  group->setFixedHeight(99);
  listboxAttachments = new QListWidget(group);
  listboxAttachments->setObjectName("listboxAttachments");
  // Allows several rows to be marked with Ctrl or Shift, so SelectedRows can return more than one
  // row for the remove button.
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
  // Takes the spare width, which pushes the send button to the right edge, away from the close
  // button.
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
  // Without these links Qt would follow the order in which the widgets were created, starting with
  // the recipients. 17 widgets make 16 links, and a widget left out of the list keeps whatever
  // place Qt gave it.
  for (qsizetype i = 1; i < order.size(); ++i) QWidget::setTabOrder(order[i - 1], order[i]);
}

// Ties each enum value to its widget. A control missing here gets no signals connected, and a view
// call for it throws out_of_range.
void TfrmMain::NameControls() {
  Add(TMainControl::edMailTo, edMailTo);
  Add(TMainControl::edMailCC, edMailCC);
  Add(TMainControl::edMailBCC, edMailBCC);
  Add(TMainControl::comboAccount, comboAccount);
  Add(TMainControl::cmdSetup, cmdSetup);
  Add(TMainControl::edMailSubject, edMailSubject);
  Add(TMainControl::comboContentType, comboContentType);
  Add(TMainControl::cmdLoadBody, cmdLoadBody);
  Add(TMainControl::memoMailBody, memoMailBody);
  Add(TMainControl::listboxAttachments, listboxAttachments);
  Add(TMainControl::cmdLoadAttachment, cmdLoadAttachment);
  Add(TMainControl::cmdRemoveAttachment, cmdRemoveAttachment);
  Add(TMainControl::cmdHelp, cmdHelp);
  Add(TMainControl::cmdClose, cmdClose);
  Add(TMainControl::chkOneMailPerReceipt, chkOneMailPerReceipt);
  Add(TMainControl::chkLog, chkLog);
  Add(TMainControl::cmdSend, cmdSend);
}

// Stores the pointers without taking ownership, so both dialogs must live as long as this window
// may open them.
void TfrmMain::SetDialogs(TfrmAccounts* accounts, TfrmHelp* help) {
  frmAccounts_ = accounts;
  frmHelp_ = help;
}

// Blocks until the file dialog ends. Cancelling gives an empty list, so callers need no separate
// sign for it; otherwise the paths come back as UTF-8.
std::vector<std::string> TfrmMain::ChooseFiles() {
  std::vector<std::string> files;
  if (OpenDialog1->exec() != QDialog::Accepted) return files;
  for (const QString& file : OpenDialog1->selectedFiles()) files.push_back(FromQ(file));
  return files;
}

// True only when the dialog ended through accept, which TfrmAccounts::Accept calls. A dialog not
// yet set gives false, the same answer as one that was rejected.
bool TfrmMain::RunAccountsDialog() { return frmAccounts_ != nullptr && frmAccounts_->exec() == QDialog::Accepted; }

void TfrmMain::RunHelpWindow() {
  if (frmHelp_ != nullptr) frmHelp_->exec();
}

// Makes exec in RunMessageLoop return 0. The program relies on this call, because CreateWindows
// turned off quitting with the last window. It does not pass through closeEvent, so the logic is
// not asked again.
void TfrmMain::Quit() { QCoreApplication::exit(0); }

void TfrmMain::closeEvent(QCloseEvent* event) {
  // Starts as false, so the window stays open unless CloseRequested has returned true. Accepting
  // the event only hides the window; the message loop runs on until Quit.
  bool close = false;
  Guarded([&] { close = logic_.CloseRequested(); });
  if (close)
    event->accept();
  else
    event->ignore();
}

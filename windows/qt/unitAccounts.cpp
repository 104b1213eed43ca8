/*
 * Lays out the accounts dialog and leaves its decisions to a logic object, which reads and writes
 * the widgets through the TQtView calls. The constructor depends on its order: build the widgets,
 * register them under the control enum, make the logic, run its FormCreate, and only then connect
 * the signals. Show, close and Escape reach the logic through overridden event handlers. The OAuth
 * box has a logic of its own, which the dialog's logic receives, and it asks back for the current
 * record through a callback.
 */
#include "windows/qt/unitAccounts.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "windows/qt/OAuthSignIn.h"
#include "windows/qt/SlotGuard.h"
#include "windows/qt/WidgetFactories.h"
#include "windows/qt/WindowLook.h"

namespace {

// The look of the dialog's buttons and fields.
constexpr QSize kButtonSize{130, 30};
constexpr int kFieldWidth = 180;

}  // namespace

TfrmAccounts::TfrmAccounts(TRunContext& run, QWidget* parent) : QDialog(parent), TQtView(this) {
  setObjectName("frmAccounts");
  SetFixedDialogFlags(this);

  GroupBox2 = new QGroupBox("Account-Liste", this);
  GroupBox2->setFixedWidth(150);
  listAccounts = new QListWidget(GroupBox2);
  listAccounts->setObjectName("listAccounts");
  (new QVBoxLayout(GroupBox2))->addWidget(listAccounts);

  cmdNewAccount = MakeButton("&Neuer Account", "cmdNewAccount", kButtonSize, this);
  cmdSaveAccount = MakeButton("Account &Speichern", "cmdSaveAccount", kButtonSize, this);
  cmdEdAccount = MakeButton("Account &Bearbeiten", "cmdEdAccount", kButtonSize, this);
  cmdCancel = MakeButton("&Abbrechen", "cmdCancel", kButtonSize, this);
  cmdDelAccount = MakeButton("Account &löschen", "cmdDelAccount", kButtonSize, this);
  cmdOK = MakeButton("S&chliessen", "cmdOK", kButtonSize, this);
  // Replaces the 130 by 30 minimum from kButtonSize, so this button may be smaller than those in
  // the column.
  cmdOK->setMinimumSize(96, 27);
  // MakeButton turns auto-default off, so Enter in a line edit presses this button.
  cmdOK->setDefault(true);

  auto* buttons = new QVBoxLayout;
  buttons->addSpacing(14);
  for (QPushButton* button : {cmdNewAccount, cmdSaveAccount, cmdEdAccount, cmdCancel, cmdDelAccount})
    buttons->addWidget(button);
  buttons->addStretch(1);

  auto* columns = new QHBoxLayout;
  columns->addWidget(GroupBox2);
  columns->addLayout(buttons);
  // Has to come before the logic is made, since it creates the OAuth box whose logic is passed on
  // below.
  columns->addWidget(BuildSettings(run), 1);
  auto* bottom = new QHBoxLayout;
  bottom->addStretch(1);
  bottom->addWidget(cmdOK);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(columns, 1);
  layout->addLayout(bottom);

  SetTabOrder();
  NameControls();
  logic_ = std::make_unique<TAccountsDialog>(run, *this, grpOAuth->Logic());
  // The controls must be registered by now: a view call for an unregistered one throws
  // out_of_range from the map lookup.
  logic_->FormCreate();
  // Connected after FormCreate, so that values set there do not come back to the logic as edits by
  // the user.
  Connect(*logic_);
  // The layout's hint wins when a larger font needs more room: a hint of 700 by 320 gives 700 by
  // 335.
  setFixedSize(std::max(616, sizeHint().width()), std::max(335, sizeHint().height()));
}

TfrmAccounts::~TfrmAccounts() = default;

QGroupBox* TfrmAccounts::BuildSettings(TRunContext& run) {
  grpSettings = new QGroupBox("Account-Einstellungen", this);
  edAccountname = MakeLineEdit("edAccountname", grpSettings, kFieldWidth);
  edSMTPServer = MakeLineEdit("edSMTPServer", grpSettings, kFieldWidth);
  edSMTPPort = MakeLineEdit("edSMTPPort", grpSettings, kFieldWidth);
  comboEncryption = MakeEditableComboBox("comboEncryption", {}, grpSettings, kFieldWidth);
  // Turns the box into a pure choice from the list, unlike comboSMTPAuth, which stays open for
  // typing. The next line widens it from 180 to 260.
  comboEncryption->setEditable(false);
  comboEncryption->setFixedWidth(260);
  comboEncryption->setToolTip(
      "STARTTLS: die Verbindung beginnt unverschlüsselt und wird vor der Anmeldung verschlüsselt "
      "(üblich bei Port 587 und 25).\nSSL/TLS: verschlüsselt vom ersten Byte an (üblich bei Port 465).\n"
      "Unverschlüsselt wird nie gesendet.");
  comboSMTPAuth = MakeEditableComboBox("comboSMTPAuth", {}, grpSettings, kFieldWidth);
  edSMTPUser = MakeLineEdit("edSMTPUser", grpSettings, kFieldWidth);
  edSMTPPass = MakePasswordEdit("edSMTPPass", grpSettings, kFieldWidth);
  edSMTPPass2 = MakePasswordEdit("edSMTPPass2", grpSettings, kFieldWidth);
  edSenderRealname = MakeLineEdit("edSenderRealname", grpSettings, kFieldWidth);
  edSenderEmail = MakeLineEdit("edSenderEmail", grpSettings, kFieldWidth);

  auto* grid = new QGridLayout(grpSettings);
  grid->setVerticalSpacing(3);
  int row = 0;
  // Puts a caption and its field on the current row and moves on to the next, so the order of the
  // calls is the order on screen. The label is returned for a caller that keeps it, as
  // lbEncryption does.
  auto add = [&](const char* caption, QWidget* field) {
    auto* label = new QLabel(caption, grpSettings);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    label->setMinimumWidth(110);
    grid->addWidget(label, row, 0);
    grid->addWidget(field, row, 1);
    ++row;
    return label;
  };
  add("Account-Name", edAccountname);
  add("SMTP-Server", edSMTPServer);
  add("SMTP-Port", edSMTPPort);
  lbEncryption = add("Verschlüsselung", comboEncryption);
  add("Identifikation", comboSMTPAuth);
  add("Benutzername", edSMTPUser);
  add("Passwort", edSMTPPass);
  add("Passwortwiederholung", edSMTPPass2);
  // Eight fields fill rows 0 to 7, so the check box lands on row 8, under the repeated password.
  // It carries its own caption and needs no label in column 0.
  grid->addWidget(BuildKeyringChoice(), row++, 1);
  add("Absender-Realname", edSenderRealname);
  add("Absender-Email", edSenderEmail);
  // The logic does not exist yet while the box is built, so the callback tests logic_ at each call
  // and answers null until the constructor has set it.
  grpOAuth = new TOAuthSignInBox(
      run, [this] { return logic_ ? logic_->CurrentRecord() : nullptr; }, grpSettings);
  grid->addWidget(grpOAuth, row++, 0, 1, 2);
  // The row is now 12, just below the OAuth box, and empty. It takes the spare height, which keeps
  // the fields together at the top.
  grid->setRowStretch(row, 1);
  return grpSettings;
}

// Needs grpSettings as the parent, so BuildSettings calls it only after making the group.
QCheckBox* TfrmAccounts::BuildKeyringChoice() {
  chkPasswordInKeyring = new QCheckBox("Passwort im Schlüsselbund speichern", grpSettings);
  chkPasswordInKeyring->setObjectName("chkPasswordInKeyring");
  return chkPasswordInKeyring;
}

void TfrmAccounts::SetTabOrder() {
  const QList<QWidget*> order = {listAccounts,  cmdNewAccount,   cmdSaveAccount, cmdEdAccount,         cmdCancel,
                                 cmdDelAccount, edAccountname,   edSMTPServer,   edSMTPPort,           comboSMTPAuth,
                                 edSMTPUser,    edSMTPPass,      edSMTPPass2,    chkPasswordInKeyring, edSenderRealname,
                                 edSenderEmail, comboEncryption, cmdOK};
  // Each widget is linked to its predecessor, hence the start at 1: 18 widgets make 17 links. The
  // encryption box comes after the sender's address here, although it stands on row 3 of the grid.
  for (qsizetype i = 1; i < order.size(); ++i) QWidget::setTabOrder(order[i - 1], order[i]);
}

// A new control needs its line here, or Connect forwards none of its signals. With grpSettings
// registered, a single SetEnabled can switch the whole group, since Qt disables the children along
// with their parent.
void TfrmAccounts::NameControls() {
  Add(TAccountsControl::listAccounts, listAccounts);
  Add(TAccountsControl::cmdNewAccount, cmdNewAccount);
  Add(TAccountsControl::cmdSaveAccount, cmdSaveAccount);
  Add(TAccountsControl::cmdEdAccount, cmdEdAccount);
  Add(TAccountsControl::cmdCancel, cmdCancel);
  Add(TAccountsControl::cmdDelAccount, cmdDelAccount);
  Add(TAccountsControl::cmdOK, cmdOK);
  Add(TAccountsControl::grpSettings, grpSettings);
  Add(TAccountsControl::edAccountname, edAccountname);
  Add(TAccountsControl::edSMTPServer, edSMTPServer);
  Add(TAccountsControl::edSMTPPort, edSMTPPort);
  Add(TAccountsControl::comboEncryption, comboEncryption);
  Add(TAccountsControl::comboSMTPAuth, comboSMTPAuth);
  Add(TAccountsControl::edSMTPUser, edSMTPUser);
  Add(TAccountsControl::edSMTPPass, edSMTPPass);
  Add(TAccountsControl::edSMTPPass2, edSMTPPass2);
  Add(TAccountsControl::chkPasswordInKeyring, chkPasswordInKeyring);
  Add(TAccountsControl::edSenderRealname, edSenderRealname);
  Add(TAccountsControl::edSenderEmail, edSenderEmail);
}

// The front end keeps one dialog object, so this runs at each opening and FormShow has to cope
// with what the last one left behind.
void TfrmAccounts::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  Guarded([this] {
    CenterOnScreen(this);
    logic_->FormShow();
  });
}

void TfrmAccounts::closeEvent(QCloseEvent* event) {
  // The logic decides: it ends the dialog itself or keeps it open.
  event->ignore();
  Guarded([this] { logic_->CloseRequested(); });
}

// QDialog would answer Escape with reject. The plain key goes to the logic's own handler instead,
// and Escape with a modifier is passed on.
void TfrmAccounts::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
    Guarded([this] { logic_->EscapePressed(); });
    return;
  }
  QDialog::keyPressEvent(event);
}

// Sends other rejections through closeEvent as well, so the logic is asked there too. closeEvent
// must not call QDialog's version, which would call reject again.
void TfrmAccounts::reject() { close(); }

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
#include <optional>

#include "accounts/Account.h"
#include "accounts/AccountStore.h"
#include "accounts/ConnectionSecurity.h"
#include "accounts/SecretStore.h"
#include "windows/qt/MessageBoxes.h"
#include "windows/qt/OAuthSignIn.h"
#include "windows/qt/QtText.h"
#include "windows/qt/SlotGuard.h"
#include "windows/qt/WidgetFactories.h"
#include "windows/qt/WindowLook.h"
#include "platform/UserInterface.h"

namespace {

constexpr const char* kNoticeCaption = "Velquint - Hinweis";
constexpr const char* kQuestionCaption = "Velquint - Sicherheitsabfrage";

// The port text as a number; nullopt when it is not an integer.
std::optional<int> PortNumber(const QString& text) {
  bool ok = false;
  const int value = text.toInt(&ok, 10);
  return ok ? std::optional<int>(value) : std::nullopt;
}

// The look of the dialog's buttons and fields.
constexpr QSize kButtonSize{130, 30};
constexpr int kFieldWidth = 180;

// The encryption box lists the account's encryption choices, the login box its login types,
// each in their order.
QStringList EncryptionItems() {
  QStringList items;
  for (const TEncryptionChoice& choice : EncryptionChoices()) items << choice.label;
  return items;
}

QStringList AuthenticationItems() {
  QStringList items;
  for (TVqSMTPAuthenticationType type : kAuthenticationTypes) items << ToQ(AuthenticationTypeName(type));
  return items;
}

int EncryptionIndex(const TEncryptionChoice& choice) { return static_cast<int>(&choice - EncryptionChoices().data()); }

}  // namespace

TfrmAccounts::TfrmAccounts(TRunContext& run, QWidget* parent)
    : QDialog(parent), run_(run), accounts_(run.store.accounts) {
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
  cmdOK->setMinimumSize(96, 27);
  cmdOK->setDefault(true);

  auto* buttons = new QVBoxLayout;
  buttons->addSpacing(14);
  for (QPushButton* button : {cmdNewAccount, cmdSaveAccount, cmdEdAccount, cmdCancel, cmdDelAccount})
    buttons->addWidget(button);
  buttons->addStretch(1);

  auto* columns = new QHBoxLayout;
  columns->addWidget(GroupBox2);
  columns->addLayout(buttons);
  columns->addWidget(BuildSettings(), 1);
  auto* bottom = new QHBoxLayout;
  bottom->addStretch(1);
  bottom->addWidget(cmdOK);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(columns, 1);
  layout->addLayout(bottom);

  SetTabOrder();
  ConnectEditing();
  setFixedSize(std::max(616, sizeHint().width()), std::max(335, sizeHint().height()));
}

QGroupBox* TfrmAccounts::BuildSettings() {
  grpSettings = new QGroupBox("Account-Einstellungen", this);
  edAccountname = MakeLineEdit("edAccountname", grpSettings, kFieldWidth);
  edSMTPServer = MakeLineEdit("edSMTPServer", grpSettings, kFieldWidth);
  edSMTPPort = MakeLineEdit("edSMTPPort", grpSettings, kFieldWidth);
  comboEncryption = MakeEditableComboBox("comboEncryption", EncryptionItems(), grpSettings, kFieldWidth);
  comboEncryption->setEditable(false);
  comboEncryption->setFixedWidth(260);
  comboEncryption->setToolTip(
      "STARTTLS: die Verbindung beginnt unverschlüsselt und wird vor der Anmeldung verschlüsselt "
      "(üblich bei Port 587 und 25).\nSSL/TLS: verschlüsselt vom ersten Byte an (üblich bei Port 465).\n"
      "Unverschlüsselt wird nie gesendet.");
  comboSMTPAuth = MakeEditableComboBox("comboSMTPAuth", AuthenticationItems(), grpSettings, kFieldWidth);
  edSMTPUser = MakeLineEdit("edSMTPUser", grpSettings, kFieldWidth);
  edSMTPPass = MakePasswordEdit("edSMTPPass", grpSettings, kFieldWidth);
  edSMTPPass2 = MakePasswordEdit("edSMTPPass2", grpSettings, kFieldWidth);
  edSenderRealname = MakeLineEdit("edSenderRealname", grpSettings, kFieldWidth);
  edSenderEmail = MakeLineEdit("edSenderEmail", grpSettings, kFieldWidth);

  auto* grid = new QGridLayout(grpSettings);
  grid->setVerticalSpacing(3);
  int row = 0;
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
  grid->addWidget(BuildKeyringChoice(), row++, 1);
  add("Absender-Realname", edSenderRealname);
  add("Absender-Email", edSenderEmail);
  grid->addWidget(BuildOAuth(), row++, 0, 1, 2);
  grid->setRowStretch(row, 1);
  return grpSettings;
}

TOAuthSignInBox* TfrmAccounts::BuildOAuth() {
  grpOAuth = new TOAuthSignInBox(
      run_, [this] { return HasCurrent() ? &accounts_[CurrentAccount] : nullptr; }, grpSettings);
  return grpOAuth;
}

QCheckBox* TfrmAccounts::BuildKeyringChoice() {
  chkPasswordInKeyring = new QCheckBox("Passwort im Schlüsselbund speichern", grpSettings);
  chkPasswordInKeyring->setObjectName("chkPasswordInKeyring");
  chkPasswordInKeyring->setEnabled(false);
  ConnectGuarded(chkPasswordInKeyring, &QCheckBox::toggled, this, [this] {
    if (!showing_ && HasCurrent()) accounts_[CurrentAccount].PasswordInKeyring = chkPasswordInKeyring->isChecked();
  });
  return chkPasswordInKeyring;
}

void TfrmAccounts::CheckKeyring() {
  const bool answers = MakeKeyringSecretStore() != nullptr;
  chkPasswordInKeyring->setEnabled(answers);
  chkPasswordInKeyring->setToolTip(answers ? "Das Passwort steht dann nicht in der INI-Datei."
                                           : "Kein Schlüsselbund erreichbar: das Passwort bleibt in der INI-Datei.");
}

void TfrmAccounts::SetTabOrder() {
  const QList<QWidget*> order = {listAccounts,  cmdNewAccount,   cmdSaveAccount, cmdEdAccount,         cmdCancel,
                                 cmdDelAccount, edAccountname,   edSMTPServer,   edSMTPPort,           comboSMTPAuth,
                                 edSMTPUser,    edSMTPPass,      edSMTPPass2,    chkPasswordInKeyring, edSenderRealname,
                                 edSenderEmail, comboEncryption, cmdOK};
  for (qsizetype i = 1; i < order.size(); ++i) QWidget::setTabOrder(order[i - 1], order[i]);
}

void TfrmAccounts::ConnectEditing() {
  // Every keystroke goes straight into the record shown.
  auto edited = [this](QLineEdit* edit, std::string TMailAccount::*field) {
    ConnectGuarded(edit, &QLineEdit::textChanged, this, [this, edit, field] {
      if (!showing_ && HasCurrent()) accounts_[CurrentAccount].*field = FromQ(edit->text());
    });
  };
  edited(edAccountname, &TMailAccount::Accountname);
  edited(edSMTPServer, &TMailAccount::SMTPServer);
  edited(edSMTPUser, &TMailAccount::SMTPUser);
  edited(edSMTPPass, &TMailAccount::SMTPPass);
  edited(edSenderRealname, &TMailAccount::SenderRealname);
  edited(edSenderEmail, &TMailAccount::SenderEmail);
  ConnectGuarded(edSMTPPort, &QLineEdit::textChanged, this, [this] {
    if (!showing_ && HasCurrent())
      accounts_[CurrentAccount].SMTPPort = PortNumber(edSMTPPort->text()).value_or(kSmtpPort);
  });
  ConnectGuarded(comboSMTPAuth, &QComboBox::currentIndexChanged, this, [this] { StoreAuthChoice(); });
  ConnectGuarded(comboEncryption, &QComboBox::currentIndexChanged, this, [this] { StoreEncryptionChoice(); });
  ConnectGuarded(comboSMTPAuth, &QComboBox::editTextChanged, this, [this] {
    // A typed item name chooses that item; any other text leaves the choice alone.
    const int match = comboSMTPAuth->findText(comboSMTPAuth->currentText(), Qt::MatchFixedString);
    if (match >= 0 && match != comboSMTPAuth->currentIndex()) comboSMTPAuth->setCurrentIndex(match);
  });

  ConnectGuarded(listAccounts, &QListWidget::currentRowChanged, this, [this] { listAccountsClick(); });
  ConnectGuarded(cmdNewAccount, &QPushButton::clicked, this, [this] { cmdNewAccountClick(); });
  ConnectGuarded(cmdEdAccount, &QPushButton::clicked, this, [this] { cmdEdAccountClick(); });
  ConnectGuarded(cmdSaveAccount, &QPushButton::clicked, this, [this] { cmdSaveAccountClick(); });
  ConnectGuarded(cmdCancel, &QPushButton::clicked, this, [this] { cmdCancelClick(); });
  ConnectGuarded(cmdDelAccount, &QPushButton::clicked, this, [this] { cmdDelAccountClick(); });
  ConnectGuarded(cmdOK, &QPushButton::clicked, this, [this] { close(); });
}

void TfrmAccounts::ShowAccountList() {
  showing_ = true;
  listAccounts->clear();
  for (const TMailAccount& account : accounts_) listAccounts->addItem(ToQ(account.Accountname));
  showing_ = false;
}

bool TfrmAccounts::HasCurrent() const {
  return CurrentAccount >= 0 && CurrentAccount < static_cast<int>(accounts_.size());
}

void TfrmAccounts::ShowAccount(bool editMode) {
  EditMode = editMode;
  grpSettings->setEnabled(EditMode);
  cmdSaveAccount->setEnabled(EditMode);
  cmdCancel->setEnabled(EditMode);
  listAccounts->setEnabled(!EditMode);
  cmdNewAccount->setEnabled(!EditMode);
  cmdEdAccount->setEnabled(!EditMode);
  cmdDelAccount->setEnabled(!EditMode);
  cmdOK->setEnabled(true);

  // With no record at all the fields stay empty.
  const TMailAccount shown = HasCurrent() ? accounts_[CurrentAccount] : TMailAccount{};
  showing_ = true;
  edAccountname->setText(ToQ(shown.Accountname));
  edSMTPServer->setText(ToQ(shown.SMTPServer));
  edSMTPPort->setText(HasCurrent() ? QString::number(shown.SMTPPort) : QString());
  comboSMTPAuth->setCurrentIndex(static_cast<int>(shown.SMTPAuth));
  edSMTPUser->setText(ToQ(shown.SMTPUser));
  edSMTPPass->setText(ToQ(shown.SMTPPass));
  edSMTPPass2->setText(ToQ(shown.SMTPPass));
  chkPasswordInKeyring->setChecked(shown.PasswordInKeyring);
  edSenderRealname->setText(ToQ(shown.SenderRealname));
  edSenderEmail->setText(ToQ(shown.SenderEmail));
  comboEncryption->setCurrentIndex(EncryptionIndex(StoredChoice(shown.Encryption)));
  grpOAuth->ShowAccount(shown);
  showing_ = false;
}

bool TfrmAccounts::ValidateAccount() {
  auto plain = [this](const char* text) {
    ShowPlainMessage(this, text);
    return false;
  };
  auto notice = [](const char* text) {
    UserInterface().ShowMessageBox(text, kNoticeCaption);
    return false;
  };
  if (edAccountname->text().isEmpty()) return plain("Bitte Accounname eingeben.");
  if (edSMTPServer->text().isEmpty()) return plain("Bitte SMTP-Server eingeben.");
  if (edSMTPPort->text().isEmpty()) return plain("Bitte SMTP-Port eingeben.");
  if (!PortNumber(edSMTPPort->text())) return notice("Die Portnummer muss nummerisch sein.");
  const int auth = comboSMTPAuth->currentIndex();
  if (auth >= 0 && kAuthenticationTypes[auth] != satNone) {
    if (edSMTPUser->text().isEmpty()) return plain("Bitte Benutzername eingeben.");
    if (edSMTPPass->text().isEmpty() || edSMTPPass2->text().isEmpty())
      return plain("Bitte Passwort und Passwortwiederholung eingeben.");
    if (edSMTPPass->text() != edSMTPPass2->text())
      return notice("Die Passwortwiederholung stimmt nicht mit dem Passwort überein.");
  }
  if (!grpOAuth->Validate()) return false;
  if (edSenderRealname->text().isEmpty()) return plain("Bitte Absendername eingeben.");
  const QString email = edSenderEmail->text();
  if (email.isEmpty()) {
    return UserInterface().AskQuestion("Soll wirklich keine Absender-Emailadresse eingetragen werden?",
                                       kQuestionCaption, kStyleYesNo) == kAnswerYes;
  }
  if (!email.contains(QLatin1Char('@')) || !email.contains(QLatin1Char('.')))
    return notice("Bitte geben Sie eine gültige Emailadresse ein.");
  return true;
}

void TfrmAccounts::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  Guarded([this] { FormShow(); });
}

void TfrmAccounts::FormShow() {
  setWindowTitle("Velquint - Accountbearbeitung");
  CenterOnScreen(this);
  CheckKeyring();
  ReloadAndShowFirst();
}

void TfrmAccounts::ReloadAndShowFirst() {
  EditMode = false;
  LoadAccounts(run_.store);
  ShowAccountList();
  showing_ = true;
  listAccounts->setCurrentRow(listAccounts->count() > 0 ? 0 : -1);
  showing_ = false;
  CurrentAccount = listAccounts->currentRow();
  ShowAccount(false);
}

void TfrmAccounts::listAccountsClick() {
  if (showing_) return;
  CurrentAccount = listAccounts->currentRow();
  ShowAccount(false);
}

void TfrmAccounts::cmdNewAccountClick() {
  TMailAccount fresh;
  fresh.SMTPPort = 0;  // a new record starts zeroed
  accounts_.push_back(fresh);
  CurrentAccount = static_cast<int>(accounts_.size()) - 1;
  ShowAccount(true);
}

void TfrmAccounts::cmdEdAccountClick() {
  if (HasCurrent()) ShowAccount(true);
}

void TfrmAccounts::cmdSaveAccountClick() {
  if (!EditMode || !ValidateAccount()) return;
  SaveAccounts(run_.store);
  grpOAuth->StorePendingTokens(accounts_[CurrentAccount].Accountname);
  ReloadAndShowFirst();
}

void TfrmAccounts::cmdCancelClick() {
  if (EditMode) ReloadAndShowFirst();
}

void TfrmAccounts::cmdDelAccountClick() {
  if (EditMode || !HasCurrent()) return;
  const std::string name = accounts_[CurrentAccount].Accountname;
  if (UserInterface().AskQuestion("Soll der Account \"" + name + "\" wirklich gelöscht werden?", kQuestionCaption,
                                  kStyleYesNo) != kAnswerYes)
    return;
  DeleteAccount(run_.store, name);
  ReloadAndShowFirst();
}

void TfrmAccounts::StoreAuthChoice() {
  const int index = comboSMTPAuth->currentIndex();
  if (showing_ || !HasCurrent() || index < 0 || index >= static_cast<int>(std::size(kAuthenticationTypes))) return;
  accounts_[CurrentAccount].SMTPAuth = kAuthenticationTypes[index];
}

void TfrmAccounts::StoreEncryptionChoice() {
  if (showing_ || !HasCurrent()) return;
  const int index = comboEncryption->currentIndex();
  if (index < 0) return;
  const TEncryptionChoice& chosen = EncryptionChoices()[index];
  int32_t& stored = accounts_[CurrentAccount].Encryption;
  stored = StoredAfterChoice(stored, chosen);
  // A port the user typed stays; an empty field counts as a new record's 0.
  const QString text = edSMTPPort->text().trimmed();
  const std::optional<int> port = text.isEmpty() ? 0 : PortNumber(text);
  if (port && PortAfterChoice(*port, chosen) != *port)
    edSMTPPort->setText(QString::number(PortAfterChoice(*port, chosen)));
}

void TfrmAccounts::closeEvent(QCloseEvent* event) {
  // Unsaved input must be saved or cancelled first; otherwise the dialog always ends with OK.
  event->ignore();
  Guarded([this] {
    if (EditMode)
      UserInterface().ShowMessageBox("Speichern Sie bitte zuerst Ihre Eingaben.", kNoticeCaption);
    else
      accept();
  });
}

void TfrmAccounts::keyPressEvent(QKeyEvent* event) {
  // Escape presses "Abbrechen" instead of closing the dialog.
  if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
    if (cmdCancel->isEnabled()) cmdCancel->click();
    return;
  }
  QDialog::keyPressEvent(event);
}

void TfrmAccounts::reject() { close(); }

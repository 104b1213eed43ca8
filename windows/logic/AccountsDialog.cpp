/*
 * Keeps the dialog's fields and one record of the run's account table in step. Edits reach the
 * record as they are typed, so the table in memory runs ahead of the stored accounts until a save,
 * and a cancel works by loading the table again. Save, cancel and delete all end in
 * ReloadAndShowFirst, which leaves edit mode and shows the first account. Code that fills controls
 * sets showing_, so that change events raised by the filling do not write back into the record.
 */
#include "windows/logic/AccountsDialog.h"

#include <iterator>
#include <optional>
#include <vector>

#include "accounts/AccountStore.h"
#include "accounts/ConnectionSecurity.h"
#include "accounts/SecretStore.h"
#include "platform/AsciiText.h"
#include "windows/logic/PortText.h"

namespace {

constexpr const char* kNoticeCaption = "Velquint - Hinweis";
constexpr const char* kQuestionCaption = "Velquint - Sicherheitsabfrage";

using C = TAccountsControl;

// The encryption box lists the account's encryption choices, the login box its login types,
// each in their order.
std::vector<std::string> EncryptionItems() {
  std::vector<std::string> items;
  for (const TEncryptionChoice& choice : EncryptionChoices()) items.emplace_back(choice.label);
  return items;
}

std::vector<std::string> AuthenticationItems() {
  std::vector<std::string> items;
  for (TVqSMTPAuthenticationType type : kAuthenticationTypes) items.push_back(AuthenticationTypeName(type));
  return items;
}

// The choice's position in the box, worked out from its address: the third entry of the table
// gives 2. This needs a reference into the table that EncryptionChoices returns; a copy of an
// entry would give a meaningless number.
int EncryptionIndex(const TEncryptionChoice& choice) { return static_cast<int>(&choice - EncryptionChoices().data()); }

}  // namespace

TAccountsDialog::TAccountsDialog(TRunContext& run, TAccountsDialogView& view, TOAuthSignIn& oauth)
    : run_(run), accounts_(run.store.accounts), view_(view), oauth_(oauth) {}

void TAccountsDialog::FormCreate() {
  // A box that gets its items may report a change before a record is shown, so showing_ covers the
  // filling.
  showing_ = true;
  view_.SetItems(C::comboEncryption, EncryptionItems());
  view_.SetItems(C::comboSMTPAuth, AuthenticationItems());
  view_.SetEnabled(C::chkPasswordInKeyring, false);
  showing_ = false;
}

void TAccountsDialog::FormShow() {
  view_.SetTitle("Velquint - Accountbearbeitung");
  CheckKeyring();
  ReloadAndShowFirst();
}

// The range check covers an empty table as well as an index of -1. The pointer goes into the table
// itself, so adding an account or reloading can leave it dangling; fetch it again after either.
TMailAccount* TAccountsDialog::CurrentRecord() {
  return current_ >= 0 && current_ < static_cast<int>(accounts_.size()) ? &accounts_[current_] : nullptr;
}

void TAccountsDialog::CheckKeyring() {
  // Only the answer is kept, not the store: null means that no keyring can be reached. FormShow
  // asks again at each show, so the box follows a keyring that came or went in between.
  const bool answers = MakeKeyringSecretStore() != nullptr;
  view_.SetEnabled(C::chkPasswordInKeyring, answers);
  view_.SetToolTip(C::chkPasswordInKeyring,
                   answers ? "Das Passwort steht dann nicht in der INI-Datei."
                           : "Kein Schlüsselbund erreichbar: das Passwort bleibt in der INI-Datei.");
}

void TAccountsDialog::ShowAccountList() {
  std::vector<std::string> names;
  for (const TMailAccount& account : accounts_) names.push_back(account.Accountname);
  showing_ = true;
  view_.SetItems(C::listAccounts, names);
  showing_ = false;
}

// The list and the editing controls are enabled in turn, so the selection cannot move while a
// record has unsaved input. OK stays enabled in both modes, because CloseRequested answers it with
// a message during editing.
void TAccountsDialog::ShowAccount(bool editMode) {
  editMode_ = editMode;
  view_.SetEnabled(C::grpSettings, editMode_);
  view_.SetEnabled(C::cmdSaveAccount, editMode_);
  view_.SetEnabled(C::cmdCancel, editMode_);
  view_.SetEnabled(C::listAccounts, !editMode_);
  view_.SetEnabled(C::cmdNewAccount, !editMode_);
  view_.SetEnabled(C::cmdEdAccount, !editMode_);
  view_.SetEnabled(C::cmdDelAccount, !editMode_);
  view_.SetEnabled(C::cmdOK, true);

  // With no record at all the fields stay empty.
  const TMailAccount* record = CurrentRecord();
  // A default record stands in when there is none, so the calls below need no null check. The port
  // is tested again because a number would not show as blank.
  const TMailAccount shown = record != nullptr ? *record : TMailAccount{};
  showing_ = true;
  view_.SetText(C::edAccountname, shown.Accountname);
  view_.SetText(C::edSMTPServer, shown.SMTPServer);
  view_.SetText(C::edSMTPPort, record != nullptr ? std::to_string(shown.SMTPPort) : "");
  // The enumerator's value serves as the box index here, while StoreAuthChoice and ValidateAccount
  // look the index up in kAuthenticationTypes. The two agree only while that table lists the types
  // in the order of their values, starting at 0.
  view_.SetCurrentIndex(C::comboSMTPAuth, static_cast<int>(shown.SMTPAuth));
  view_.SetText(C::edSMTPUser, shown.SMTPUser);
  view_.SetText(C::edSMTPPass, shown.SMTPPass);
  // The record holds no repetition, so it is filled from the password. Left empty, it would make
  // ValidateAccount refuse a save in which the password was not touched.
  view_.SetText(C::edSMTPPass2, shown.SMTPPass);
  view_.SetChecked(C::chkPasswordInKeyring, shown.PasswordInKeyring);
  view_.SetText(C::edSenderRealname, shown.SenderRealname);
  view_.SetText(C::edSenderEmail, shown.SenderEmail);
  view_.SetCurrentIndex(C::comboEncryption, EncryptionIndex(StoredChoice(shown.Encryption)));
  oauth_.ShowAccount(shown);
  showing_ = false;
}

// Reads the fields, not the record, and stops at the first problem, so the order of the checks is
// the order in which the user meets the messages. The two helpers return false so that a check can
// report and leave in one statement.
bool TAccountsDialog::ValidateAccount() {
  auto plain = [this](const char* text) {
    view_.ShowPlainMessage(text);
    return false;
  };
  auto notice = [this](const char* text) {
    view_.ShowMessageBox(text, kNoticeCaption);
    return false;
  };
  const std::string port = view_.Text(C::edSMTPPort);
  if (view_.Text(C::edAccountname).empty()) return plain("Bitte Accounname eingeben.");
  if (view_.Text(C::edSMTPServer).empty()) return plain("Bitte SMTP-Server eingeben.");
  if (port.empty()) return plain("Bitte SMTP-Port eingeben.");
  if (!PortNumber(port)) return notice("Die Portnummer muss nummerisch sein.");
  // User name and passwords are required for login types other than satNone. With no item chosen
  // the index is -1 and this block is skipped.
  const int auth = view_.CurrentIndex(C::comboSMTPAuth);
  if (auth >= 0 && kAuthenticationTypes[auth] != satNone) {
    const std::string pass = view_.Text(C::edSMTPPass);
    const std::string pass2 = view_.Text(C::edSMTPPass2);
    if (view_.Text(C::edSMTPUser).empty()) return plain("Bitte Benutzername eingeben.");
    if (pass.empty() || pass2.empty()) return plain("Bitte Passwort und Passwortwiederholung eingeben.");
    if (pass != pass2) return notice("Die Passwortwiederholung stimmt nicht mit dem Passwort überein.");
  }
  if (!oauth_.Validate()) return false;
  if (view_.Text(C::edSenderRealname).empty()) return plain("Bitte Absendername eingeben.");
  const std::string email = view_.Text(C::edSenderEmail);
  // An empty address is a question, not an error: the answer is the result, and Yes lets the save
  // go on. A check added below this return would not run for an empty address.
  if (email.empty())
    return view_.AskYesNo("Soll wirklich keine Absender-Emailadresse eingetragen werden?", kQuestionCaption);
  if (email.find('@') == std::string::npos || email.find('.') == std::string::npos)
    return notice("Bitte geben Sie eine gültige Emailadresse ein.");
  return true;
}

void TAccountsDialog::ReloadAndShowFirst() {
  editMode_ = false;
  // Loading again is what discards unsaved edits and a new record that was never saved, since both
  // live in the table itself.
  LoadAccounts(run_.store);
  ShowAccountList();
  current_ = accounts_.empty() ? -1 : 0;
  // The list already has its items, so the index can be set. showing_ keeps Changed from reacting
  // to it, which is why ShowAccount is called directly afterwards.
  showing_ = true;
  view_.SetCurrentIndex(C::listAccounts, current_);
  showing_ = false;
  ShowAccount(false);
}

void TAccountsDialog::Changed(TAccountsControl control) {
  if (control == C::comboSMTPAuth) {
    // A typed item name chooses that item; any other text leaves the choice alone.
    const std::string typed = view_.Text(control);
    const std::vector<std::string> items = AuthenticationItems();
    for (int index = 0; index < static_cast<int>(items.size()); ++index) {
      if (!SameTextAscii(items[index], typed)) continue;
      // Setting the index may raise Changed again. That second pass finds the index already right
      // and sets nothing, so the calls come to an end.
      if (index != view_.CurrentIndex(control)) view_.SetCurrentIndex(control, index);
      break;
    }
  }
  // Without this return, filling the fields for one account would write their contents back while
  // the rest still show the previous one.
  if (showing_) return;
  if (control == C::listAccounts) {
    current_ = view_.CurrentIndex(control);
    return ShowAccount(false);
  }
  if (control == C::comboSMTPAuth) return StoreAuthChoice();
  if (control == C::comboEncryption) return StoreEncryptionChoice();
  // Every keystroke goes straight into the record shown.
  TMailAccount* account = CurrentRecord();
  if (account == nullptr) return;
  switch (control) {
    case C::edAccountname: account->Accountname = view_.Text(control); break;
    case C::edSMTPServer: account->SMTPServer = view_.Text(control); break;
    // Text that is no port number stores kSmtpPort for the moment. The field keeps what was typed,
    // and ValidateAccount refuses it at the save.
    case C::edSMTPPort: account->SMTPPort = PortNumber(view_.Text(control)).value_or(kSmtpPort); break;
    case C::edSMTPUser: account->SMTPUser = view_.Text(control); break;
    case C::edSMTPPass: account->SMTPPass = view_.Text(control); break;
    case C::edSenderRealname: account->SenderRealname = view_.Text(control); break;
    case C::edSenderEmail: account->SenderEmail = view_.Text(control); break;
    case C::chkPasswordInKeyring: account->PasswordInKeyring = view_.Checked(control); break;
    default: break;
  }
}

void TAccountsDialog::Clicked(TAccountsControl control) {
  switch (control) {
    case C::cmdNewAccount: cmdNewAccountClick(); break;
    case C::cmdEdAccount:
      if (CurrentRecord() != nullptr) ShowAccount(true);
      break;
    case C::cmdSaveAccount: cmdSaveAccountClick(); break;
    case C::cmdCancel:
      if (editMode_) ReloadAndShowFirst();
      break;
    case C::cmdDelAccount: cmdDelAccountClick(); break;
    case C::cmdOK: CloseRequested(); break;
    default: break;
  }
}

void TAccountsDialog::EscapePressed() {
  // "Abbrechen" is enabled exactly in edit mode.
  if (editMode_) Clicked(C::cmdCancel);
}

void TAccountsDialog::CloseRequested() {
  // Unsaved input must be saved or cancelled first; otherwise the dialog always ends with OK.
  if (editMode_)
    view_.ShowMessageBox("Speichern Sie bitte zuerst Ihre Eingaben.", kNoticeCaption);
  else
    view_.Accept();
}

// The new record joins the run's table at once and is edited there like an existing one. With two
// accounts present it gets index 2, and its port field shows 0.
void TAccountsDialog::cmdNewAccountClick() {
  TMailAccount fresh;
  fresh.SMTPPort = 0;  // a new record starts zeroed
  accounts_.push_back(fresh);
  current_ = static_cast<int>(accounts_.size()) - 1;
  ShowAccount(true);
}

void TAccountsDialog::cmdSaveAccountClick() {
  if (!editMode_ || !ValidateAccount()) return;
  SaveAccounts(run_.store);
  // The tokens are stored under the name at current_, so this must come before the reload, which
  // moves current_ back to the first account.
  oauth_.StorePendingTokens(accounts_[current_].Accountname);
  ReloadAndShowFirst();
}

void TAccountsDialog::cmdDelAccountClick() {
  const TMailAccount* record = CurrentRecord();
  if (editMode_ || record == nullptr) return;
  // A copy, because the record may be gone or moved once DeleteAccount changes the table.
  const std::string name = record->Accountname;
  if (!view_.AskYesNo("Soll der Account \"" + name + "\" wirklich gelöscht werden?", kQuestionCaption)) return;
  DeleteAccount(run_.store, name);
  ReloadAndShowFirst();
}

void TAccountsDialog::StoreAuthChoice() {
  const int index = view_.CurrentIndex(C::comboSMTPAuth);
  TMailAccount* account = CurrentRecord();
  if (account == nullptr || index < 0 || index >= static_cast<int>(std::size(kAuthenticationTypes))) return;
  account->SMTPAuth = kAuthenticationTypes[index];
}

void TAccountsDialog::StoreEncryptionChoice() {
  TMailAccount* account = CurrentRecord();
  const int index = view_.CurrentIndex(C::comboEncryption);
  if (account == nullptr || index < 0) return;
  const TEncryptionChoice& chosen = EncryptionChoices()[index];
  account->Encryption = StoredAfterChoice(account->Encryption, chosen);
  // A port the user typed stays; an empty field counts as a new record's 0.
  const std::string text(TrimView(view_.Text(C::edSMTPPort)));
  const std::optional<int> port = text.empty() ? 0 : PortNumber(text);
  // Nothing is written when the text is no port number or the choice leaves the port as it is.
  // Otherwise the record and the field both get the new port, so they stay equal.
  if (!port || PortAfterChoice(*port, chosen) == *port) return;
  account->SMTPPort = PortAfterChoice(*port, chosen);
  view_.SetText(C::edSMTPPort, std::to_string(account->SMTPPort));
}

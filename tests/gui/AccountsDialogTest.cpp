// The accounts dialog: view and edit modes, the checks before a save, new, cancel, delete
// and the close query.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <cstdlib>

#include "accounts/Account.h"
#include "tests/gui/WindowFixture.h"
#include "windows/qt/unitAccounts.h"

namespace {

// The boxes are compared by exact title and text, so these three titles also tell a plain message,
// a notice and a question apart.
constexpr const char* kPlain = "Velquint";  // the plain message: the application's title
constexpr const char* kNotice = "Velquint - Hinweis";
constexpr const char* kQuestion = "Velquint - Sicherheitsabfrage";

class AccountsDialogTest : public TWindowTest {
 protected:
  void SetUp() override {
    TWindowTest::SetUp();
    // The file must be written before show(), because the dialog takes its accounts from the file
    // when it is shown.
    WriteIni(AccountsIni({"Office", "Home"}));
    Dialog().show();
  }
  void TearDown() override {
    // The dialog refuses to close during an edit, so a test that ends in edit mode has to be
    // cancelled first. The base class is torn down last because Dialog() goes through its
    // frontEnd.
    if (Dialog().EditMode()) Dialog().cmdCancel->click();
    Dialog().close();
    TWindowTest::TearDown();
  }
  TfrmAccounts& Dialog() { return *frontEnd->frmAccounts(); }
  // Reads the list widget and not run.store: a new account is already a record while it is being
  // typed, but is not listed until it is saved.
  std::vector<std::string> ListedNames() {
    std::vector<std::string> names;
    for (int row = 0; row < Dialog().listAccounts->count(); ++row)
      names.push_back(Dialog().listAccounts->item(row)->text().toStdString());
    return names;
  }
  // A new account filled in field by field, as typed.
  void FillNew(const char* name, const char* server, const char* port, int auth, const char* user, const char* pass,
               const char* pass2, const char* realname, const char* email) {
    // Has to come first: it enters edit mode and resets the fields, so text set earlier would be
    // lost.
    Dialog().cmdNewAccount->click();
    Dialog().edAccountname->setText(name);
    Dialog().edSMTPServer->setText(server);
    Dialog().edSMTPPort->setText(port);
    // The index follows the order of the combo box: 0 is satNone, 1 satDefault and 2 satSASL.
    Dialog().comboSMTPAuth->setCurrentIndex(auth);
    Dialog().edSMTPUser->setText(user);
    Dialog().edSMTPPass->setText(pass);
    Dialog().edSMTPPass2->setText(pass2);
    Dialog().edSenderRealname->setText(realname);
    Dialog().edSenderEmail->setText(email);
  }
};

TEST_F(AccountsDialogTest, ShownInViewModeOnTheFirstAccount) {
  TfrmAccounts& dialog = Dialog();
  EXPECT_EQ(dialog.windowTitle().toStdString(), "Velquint - Accountbearbeitung");
  EXPECT_EQ(ListedNames(), (std::vector<std::string>{"Office", "Home"}));
  EXPECT_EQ(dialog.CurrentAccount(), 0);
  EXPECT_FALSE(dialog.EditMode());
  EXPECT_EQ(dialog.edAccountname->text().toStdString(), "Office");
  EXPECT_EQ(dialog.edSMTPPort->text().toStdString(), "25");
  EXPECT_FALSE(dialog.grpSettings->isEnabled());
  EXPECT_FALSE(dialog.cmdSaveAccount->isEnabled());
  EXPECT_TRUE(dialog.listAccounts->isEnabled());
  EXPECT_FALSE(dialog.comboEncryption->isHidden());
  EXPECT_EQ(dialog.comboEncryption->currentText().toStdString(), "STARTTLS (Standard, meist Port 587)");

  // Selecting a row is enough to load that account into the fields; no edit mode is needed.
  dialog.listAccounts->setCurrentRow(1);
  EXPECT_EQ(dialog.CurrentAccount(), 1);
  EXPECT_EQ(dialog.edSMTPServer->text().toStdString(), "smtp.Home.example");
}

TEST_F(AccountsDialogTest, ChecksBeforeSaving) {
  // Each refused row breaks one rule and keeps the other fields acceptable, so the expected box
  // identifies the check that stopped the save. The empty sender address appears twice, because
  // the answer to the question decides whether the save goes on.
  const struct {
    const char* name;
    const char* server;
    const char* port;
    int auth;
    const char* user;
    const char* pass;
    const char* pass2;
    const char* realname;
    const char* email;
    QMessageBox::StandardButton answer;  // to the question about an empty sender address
    TSeenBox box;                        // empty: no box
    bool saved;
    // clang-format off
  } cases[] = {
      {"", "s", "25", 0, "", "", "", "R", "r@x.de", QMessageBox::NoButton, {kPlain, "Bitte Accounname eingeben."}, false},
      {"N", "", "25", 0, "", "", "", "R", "r@x.de", QMessageBox::NoButton, {kPlain, "Bitte SMTP-Server eingeben."}, false},
      {"N", "s", "", 0, "", "", "", "R", "r@x.de", QMessageBox::NoButton, {kPlain, "Bitte SMTP-Port eingeben."}, false},
      {"N", "s", "2x5", 0, "", "", "", "R", "r@x.de", QMessageBox::NoButton,
       {kNotice, "Die Portnummer muss nummerisch sein."}, false},
      {"N", "s", "25", 1, "", "p", "p", "R", "r@x.de", QMessageBox::NoButton, {kPlain, "Bitte Benutzername eingeben."}, false},
      {"N", "s", "25", 2, "u", "p", "", "R", "r@x.de", QMessageBox::NoButton,
       {kPlain, "Bitte Passwort und Passwortwiederholung eingeben."}, false},
      {"N", "s", "25", 1, "u", "Geheim", "geheim", "R", "r@x.de", QMessageBox::NoButton,
       {kNotice, "Die Passwortwiederholung stimmt nicht mit dem Passwort überein."}, false},
      // satNone needs neither user nor password
      {"N", "s", "25", 0, "", "", "", "", "r@x.de", QMessageBox::NoButton, {kPlain, "Bitte Absendername eingeben."}, false},
      {"N", "s", "25", 0, "", "", "", "R", "", QMessageBox::No,
       {kQuestion, "Soll wirklich keine Absender-Emailadresse eingetragen werden?"}, false},
      {"N", "s", "25", 0, "", "", "", "R", "r@localhost", QMessageBox::NoButton,
       {kNotice, "Bitte geben Sie eine gültige Emailadresse ein."}, false},
      {"N", "s", "25", 0, "", "", "", "R", "", QMessageBox::Yes,
       {kQuestion, "Soll wirklich keine Absender-Emailadresse eingetragen werden?"}, true},
      {"N", "s", "0", 1, "u", "p", "p", "R", "first.last-at-host@", QMessageBox::NoButton, {}, true},  // port 0 is a number
  };
  // clang-format on
  for (const auto& c : cases) {
    FillNew(c.name, c.server, c.port, c.auth, c.user, c.pass, c.pass2, c.realname, c.email);
    // Boxes recorded for the previous row would otherwise be compared with this one.
    answerer.seen.clear();
    // The answer is queued before the click, since the box is answered while the click is still
    // being handled.
    if (c.answer != QMessageBox::NoButton) answerer.Answer({c.answer});
    Dialog().cmdSaveAccount->click();
    const std::vector<TSeenBox> expected = c.box.text.empty() ? std::vector<TSeenBox>{} : std::vector<TSeenBox>{c.box};
    EXPECT_EQ(answerer.seen, expected) << c.box.text;
    // A refused save stays in edit mode with the typed values; a successful one returns to view
    // mode.
    EXPECT_EQ(Dialog().EditMode(), !c.saved) << c.box.text;
    // Three names are the two from the file plus the saved one. After a refusal the new record is
    // not listed, which leaves two.
    EXPECT_EQ(ListedNames().size(), c.saved ? 3u : 2u) << c.box.text;
    if (c.saved) {
      // The saved account "N" would still be there for the next row and spoil its count. The file
      // is put back to two accounts, and since the save has ended edit mode, New is clicked to
      // give the Cancel below something to undo.
      WriteIni(AccountsIni({"Office", "Home"}));
      Dialog().cmdNewAccount->click();  // back to a clean file through a cancel
    }
    Dialog().cmdCancel->click();
  }
}

TEST_F(AccountsDialogTest, NewThenCancelLeavesTheFileAsItWas) {
  const std::string before = ReadIni();
  Dialog().cmdNewAccount->click();
  EXPECT_TRUE(Dialog().EditMode());
  EXPECT_EQ(Dialog().edSMTPPort->text().toStdString(), "0");
  EXPECT_EQ(Dialog().comboSMTPAuth->currentText().toStdString(), "satNone");
  EXPECT_FALSE(Dialog().listAccounts->isEnabled());
  Dialog().edAccountname->setText("Neu");
  // The new account is a third record as soon as New is clicked, so Cancel has to remove it again
  // and not just clear the fields.
  EXPECT_EQ(static_cast<int>(run.store.accounts.size()), 3);
  // Escape presses "Abbrechen".
  QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  // sendEvent delivers the key before it returns, so the checks below already see its effect.
  QApplication::sendEvent(&Dialog(), &escape);
  EXPECT_FALSE(Dialog().EditMode());
  EXPECT_EQ(static_cast<int>(run.store.accounts.size()), 2);
  EXPECT_EQ(ListedNames(), (std::vector<std::string>{"Office", "Home"}));
  EXPECT_EQ(ReadIni(), before);
  // Escape closes a QDialog by default; here it must end the edit and leave the dialog open.
  EXPECT_TRUE(Dialog().isVisible());
}

TEST_F(AccountsDialogTest, EditingGoesStraightIntoTheRecord) {
  Dialog().listAccounts->setCurrentRow(1);
  // Account 1 is edited, so that a change written to the first record by mistake would show in the
  // last check.
  Dialog().cmdEdAccount->click();
  Dialog().edSMTPPort->setText("587");
  EXPECT_EQ(run.store.accounts[1].SMTPPort, 587);
  // The earlier 587 is not kept when the text stops being a number: the record falls back to 25 at
  // once, without waiting for a save.
  Dialog().edSMTPPort->setText("58x");  // not a number: the default port
  EXPECT_EQ(run.store.accounts[1].SMTPPort, 25);
  Dialog().comboSMTPAuth->setCurrentIndex(2);
  EXPECT_EQ(run.store.accounts[1].SMTPAuth, satSASL);
  // The match ignores case and also moves the current index to 1, just as picking the item from
  // the list would.
  Dialog().comboSMTPAuth->setEditText("satdefault");  // a typed item name chooses it
  EXPECT_EQ(run.store.accounts[1].SMTPAuth, satDefault);
  EXPECT_EQ(Dialog().comboSMTPAuth->currentIndex(), 1);
  Dialog().comboSMTPAuth->setEditText("kerberos");  // any other text changes nothing
  EXPECT_EQ(run.store.accounts[1].SMTPAuth, satDefault);
  Dialog().edSMTPPass->setText("neu");
  Dialog().edSMTPPass2->setText("anders");  // the repetition is no field of the record
  EXPECT_EQ(run.store.accounts[1].SMTPPass, "neu");
  EXPECT_EQ(run.store.accounts[0].SMTPPort, 25);
}

TEST_F(AccountsDialogTest, EncryptionChoiceKeepsOldValuesAndSuggestsThePort) {
  // Stored 0 ("Keine" of older files) and 2 both show STARTTLS; 1 shows SSL/TLS.
  for (int32_t stored : {0, 1, 2, 7}) {
    run.store.accounts[1].Encryption = stored;
    // The selection has to leave row 1 and come back, because setting the row that is already
    // current signals no change and the new stored value would not be loaded.
    Dialog().listAccounts->setCurrentRow(0);
    Dialog().listAccounts->setCurrentRow(1);
    // Only a stored 1 selects index 1; the unknown value 7 shows as STARTTLS, like 0 and 2.
    EXPECT_EQ(Dialog().comboEncryption->currentIndex(), stored == 1 ? 1 : 0) << stored;
    EXPECT_EQ(run.store.accounts[1].Encryption, stored);  // showing changes nothing
  }
  // The steps start from the old value 0, which shows index 0, so the first step's choice of 1 is
  // a real change.
  run.store.accounts[1].Encryption = 0;
  Dialog().listAccounts->setCurrentRow(0);
  Dialog().listAccounts->setCurrentRow(1);
  Dialog().cmdEdAccount->click();
  // One change of the encryption box: the port text before it, the value it must store and the
  // port text after it. Index and stored value differ: index 0 stores 2, index 1 stores 1. The
  // choices have to alternate from step to step, since setting the current index again signals
  // nothing and the port would not be looked at.
  struct Step {
    int choice;
    const char* portBefore;
    int32_t stored;
    const char* portAfter;
  };
  // clang-format off
  const Step steps[] = {
      {1, "587", 1, "465"},   // the other usual port follows the choice
      {0, "465", 2, "587"},
      {1, "", 1, "465"},      // so does an empty field
      {0, "2525", 2, "2525"}, // a port of the user's own stays
  };
  // clang-format on
  for (const Step& step : steps) {
    // The port is set before the choice because the suggestion depends on what the field holds at
    // that moment: "587" turns into "465", while "2525" stays.
    Dialog().edSMTPPort->setText(step.portBefore);
    Dialog().comboEncryption->setCurrentIndex(step.choice);
    EXPECT_EQ(run.store.accounts[1].Encryption, step.stored) << step.portBefore;
    EXPECT_EQ(Dialog().edSMTPPort->text().toStdString(), step.portAfter);
  }
}

TEST_F(AccountsDialogTest, KeyringChoiceIsOfferedOnlyWhenAKeyringAnswers) {
  const char* bus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  // Copied into a string because the pointer from getenv need not stay valid once the variable is
  // removed.
  const std::string oldBus = bus != nullptr ? bus : "";
  ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
  // The dialog was shown in SetUp with the bus address still set, so it is closed and shown again
  // without it.
  Dialog().close();
  Dialog().show();
  Dialog().cmdEdAccount->click();
  // A child of a disabled group counts as disabled too. The group must be enabled here, or the
  // next check would pass without saying anything about the keyring.
  EXPECT_TRUE(Dialog().grpSettings->isEnabled());
  EXPECT_FALSE(Dialog().chkPasswordInKeyring->isEnabled());
  EXPECT_EQ(Dialog().chkPasswordInKeyring->text().toStdString(), "Passwort im Schlüsselbund speichern");
  // Puts the variable back for later tests in the same process; if it was not set before, it stays
  // unset. The checks above are EXPECTs, so this line is reached even when one fails.
  if (bus != nullptr) ::setenv("DBUS_SESSION_BUS_ADDRESS", oldBus.c_str(), 1);
}

TEST_F(AccountsDialogTest, DeleteAsksFirst) {
  Dialog().listAccounts->setCurrentRow(1);
  answerer.Answer({QMessageBox::No});
  Dialog().cmdDelAccount->click();
  EXPECT_EQ(ListedNames(), (std::vector<std::string>{"Office", "Home"}));
  answerer.Answer({QMessageBox::Yes});
  Dialog().cmdDelAccount->click();
  EXPECT_EQ(ListedNames(), (std::vector<std::string>{"Office"}));
  // The name must be gone from the whole file, not just from the list, so the deletion is written
  // without a separate save.
  EXPECT_EQ(ReadIni().find("Home"), std::string::npos);
  const TSeenBox question{kQuestion, "Soll der Account \"Home\" wirklich gelöscht werden?"};
  // Two equal boxes: the click answered No and the click answered Yes each asked once.
  EXPECT_EQ(answerer.seen, (std::vector<TSeenBox>{question, question}));
  // The deleted account was the selected last row, so the selection falls back to the remaining
  // one.
  EXPECT_EQ(Dialog().CurrentAccount(), 0);
}

TEST_F(AccountsDialogTest, CannotBeClosedWhileEditing) {
  Dialog().cmdEdAccount->click();
  // close() returns false when the dialog rejects the close event.
  EXPECT_FALSE(Dialog().close());
  Dialog().cmdOK->click();
  EXPECT_TRUE(Dialog().isVisible());
  const TSeenBox query{kNotice, "Speichern Sie bitte zuerst Ihre Eingaben."};
  // One box comes from close() and one from the OK button, so both ways out are held back by the
  // same query.
  EXPECT_EQ(answerer.seen, (std::vector<TSeenBox>{query, query}));
  Dialog().cmdCancel->click();
  Dialog().cmdOK->click();
  EXPECT_FALSE(Dialog().isVisible());
  EXPECT_EQ(Dialog().result(), QDialog::Accepted);
}

TEST_F(AccountsDialogTest, NameDifferingOnlyInCaseSavesIntoTheSameSection) {
  // Typed as a new account, but section names are compared without regard to case, so "OFFICE"
  // overwrites the first account. The list keeps the spelling "Office" and stays at two entries.
  FillNew("OFFICE", "smtp.neu.example", "587", 0, "", "", "", "Neu", "neu@example.org");
  Dialog().cmdSaveAccount->click();
  EXPECT_EQ(ListedNames(), (std::vector<std::string>{"Office", "Home"}));
  EXPECT_EQ(run.store.accounts[0].SMTPServer, "smtp.neu.example");
  EXPECT_EQ(run.store.accounts[0].SMTPPort, 587);
}

TEST_F(AccountsDialogTest, WithoutAnyAccountOnlyNewDoesSomething) {
  // The file has settings but no account section, so the dialog finds nothing to list when it is
  // shown again.
  WriteIni("[SETTINGS]\nReadTimeOut=5000\n");
  Dialog().hide();
  Dialog().show();
  // -1 stands for no selection. Edit and Delete must then do nothing: no edit mode and no
  // question.
  EXPECT_EQ(Dialog().CurrentAccount(), -1);
  EXPECT_TRUE(Dialog().edAccountname->text().isEmpty());
  Dialog().cmdEdAccount->click();
  EXPECT_FALSE(Dialog().EditMode());
  Dialog().cmdDelAccount->click();
  EXPECT_TRUE(answerer.seen.empty());
  FillNew("Erstes", "smtp.example.org", "25", 0, "", "", "", "Erster", "erster@example.org");
  Dialog().cmdSaveAccount->click();
  // A newly created account is listed in upper case, although "Erstes" was typed; an existing
  // section, as in the test above, keeps its own spelling.
  EXPECT_EQ(ListedNames(), (std::vector<std::string>{"ERSTES"}));
}

}  // namespace

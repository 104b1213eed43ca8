// The accounts dialog's logic: view and edit modes with their enabled controls, the checks
// before a save and their boxes, what a save, a delete and the encryption choice write to
// the INI file, and the refused close.
#include <gmock/gmock.h>

#include "accounts/AccountStore.h"
#include "tests/windows/logic/AccountsFixture.h"

namespace {

using C = TAccountsControl;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

// Adds one helper to the shared fixture, which provides the dialog, the fake view and the INI
// file. The tests act through the view and then look at its controls, its boxes and the file.
class AccountsDialogLogicTest : public TAccountsTest {
 protected:
  // Fills in a new account but does not save it, so a test can still change a field before it
  // presses save. The auth value is an index into the combo box's items.
  void FillNew(const char* name, const char* server, const char* port, int auth, const char* user, const char* pass,
               const char* pass2, const char* realname, const char* email) {
    // Has to come first: it starts the new record and switches to edit mode, where the fields are
    // enabled.
    view.Press(dialog, C::cmdNewAccount);
    view.Type(dialog, C::edAccountname, name);
    view.Type(dialog, C::edSMTPServer, server);
    view.Type(dialog, C::edSMTPPort, port);
    view.Choose(dialog, C::comboSMTPAuth, auth);
    view.Type(dialog, C::edSMTPUser, user);
    view.Type(dialog, C::edSMTPPass, pass);
    view.Type(dialog, C::edSMTPPass2, pass2);
    view.Type(dialog, C::edSenderRealname, realname);
    view.Type(dialog, C::edSenderEmail, email);
  }
};

TEST_F(AccountsDialogLogicTest, EachModeEnablesItsControls) {
  // In edit mode the fields and save/cancel; in view mode the list and its buttons.
  const C editing[] = {C::grpSettings, C::cmdSaveAccount, C::cmdCancel};
  const C viewing[] = {C::listAccounts, C::cmdNewAccount, C::cmdEdAccount, C::cmdDelAccount};
  // The steps run in this order on one dialog and each starts from the state the one before left.
  // "new" gives index 2 because Office and Home hold 0 and 1, and leaving edit mode goes back to
  // account 0, even when Home was being edited.
  const struct {
    const char* step;
    std::function<void()> act;
    bool editMode;
    int current;
    const char* name;  // the field's text
  } steps[] = {
      {"shown", [] {}, false, 0, "Office"},
      {"list", [&] { view.Choose(dialog, C::listAccounts, 1); }, false, 1, "Home"},
      {"edit", [&] { view.Press(dialog, C::cmdEdAccount); }, true, 1, "Home"},
      {"escape", [&] { dialog.EscapePressed(); }, false, 0, "Office"},
      {"new", [&] { view.Press(dialog, C::cmdNewAccount); }, true, 2, ""},
      {"cancel", [&] { view.Press(dialog, C::cmdCancel); }, false, 0, "Office"},
      {"escape in view mode", [&] { dialog.EscapePressed(); }, false, 0, "Office"},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.step);
    step.act();
    EXPECT_EQ(dialog.EditMode(), step.editMode);
    EXPECT_EQ(dialog.CurrentAccount(), step.current);
    EXPECT_EQ(view[C::edAccountname].text, step.name);
    // The two groups are opposites: whatever edit mode enables, view mode disables. The control's
    // number is printed because the loop would not otherwise show which one failed.
    for (C control : editing) EXPECT_EQ(view[control].enabled, step.editMode) << static_cast<int>(control);
    for (C control : viewing) EXPECT_EQ(view[control].enabled, !step.editMode) << static_cast<int>(control);
    EXPECT_TRUE(view[C::cmdOK].enabled);
  }
  // Cancel has to take the unsaved third record out of the list again.
  EXPECT_EQ(view[C::listAccounts].items, (std::vector<std::string>{"Office", "Home"})) << "the new one was dropped";
  EXPECT_EQ(view.title, "Velquint - Accountbearbeitung");
  EXPECT_THAT(view.boxes, IsEmpty());
}

TEST_F(AccountsDialogLogicTest, ChecksBeforeSavingShowTheFirstProblem) {
  // A row gives the fields, the answer to a question box, the one box expected and whether the
  // record is saved. A refused row has one thing wrong and the rest in order, so its box can be
  // traced to that field. The last row shows that blanks around the port do not matter.
  const struct {
    const char* name;
    const char* server;
    const char* port;
    int auth;  // 0 satNone, 1 satDefault
    const char* pass;
    const char* pass2;
    const char* realname;
    const char* email;
    bool answerYes;
    TFakeBox box;  // empty kind: none
    bool saved;
  } cases[] = {
      {"", "s", "25", 0, "", "", "R", "r@x.de", true, {"plain", "Bitte Accounname eingeben.", ""}, false},
      {"Neu", "", "25", 0, "", "", "R", "r@x.de", true, {"plain", "Bitte SMTP-Server eingeben.", ""}, false},
      {"Neu", "s", "", 0, "", "", "R", "r@x.de", true, {"plain", "Bitte SMTP-Port eingeben.", ""}, false},
      {"Neu",
       "s",
       "25x",
       0,
       "",
       "",
       "R",
       "r@x.de",
       true,
       {"notice", "Die Portnummer muss nummerisch sein.", "Velquint - Hinweis"},
       false},
      {"Neu",
       "s",
       "25",
       1,
       "",
       "",
       "R",
       "r@x.de",
       true,
       {"plain", "Bitte Passwort und Passwortwiederholung eingeben.", ""},
       false},
      {"Neu",
       "s",
       "25",
       1,
       "a",
       "b",
       "R",
       "r@x.de",
       true,
       {"notice", "Die Passwortwiederholung stimmt nicht mit dem Passwort überein.", "Velquint - Hinweis"},
       false},
      {"Neu", "s", "25", 0, "a", "b", "R", "r@x.de", true, {}, true},  // no login: the passwords are not checked
      {"Neu", "s", "25", 0, "", "", "", "r@x.de", true, {"plain", "Bitte Absendername eingeben.", ""}, false},
      {"Neu",
       "s",
       "25",
       0,
       "",
       "",
       "R",
       "r@x",
       true,
       {"notice", "Bitte geben Sie eine gültige Emailadresse ein.", "Velquint - Hinweis"},
       false},
      {"Neu",
       "s",
       "25",
       0,
       "",
       "",
       "R",
       "",
       false,
       {"question", "Soll wirklich keine Absender-Emailadresse eingetragen werden?", "Velquint - Sicherheitsabfrage"},
       false},
      {"Neu",
       "s",
       "25",
       0,
       "",
       "",
       "R",
       "",
       true,
       {"question", "Soll wirklich keine Absender-Emailadresse eingetragen werden?", "Velquint - Sicherheitsabfrage"},
       true},
      {"Neu", "s", " 587 ", 1, "pw", "pw", "R", "r@x.de", true, {}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name) + "|" + c.server + "|" + c.port + "|" + c.pass + "|" + c.realname + "|" + c.email);
    const std::string before = ReadIni();
    // The fake view collects boxes over the whole test, so they are cleared for each row;
    // otherwise ElementsAre would also see those of earlier rows.
    view.boxes.clear();
    view.answerYes = c.answerYes;
    FillNew(c.name, c.server, c.port, c.auth, "user", c.pass, c.pass2, c.realname, c.email);
    view.Press(dialog, C::cmdSaveAccount);
    if (c.box.kind.empty())
      EXPECT_THAT(view.boxes, IsEmpty());
    else
      EXPECT_THAT(view.boxes, ElementsAre(c.box));
    // A refused save leaves the dialog in edit mode, so the user keeps what was typed.
    EXPECT_EQ(dialog.EditMode(), !c.saved);
    if (!c.saved) {
      // The whole file is compared, so even a partly written record would be noticed.
      EXPECT_EQ(ReadIni(), before);
      // Back to view mode, as the next row starts with the button for a new account, which edit
      // mode disables.
      view.Press(dialog, C::cmdCancel);
      continue;
    }
    // The section name of a new account is in capitals: "Neu" is stored as ACCOUNT-NEU.
    EXPECT_THAT(ReadIni(), HasSubstr("[ACCOUNT-NEU]"));
    // Each row uses the same name, so the stored account has to go before the next one. It is
    // deleted in the store, past the dialog, which is therefore shown afresh.
    DeleteAccount(run.store, "Neu");
    dialog.FormShow();
  }
}

TEST_F(AccountsDialogLogicTest, SavedFieldsReachTheIniFile) {
  FillNew("Neu", "smtp.neu.example", "2525", 2, "ich", "pw", "pw", "Ich", "ich@neu.example");
  // FillNew chose item 2; the typed text moves the choice to item 1, although its capitals differ
  // from the satDefault that is stored.
  view.Type(dialog, C::comboSMTPAuth, "SATDEFAULT");  // a typed item name chooses that item
  EXPECT_EQ(view[C::comboSMTPAuth].current, 1);
  view.Press(dialog, C::cmdSaveAccount);
  ASSERT_THAT(view.boxes, IsEmpty());
  const std::string ini = ReadIni();
  // One text over several lines also fixes the order of the keys. The encryption was not chosen
  // here, so its 0 is the new record's own value.
  EXPECT_THAT(ini, HasSubstr("[ACCOUNT-NEU]\nSMTPServer=smtp.neu.example\nSMTPPort=2525\nSMTPEncryption=0\n"
                             "SMTPAuthentification=satDefault\nUsername=ich\n"));
  // Checked apart from the first part, so whatever stands between the user name and the sender is
  // left open.
  EXPECT_THAT(ini, HasSubstr("SenderRealname=Ich\nSenderEmail=ich@neu.example\n"));
  EXPECT_THAT(ini, HasSubstr("[ACCOUNT-Office]"));
  EXPECT_FALSE(dialog.EditMode());
  // Office, Home and the new account.
  EXPECT_EQ(view[C::listAccounts].items.size(), 3u);
}

// The choice replaces the port only when the field is empty or holds the other choice's usual
// port: 587 becomes 465 with SSL/TLS, but 2525 stays.
TEST_F(AccountsDialogLogicTest, EncryptionChoiceSuggestsItsPortAndSavesIt) {
  // Items: 0 STARTTLS (587), 1 SSL/TLS (465). A port of the user's own stays.
  const struct {
    const char* port;
    int choice;
    const char* shown;
    const char* stored;
  } cases[] = {
      {"", 1, "465", "SMTPPort=465\nSMTPEncryption=1\n"},
      {"587", 1, "465", "SMTPPort=465\nSMTPEncryption=1\n"},
      {"465", 0, "587", "SMTPPort=587\nSMTPEncryption=0\n"},  // a new record's 0 already means STARTTLS
      {"2525", 1, "2525", "SMTPPort=2525\nSMTPEncryption=1\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.port) + " -> " + std::to_string(c.choice));
    FillNew("Neu", "s", c.port, 0, "", "", "", "R", "r@x.de");
    // Chosen after FillNew has typed the port, because the suggestion depends on what the field
    // holds at that moment.
    view.Choose(dialog, C::comboEncryption, c.choice);
    EXPECT_EQ(view[C::edSMTPPort].text, c.shown);
    view.Press(dialog, C::cmdSaveAccount);
    ASSERT_THAT(view.boxes, IsEmpty());
    // The port and the encryption are matched together with the section's start, so the values of
    // another account cannot satisfy the check.
    EXPECT_THAT(ReadIni(), HasSubstr(std::string("[ACCOUNT-NEU]\nSMTPServer=s\n") + c.stored));
    DeleteAccount(run.store, "Neu");
    dialog.FormShow();
  }
}

TEST_F(AccountsDialogLogicTest, DeleteAsksFirst) {
  view.Choose(dialog, C::listAccounts, 1);
  // With the answer no, only the question may appear and the account stays in the file. The
  // selection stays too, so the second press needs no new choice.
  view.answerYes = false;
  view.Press(dialog, C::cmdDelAccount);
  EXPECT_THAT(view.boxes, ElementsAre(TFakeBox{"question", "Soll der Account \"Home\" wirklich gelöscht werden?",
                                               "Velquint - Sicherheitsabfrage"}));
  EXPECT_THAT(ReadIni(), HasSubstr("[ACCOUNT-Home]"));
  view.answerYes = true;
  view.Press(dialog, C::cmdDelAccount);
  EXPECT_THAT(ReadIni(), Not(HasSubstr("[ACCOUNT-Home]")));
  EXPECT_EQ(view[C::listAccounts].items, (std::vector<std::string>{"Office"}));
  // The deleted account was the current one, so the dialog has to move to one that still exists.
  EXPECT_EQ(dialog.CurrentAccount(), 0);
}

TEST_F(AccountsDialogLogicTest, ClosingIsRefusedWhileEditing) {
  view.Press(dialog, C::cmdEdAccount);
  dialog.CloseRequested();
  EXPECT_THAT(view.boxes,
              ElementsAre(TFakeBox{"notice", "Speichern Sie bitte zuerst Ihre Eingaben.", "Velquint - Hinweis"}));
  // The refused close shows its notice but passes no call on to the view, so the window stays
  // open.
  EXPECT_THAT(view.calls, IsEmpty());
  view.Press(dialog, C::cmdCancel);
  // Once the edit is cancelled, the same dialog can be closed: OK reaches the view as its first
  // call.
  view.Press(dialog, C::cmdOK);
  EXPECT_THAT(view.calls, ElementsAre("Accept"));
}

}  // namespace

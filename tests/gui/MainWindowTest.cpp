// The main window: its start-up state, the request it edits, the checks before a send, the
// body and attachment buttons, the accounts button and the ways to end the program.
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>

#include "accounts/AccountStore.h"
#include "app/StartUp.h"
#include "run/RunState.h"
#include "tests/gui/WindowFixture.h"
#include "windows/qt/unitAccounts.h"
#include "windows/qt/unitMain.h"

namespace {

class MainWindowTest : public TWindowTest {
 protected:
  // The base set-up has to run first. The order of the names matters to the tests below: index 0
  // is Office and index 1 is Home.
  void SetUp() override {
    TWindowTest::SetUp();
    WriteIni(AccountsIni({"Office", "Home"}));
    LoadAccounts(run.store);
  }
  TfrmMain& Main() { return *frontEnd->frmMain(); }
  // Reads the rows from top to bottom without sorting or merging them, so a comparison also checks
  // their order and their duplicates.
  std::vector<std::string> AttachmentTexts() {
    std::vector<std::string> texts;
    for (int row = 0; row < Main().listboxAttachments->count(); ++row)
      texts.push_back(Main().listboxAttachments->item(row)->text().toStdString());
    return texts;
  }
};

TEST_F(MainWindowTest, StartUpWithoutParametersShowsAnEmptyRequest) {
  // A value left in the request shows that start-up clears it: the subject box must come out empty
  // below.
  run.request.subject = "left from before";
  ASSERT_TRUE(StartUp(*frontEnd, run, {}));
  TfrmMain& main = Main();
  EXPECT_EQ(main.windowTitle().toStdString(), "Velquint - Version 1.4.9.0");
  for (QLineEdit* edit : {main.edMailTo, main.edMailCC, main.edMailBCC, main.edMailSubject})
    EXPECT_TRUE(edit->text().isEmpty()) << edit->objectName().toStdString();
  EXPECT_TRUE(main.memoMailBody->toPlainText().isEmpty());
  EXPECT_EQ(main.comboContentType->currentText().toStdString(), "text/plain");
  EXPECT_EQ(main.listboxAttachments->count(), 0);
  EXPECT_EQ(main.comboAccount->count(), 2);
  // Both accounts are listed but none is chosen. The box says so with index -1 and an empty text,
  // and the request must carry the same -1.
  EXPECT_EQ(main.comboAccount->currentIndex(), -1);
  EXPECT_TRUE(main.comboAccount->currentText().isEmpty());
  EXPECT_FALSE(main.chkOneMailPerReceipt->isChecked());
  EXPECT_FALSE(main.chkLog->isChecked());
  EXPECT_EQ(run.request.accountIndex, -1);
}

// Each row fills in just enough to get past the checks before the one it is about: recipient,
// account, subject, body. The first check that fails shows its message and ends the checking, so
// the row with everything empty gets one box and not four.
TEST_F(MainWindowTest, ChecksBeforeSendingInTheirOrder) {
  const struct {
    const char* to;
    const char* cc;
    const char* bcc;
    const char* account;  // typed into the account box; "#1" chooses the second item
    const char* subject;
    const char* body;
    const char* message;  // nullptr: the checks pass
  } cases[] = {
      {"", "", "", "", "", "", "Bitte Empfänger (MAILTO: und/oder CC: und/oder BCC:) eingeben."},
      {"", "", "b@example.org", "", "", "", "Bitte Account auswählen."},
      {"", "", "b@example.org", "Office", "S", "x", "Bitte Account auswählen."},  // typed, not chosen
      {"", "c@example.org", "", "#1", "", "", "Bitte Betreff eingeben."},
      {"t@example.org", "", "", "#1", "S", "", "Bitte Mailtext eingeben."},
      {"   ", "", "", "#1", " ", "\n", nullptr},  // blanks and one empty body line pass
      {"", "", "b@example.org", "#0", "S", "Text", nullptr},
  };
  for (const auto& c : cases) {
    TfrmMain& main = Main();
    main.edMailTo->setText(c.to);
    main.edMailCC->setText(c.cc);
    main.edMailBCC->setText(c.bcc);
    // Drops the account of the previous row first. Otherwise the row that only types "Office"
    // could still carry a chosen index.
    main.comboAccount->setCurrentIndex(-1);
    // Only one digit after the '#' is read: "#1" gives '1' - '0' = 1, the second account. An empty
    // string has '\0' here and goes to the typed branch.
    if (c.account[0] == '#')
      main.comboAccount->setCurrentIndex(c.account[1] - '0');
    else
      main.comboAccount->setEditText(c.account);
    main.edMailSubject->setText(c.subject);
    main.memoMailBody->setPlainText(c.body);
    // The answerer keeps adding to this list, so without clearing it a row would also be compared
    // with the boxes of the rows before it.
    answerer.seen.clear();
    // A failing check opens a modal box and returns only when that is closed. The answerer's timer
    // runs inside the box's event loop and presses the button.
    EXPECT_EQ(main.CheckRequest(), c.message == nullptr) << c.to << "|" << c.account;
    const std::vector<TSeenBox> expected =
        c.message == nullptr ? std::vector<TSeenBox>{} : std::vector<TSeenBox>{{"Velquint - Hinweis", c.message}};
    EXPECT_EQ(answerer.seen, expected) << c.to << "|" << c.account;
  }
}

TEST_F(MainWindowTest, ControlsAndRequestFollowEachOther) {
  run.request.mailTo = "a@example.org; b@example.org";
  run.request.subject = "Grüße";
  run.request.bodyLines = {"Zeile", ""};
  run.request.contentType = "text/html";
  run.request.attachments = {"/tmp/b", "/tmp/A"};
  run.request.accountIndex = 1;
  run.request.oneMailPerRecipient = true;
  run.flags.logEnabled = true;
  // Works in both directions: the controls take over the request, and what they make of it ends up
  // in the request again. That is why the attachments set as b, A are expected as A, b in the
  // request too.
  frontEnd->RequestChanged();
  TfrmMain& main = Main();
  EXPECT_EQ(main.edMailTo->text().toStdString(), "a@example.org; b@example.org");
  EXPECT_EQ(main.edMailSubject->text().toStdString(), "Grüße");
  EXPECT_EQ(main.comboContentType->currentText().toStdString(), "text/html");
  EXPECT_EQ(main.comboAccount->currentText().toStdString(), "Home");
  EXPECT_TRUE(main.chkOneMailPerReceipt->isChecked());
  EXPECT_TRUE(main.chkLog->isChecked());
  EXPECT_EQ(run.request.bodyLines, (std::vector<std::string>{"Zeile", ""}));           // a trailing empty line survives
  EXPECT_EQ(run.request.attachments, (std::vector<std::string>{"/tmp/A", "/tmp/b"}));  // the list sorts them
  EXPECT_EQ(run.request.accountIndex, 1);

  // From here the controls lead. No call passes the values on, so each change must reach the
  // request by itself.
  main.edMailCC->setText("c@example.org");
  // One line break at the end closes the last line and does not open another: "eins\nzwei\n" is
  // two body lines, not three.
  main.memoMailBody->setPlainText("eins\nzwei\n");
  main.comboContentType->setEditText("text/enriched");
  main.chkOneMailPerReceipt->setChecked(false);
  // The box was checked from the flag above, so one click turns it off. Unlike setChecked(),
  // click() also emits the clicked signal, as a user's click does.
  main.chkLog->click();
  main.comboAccount->setCurrentIndex(0);
  EXPECT_EQ(run.request.mailCC, "c@example.org");
  EXPECT_EQ(run.request.bodyLines, (std::vector<std::string>{"eins", "zwei"}));
  EXPECT_EQ(run.request.contentType, "text/enriched");
  EXPECT_FALSE(run.request.oneMailPerRecipient);
  EXPECT_FALSE(run.flags.logEnabled);
  EXPECT_EQ(run.request.accountIndex, 0);
  main.comboAccount->setEditText("Office2");  // edited away from the chosen name
  EXPECT_EQ(run.request.accountIndex, -1);
}

// Sorting by character codes would put the capitals first: Beta, Zeta, alpha, alpha. The expected
// order only comes out when case is ignored.
TEST_F(MainWindowTest, AttachmentsSortedWithoutCaseAndKeptTwice) {
  const std::string zeta = WriteFile("Zeta.txt", "z");
  const std::string alpha = WriteFile("alpha.txt", "a");
  const std::string beta = WriteFile("Beta.txt", "b");
  // The files must be queued before the click, because the click does not return until the file
  // dialog has been answered.
  answerer.ChooseFiles({zeta, alpha, beta});
  Main().cmdLoadAttachment->click();
  answerer.ChooseFiles({alpha});
  Main().cmdLoadAttachment->click();
  answerer.ChooseFiles({});  // cancelled: nothing added
  Main().cmdLoadAttachment->click();
  const std::vector<std::string> expected = {alpha, alpha, beta, zeta};
  EXPECT_EQ(AttachmentTexts(), expected);
  EXPECT_EQ(run.request.attachments, expected);

  // Rows 1 and 3 are the second alpha and zeta. Removal must go by row: going by text would take
  // the first alpha along and leave only beta.
  Main().listboxAttachments->item(1)->setSelected(true);
  Main().listboxAttachments->item(3)->setSelected(true);
  Main().cmdRemoveAttachment->click();
  EXPECT_EQ(run.request.attachments, (std::vector<std::string>{alpha, beta}));
  EXPECT_EQ(AttachmentTexts(), run.request.attachments);
}

TEST_F(MainWindowTest, BodyIsReplacedOnlyByAChosenReadableFile) {
  Main().memoMailBody->setPlainText("typed by hand");
  // A file made on Windows: CR LF and Windows-1252 umlauts.
  answerer.ChooseFiles({WriteFile("body.txt",
                                  "Gr\xFC\xDF"
                                  "e\r\n\r\nZeile 3\r\n")});
  // The text is split after \xDF because a hex escape takes in every hex digit that follows, and
  // the letter e is one. Read as Windows-1252, the bytes FC and DF are ü and ß.
  Main().cmdLoadBody->click();
  EXPECT_EQ(run.request.bodyLines, (std::vector<std::string>{"Grüße", "", "Zeile 3"}));
  EXPECT_EQ(Main().memoMailBody->toPlainText().toStdString(), "Grüße\n\nZeile 3");

  answerer.ChooseFiles({});
  // A cancelled dialog must leave the body as it was, not empty it.
  Main().cmdLoadBody->click();
  EXPECT_EQ(run.request.bodyLines, (std::vector<std::string>{"Grüße", "", "Zeile 3"}));

  // A file that exists but cannot be read, by any user.
  answerer.ChooseFiles({"/proc/self/clear_refs"});
  Main().cmdLoadBody->click();
  EXPECT_EQ(run.request.bodyLines, (std::vector<std::string>{"Grüße", "", "Zeile 3"}));
  // Exactly one box over the whole test means that the successful load and the cancelled one
  // reported nothing. The ASSERT also guards the access to seen[0].
  ASSERT_EQ(answerer.seen.size(), 1u);
  EXPECT_EQ(answerer.seen[0].caption, "Velquint - Fehler");
}

TEST_F(MainWindowTest, AccountsDialogClosedWithOKLeavesNoAccountChosen) {
  Main().comboAccount->setCurrentIndex(1);
  ASSERT_EQ(run.request.accountIndex, 1);
  // The setup button returns only after the dialog is closed, so the click on OK has to be queued
  // beforehand. The zero timer fires as soon as the dialog's event loop runs.
  QTimer::singleShot(0, frontEnd->frmAccounts(), [this] { frontEnd->frmAccounts()->cmdOK->click(); });
  Main().cmdSetup->click();
  EXPECT_FALSE(frontEnd->frmAccounts()->isVisible());
  // The accounts are still listed, yet the choice made above is gone from the request as well as
  // from the box. The user has to choose again before sending.
  EXPECT_EQ(run.request.accountIndex, -1);
  EXPECT_EQ(Main().comboAccount->currentIndex(), -1);
  EXPECT_EQ(Main().comboAccount->count(), 2);
}

TEST_F(MainWindowTest, EndButtonAndCloseBoxEndTheLoopWithZero) {
  // The second pass also shows that the loop can be started again after it has ended once.
  for (bool byButton : {true, false}) {
    // The timer cannot fire before RunMessageLoop() processes events, so the window is closed from
    // inside the running loop. Closing it earlier would leave nothing to end the loop.
    QTimer::singleShot(0, &Main(), [this, byButton] {
      if (byButton)
        Main().cmdClose->click();
      else
        Main().close();
    });
    EXPECT_EQ(frontEnd->RunMessageLoop(), 0);
    EXPECT_FALSE(Main().isVisible());
  }
}

}  // namespace

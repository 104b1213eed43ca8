// Sending by hand: the main window's send button runs the whole send run against the real
// STARTTLS test server and comes back with the request unchanged.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <algorithm>
#include <random>

#include "accounts/Account.h"
#include "accounts/AccountStore.h"
#include "run/RunState.h"
#include "tests/gui/WindowFixture.h"
#include "tests/support/ScriptedServer.h"
#include "tests/support/SmtpTestServer.h"
#include "tests/support/TestPki.h"
#include "windows/qt/unitAccounts.h"
#include "windows/qt/unitMain.h"
#include "windows/qt/unitProcess.h"

namespace {

class SendFromWindowTest : public TWindowTest {
 protected:
  void SetUp() override {
    TWindowTest::SetUp();
    TestPki::Get().TrustInEnvironment();
  }
  // Saves and reloads the account, so the run works with what the INI file holds. The fixture's
  // load callback sets the account index back to -1, so a test has to choose the account in the
  // combo box after this call, not before.
  void UseAccount(int port, TVqSMTPAuthenticationType auth = satDefault) {
    TMailAccount account;
    account.Accountname = "Test";
    account.SMTPServer = "localhost";
    account.SMTPPort = port;
    account.SMTPAuth = auth;
    account.SMTPUser = SmtpTestServerOptions::kUser;
    account.SMTPPass = SmtpTestServerOptions::kPassword;
    account.SenderRealname = "Jörg Absender";
    account.SenderEmail = "joerg@example.org";
    run.store.accounts = {account};
    SaveAccounts(run.store);
    LoadAccounts(run.store);
  }
  TfrmMain& Main() { return *frontEnd->frmMain(); }
};

TEST_F(SendFromWindowTest, SendsToBlindCopyAloneAndComesBack) {
  SmtpTestServer server;
  UseAccount(server.Port());
  TfrmMain& main = Main();
  main.show();
  main.edMailBCC->setText("geheim@example.org");
  main.comboAccount->setCurrentIndex(0);
  main.edMailSubject->setText("Grüße aus dem Fenster");
  main.memoMailBody->setPlainText("Hallo,\nes geht.");

  // While the run is on, neither button may start anything.
  bool runningSeen = false;
  bool accountsOpened = false;
  // The timer can fire only once events are processed, which here happens inside the click on the
  // send button below. Its code therefore runs in the middle of the send run.
  QTimer::singleShot(0, &main, [&] {
    runningSeen = main.SendRunning();
    // Queued before the clicks: if the setup button did open the accounts window in a modal loop,
    // this would still fire there, note it and close the window, so the test would fail rather
    // than hang.
    QTimer::singleShot(0, frontEnd->frmAccounts(), [&] {
      accountsOpened = frontEnd->frmAccounts()->isVisible();
      if (accountsOpened) frontEnd->frmAccounts()->close();
    });
    main.cmdSend->click();
    main.cmdSetup->click();
  });
  main.cmdSend->click();

  EXPECT_TRUE(runningSeen);
  EXPECT_FALSE(accountsOpened);
  // The message after << is evaluated only when the check fails, so front is never called on an
  // empty list.
  EXPECT_TRUE(answerer.seen.empty()) << answerer.seen.front().text;
  EXPECT_TRUE(run.flags.sentOk);
  EXPECT_TRUE(main.isVisible());
  EXPECT_TRUE(main.isEnabled());
  EXPECT_FALSE(frontEnd->frmProcess()->isVisible());
  EXPECT_EQ(main.edMailSubject->text().toStdString(), "Grüße aus dem Fenster");
  // An assertion that ends the test, since at(0) below needs a message to be there.
  ASSERT_TRUE(server.WaitForMessages(1)) << server.Log();
  // Exactly one message also shows that the second click on the send button sent nothing.
  EXPECT_EQ(server.Messages().size(), 1u);
  EXPECT_EQ(server.Messages().at(0).recipients, (std::vector<std::string>{"geheim@example.org"}));
}

TEST_F(SendFromWindowTest, FailedSendShowsItsBoxesAndKeepsTheRequest) {
  UseAccount(1);  // nothing listens there
  TfrmMain& main = Main();
  main.show();
  main.edMailTo->setText("anna@example.org");
  main.comboAccount->setCurrentIndex(0);
  main.edMailSubject->setText("Betreff");
  main.memoMailBody->setPlainText("Text");
  main.cmdSend->click();
  // Two boxes are expected, first the error itself and then the summary. The test ends here on any
  // other count because both are indexed below.
  ASSERT_EQ(answerer.seen.size(), 2u);
  EXPECT_EQ(answerer.seen[0].caption, "Velquint - Hinweis");
  // rfind with position 0 tests for a prefix; the text after the first line depends on the error
  // and is left open.
  EXPECT_EQ(answerer.seen[0].text.rfind("Folgender Fehler ist aufgetreten:\n", 0), 0u) << answerer.seen[0].text;
  EXPECT_EQ(answerer.seen[1], (TSeenBox{"Velquint - Hinweis", "Die Email konnte NICHT versendet werden."}));
  EXPECT_FALSE(run.flags.sentOk);
  EXPECT_TRUE(main.isVisible());
  EXPECT_EQ(run.request.mailTo, "anna@example.org");
  EXPECT_EQ(run.request.accountIndex, 0);
}

TEST_F(SendFromWindowTest, ClosingTheProgressWindowCancelsOnlyTheMailInTransfer) {
  ScriptedServer server(ServerScript::Happy());
  UseAccount(server.Port(), satNone);
  // 3 << 20 is 3145728 bytes, enough to keep the transfer going while the watching timer looks for
  // its status text. The fixed seed gives the same bytes on every run.
  std::string noise(3 << 20, '\0');
  std::mt19937 random(11);
  for (char& byte : noise) byte = static_cast<char>(random());
  const std::string attachment = WriteFile("gross.bin", noise);

  TfrmMain& main = Main();
  main.show();
  main.edMailTo->setText("erste@example.org; zweite@example.org");
  main.comboAccount->setCurrentIndex(0);
  main.edMailSubject->setText("Abbruch");
  main.memoMailBody->setPlainText("Text");
  // Turns the two addresses into two mails, each in a session of its own, so that one can be
  // cancelled and the other still sent.
  main.chkOneMailPerReceipt->setChecked(true);
  // The attachment is put straight into the request, so the windows have to be told of it.
  run.request.attachments = {attachment};
  frontEnd->RequestChanged();

  // The user closes the progress window as soon as the first mail's data is on its way.
  bool closed = false;
  // With an interval of 0 it fires whenever the send run processes events. The closed flag limits
  // it to one close; without it the second mail would be cancelled as well.
  QTimer watch;
  QObject::connect(&watch, &QTimer::timeout, [&] {
    TfrmProcess& process = *frontEnd->frmProcess();
    if (!closed && process.isVisible() && process.lbStatus->text().startsWith("Sende ...")) {
      closed = true;
      process.close();
    }
  });
  watch.start(0);
  main.cmdSend->click();
  watch.stop();

  // If the window was never closed, nothing was cancelled and the checks below would mean nothing.
  ASSERT_TRUE(closed);
  // Both boxes belong to the cancelled mail; the second mail adds none.
  ASSERT_EQ(answerer.seen.size(), 2u);
  EXPECT_EQ(answerer.seen[0].text.rfind("Folgender Fehler ist aufgetreten:\n", 0), 0u) << answerer.seen[0].text;
  EXPECT_EQ(answerer.seen[1].text, "Die Email konnte NICHT versendet werden.");
  ASSERT_TRUE(server.WaitForSessions(2));
  EXPECT_EQ(server.Messages().size(), 1u);  // only the second mail went through
  // Sessions count from 0, so this is the second one.
  const std::vector<std::string> second = server.Transcript(1);
  EXPECT_NE(std::find(second.begin(), second.end(), "RCPT TO:<zweite@example.org>"), second.end());
  EXPECT_TRUE(main.isVisible());
  EXPECT_FALSE(frontEnd->frmProcess()->isVisible());
}

}  // namespace

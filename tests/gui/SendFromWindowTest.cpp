// Sending by hand: the main window's send button runs the whole send run against the real
// STARTTLS test server and comes back with the request unchanged.
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>

#include "accounts/Account.h"
#include "accounts/AccountStore.h"
#include "accounts/unitAccounts.h"
#include "app/RunState.h"
#include "send/unitMain.h"
#include "send/unitProcess.h"
#include "tests/gui/WindowFixture.h"
#include "tests/support/SmtpTestServer.h"
#include "tests/support/TestPki.h"

namespace {

class SendFromWindowTest : public TWindowTest {
 protected:
  void SetUp() override {
    TWindowTest::SetUp();
    TestPki::Get().TrustInEnvironment();
  }
  void UseAccount(int port) {
    TMailAccount account;
    account.Accountname = "Test";
    account.SMTPServer = "localhost";
    account.SMTPPort = port;
    account.SMTPAuth = satDefault;
    account.SMTPUser = SmtpTestServerOptions::kUser;
    account.SMTPPass = SmtpTestServerOptions::kPassword;
    account.SenderRealname = "Jörg Absender";
    account.SenderEmail = "joerg@example.org";
    AccountTable = {account};
    SaveAccounts();
    LoadAccounts();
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
  QTimer::singleShot(0, &main, [&] {
    runningSeen = main.SendRunning();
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
  EXPECT_TRUE(answerer.seen.empty()) << answerer.seen.front().text;
  EXPECT_TRUE(RunFlags.sentOk);
  EXPECT_TRUE(main.isVisible());
  EXPECT_TRUE(main.isEnabled());
  EXPECT_FALSE(frontEnd->frmProcess()->isVisible());
  EXPECT_EQ(main.edMailSubject->text().toStdString(), "Grüße aus dem Fenster");
  ASSERT_TRUE(server.WaitForMessages(1)) << server.Log();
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
  ASSERT_EQ(answerer.seen.size(), 2u);
  EXPECT_EQ(answerer.seen[0].caption, "Velquint - Hinweis");
  EXPECT_EQ(answerer.seen[0].text.rfind("Folgender Fehler ist aufgetreten:\n", 0), 0u) << answerer.seen[0].text;
  EXPECT_EQ(answerer.seen[1], (TSeenBox{"Velquint - Hinweis", "Die Email konnte NICHT versendet werden."}));
  EXPECT_FALSE(RunFlags.sentOk);
  EXPECT_TRUE(main.isVisible());
  EXPECT_EQ(MailRequest.mailTo, "anna@example.org");
  EXPECT_EQ(MailRequest.accountIndex, 0);
}

}  // namespace

// End to end against a real STARTTLS server that requires authentication.
#include "sasl/VqSASLLogin.h"
#include "sasl/VqUserPassProvider.h"
#include "tests/smtp/SmtpTestClient.h"
#include "tests/support/SmtpTestServer.h"
#include "tests/support/TestServerAccount.h"

using ::testing::ElementsAre;
using ::testing::HasSubstr;

namespace {

// Sends a mail through a full login and compares what the server stored with what was composed.
// The fixture gives each test its own server and login helpers; the test sets up a client, fills
// the mail, then connects, delivers and quits. The tests differ in the login: the configured one,
// a SASL mechanism from the list, and a wrong password.
class RealServerTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { TestPki::Get().TrustInEnvironment(); }

  // The send run's set-up for an account that logs in with AUTH LOGIN.
  void Configure(TVqSMTP& smtp) { ConfigureForTestServer(smtp, logins, server, 5000); }

  // The "." line would end DATA early if it were sent undoubled, and the Bcc address must reach
  // the envelope but not the headers.
  void Compose(TVqMessage& message) {
    message.From().Address = "sender@example.org";
    message.Recipients.Add().Address = "to@example.org";
    message.BccList.Add().Address = "bcc@example.org";
    message.Subject = "Real server";
    message.Body = {"Line one", ".", "Last line"};
  }

  SmtpTestServer server;
  TLoginHelpers logins;
};

TEST_F(RealServerTest, AuthLoginDeliversTheMessageIntact) {
  TVqSMTP smtp;
  Configure(smtp);
  TVqMessage message;
  Compose(message);
  smtp.ConnectAndGreet();
  smtp.Deliver(message);
  smtp.QuitAndClose();
  ASSERT_TRUE(server.WaitForMessages(1));
  StoredMail mail = server.Messages().at(0);
  EXPECT_EQ(mail.sender, "sender@example.org");
  EXPECT_THAT(mail.recipients, ElementsAre("to@example.org", "bcc@example.org"));
  EXPECT_THAT(mail.content, HasSubstr("\r\nLine one\r\n.\r\nLast line\r\n"));
  EXPECT_THAT(mail.content, ::testing::Not(HasSubstr("bcc@example.org")));
}

TEST_F(RealServerTest, SaslLoginDelivers) {
  TVqSMTP smtp;
  Configure(smtp);
  TVqUserPassProvider provider;
  provider.Username = SmtpTestServerOptions::kUser;
  provider.Password = SmtpTestServerOptions::kPassword;
  TVqSASLLogin login;
  login.SetUserPassProvider(&provider);
  smtp.SASLMechanisms.Add(&login);
  // Set after Configure, so that the mechanism list is the login in force when Deliver runs.
  smtp.AuthType = satSASL;
  TVqMessage message;
  Compose(message);
  smtp.ConnectAndGreet();
  smtp.Deliver(message);
  smtp.QuitAndClose();
  EXPECT_TRUE(server.WaitForMessages(1));
}

TEST_F(RealServerTest, WrongPasswordIsRefusedByTheServer) {
  TVqSMTP smtp;
  Configure(smtp);
  smtp.Password = "wrong";
  TVqMessage message;
  Compose(message);
  // Stands outside the try because a wrong password does not matter yet: the login is part of
  // Deliver.
  smtp.ConnectAndGreet();
  try {
    smtp.Deliver(message);
    ADD_FAILURE() << "no exception";
  } catch (const EVqSMTPReplyError& e) {
    EXPECT_EQ(e.ReplyCode(), 535);
  }
  // The refused login leaves the session to be closed in the normal way, and only then is the
  // server's store checked.
  smtp.QuitAndClose();
  EXPECT_TRUE(server.Messages().empty());
}

}  // namespace

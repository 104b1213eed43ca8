// Settings with side effects, and the SASL login handed to the mechanism list.
#include "sasl/VqSASLPlain.h"
#include "sasl/VqUserPassProvider.h"
#include "smtp/connection/VqIOHandlerStack.h"
#include "smtp/connection/VqSSLIOHandlerSocketOpenSSL.h"
#include "tests/smtp/SmtpTestClient.h"

using ::testing::ElementsAre;

namespace {

// The port is the caller's alone: changing the TLS mode never moves it.
TEST(SmtpSettings, UseTlsKeepsThePortAndNeedsATlsHandler) {
  TVqSMTP smtp;
  EXPECT_EQ(smtp.Port(), 25);
  // A new client has no TLS handler, so the mode is refused when it is set, not later at connect.
  EXPECT_THROW(smtp.SetUseTLS(utUseRequireTLS), EVqTLSClientSSLIOHandlerRequred);

  smtp.SetIOHandler(std::make_unique<TVqSSLIOHandlerSocketOpenSSL>());
  smtp.SetUseTLS(utUseImplicitTLS);
  EXPECT_EQ(smtp.Port(), 25);
  smtp.SetPort(465);
  // Switched off on purpose: STARTTLS is announced in the EHLO reply, so SetUseTLS has to turn
  // this back on.
  smtp.UseEhlo = false;
  smtp.SetUseTLS(utUseRequireTLS);  // STARTTLS on 465, as the fall-back for a clear greeting needs
  EXPECT_EQ(smtp.Port(), 465);
  EXPECT_TRUE(smtp.UseEhlo);

  smtp.SetPort(587);
  smtp.SetUseTLS(utUseImplicitTLS);
  EXPECT_EQ(smtp.Port(), 587);

  smtp.SetPort(465);
  smtp.SetIOHandler(std::make_unique<TVqIOHandlerStack>());  // cannot do TLS
  // The implicit mode set above cannot survive the new handler; it drops to no TLS without an
  // exception.
  EXPECT_EQ(smtp.UseTLS(), utNoTLSSupport);
  EXPECT_EQ(smtp.Port(), 465);
}

TEST_F(SmtpTest, UseTlsCannotChangeWhileConnected) {
  Start(ServerScript::Happy());
  smtp.ConnectAndGreet();
  try {
    smtp.SetUseTLS(utUseExplicitTLS);
    ADD_FAILURE() << "no exception";
  } catch (const EVqTLSClientCanNotSetWhileConnected& e) {
    EXPECT_STREQ(e.what(), "This value can not be set while the client is connected.");
  }
  // The refused call must leave the mode that Start had set.
  EXPECT_EQ(smtp.UseTLS(), utUseRequireTLS);
}

TEST_F(SmtpTest, SaslLoginUsesTheMechanismList) {
  Start(ServerScript::Happy());
  TVqUserPassProvider provider;
  provider.Username = "user";
  provider.Password = "secret";
  TVqSASLPlain plain;
  plain.SetUserPassProvider(&provider);
  smtp.SASLMechanisms.Add(&plain);
  smtp.AuthType = satSASL;
  smtp.ConnectAndGreet();
  smtp.Deliver(message);
  EXPECT_TRUE(smtp.LoggedIn());
  std::vector<std::string> transcript = Transcript();
  // Guards the indexes below. Entries 0 to 3 are EHLO, STARTTLS, the TLS marker and the second
  // EHLO, so the login is entry 4.
  ASSERT_GE(transcript.size(), 6u);
  // The base64 text holds a zero byte, "user", a zero byte and "secret": an empty authorization
  // identity, then name and password.
  EXPECT_EQ(transcript[4], "AUTH PLAIN AHVzZXIAc2VjcmV0");
  EXPECT_EQ(transcript[5], "MAIL FROM:<sender@example.org>");
}

TEST_F(SmtpTest, PlainConnectionWithoutTlsMode) {
  Start(ServerScript::Happy());
  // Must follow Start, which sets required STARTTLS, and precede the connect, as the mode is
  // locked while connected.
  smtp.SetUseTLS(utNoTLSSupport);
  smtp.AuthType = satNone;
  smtp.ConnectAndGreet();
  smtp.Deliver(message);
  // One EHLO is enough without TLS. The QUIT comes from Transcript, which closes the client before
  // reading the server's lines.
  EXPECT_THAT(Transcript(), ElementsAre("EHLO client.test", "MAIL FROM:<sender@example.org>",
                                        "RCPT TO:<one@example.org>", "DATA", "QUIT"));
}

}  // namespace

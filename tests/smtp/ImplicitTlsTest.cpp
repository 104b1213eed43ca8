// TLS from the first byte: delivery over it, the fall-back for a
// server that greets in clear, and the clear failure of STARTTLS against a TLS-only port.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "message/VqMessage.h"
#include "smtp/VqSMTP.h"
#include "smtp/connection/VqSSLIOHandlerSocketOpenSSL.h"
#include "tests/support/SmtpTestServer.h"
#include "tests/support/TestPki.h"

namespace {

// Runs a client against a test server on localhost and checks how implicit and required TLS fare
// with a server that speaks TLS at once and with one that greets in clear. Client bundles a
// configured connection, one small mail and a counter raised by the plain-text greeting callback.
// The server has to start first, since its port goes into the client. A test then either sends the
// whole mail or stops at the greeting, and afterwards looks at both the client's settings and the
// mails the server stored.
struct Client {
  TVqSMTP smtp;
  TVqMessage message;
  int plainTextGreetings = 0;

  Client(int port, TVqUseTLS mode, int readTimeout = 10000) {
    auto handler = std::make_unique<TVqSSLIOHandlerSocketOpenSSL>();
    handler->SSLOptions.SetMethod(sslvSSLv23);
    handler->SSLOptions.Mode = sslmClient;
    handler->SSLOptions.RootCertFile = TestPki::Get().CaCertFile();
    // The move leaves handler null, so its SSL options are set before this. The handler must also
    // be in place before SetUseTLS, which throws for a TLS mode without a TLS handler.
    smtp.SetIOHandler(std::move(handler));
    smtp.SetUseTLS(mode);
    smtp.SetHost("localhost");
    smtp.SetPort(port);
    smtp.SetReadTimeout(readTimeout);
    smtp.Username = SmtpTestServerOptions::kUser;
    smtp.Password = SmtpTestServerOptions::kPassword;
    smtp.OnPlainTextGreeting = [this](TVqComponent*) { ++plainTextGreetings; };
    message.From().Address = "sender@example.org";
    message.Subject = "Implicit TLS";
    message.Body = {"Hello"};
    message.Recipients.Add().Address = "one@example.org";
  }

  void Send() {
    smtp.ConnectAndGreet();
    smtp.Deliver(message);
    smtp.QuitAndClose();
  }
};

TEST(ImplicitTls, DeliversOverTlsFromTheFirstByte) {
  SmtpTestServer server(SmtpTestServerOptions::ImplicitTls());
  Client client(server.Port(), utUseImplicitTLS);
  client.Send();
  ASSERT_TRUE(server.WaitForMessages(1));
  EXPECT_EQ(client.plainTextGreetings, 0);
  EXPECT_EQ(client.smtp.Port(), server.Port());
}

TEST(ImplicitTls, PlainTextGreetingContinuesWithStartTlsOnAFreshConnection) {
  SmtpTestServer server;  // greets in clear and requires STARTTLS
  Client client(server.Port(), utUseImplicitTLS);
  client.Send();
  ASSERT_TRUE(server.WaitForMessages(1));
  EXPECT_EQ(client.plainTextGreetings, 1);
  // The fall-back changes the setting itself: the mode given as implicit now reads as required
  // STARTTLS, while the port stays as it was.
  EXPECT_EQ(client.smtp.UseTLS(), utUseRequireTLS);
  EXPECT_EQ(client.smtp.Port(), server.Port());
}

TEST(ImplicitTls, StartTlsAgainstATlsOnlyPortFailsWithTheFix) {
  SmtpTestServer server(SmtpTestServerOptions::ImplicitTls());
  // The server waits for a TLS hello that never comes: the greeting's read time-out ends it.
  Client client(server.Port(), utUseRequireTLS, 1000);
  try {
    client.smtp.ConnectAndGreet();
    ADD_FAILURE() << "no exception";
  } catch (const EVqSMTPNoGreeting& e) {
    EXPECT_STREQ(e.what(),
                 "Der Server hat nicht geantwortet. Vermutlich erwartet er TLS vom ersten Byte an: bitte im Account "
                 "unter Verschlüsselung „SSL/TLS“ wählen (üblich bei Port 465).");
  }
  // No QuitAndClose runs here, so the failed greeting itself must have left the client
  // disconnected.
  EXPECT_FALSE(client.smtp.Connected());
  EXPECT_TRUE(server.Messages().empty());
}

}  // namespace

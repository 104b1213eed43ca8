// SASL login through the SMTP client against a real SMTP server (aiosmtpd), over STARTTLS,
// with the mechanism list the send run builds.
#include <gtest/gtest.h>

#include <string>

#include "send/TransportSetup.h"
#include "smtp/connection/VqReplySMTP.h"
#include "tests/support/DeliveringClient.h"
#include "tests/support/SmtpTestServer.h"
#include "tests/support/TestPki.h"

namespace {

// A client set up as the send run sets it up for an account with SASL authentication.
struct SASLClient : DeliveringClient {
  SASLClient(int port, const std::string& user, const std::string& password) : DeliveringClient("SASL") {
    TestPki::Get().TrustInEnvironment();
    const TMailAccount account{
        .SMTPServer = "127.0.0.1", .SMTPPort = port, .SMTPAuth = satSASL, .SMTPUser = user, .SMTPPass = password};
    TRunCredentials credentials("", 10000);
    ConfigureAccount(smtp, account, 10000, credentials);
    ConfigureTransport(smtp, logins, account, nullptr);
  }
};

// Credentials travel as UTF-8 bytes, which is how the server reads them.
const char* const kPassword = "p\xc3\xa4sswort\xe2\x82\xac";

SmtpTestServerOptions Offering(std::vector<std::string> mechanisms) {
  return {.user = "tester", .password = kPassword, .mechanisms = std::move(mechanisms)};
}

TEST(SASLRealServer, LogsInWithWhatTheServerOffers) {
  // All three offered: PLAIN goes first. Then the servers that offer a single mechanism.
  using Offer = std::vector<std::string>;
  for (const Offer& offered : {Offer{"PLAIN", "LOGIN", "CRAM-MD5"}, Offer{"LOGIN"}, Offer{"CRAM-MD5"}}) {
    SCOPED_TRACE(offered.front());
    SmtpTestServer server(Offering(offered));
    SASLClient client(server.Port(), "tester", kPassword);
    EXPECT_NO_THROW(client.Send());
    EXPECT_TRUE(server.WaitForMessages(1));
  }
}

TEST(SASLRealServer, WrongPasswordRaisesTheFirstRefusal) {
  SmtpTestServer server(Offering({"PLAIN", "LOGIN", "CRAM-MD5"}));
  SASLClient client(server.Port(), "tester", "wrong");
  try {
    client.Send();
    FAIL() << "the server accepted a wrong password";
  } catch (const EVqSMTPReplyError& e) {
    EXPECT_EQ(e.ReplyCode(), 535);
  }
  EXPECT_TRUE(server.Messages().empty());
}

}  // namespace

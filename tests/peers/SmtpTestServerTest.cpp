/*
 * Talks SMTP to the test server one command and reply at a time and checks its rules: TLS before
 * login, login before mail, and the exact content it stores. LogIn runs one of three login
 * exchanges and gets its encoded answers from the helpers above it. The fixture's tests share one
 * server with default options, started once for the suite, while the options tests each start
 * their own. The delivery test expects exactly one stored mail, so another fixture test that
 * delivers mail to the shared server can break it.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <stdexcept>

#include "tests/peers/PeerClient.h"
#include "tests/support/SmtpTestServer.h"

namespace {

using testing::ElementsAre;
using testing::HasSubstr;
using testing::Not;
using testing::StartsWith;

std::string Base64(const std::string& bytes) {
  // Every started group of three bytes becomes four characters, and EVP_EncodeBlock also writes a
  // closing NUL. Four bytes give 4 * ((4 + 2) / 3) + 1 = 9.
  std::string out(4 * ((bytes.size() + 2) / 3) + 1, '\0');
  // The returned length leaves out the NUL, so the resize cuts it off: 9 becomes 8 in the example
  // above.
  out.resize(EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                             reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size())));
  return out;
}

std::string Unbase64(const std::string& text) {
  std::string out(text.size(), '\0');
  const int length =
      EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data()), reinterpret_cast<const unsigned char*>(text.data()),
                      static_cast<int>(text.size()));
  // EVP_DecodeBlock counts padding as decoded bytes: "YQ==" yields 3, and the two '=' bring that
  // down to 1. The text must be valid Base64 of at least two characters, with its padding at the
  // very end.
  out.resize(length - std::count(text.end() - 2, text.end(), '='));
  return out;
}

// The password is the HMAC key and the decoded challenge is the message; the answer is the user
// name, a blank and the digest in hex, all in Base64.
std::string CramMd5Response(const std::string& user, const std::string& password, const std::string& challenge) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  HMAC(EVP_md5(), password.data(), static_cast<int>(password.size()),
       reinterpret_cast<const unsigned char*>(challenge.data()), challenge.size(), digest, &length);
  std::string hex;
  for (unsigned int i = 0; i < length; ++i) {
    char pair[3];
    // "%02x" keeps the leading zero of a small byte, so the 16 bytes of an MD5 digest always give
    // 32 digits; the third char of the buffer is for the NUL.
    snprintf(pair, sizeof pair, "%02x", digest[i]);
    hex += pair;
  }
  return Base64(user + " " + hex);
}

// Logs in with the mechanism; returns the final reply.
std::string LogIn(PeerClient& client, const std::string& mechanism, const std::string& user,
                  const std::string& password) {
  // PLAIN sends everything at once: an empty authorization identity, a NUL, the user, a NUL and
  // the password. The first NUL needs the counting constructor, because a "\0" literal would be
  // taken as an empty string.
  if (mechanism == "PLAIN")
    return client.Command("AUTH PLAIN " + Base64(std::string(1, '\0') + user + '\0' + password));
  // LOGIN sends user and password as separate answers. The replies in between are dropped, so a
  // refusal there shows up only in the reply to the last command.
  if (mechanism == "LOGIN") {
    client.Command("AUTH LOGIN");
    client.Command(Base64(user));
    return client.Command(Base64(password));
  }
  // Any other mechanism name ends up here. The challenge follows the three-digit code and one
  // blank, hence substr(4), and has to be decoded before it is hashed.
  const std::string challenge = client.Command("AUTH CRAM-MD5");
  return client.Command(CramMd5Response(user, password, Unbase64(challenge.substr(4))));
}

class SmtpTestServerTest : public testing::Test {
 protected:
  static void SetUpTestSuite() { server_ = new SmtpTestServer(); }
  static void TearDownTestSuite() { delete server_; }

  static SmtpTestServer* server_;
};

SmtpTestServer* SmtpTestServerTest::server_ = nullptr;

TEST_F(SmtpTestServerTest, RequiresStartTlsAndLoginThenStoresTheMail) {
  PeerClient client(server_->Port());
  EXPECT_THAT(client.ReadReply(), StartsWith("220 "));
  const std::string plainEhlo = client.Command("EHLO client.test");
  EXPECT_THAT(plainEhlo, HasSubstr("STARTTLS"));
  EXPECT_THAT(plainEhlo, Not(HasSubstr("AUTH")));
  EXPECT_THAT(client.Command("MAIL FROM:<a@example.org>"), StartsWith("530 "));
  EXPECT_THAT(client.Command("STARTTLS"), StartsWith("220 "));
  // StartTls returns an empty string on success. The assertion stops the test here, as the steps
  // below need the encrypted connection.
  ASSERT_EQ(client.StartTls(), "");
  // The greeting is repeated because what the server announced before TLS no longer counts; only
  // now does it offer AUTH.
  EXPECT_THAT(client.Command("EHLO client.test"), HasSubstr("AUTH CRAM-MD5 LOGIN PLAIN"));
  // The same 530 as before, but now it is the login that is missing.
  EXPECT_THAT(client.Command("MAIL FROM:<a@example.org>"), StartsWith("530 "));
  // A failed login must not end the session: the right password is tried next on the same
  // connection.
  EXPECT_THAT(LogIn(client, "PLAIN", SmtpTestServerOptions::kUser, "wrong"), StartsWith("535 "));
  EXPECT_THAT(LogIn(client, "PLAIN", SmtpTestServerOptions::kUser, SmtpTestServerOptions::kPassword),
              StartsWith("235 "));
  EXPECT_THAT(client.Command("MAIL FROM:<a@example.org>"), StartsWith("250 "));
  EXPECT_THAT(client.Command("RCPT TO:<b@example.org>"), StartsWith("250 "));
  EXPECT_THAT(client.Command("RCPT TO:<c@example.org>"), StartsWith("250 "));
  EXPECT_THAT(client.Command("DATA"), StartsWith("354 "));
  // A line that starts with a dot is sent with a second one, which the server has to remove; the
  // line holding a single dot ends the mail and is not part of it.
  client.Write("Subject: t\r\n\r\n..leading dot\r\n.\r\n");
  EXPECT_THAT(client.ReadReply(), StartsWith("250 "));
  client.Command("QUIT");

  ASSERT_TRUE(server_->WaitForMessages(1));
  const std::vector<StoredMail> mails = server_->Messages();
  // Asserted rather than expected, since the checks below index the first element.
  ASSERT_EQ(mails.size(), 1u);
  EXPECT_EQ(mails[0].content, "Subject: t\r\n\r\n.leading dot\r\n");
  EXPECT_EQ(mails[0].sender, "a@example.org");
  EXPECT_THAT(mails[0].recipients, ElementsAre("b@example.org", "c@example.org"));
  EXPECT_THAT(mails[0].file, testing::EndsWith(".eml"));
}

TEST_F(SmtpTestServerTest, EachMechanismChecksTheCredentials) {
  for (const char* mechanism : {"PLAIN", "LOGIN", "CRAM-MD5"}) {
    for (const std::string& password : {std::string("wrong"), std::string(SmtpTestServerOptions::kPassword)}) {
      SCOPED_TRACE(std::string(mechanism) + " with " + password);
      // Each attempt gets its own connection, so an earlier successful login cannot hide a later
      // refusal.
      PeerClient client(server_->Port());
      ASSERT_THAT(client.Secure(), StartsWith("250"));
      EXPECT_THAT(LogIn(client, mechanism, SmtpTestServerOptions::kUser, password),
                  StartsWith(password == "wrong" ? "535 " : "235 "));
    }
  }
}

TEST(SmtpTestServerOptionsTest, OffersOnlyTheChosenMechanismsAndAcceptsTheChosenAccount) {
  SmtpTestServerOptions options;
  options.mechanisms = {"CRAM-MD5"};
  options.user = "other";
  // The bytes are the UTF-8 form of a non-ASCII letter, so the login below also covers a password
  // outside ASCII.
  options.password = "p\xC3\xA4ss";
  SmtpTestServer server(options);
  PeerClient client(server.Port());
  client.ReadReply();
  client.Command("EHLO x");
  client.Command("STARTTLS");
  ASSERT_EQ(client.StartTls("127.0.0.1"), "");
  // The code in front and the line break behind pin the whole line: no second mechanism may follow
  // on it.
  EXPECT_THAT(client.Command("EHLO x"), HasSubstr("250-AUTH CRAM-MD5\r\n"));
  EXPECT_THAT(client.Command("AUTH PLAIN AG90aGVyAHDDpHNz"), StartsWith("504 "));
  EXPECT_THAT(LogIn(client, "CRAM-MD5", "other", "p\xC3\xA4ss"), StartsWith("235 "));
}

TEST(SmtpTestServerOptionsTest, FailsToStartWithTheServersOwnWords) {
  SmtpTestServerOptions options;
  options.certificate = {"/nonexistent/server.crt", "/nonexistent/server.key"};
  try {
    SmtpTestServer server(options);
    // Reached only if the constructor does not throw.
    ADD_FAILURE() << "started without a certificate";
  } catch (const std::runtime_error& error) {
    EXPECT_THAT(error.what(), HasSubstr("No such file"));
  }
}

}  // namespace

// Display names with blanks, given in recipient files, reach the server as written: in To
// and CC of one mail and in the To of each mail of a per-recipient run.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "accounts/StoredPassword.h"
#include "tests/support/RunVelquint.h"
#include "tests/support/SmtpTestServer.h"
#include "tests/support/TestPki.h"

namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// The header with its folded lines joined again.
std::string Unfolded(std::string text) {
  // The search looks for CRLF followed by a blank and erases just the two line-end characters, so
  // the blank stays as the separator: "a,\r\n b" becomes "a, b". It resumes at the same position,
  // where that blank now stands.
  for (size_t at = text.find("\r\n "); at != std::string::npos; at = text.find("\r\n ", at)) text.erase(at, 2);
  return text;
}

// Each test gets its own server, scratch directory and run of the real binary, so the mails
// counted on the server come from that test alone.
class DisplayNamesOnTheWire : public testing::Test {
 protected:
  void SetUp() override {
    TestPki::Get().TrustInEnvironment();
    std::filesystem::create_directories(dir.File("velquint"));
    // The INI is written at run time because it needs the server's port. The password goes in
    // through PasswordToIni, not as plain text.
    dir.Write("velquint/Velquint.ini",
              "[ACCOUNT-Test]\nSMTPServer=localhost\nSMTPPort=" + std::to_string(server.Port()) +
                  "\nSMTPAuthentification=satDefault\nUsername=" + SmtpTestServerOptions::kUser +
                  "\nPassword=" + PasswordToIni(SmtpTestServerOptions::kPassword) +
                  "\nSenderRealname=Jörg Müller\nSenderEmail=joerg@example.org\n");
    dir.Write("mail.txt", "Hallo\n");
    // Two lines give three recipients: an unquoted name with a blank, a quoted name holding a
    // comma, and a bare address after a semicolon. The comma inside the quotes must not split the
    // entry.
    dir.Write("to.txt",
              "Max Mustermann <max@example.org>\n\"Musterfrau, Erika\" <erika@example.org>; ali@example.org\n");
    // The leading blanks and the double blank are deliberate input: the tests expect "Hans Peter
    // Meier" with single blanks.
    dir.Write("cc.txt", "  Hans  Peter Meier <hans@example.org>\n");
  }

  TRunResult Send(std::vector<std::string> extra) {
    std::vector<std::string> arguments = {"/A:Test", "/S:Namen", "/M:mail.txt", "/T:to.txt", "/C:cc.txt"};
    arguments.insert(arguments.end(), extra.begin(), extra.end());
    return RunVelquint({.arguments = arguments,
                        .workingDirectory = dir.Path(),
                        .environment = {{"XDG_CONFIG_HOME", dir.Path()}},
                        .timeoutMs = 60000});
  }

  SmtpTestServer server;
  TScratchDir dir;
};

TEST_F(DisplayNamesOnTheWire, OneMailKeepsTheBlanksOfQuotedAndUnquotedNames) {
  TRunResult run = Send({});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  // The exit code is asserted first, so a failed run shows its stderr instead of ending in a wait
  // for mail.
  ASSERT_TRUE(server.WaitForMessages(1));
  const StoredMail mail = server.Messages().at(0);
  EXPECT_THAT(Unfolded(mail.content),
              HasSubstr("To: \"Max Mustermann\" <max@example.org>, \"Musterfrau, Erika\" <erika@example.org>, "
                        "ali@example.org\r\n"));
  EXPECT_THAT(mail.content, HasSubstr("Cc: \"Hans Peter Meier\" <hans@example.org>\r\n"));
  // ElementsAre also checks the order: the To addresses as listed in the file, then the CC
  // address.
  EXPECT_THAT(mail.recipients,
              ElementsAre("max@example.org", "erika@example.org", "ali@example.org", "hans@example.org"));
}

TEST_F(DisplayNamesOnTheWire, EachMailOfAPerRecipientRunNamesItsRecipient) {
  TRunResult run = Send({"/ONEMAILPERRECEIPT"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  ASSERT_TRUE(server.WaitForMessages(3));
  const std::vector<StoredMail> mails = server.Messages();
  ASSERT_EQ(mails.size(), 3u);
  // The CRLF directly after the address proves that the To header ends there and names no other
  // recipient. The index follows the order of the recipient file.
  EXPECT_THAT(mails[0].content, HasSubstr("To: \"Max Mustermann\" <max@example.org>\r\n"));
  EXPECT_THAT(mails[1].content, HasSubstr("To: \"Musterfrau, Erika\" <erika@example.org>\r\n"));
  EXPECT_THAT(mails[2].content, HasSubstr("To: ali@example.org\r\n"));
  for (const StoredMail& mail : mails) {
    EXPECT_THAT(mail.content, HasSubstr("Cc: \"Hans Peter Meier\" <hans@example.org>\r\n"));
  }
}

}  // namespace

// Batch runs of an account with SMTPEncryption=1 (SSL/TLS): TLS from the first byte against
// a TLS-only server, STARTTLS on a fresh connection against a server that greets in clear,
// and a STARTTLS account against a TLS-only server failing with the fix in its message.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "accounts/StoredPassword.h"
#include "tests/support/RunVelquint.h"
#include "tests/support/SmtpTestServer.h"
#include "tests/support/TestPki.h"

namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// Every test gets its own scratch directory, which serves both as working directory and as
// configuration home, so no settings or log lines carry over between tests.
class ImplicitTlsBatch : public ::testing::Test {
 protected:
  void SetUp() override { TestPki::Get().TrustInEnvironment(); }

  // Writes the account, the recipient list and the mail text, then runs the program once and
  // returns its result. The encryption value goes into SMTPEncryption unchanged: 1 is the SSL/TLS
  // account, 2 the STARTTLS one.
  TRunResult Send(int port, int encryption, int readTimeout = 30000) {
    std::filesystem::create_directories(dir.File("velquint"));
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before the program starts and reads it.
    std::ofstream(dir.File("velquint/Velquint.ini"))
        << "[SETTINGS]\nReadTimeOut=" << readTimeout << "\n[ACCOUNT-Test]\nSMTPServer=localhost\nSMTPPort=" << port
        << "\nSMTPEncryption=" << encryption
        << "\nSMTPAuthentification=satDefault\nUsername=" << SmtpTestServerOptions::kUser
        << "\nPassword=" << PasswordToIni(SmtpTestServerOptions::kPassword)
        << "\nSenderRealname=Anna\nSenderEmail=anna@example.org\n";
    dir.Write("to.txt", "bob@example.org\n");
    dir.Write("mail.txt", "Hallo\n");
    return RunVelquint({.arguments = {"/A:Test", "/S:TLS", "/M:" + dir.File("mail.txt"), "/T:" + dir.File("to.txt"),
                                      "/LOG", "/SILENT"},
                        .workingDirectory = dir.Path(),
                        .environment = {{"XDG_CONFIG_HOME", dir.Path()}},
                        .timeoutMs = 60000});
  }

  std::string Log() const { return dir.Read("velquint/Logfile.log"); }

  TScratchDir dir;
};

TEST_F(ImplicitTlsBatch, SslTlsAccountSendsOverImplicitTls) {
  SmtpTestServer server(SmtpTestServerOptions::ImplicitTls());
  TRunResult run = Send(server.Port(), 1);
  EXPECT_EQ(run.exitCode, 0) << run.err << Log();
  EXPECT_TRUE(server.WaitForMessages(1));
  EXPECT_THAT(Log(), HasSubstr(" :    SMTP.TLS : Implizites TLS (Verschlüsselung SSL/TLS)\n"));
  // Delivery alone would not prove implicit TLS, because an SSL/TLS account can also deliver after
  // falling back to STARTTLS.
  EXPECT_THAT(Log(), Not(HasSubstr("weiter mit STARTTLS")));
}

TEST_F(ImplicitTlsBatch, SslTlsAccountMeetingAPlainGreetingContinuesWithStartTls) {
  SmtpTestServer server;
  TRunResult run = Send(server.Port(), 1);
  EXPECT_EQ(run.exitCode, 0) << run.err << Log();
  EXPECT_TRUE(server.WaitForMessages(1));
  EXPECT_THAT(Log(), HasSubstr(" :     SMTP.TLS : Server antwortet unverschlüsselt, weiter mit STARTTLS\n"));
}

TEST_F(ImplicitTlsBatch, StartTlsAccountAgainstTlsOnlyServerNamesTheFix) {
  SmtpTestServer server(SmtpTestServerOptions::ImplicitTls());
  // A TLS-only server waits for the client's handshake while a STARTTLS client waits for the
  // greeting, so only the read timeout ends the run. 1000 instead of 30000 keeps that wait short.
  TRunResult run = Send(server.Port(), 2, 1000);
  EXPECT_EQ(run.exitCode, 1);
  // Shows that the program gave up by itself and did not run into the 60000 ms limit set in Send.
  EXPECT_FALSE(run.timedOut);
  EXPECT_THAT(Log(), HasSubstr("SMTP.Sendmail : Error:Der Server hat nicht geantwortet. Vermutlich erwartet er TLS "
                               "vom ersten Byte an: bitte im Account unter Verschlüsselung „SSL/TLS“ wählen"));
  EXPECT_TRUE(server.Messages().empty());
}

}  // namespace

// A batch run of an account whose password lies in the desktop keyring, started where no
// keyring answers (cron without the session's bus): it must say so before connecting,
// not send an empty password and blame the server's refusal.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "tests/support/RunVelquint.h"
#include "tests/support/SmtpTestServer.h"
#include "tests/support/TestPki.h"

namespace {

using ::testing::HasSubstr;

TEST(KeyringPasswordBatch, UnreachableKeyringIsNamedAndNothingIsSent) {
  TestPki::Get().TrustInEnvironment();
  SmtpTestServer server;
  TScratchDir dir;
  std::filesystem::create_directories(dir.File("velquint"));
  std::ofstream(dir.File("velquint/Velquint.ini"))
      << "[ACCOUNT-Kasse]\nSMTPServer=localhost\nSMTPPort=" << server.Port()
      << "\nSMTPAuthentification=satDefault\nUsername=" << SmtpTestServerOptions::kUser
      << "\nPassword=\nSenderRealname=Anna\nSenderEmail=anna@example.org\nPasswordInKeyring=1\n";
  dir.Write("to.txt", "bob@example.org\n");
  dir.Write("mail.txt", "Hallo\n");
  TRunResult run =
      RunVelquint({.arguments = {"/A:Kasse", "/S:Bericht", "/M:" + dir.File("mail.txt"), "/T:" + dir.File("to.txt")},
                   .workingDirectory = dir.Path(),
                   .environment = {{"XDG_CONFIG_HOME", dir.Path()}},
                   .timeoutMs = 60000});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_THAT(run.err, HasSubstr("Das Passwort des Accounts \"Kasse\" liegt im Schlüsselbund"));
  EXPECT_EQ(server.Connections(), 0);
}

}  // namespace

// What the program maps: a password or SASL send and a run that fails on its parameters load
// only the C and C++ run-time libraries and OpenSSL; libcurl comes with the first token
// request, libsecret with the first question to a keyring. Without those modules the program
// still starts and sends, and an account that needs one is told what to install.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <set>

#include "accounts/OAuthSession.h"
#include "accounts/SecretStore.h"
#include "accounts/StoredPassword.h"
#include "tests/support/RunVelquint.h"
#include "tests/support/ScriptedServer.h"
#include "tests/support/TestPki.h"

using testing::AllOf;
using testing::Contains;
using testing::HasSubstr;
using testing::IsSupersetOf;
using testing::Not;

namespace {

// Three accounts: "Test" logs in with the password in the file, "Cloud" with OAuth tokens
// from a token endpoint where nothing listens, "Kasse" with the password in the keyring.
class LeanStart : public testing::Test {
 protected:
  void SetUp() override {
    TestPki::Get().TrustInEnvironment();
    std::filesystem::create_directories(dir.File("velquint"));
    const std::string iniPath = dir.Write("velquint/Velquint.ini", Accounts());
    // The access token has expired: the run must ask the token endpoint for a new one.
    ASSERT_TRUE(SaveTokens("Cloud", {.accessToken = "at-old", .refreshToken = "rt-1", .expiresAt = 1},
                           *MakeIniSecretStore(iniPath)));
    dir.Write("mail.txt", "Hallo,\nein Test.\n");
    dir.Write("to.txt", "anna@example.org\n");
  }

  std::string Accounts() const {
    const std::string port = std::to_string(server.Port());
    const std::string common = "SMTPServer=localhost\nSMTPPort=" + port +
                               "\nSenderRealname=Test Sender\nSenderEmail=sender@example.org\nUsername=tester\n";
    return "[SETTINGS]\nReadTimeOut=5000\n[ACCOUNT-Test]\n" + common +
           "SMTPAuthentification=satDefault\nPassword=" + PasswordToIni("secret") + "\n[ACCOUNT-Sasl]\n" + common +
           "SMTPAuthentification=satSASL\nPassword=" + PasswordToIni("secret") + "\n[ACCOUNT-Cloud]\n" + common +
           "SMTPAuthentification=satDefault\nPassword=\nOAuthProvider=3\nOAuthClientID=velquint-test"
           "\nOAuthTokenURL=https://127.0.0.1:1/token\nOAuthScope=smtp\n[ACCOUNT-Kasse]\n" +
           common + "SMTPAuthentification=satDefault\nPassword=\nPasswordInKeyring=1\n";
  }

  // A run of the program (the build's, or the one given) on the account; busAddress: the
  // session bus it is told of, none when empty.
  TRunResult Send(const std::string& account, const std::string& busAddress = "", const std::string& binary = "") {
    return RunVelquint(
        {.arguments = {"/A:" + account, "/S:Test", "/M:" + dir.File("mail.txt"), "/T:" + dir.File("to.txt"), "/LOG"},
         .workingDirectory = dir.Path(),
         .environment = {{"XDG_CONFIG_HOME", dir.Path()},
                         {"DBUS_SESSION_BUS_ADDRESS", busAddress},
                         {"LD_DEBUG", "files"}},
         .timeoutMs = 60000,
         .binary = binary});
  }

  std::string Log() const { return dir.Read("velquint/Logfile.log"); }

  // The file names of the libraries the dynamic loader opened, from its "files" trace.
  static std::set<std::string> Loaded(const std::string& trace) {
    std::set<std::string> names;
    static const std::regex kOpened(R"(file=(\S+) \[\d+\];  (needed|dynamically loaded) by)");
    for (std::sregex_iterator it(trace.begin(), trace.end(), kOpened), end; it != end; ++it)
      names.insert(std::filesystem::path((*it)[1].str()).filename().string());
    return names;
  }

  TScratchDir dir;
  ScriptedServer server{ServerScript::Happy().ExtensionsAfterTls({"8BITMIME", "AUTH PLAIN LOGIN XOAUTH2"})};
};

// The C library, the C++ run-time (with libgcc_s and libm, which it needs) and OpenSSL; the
// sanitizers' run-times where a build has them.
bool IsBaseLibrary(const std::string& name) {
  for (const char* base :
       {"libc.so", "libm.so", "libstdc++.so", "libgcc_s.so", "libssl.so", "libcrypto.so", "libasan.so", "libubsan.so"})
    if (name.starts_with(base)) return true;
  return false;
}

TEST_F(LeanStart, PasswordAndSaslSendsAndAParameterErrorMapOnlyTheRunTimesAndOpenSSL) {
  struct Case {
    const char* name;
    TRunResult run;
    int exitCode;
  } cases[] = {
      {"password", Send("Test"), 0},
      {"SASL", Send("Sasl"), 0},
      {"parameters", RunVelquint({.arguments = {"/X"}, .environment = {{"LD_DEBUG", "files"}}}), 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.run.exitCode, c.exitCode) << Log();
    const std::set<std::string> loaded = Loaded(c.run.err);
    EXPECT_THAT(loaded, IsSupersetOf({"libc.so.6", "libssl.so.3"})) << "the loader's trace was read";
    for (const std::string& name : loaded) EXPECT_TRUE(IsBaseLibrary(name)) << name << " was loaded";
  }
  EXPECT_TRUE(server.WaitForSessions(2));
}

// The token request loads libcurl through its module, and only it; the keyring question
// loads libsecret, and only it. Both then work: the refusal comes from libcurl's connection
// and from the bus that is not there.
TEST_F(LeanStart, ATokenRequestLoadsLibcurlAndAKeyringQuestionLibsecret) {
  const TRunResult oauth = Send("Cloud");
  EXPECT_EQ(oauth.exitCode, 1);
  EXPECT_THAT(Log(), HasSubstr("Der Anmeldeserver 127.0.0.1:1 ist nicht erreichbar"));
  EXPECT_THAT(Loaded(oauth.err), AllOf(IsSupersetOf({"libvelquint-https.so", "libcurl.so.4"}),
                                       Not(Contains("libvelquint-keyring.so")), Not(Contains("libsecret-1.so.0"))));

  const TRunResult keyring = Send("Kasse", "unix:path=" + dir.File("no-bus"));
  EXPECT_EQ(keyring.exitCode, 1);
  EXPECT_THAT(keyring.err, HasSubstr("Schlüsselbund nicht erreichbar (der Sitzungsbus antwortet nicht)"));
  EXPECT_THAT(Loaded(keyring.err), AllOf(IsSupersetOf({"libvelquint-keyring.so", "libsecret-1.so.0"}),
                                         Not(Contains("libvelquint-https.so")), Not(Contains("libcurl.so.4"))));
}

// The program alone in a folder, as if its modules (or the libraries they link) were missing.
TEST_F(LeanStart, WithoutItsModulesTheProgramSendsAndTellsTheAccountsThatNeedOneWhatToInstall) {
  std::filesystem::create_directories(dir.File("bin"));
  const std::string alone = dir.File("bin/velquint");
  std::filesystem::copy_file(VQ_BINARY_DIR "/velquint", alone);

  EXPECT_EQ(Send("Test", "", alone).exitCode, 0) << Log();
  EXPECT_TRUE(server.WaitForSessions(1));

  const TRunResult oauth = Send("Cloud", "", alone);
  EXPECT_EQ(oauth.exitCode, 1);
  EXPECT_THAT(Log(), AllOf(HasSubstr("Velquint konnte libcurl nicht laden: das Modul libvelquint-https.so fehlt"),
                           HasSubstr(dir.File("bin/libvelquint-https.so")), HasSubstr("das Paket \"libcurl4\"")));

  const TRunResult keyring = Send("Kasse", "unix:path=" + dir.File("no-bus"), alone);
  EXPECT_EQ(keyring.exitCode, 1);
  EXPECT_THAT(keyring.err, HasSubstr("Das Passwort des Accounts \"Kasse\" liegt im Schlüsselbund: Schlüsselbund nicht "
                                     "nutzbar (Velquint konnte libsecret nicht laden; Abhilfe: das Paket "
                                     "\"libsecret-1-0\" installieren)"));
  EXPECT_EQ(server.SessionCount(), 2u) << "the keyring account did not connect";
}

}  // namespace

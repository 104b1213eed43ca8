// Batch runs of an account that logs in with OAuth, end to end: the test OAuth provider
// issues the tokens, aiosmtpd accepts exactly the tokens it issued. The tokens sit in the
// INI file (no keyring: the child has no session bus).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <future>

#include "accounts/OAuthBrowserLogin.h"
#include "accounts/OAuthSession.h"
#include "accounts/StoredPassword.h"
#include "platform/ProgramPaths.h"
#include "tests/smtp/connection/LocalListener.h"
#include "tests/support/OAuthTestServer.h"
#include "tests/support/RunVelquint.h"
#include "tests/support/SmtpTestServer.h"
#include "tests/support/TestPki.h"

namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// These two values are written as numbers into the account's SMTPEncryption key.
constexpr int kEncryptionSslTls = 1;
constexpr int kEncryptionStartTls = 2;

// A test calls SignIn, may alter the returned tokens to stage a failure, stores them with
// WriteAccount, runs the program with Send and then inspects Log, Stored and the provider's
// counters. Directory and provider are new for each test, so the refresh counts belong to that
// test alone.
class OAuthBatch : public ::testing::Test {
 protected:
  void SetUp() override {
    TestPki::Get().TrustInEnvironment();
    std::filesystem::create_directories(dir.File("velquint"));
    iniPath = dir.File("velquint/Velquint.ini");
  }

  // A person's sign-in as the accounts dialog does it, with an HTTP client for the browser.
  TOAuthTokens SignIn() {
    TOAuthBrowserLogin login(provider.Settings(), 30000);
    const std::string url = login.BeginAuthorization();
    // The browser part needs its own thread because this one goes on to wait in
    // CompleteAuthorization for the sign-in to finish. The URL is captured by copy, so the thread
    // does not depend on the local variable.
    auto browser = std::async(std::launch::async, [url] { return OAuthTestServer::FollowAsBrowser(url); });
    TOAuthTokens tokens = login.CompleteAuthorization(std::chrono::steady_clock::now() + std::chrono::seconds(60));
    // Waits for the browser thread and rethrows an exception raised there, so a failed visit is
    // not lost.
    browser.get();
    return tokens;
  }

  // The account "Cloud" with the provider's endpoints and the given tokens stored.
  void WriteAccount(int port, int encryption, const TOAuthTokens& tokens, int readTimeout = 30000) {
    // Opening the stream truncates the INI file, so each call replaces the whole account including
    // tokens and expiry stored earlier. Anything a test writes into the store itself must
    // therefore come after this call.
    const TOAuthSettings oauth = provider.Settings();
    std::ofstream(iniPath) << "[SETTINGS]\nReadTimeOut=" << readTimeout << "\n[ACCOUNT-Cloud]\nSMTPServer=localhost"
                           << "\nSMTPPort=" << port << "\nSMTPEncryption=" << encryption
                           << "\nSMTPAuthentification=satDefault\nUsername=" << SmtpTestServerOptions::kUser
                           << "\nPassword=\nSenderRealname=Anna\nSenderEmail=anna@example.org\nOAuthProvider=3"
                           << "\nOAuthClientID=" << oauth.clientId
                           << "\nOAuthClientSecret=" << PasswordToIni(oauth.clientSecret)
                           << "\nOAuthAuthorizeURL=" << oauth.authorizeUrl << "\nOAuthTokenURL=" << oauth.tokenUrl
                           << "\nOAuthScope=" << oauth.scope << "\n";
    // The tokens go into the same INI file and so have to follow the account text. ASSERT_TRUE
    // leaves only this function; the calling test continues with the failure recorded.
    ASSERT_TRUE(SaveTokens("Cloud", tokens, *MakeIniSecretStore(iniPath)));
  }

  TRunResult Send() {
    dir.Write("to.txt", "bob@example.org\n");
    dir.Write("mail.txt", "Hallo\n");
    return RunVelquint({.arguments = {"/A:Cloud", "/S:OAuth", "/M:" + dir.File("mail.txt"), "/T:" + dir.File("to.txt"),
                                      "/LOG", "/SILENT"},
                        .workingDirectory = dir.Path(),
                        .environment = {{"XDG_CONFIG_HOME", dir.Path()}, {"DBUS_SESSION_BUS_ADDRESS", ""}},
                        .timeoutMs = 60000});
  }

  // Offers one OAuth mechanism besides PLAIN and LOGIN, so a test decides which of the two the
  // program has to use. The tokens file connects the server to this fixture's provider.
  SmtpTestServerOptions TokenServer(const std::string& mechanism, bool implicitTls = false) const {
    SmtpTestServerOptions options;
    options.mechanisms = {"PLAIN", "LOGIN", mechanism};
    options.oauthTokensFile = provider.TokensFile();
    options.implicitTls = implicitTls;
    return options;
  }

  std::string Log() const { return dir.Read("velquint/Logfile.log"); }
  // Opens the store anew on each call, so it sees what a finished run has written. A missing entry
  // gives an empty string, on which std::stoll in the tests would throw and fail the test.
  std::string Stored(const char* name) const { return MakeIniSecretStore(iniPath)->Read("Cloud", name).value_or(""); }

  TScratchDir dir;
  std::string iniPath;
  OAuthTestServer provider;
};

TEST_F(OAuthBatch, SendsWithEitherMechanismOverStartTlsAndImplicitTls) {
  const TOAuthTokens tokens = SignIn();
  struct Case {
    const char* mechanism;
    bool implicitTls;
  };
  for (const Case& c :
       {Case{"XOAUTH2", false}, Case{"XOAUTH2", true}, Case{"OAUTHBEARER", false}, Case{"OAUTHBEARER", true}}) {
    SCOPED_TRACE(std::string(c.mechanism) + (c.implicitTls ? " over implicit TLS" : " over STARTTLS"));
    SmtpTestServer server(TokenServer(c.mechanism, c.implicitTls));
    // Each round has a new server on its own port, so the account is rewritten, with the same
    // tokens from the single sign-in.
    WriteAccount(server.Port(), c.implicitTls ? kEncryptionSslTls : kEncryptionStartTls, tokens);
    const TRunResult run = Send();
    EXPECT_EQ(run.exitCode, 0) << run.err << Log() << server.Log();
    // Has to be an ASSERT: without a message, at(0) on the next line would throw.
    ASSERT_TRUE(server.WaitForMessages(1));
    EXPECT_EQ(server.Messages().at(0).authMechanism, c.mechanism);
    EXPECT_THAT(Log(), HasSubstr("    OAuth : Gespeichertes Token verwendet (eigener Server, INI-Datei)"));
  }
  // Checked after the loop, so it covers all four runs.
  EXPECT_EQ(provider.Count("refresh_token"), 0) << "a fresh token is used as stored";
}

TEST_F(OAuthBatch, ExpiredAccessTokenIsRenewedUnattendedAndTheNewOneStored) {
  TOAuthTokens tokens = SignIn();
  tokens.accessToken = "at-expired";
  // An expiry 60 seconds in the past makes the renewal due before login. The refresh token from
  // the sign-in stays untouched, since the renewal depends on it.
  tokens.expiresAt = OAuthNow() - 60;
  SmtpTestServer server(TokenServer("XOAUTH2"));
  WriteAccount(server.Port(), kEncryptionStartTls, tokens);

  const TRunResult run = Send();
  EXPECT_EQ(run.exitCode, 0) << run.err << Log();
  ASSERT_TRUE(server.WaitForMessages(1));
  EXPECT_EQ(server.Messages().at(0).authMechanism, "XOAUTH2");
  EXPECT_EQ(provider.Count("refresh_token"), 1);
  EXPECT_THAT(Log(), HasSubstr("    OAuth : Token erneuert ("));
  const std::string renewed = Stored(kAccessTokenName);
  EXPECT_TRUE(provider.IssuedAccessToken(renewed)) << renewed;
  // Checks that the new expiry was stored with the new token and lies further ahead than the
  // renewal margin; the old value, 60 seconds before the run, would fail here.
  EXPECT_GT(std::stoll(Stored(kAccessExpiryName)), OAuthNow() + kRenewBeforeSeconds);
  EXPECT_EQ(Stored(kRefreshTokenName), tokens.refreshToken) << "the refresh token is kept";
  EXPECT_THAT(dir.Read("velquint/Velquint.ini"), Not(HasSubstr(renewed))) << "stored scrambled";
}

// The stored access token was revoked early, and its stored expiry is absurd (9e18): the
// server's refusal makes the run renew it with the refresh token and log in again, and the
// renewed token is stored, so the next run uses it without asking the provider.
TEST_F(OAuthBatch, RefusedStoredTokenIsRenewedOnceAndTheNextRunUsesTheNewOne) {
  TOAuthTokens tokens = SignIn();
  // The provider never issued this text, so the server refuses it at login.
  tokens.accessToken = "at-revoked";
  SmtpTestServer server(TokenServer("XOAUTH2"));
  WriteAccount(server.Port(), kEncryptionStartTls, tokens);
  // Must follow WriteAccount, which would overwrite it. The number still fits a signed 64-bit
  // integer (maximum about 9.22e18), so it reads as a date far in the future and not as a parse
  // error; only the server's refusal can reveal the bad token.
  ASSERT_TRUE(MakeIniSecretStore(iniPath)->Write("Cloud", kAccessExpiryName, "9000000000000000000"));

  const TRunResult first = Send();
  EXPECT_EQ(first.exitCode, 0) << first.err << Log() << server.Log();
  ASSERT_TRUE(server.WaitForMessages(1));
  EXPECT_EQ(provider.Count("refresh_token"), 1);
  EXPECT_THAT(Log(), HasSubstr("    OAuth : Token vom Server abgelehnt, wird erneuert"));
  const std::string renewed = Stored(kAccessTokenName);
  EXPECT_TRUE(provider.IssuedAccessToken(renewed)) << renewed;
  // Fails if the absurd expiry survived the renewal, as 9e18 lies far above the current time plus
  // the permitted lifetime.
  EXPECT_LE(std::stoll(Stored(kAccessExpiryName)), OAuthNow() + kMaxAccessTokenLifetimeSeconds);

  // The account is deliberately not written again, because that would put the refused token back
  // in place of the renewed one.
  const TRunResult second = Send();
  EXPECT_EQ(second.exitCode, 0) << second.err << Log();
  // The same server is still running and counts both runs, hence two messages.
  ASSERT_TRUE(server.WaitForMessages(2));
  EXPECT_EQ(provider.Count("refresh_token"), 1) << "the renewed token was stored and is used as it is";
}

TEST_F(OAuthBatch, RevokedSignInEndsWithExitOneAndTheWayToSignInAgain) {
  TOAuthTokens tokens = SignIn();
  tokens.expiresAt = OAuthNow() - 60;
  // Together with the past expiry this leaves no way in: the access token is due for renewal, and
  // the refresh token that would renew it is revoked.
  provider.RevokeRefreshTokens();
  SmtpTestServer server(TokenServer("OAUTHBEARER"));
  WriteAccount(server.Port(), kEncryptionStartTls, tokens);

  const TRunResult run = Send();
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_FALSE(run.timedOut);
  EXPECT_THAT(Log(), HasSubstr("SMTP.Sendmail : Error:Die gespeicherte Anmeldung ist abgelaufen oder widerrufen"));
  EXPECT_THAT(Log(), HasSubstr("Bitte neu anmelden: velquint /A:Cloud /OAUTHLOGIN"));
  EXPECT_TRUE(server.Messages().empty());
  // Neither token may show up in the console output or in the log, even though the run fails
  // because of them.
  for (const std::string& secret : {tokens.refreshToken, tokens.accessToken}) {
    EXPECT_THAT(run.err + run.out, Not(HasSubstr(secret)));
    EXPECT_THAT(Log(), Not(HasSubstr(secret)));
  }
}

TEST_F(OAuthBatch, ServerWithoutOAuthMechanismSendsNothing) {
  TOAuthTokens tokens = SignIn();
  SmtpTestServer server;  // PLAIN, LOGIN, CRAM-MD5 only
  WriteAccount(server.Port(), kEncryptionStartTls, tokens);

  const TRunResult run = Send();
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_FALSE(run.timedOut);
  EXPECT_TRUE(server.Messages().empty());
  EXPECT_THAT(Log(), HasSubstr("SMTP.Sendmail : Error:Der Server bietet keine Anmeldung per OAuth-Token (XOAUTH2 "
                               "oder OAUTHBEARER) an"));
  EXPECT_THAT(run.err + run.out + Log(), Not(HasSubstr(tokens.accessToken)));
  // The token is still fresh and the missing mechanism is no token problem, so the provider must
  // not be asked for a new one.
  EXPECT_EQ(provider.Count("refresh_token"), 0);
}

TEST_F(OAuthBatch, SilentServerFailsWithinTheReadTimeOutWithoutAskingTheProvider) {
  const TOAuthTokens tokens = SignIn();
  // Silence strikes at different points: with STARTTLS the client waits for the greeting, with
  // SSL/TLS for the answer to its handshake.
  for (const int encryption : {kEncryptionStartTls, kEncryptionSslTls}) {
    SCOPED_TRACE(encryption);
    const LocalListener silent;  // takes connections into its backlog, never says a word
    WriteAccount(silent.Port(), encryption, tokens, 1000);
    const TRunResult run = Send();
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_FALSE(run.timedOut) << run.stacks;
    // Only the common beginning of the message is compared, so the rest may differ between the two
    // encryptions.
    EXPECT_THAT(Log(), HasSubstr("SMTP.Sendmail : Error:Der Server hat"));
  }
  EXPECT_EQ(provider.Count("refresh_token"), 0);
}

}  // namespace

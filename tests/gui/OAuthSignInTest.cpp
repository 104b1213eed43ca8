// The OAuth part of the accounts dialog: "Anmelden …" against the test OAuth provider, the
// browser played by an HTTP client that follows the redirect to the loopback port; the
// window keeps working while it waits. Then a send from the main window with the token.
#include <gmock/gmock.h>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <chrono>
#include <cstdlib>
#include <future>

#include "accounts/Account.h"
#include "accounts/AccountStore.h"
#include "accounts/OAuthSession.h"
#include "accounts/SecretStore.h"
#include "run/RunState.h"
#include "tests/gui/WindowFixture.h"
#include "tests/support/OAuthTestServer.h"
#include "tests/support/SmtpTestServer.h"
#include "windows/qt/OAuthSignIn.h"
#include "windows/qt/unitAccounts.h"
#include "windows/qt/unitMain.h"

namespace {

class OAuthSignInTest : public TWindowTest {
 protected:
  void SetUp() override {
    // Comes before the base set-up, so that whatever is created there already finds the variable
    // gone.
    unsetenv("DBUS_SESSION_BUS_ADDRESS");  // the tokens go into the INI file
    TWindowTest::SetUp();
    const TOAuthSettings oauth = provider.Settings();
    WriteIni("[ACCOUNT-Cloud]\nSMTPServer=localhost\nSMTPPort=587\nSMTPAuthentification=satNone\nUsername=" +
             std::string(SmtpTestServerOptions::kUser) +
             "\nSenderRealname=Anna\nSenderEmail=anna@example.org\nOAuthProvider=3\nOAuthClientID=" + oauth.clientId +
             "\nOAuthAuthorizeURL=" + oauth.authorizeUrl + "\nOAuthTokenURL=" + oauth.tokenUrl +
             "\nOAuthScope=" + oauth.scope + "\n");
    // The account gets into the window by this show, so the INI file has to be written before it.
    Dialog().show();
    // The redirect is followed on a thread of its own, because waiting for the page here would
    // stop the window's events. The URL is captured by value: the reference is only good for the
    // duration of the call.
    Box().openUrl = [this](const std::string& url) {
      browser = std::async(std::launch::async, [url] { return OAuthTestServer::FollowAsBrowser(url); });
    };
  }
  // Leaving edit mode comes first, as it also ends a sign-in that is still waiting. Then the
  // browser thread is awaited, and the base is taken down last.
  void TearDown() override {
    if (Dialog().EditMode()) Dialog().cmdCancel->click();
    Dialog().close();
    // get() may be called only once per future. After a test has read the page itself, valid() is
    // false and this is skipped.
    if (browser.valid()) browser.get();
    TWindowTest::TearDown();
  }
  TfrmAccounts& Dialog() { return *frontEnd->frmAccounts(); }
  TOAuthSignInBox& Box() { return *Dialog().grpOAuth; }
  std::string State() { return Box().lbOAuthState->text().toStdString(); }

  // Signs in from edit mode; the window's events run meanwhile, as in the application.
  void SignIn() {
    Dialog().cmdEdAccount->click();
    Box().cmdOAuthSignIn->click();
    // The click returns while the sign-in is still under way. It is completed by the events
    // processed in the loop below.
    EXPECT_TRUE(Box().SigningIn());
    EXPECT_TRUE(Box().cmdOAuthCancel->isEnabled());
    // Sixty seconds are the limit, so a sign-in that never ends fails the test and does not hang
    // it. The steady clock is not affected by changes of the system time.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (Box().SigningIn() && std::chrono::steady_clock::now() < giveUp)
      QApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_FALSE(Box().SigningIn());
  }
  // Opens the secret store afresh from the INI path, so it shows what has been saved and not what
  // the window holds in memory.
  std::string StoredRefreshToken() { return LoadTokens("Cloud", *OpenSecretStore(run.store.iniPath)).refreshToken; }

  // Must stay declared before the browser future. Members are destroyed in reverse order, and the
  // future of std::async waits for its thread, so that thread is finished before the provider
  // goes.
  OAuthTestServer provider;
  std::future<std::string> browser;
};

TEST_F(OAuthSignInTest, ShowsTheAccountsOAuthSettingsAndWhatEachProviderNeeds) {
  EXPECT_EQ(Box().comboOAuthProvider->currentText().toStdString(), "Eigene Endpunkte");
  EXPECT_EQ(Box().edOAuthClientID->text().toStdString(), OAuthTestServer::kClientId);
  EXPECT_EQ(State(), "Nicht angemeldet.");
  EXPECT_EQ(Box().cmdOAuthSignIn->text().toStdString(), "Anmelden …");

  Dialog().cmdEdAccount->click();
  // Each entry holds the provider index, whether the tenant field is enabled and whether the token
  // URL is. Index 1 needs a tenant, index 3 its own URLs, index 2 neither; with index 0 signing in
  // is impossible.
  for (const auto& [index, tenant, urls] : {std::tuple{0, false, false}, std::tuple{1, true, false},
                                            std::tuple{2, false, false}, std::tuple{3, false, true}}) {
    Box().comboOAuthProvider->setCurrentIndex(index);
    EXPECT_EQ(Box().edOAuthTenant->isEnabled(), tenant) << index;
    EXPECT_EQ(Box().edOAuthTokenURL->isEnabled(), urls) << index;
    EXPECT_EQ(Box().cmdOAuthSignIn->isEnabled(), index != 0) << index;
  }
  Box().comboOAuthProvider->setCurrentIndex(1);
  Box().edOAuthClientID->setText("11111111-2222-3333-4444-555555555555");
  Box().edOAuthTenant->setText("contoso.onmicrosoft.com");
  Box().edOAuthClientSecret->setText("geheim");
  Dialog().cmdSaveAccount->click();
  // The message after << is evaluated only when the assertion fails, so front() is not called on
  // an empty list.
  ASSERT_TRUE(answerer.seen.empty()) << answerer.seen.front().text;
  const TOAuthSettings saved = run.store.accounts.at(0).OAuth;
  EXPECT_EQ(saved.provider, okpMicrosoft);
  EXPECT_EQ(saved.clientId, "11111111-2222-3333-4444-555555555555");
  EXPECT_EQ(saved.tenant, "contoso.onmicrosoft.com");
  EXPECT_EQ(saved.clientSecret, "geheim");
  EXPECT_EQ(ReadIni().find("geheim"), std::string::npos) << "the client secret is stored scrambled";

  // Saving without a client ID is refused with one box, and edit mode stays on so that the input
  // can be corrected. TearDown() then cancels this edit.
  Dialog().cmdEdAccount->click();
  Box().edOAuthClientID->clear();
  Dialog().cmdSaveAccount->click();
  ASSERT_EQ(answerer.seen.size(), 1u);
  EXPECT_EQ(answerer.seen[0].text,
            "Bitte die Client-ID eingeben, die Sie beim Anbieter für Velquint registriert haben.");
  EXPECT_TRUE(Dialog().EditMode());
}

TEST_F(OAuthSignInTest, BrowserSignInIsStoredWithTheAccount) {
  SignIn();
  ASSERT_TRUE(answerer.seen.empty()) << answerer.seen.front().text;
  // The sign-in can be finished before the browser thread has read its page, so get() waits for
  // that. It also uses up the future, which TearDown() checks for.
  EXPECT_THAT(browser.get(), ::testing::HasSubstr("Die Anmeldung ist abgeschlossen"));
  EXPECT_EQ(State(), "Angemeldet als tester – wird mit \"Account Speichern\" übernommen.");
  // Until the account is saved, the new tokens exist only in the window, and the state text says
  // that saving is still to come.
  EXPECT_EQ(StoredRefreshToken(), "") << "nothing is stored before the account is saved";

  Dialog().cmdSaveAccount->click();
  const TOAuthTokens stored = LoadTokens("Cloud", *OpenSecretStore(run.store.iniPath));
  EXPECT_FALSE(stored.refreshToken.empty());
  // Asks the provider itself, which proves that the stored token is one it gave out and not merely
  // some text that is not empty.
  EXPECT_TRUE(provider.IssuedAccessToken(stored.accessToken));
  EXPECT_EQ(State(), "Angemeldet als tester.");
  EXPECT_EQ(ReadIni().find(stored.refreshToken), std::string::npos) << "stored scrambled";
}

TEST_F(OAuthSignInTest, ForeignStateOrCancelledEditStoresNothing) {
  provider.SetMode(R"({"authorize": "wrongstate"})");
  Dialog().cmdEdAccount->click();
  // No window events are processed between this click and browser.get() below, so the error page
  // has to arrive without them.
  Box().cmdOAuthSignIn->click();
  // The forged redirect gets an error page; the sign-in waits on for the real one.
  EXPECT_THAT(browser.get(), ::testing::HasSubstr("gehört nicht zu der laufenden Anmeldung"));
  EXPECT_TRUE(Box().SigningIn());
  Box().cmdOAuthCancel->click();
  EXPECT_FALSE(Box().SigningIn());
  EXPECT_TRUE(answerer.seen.empty());

  provider.SetMode(R"({"authorize": "ok"})");
  // SignIn() begins with the edit button, so the edit opened above has to be left first.
  Dialog().cmdCancel->click();
  SignIn();
  // This time the sign-in itself succeeded. Cancelling the edit must throw the tokens away and
  // bring back the old state text.
  Dialog().cmdCancel->click();
  EXPECT_EQ(StoredRefreshToken(), "");
  EXPECT_EQ(State(), "Nicht angemeldet.");
  // Two sign-ins were started but only one code was exchanged: the redirect with the wrong state
  // never got as far as a token request.
  EXPECT_EQ(provider.Count("authorization_code"), 1);
}

TEST_F(OAuthSignInTest, WaitingForTheBrowserEndsWithCancelTheEditOrTheDialog) {
  // No browser thread is started here, so the future stays invalid and TearDown() has nothing to
  // wait for.
  Box().openUrl = [](const std::string&) {};  // the person never comes back
  Dialog().cmdEdAccount->click();
  EXPECT_FALSE(Box().cmdOAuthCancel->isEnabled());
  Box().cmdOAuthSignIn->click();
  ASSERT_TRUE(Box().SigningIn());
  EXPECT_FALSE(Box().cmdOAuthSignIn->isEnabled());
  Box().cmdOAuthCancel->click();
  // Checked without processing events in between: cancelling takes effect within the click.
  EXPECT_FALSE(Box().SigningIn());
  EXPECT_EQ(State(), "Die Anmeldung wurde abgebrochen.");
  EXPECT_TRUE(Box().cmdOAuthSignIn->isEnabled());

  Box().cmdOAuthSignIn->click();
  ASSERT_TRUE(Box().SigningIn());
  Dialog().cmdCancel->click();  // leaving the edit ends the wait too
  EXPECT_FALSE(Box().SigningIn());

  Dialog().cmdEdAccount->click();
  Box().cmdOAuthSignIn->click();
  ASSERT_TRUE(Box().SigningIn());
  // The edit is still open here, so hiding the dialog must be enough to end the wait.
  Dialog().hide();
  EXPECT_FALSE(Box().SigningIn());
  // Lets anything the cancelled sign-ins have left in the event queue arrive, so that a late error
  // box would be noticed.
  QApplication::processEvents();
  EXPECT_TRUE(answerer.seen.empty()) << "a cancel is no error";
}

TEST_F(OAuthSignInTest, SendFromTheWindowWithTheSignedInAccount) {
  SignIn();
  Dialog().cmdSaveAccount->click();
  Dialog().close();
  // Both passes use the tokens from the single sign-in above, each against a new server with its
  // own port.
  for (const bool implicitTls : {false, true}) {
    SCOPED_TRACE(implicitTls ? "implicit TLS" : "STARTTLS");
    SmtpTestServerOptions options;
    // PLAIN is offered as well and comes first. The check against back() below proves that the
    // signed-in account uses the token mechanism all the same.
    options.mechanisms = {"PLAIN", implicitTls ? "OAUTHBEARER" : "XOAUTH2"};
    // The mail server reads the tokens the provider has issued, so the login works only with a
    // token from the sign-in.
    options.oauthTokensFile = provider.TokensFile();
    options.implicitTls = implicitTls;
    SmtpTestServer server(options);
    run.store.accounts.at(0).SMTPPort = server.Port();
    // 1 is TLS from the first byte, 2 is STARTTLS; it has to match the server's implicitTls.
    run.store.accounts.at(0).Encryption = implicitTls ? 1 : 2;
    // Saving and loading again sends port and encryption through the INI file, as in a real run.
    SaveAccounts(run.store);
    LoadAccounts(run.store);
    TfrmMain& main = *frontEnd->frmMain();
    main.show();
    main.edMailTo->setText("bob@example.org");
    main.comboAccount->setCurrentIndex(0);
    main.edMailSubject->setText("Mit Token");
    main.memoMailBody->setPlainText("Hallo");
    main.cmdSend->click();
    EXPECT_TRUE(answerer.seen.empty()) << answerer.seen.front().text;
    EXPECT_TRUE(run.flags.sentOk);
    // Waiting is needed before the messages are read, and the ASSERT keeps at(0) from running on
    // an empty list.
    ASSERT_TRUE(server.WaitForMessages(1)) << server.Log();
    EXPECT_EQ(server.Messages().at(0).authMechanism, options.mechanisms.back());
  }
}

}  // namespace

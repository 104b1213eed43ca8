// The OAuth sign-in's logic in the accounts dialog: what each provider needs, the checks
// before a sign-in, and the sign-in's states against the test OAuth provider, the browser
// played by an HTTP client; the worker's outcome arrives through the view.
#include <gmock/gmock.h>

#include <future>

#include "accounts/AccountStore.h"
#include "accounts/OAuthSession.h"
#include "accounts/SecretStore.h"
#include "tests/support/OAuthTestServer.h"
#include "tests/support/SmtpTestServer.h"
#include "tests/windows/logic/AccountsFixture.h"

namespace {

using C = TOAuthControl;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Replaces the two accounts with a single one, Cloud, whose own endpoints lead to the test
// provider. Pressing sign-in opens the URL in a simulated browser on another thread, and the
// outcome waits in the fake view until the test calls RunPosted.
class OAuthSignInLogicTest : public TAccountsTest {
 protected:
  void SetUp() override {
    TestPki::Get().TrustInEnvironment();
    TAccountsTest::SetUp();
    const TOAuthSettings settings = provider.Settings();
    WriteIni("[ACCOUNT-Cloud]\nSMTPServer=localhost\nSMTPPort=587\nSMTPAuthentification=satNone\nUsername=" +
             std::string(SmtpTestServerOptions::kUser) +
             "\nSenderRealname=Anna\nSenderEmail=anna@example.org\nOAuthProvider=3\nOAuthClientID=" +
             settings.clientId + "\nOAuthAuthorizeURL=" + settings.authorizeUrl +
             "\nOAuthTokenURL=" + settings.tokenUrl + "\nOAuthScope=" + settings.scope + "\n");
    // The base set-up has already shown the dialog with Office and Home; showing it again after
    // the INI file was rewritten brings in Cloud as account 0.
    dialog.FormShow();
    oauthView.openUrl = [this](const std::string& url) {
      // Runs on its own thread, so the press of the button returns and the test can look at the
      // waiting state.
      browser = std::async(std::launch::async, [url] { return OAuthTestServer::FollowAsBrowser(url); });
    };
  }
  void TearDown() override {
    // The dialog is closed first, which ends a sign-in still waiting. The browser's future is
    // collected only if the test has not done so, as a second get would be an error.
    TAccountsTest::TearDown();
    if (browser.valid()) browser.get();
  }
  std::string State() { return oauthView[C::lbOAuthState].text; }
  // Opens the store anew on each call, so it sees what was really saved and not what the dialog
  // still holds.
  std::string StoredRefreshToken() { return LoadTokens("Cloud", *OpenSecretStore(run.store.iniPath)).refreshToken; }
  // The buttons as the sign-in's state wants them.
  void ExpectButtons(bool signIn, bool cancel) {
    EXPECT_EQ(oauthView[C::cmdOAuthSignIn].enabled, signIn);
    EXPECT_EQ(oauthView[C::cmdOAuthCancel].enabled, cancel);
  }

  OAuthTestServer provider;
  std::future<std::string> browser;
};

TEST_F(OAuthSignInLogicTest, EachProviderOpensTheFieldsItNeeds) {
  EXPECT_EQ(State(), "Nicht angemeldet.");
  view.Press(dialog, TAccountsControl::cmdEdAccount);
  const struct {
    int provider;
    bool client, tenant, urls;
    const char* state;
  } cases[] = {
      {0, false, false, false, "Das Konto meldet sich mit seinem Passwort an."},
      {1, true, true, false, "Nicht angemeldet."},
      {2, true, false, false, "Nicht angemeldet."},
      {3, true, false, true, "Nicht angemeldet."},
  };
  // The rows run on one dialog, so each must also close what the row before opened: going from
  // provider 1 to 2 has to disable the tenant field again.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.provider);
    oauthView.Choose(oauth, C::comboOAuthProvider, c.provider);
    EXPECT_EQ(oauthView[C::edOAuthClientID].enabled, c.client);
    EXPECT_EQ(oauthView[C::edOAuthClientSecret].enabled, c.client);
    EXPECT_EQ(oauthView[C::edOAuthTenant].enabled, c.tenant);
    EXPECT_EQ(oauthView[C::edOAuthAuthorizeURL].enabled, c.urls);
    EXPECT_EQ(oauthView[C::edOAuthTokenURL].enabled, c.urls);
    ExpectButtons(c.provider != 0, false);
    EXPECT_EQ(State(), c.state);
    // The choice is already in the account's record during the edit, before anything is saved.
    EXPECT_EQ(run.store.accounts.at(0).OAuth.provider, c.provider);
  }
}

// The client ID and the token URL are needed for saving and for signing in, the authorize URL only
// for signing in. Its row comes last because its save succeeds and keeps the blank URL; the other
// rows are cancelled, which brings the stored values back for the next one.
TEST_F(OAuthSignInLogicTest, MissingFieldsStopTheSaveAndTheSignIn) {
  const struct {
    C field;
    const char* box;
    bool saves;  // only the sign-in needs the field
  } cases[] = {
      {C::edOAuthClientID, "Bitte die Client-ID eingeben, die Sie beim Anbieter für Velquint registriert haben.",
       false},
      {C::edOAuthTokenURL, "Bitte für eigene Endpunkte die Token-URL eingeben.", false},
      {C::edOAuthAuthorizeURL,
       "Die Anmeldung ist fehlgeschlagen:\rBitte für eigene Endpunkte die Autorisierungs-URL eingeben.", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.box);
    view.Press(dialog, TAccountsControl::cmdEdAccount);
    oauthView.Type(oauth, c.field, " ");  // blanks are no value
    oauthView.Press(oauth, C::cmdOAuthSignIn);
    EXPECT_THAT(oauthView.boxes, ElementsAre(TFakeBox{"notice", c.box, "Velquint - Anmeldung"}));
    EXPECT_FALSE(oauth.SigningIn());
    EXPECT_EQ(State(), "Nicht angemeldet.");
    // Emptied so that the count below covers only the boxes of the save.
    oauthView.boxes.clear();
    view.Press(dialog, TAccountsControl::cmdSaveAccount);
    EXPECT_EQ(oauthView.boxes.size(), c.saves ? 0u : 1u);
    EXPECT_EQ(dialog.EditMode(), !c.saves);
    if (dialog.EditMode()) view.Press(dialog, TAccountsControl::cmdCancel);
    oauthView.boxes.clear();
  }
}

TEST_F(OAuthSignInLogicTest, SignInIsPendingUntilTheAccountIsSaved) {
  view.Press(dialog, TAccountsControl::cmdEdAccount);
  oauthView.Press(oauth, C::cmdOAuthSignIn);
  EXPECT_TRUE(oauth.SigningIn());
  // Reliable even if the browser is already done, because the outcome takes effect only when
  // RunPosted runs it on this thread.
  ExpectButtons(false, true);
  EXPECT_EQ(State(), "Bitte im Browser anmelden … Velquint wartet auf die Rückmeldung.");
  ASSERT_TRUE(oauthView.RunPosted());
  // Taking the result leaves the future invalid, and TearDown then skips it.
  EXPECT_THAT(browser.get(), ::testing::HasSubstr("Die Anmeldung ist abgeschlossen"));
  EXPECT_FALSE(oauth.SigningIn());
  ExpectButtons(true, false);
  EXPECT_EQ(State(), "Angemeldet als tester – wird mit \"Account Speichern\" übernommen.");
  EXPECT_EQ(StoredRefreshToken(), "") << "nothing is stored before the account is saved";

  view.Press(dialog, TAccountsControl::cmdSaveAccount);
  EXPECT_THAT(oauthView.boxes, IsEmpty());
  EXPECT_FALSE(StoredRefreshToken().empty());
  EXPECT_EQ(State(), "Angemeldet als tester.");
}

// After each way of ending the wait, the outcome the worker posts later must leave the state text
// alone and open no box. Hiding does not rewrite the text, so the waiting message is expected to
// remain there.
TEST_F(OAuthSignInLogicTest, CancelLeavingTheEditOrHidingEndsTheWait) {
  oauthView.openUrl = [](const std::string&) {};  // the person never comes back
  const struct {
    const char* how;
    std::function<void()> end;
    const char* state;
  } cases[] = {
      {"cancel button", [&] { oauthView.Press(oauth, C::cmdOAuthCancel); }, "Die Anmeldung wurde abgebrochen."},
      {"leaving the edit", [&] { view.Press(dialog, TAccountsControl::cmdCancel); }, "Nicht angemeldet."},
      {"hiding the dialog", [&] { oauth.Hidden(); },
       "Bitte im Browser anmelden … Velquint wartet auf die Rückmeldung."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.how);
    // The cancel button ends only the sign-in and keeps the edit open, whereas leaving the edit
    // closes it, so only some rows have to enter it again.
    if (!dialog.EditMode()) view.Press(dialog, TAccountsControl::cmdEdAccount);
    oauthView.Press(oauth, C::cmdOAuthSignIn);
    ASSERT_TRUE(oauth.SigningIn());
    c.end();
    EXPECT_FALSE(oauth.SigningIn());
    ExpectButtons(true, false);
    // The worker's outcome still arrives; it is stale and changes nothing.
    ASSERT_TRUE(oauthView.RunPosted());
    EXPECT_EQ(State(), c.state);
    EXPECT_THAT(oauthView.boxes, IsEmpty()) << "a cancel is no error";
  }
  EXPECT_EQ(StoredRefreshToken(), "");
}

}  // namespace

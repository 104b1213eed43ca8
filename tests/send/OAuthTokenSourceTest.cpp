// The token source the send run hands to the OAuth mechanisms.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>

#include "accounts/OAuthHttp.h"
#include "accounts/OAuthSession.h"
#include "platform/ProgramPaths.h"
#include "send/OAuthTokenSource.h"
#include "tests/support/OAuthTestServer.h"
#include "tests/support/RunVelquint.h"

using testing::HasSubstr;

// Takes one account through three states and asks the factory for a token source in each. Without
// OAuth settings there is none; with the provider's settings but no sign-in the source exists and
// its first AccessToken call throws; with the client credentials flow it gets a token from the
// test provider and hands it out again on the next call. The account and credentials objects are
// shared, so the steps depend on their order.
TEST(OAuthTokenSource, OnlyOAuthAccountsGetOneAndItFailsWithTheWayToSignIn) {
  unsetenv("DBUS_SESSION_BUS_ADDRESS");
  TScratchDir dir;
  OAuthTestServer provider;
  TRunCredentials credentials(dir.File("Velquint.ini"), 5000);
#ifdef _WIN32
  // The Credential Manager is always there and keeps what earlier runs stored.
  ASSERT_TRUE(SaveTokens("Cloud", {}, credentials.Secrets()));
#endif
  TMailAccount account;
  account.Accountname = "Cloud";
  account.SMTPUser = "tester@example.org";
  EXPECT_EQ(MakeOAuthTokenSource(account, credentials, 5000), nullptr);

  account.OAuth = provider.Settings();
  auto source = MakeOAuthTokenSource(account, credentials, 5000);
  ASSERT_NE(source, nullptr);
  EXPECT_EQ(source->UserName(), "tester@example.org");
  try {
    source->AccessToken();
    // Reached only if AccessToken returns. ADD_FAILURE records the failure without leaving the
    // test, so the client credentials part below still runs.
    ADD_FAILURE() << "no sign-in, yet a token";
  } catch (const EOAuthError& error) {
    EXPECT_THAT(error.Message(), HasSubstr("Bitte neu anmelden: velquint /A:Cloud /OAUTHLOGIN"));
  }

  account.OAuth.flow = ofClientCredentials;
  source = MakeOAuthTokenSource(account, credentials, 5000);
  const std::string token = source->AccessToken();
  EXPECT_TRUE(provider.IssuedAccessToken(token));
  EXPECT_EQ(source->AccessToken(), token);
  EXPECT_EQ(provider.Count("client_credentials"), 1) << "one request per mail, however often it is asked";
}

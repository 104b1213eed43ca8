/*
 * Drives an account's OAuth sign-in, token storage and renewal against a local provider whose
 * behaviour each test sets with a JSON script before the request it concerns. The provider is
 * shared by the whole suite, while each test has its own directory, account and store. A typical
 * test signs in, which saves tokens in the store, and then asks for the current access token,
 * which is reused, renewed or freshly fetched depending on what the store holds. Failures arrive
 * as exceptions whose German text is compared. The browser tests run the login and the browser on
 * two threads, since each waits for the other.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <cstdlib>
#include <future>

#include "accounts/AccountStore.h"
#include "accounts/OAuthBrowserLogin.h"
#include "accounts/OAuthSession.h"
#include "platform/ProgramPaths.h"
#include "tests/support/OAuthTestServer.h"
#include "tests/support/RunVelquint.h"
#include "tests/support/TestPki.h"
#include "tests/support/TestSockets.h"

using testing::AllOf;
using testing::HasSubstr;
using testing::Not;

namespace {

constexpr int32_t kTimeoutMs = 10000;

// The provider is created once for the suite, so what one test does to it can be seen by the next.
// SetUp therefore resets its script, and a test that compares request counts has to mind earlier
// requests.
class OAuthTest : public testing::Test {
 public:
  static void SetUpTestSuite() { provider = new OAuthTestServer(); }
  static void TearDownTestSuite() {
    delete provider;
    provider = nullptr;
  }
  // Also called by hand between the cases of a table test, so it must be repeatable. It resets the
  // account, the provider's script and the store object, but leaves tokens already in the INI file
  // where they are.
  void SetUp() override {
    // The file store only: no keyring of the machine running the tests is touched.
    unsetenv("DBUS_SESSION_BUS_ADDRESS");
    accounts.iniPath = dir.File("Velquint.ini");
    // All the keys are set here because the tests name just those they change and rely on the
    // others keeping these values.
    provider->SetMode(R"({"token": "ok", "authorize": "ok", "device": [], "device_text": "ok",
                          "rotate_refresh": false, "expires_in": 3600, "interval": 5})");
    account.Accountname = "Konto1";
    account.SMTPUser = "tester@example.org";
    account.OAuth = provider->Settings();
#ifdef _WIN32
    // The Credential Manager is always there and keeps what earlier runs stored.
    store = MakeIniSecretStore(accounts.iniPath);
#else
    // With the bus address removed above there is no keyring to reach, so this store works on the
    // INI file alone.
    store = OpenSecretStore(accounts.iniPath);
#endif
  }

  // A person's sign-in through the device flow, without waiting.
  void SignIn() {
    TOAuthGrants grants(account.OAuth, kTimeoutMs);
    // A failed ASSERT leaves only this helper, not the calling test, which would go on without
    // tokens.
    ASSERT_TRUE(
        SaveTokens(account.Accountname, grants.PollDeviceLogin(grants.StartDeviceLogin(), [](int32_t) {}), *store));
  }

  // Returns the message of the OAuth error. If a token is obtained after all, the fixed text
  // returned instead matches none of the expected messages, so the caller's check fails.
  // Exceptions of other types pass through and fail the test.
  std::string FailureOf(int32_t timeoutMs = kTimeoutMs) {
    try {
      CurrentAccessToken(account, timeoutMs, *store);
    } catch (const EOAuthError& error) {
      return error.Message();
    }
    return "(no failure)";
  }

  static OAuthTestServer* provider;
  TScratchDir dir;
  TMailAccount account;
  TAccountStore accounts;
  std::unique_ptr<TSecretStore> store;
};

OAuthTestServer* OAuthTest::provider = nullptr;

TEST_F(OAuthTest, NewKeysFollowTheOldOnesAndAPasswordAccountGetsNone) {
  TMailAccount password = account;
  password.Accountname = "Alt";
  password.OAuth = {};
  account.OAuth.tenant = "contoso.onmicrosoft.com";
  account.OAuth.flow = ofClientCredentials;
  account.PasswordCommand = "pass show smtp";
  accounts.accounts = {password, account};
  SaveAccounts(accounts);
  const std::string ini = dir.Read("Velquint.ini");
  // The password account is saved first, so everything before the second header belongs to it. The
  // header carries the name in capitals although the account is called Konto1.
  const std::string oldSection = ini.substr(0, ini.find("[ACCOUNT-KONTO1]"));
  EXPECT_THAT(oldSection, Not(HasSubstr("OAuth")));
  const std::string newSection = ini.substr(oldSection.size());
  EXPECT_LT(newSection.find("SenderEmail="), newSection.find("OAuthProvider=3"));
  EXPECT_THAT(newSection, HasSubstr("SMTPAuthentification=satNone"));
  EXPECT_THAT(ini, Not(HasSubstr(OAuthTestServer::kClientSecret))) << "the client secret is stored scrambled";

  LoadAccounts(accounts);
  ASSERT_EQ(static_cast<int>(accounts.accounts.size()), 2);
  const TMailAccount& loaded = accounts.accounts[1];
  EXPECT_EQ(loaded.OAuth.provider, okpOwn);
  EXPECT_EQ(loaded.OAuth.flow, ofClientCredentials);
  // The secret went into the file scrambled, so equality here shows that loading reverses the
  // scrambling.
  EXPECT_EQ(loaded.OAuth.clientSecret, OAuthTestServer::kClientSecret);
  EXPECT_EQ(loaded.OAuth.tokenUrl, account.OAuth.tokenUrl);
  EXPECT_EQ(loaded.OAuth.tenant, "contoso.onmicrosoft.com");
  EXPECT_EQ(loaded.PasswordCommand, "pass show smtp");
  EXPECT_EQ(accounts.accounts[0].OAuth.provider, okpNone);
}

TEST_F(OAuthTest, PresetsFillTheProviderEndpoints) {
  TOAuthSettings microsoft;
  microsoft.provider = okpMicrosoft;
  microsoft.tenant = "contoso.onmicrosoft.com";
  // The tenant becomes a segment of the address path, between the host and the fixed rest.
  EXPECT_EQ(ResolveEndpoints(microsoft).tokenUrl,
            "https://login.microsoftonline.com/contoso.onmicrosoft.com/oauth2/v2.0/token");
  EXPECT_EQ(ResolveEndpoints(microsoft).scope, "https://outlook.office.com/SMTP.Send offline_access");
  microsoft.flow = ofClientCredentials;
  // The scope depends on the flow as well as on the provider: the same Microsoft settings give
  // another one once the flow is client credentials.
  EXPECT_EQ(ResolveEndpoints(microsoft).scope, "https://outlook.office365.com/.default");
  TOAuthSettings google;
  google.provider = okpGoogle;
  google.scope = "own";
  EXPECT_EQ(ResolveEndpoints(google).deviceUrl, "https://oauth2.googleapis.com/device/code");
  // A scope set in the account wins over the preset, while the endpoints still come from the
  // provider.
  EXPECT_EQ(ResolveEndpoints(google).scope, "own");
}

TEST_F(OAuthTest, ClientCredentialsAreFetchedStoredScrambledAndRenewedNearExpiry) {
  account.OAuth.flow = ofClientCredentials;
  // This flow needs no sign-in by a person: with an empty store the token is requested straight
  // away with the client's own credentials.
  const TAccessToken first = CurrentAccessToken(account, kTimeoutMs, *store);
  EXPECT_EQ(first.origin, TTokenOrigin::ClientCredentials);
  EXPECT_TRUE(provider->IssuedAccessToken(first.token));
  EXPECT_EQ(CurrentAccessToken(account, kTimeoutMs, *store).token, first.token) << "a fresh token is reused";

  const std::string ini = dir.Read("Velquint.ini");
  EXPECT_THAT(ini, HasSubstr("OAuthAccessToken=vqs:"));
  EXPECT_THAT(ini, Not(HasSubstr(first.token)));
#ifndef _WIN32  // file modes are POSIX
  struct stat info {};
  ASSERT_EQ(stat(accounts.iniPath.c_str(), &info), 0);
  // The file holds tokens, so only its owner may read and write it; the mask strips the file type
  // bits from the mode.
  EXPECT_EQ(info.st_mode & 0777, 0600);
#endif

  // Four minutes left: within the renewal margin; so is every token issued from now on.
  store->Write(account.Accountname, kAccessExpiryName, std::to_string(OAuthNow() + 240));
  provider->SetMode(R"({"expires_in": 60})");
  const TAccessToken second = CurrentAccessToken(account, kTimeoutMs, *store);
  const TAccessToken third = CurrentAccessToken(account, kTimeoutMs, *store);
  EXPECT_NE(second.token, first.token);
  EXPECT_NE(third.token, second.token);
  // One request for the first token, none for its reuse, and one each for the second and third
  // make 3.
  EXPECT_EQ(provider->Count("client_credentials"), 3);
}

TEST_F(OAuthTest, RefreshTokenRenewsSilentlyAndRotatesWhenTheProviderSaysSo) {
  // A lifetime of 60 seconds lies within the renewal margin, so each later call for a token has to
  // renew it and cannot return the stored one.
  provider->SetMode(R"({"expires_in": 60, "rotate_refresh": true})");
  SignIn();
  const std::string firstRefresh = LoadTokens(account.Accountname, *store).refreshToken;
  const TAccessToken renewed = CurrentAccessToken(account, kTimeoutMs, *store);
  EXPECT_EQ(renewed.origin, TTokenOrigin::Refreshed);
  EXPECT_TRUE(provider->IssuedAccessToken(renewed.token));
  const std::string secondRefresh = LoadTokens(account.Accountname, *store).refreshToken;
  EXPECT_NE(secondRefresh, firstRefresh);
  EXPECT_THAT(dir.Read("Velquint.ini"), Not(HasSubstr(secondRefresh)));
  // This renewal starts from the refresh token that the previous one saved, so it also covers the
  // storing of a rotated token.
  EXPECT_EQ(CurrentAccessToken(account, kTimeoutMs, *store).origin, TTokenOrigin::Refreshed) << "the new one works";
}

TEST_F(OAuthTest, DeviceLoginHonoursPendingAndSlowDown) {
  provider->SetMode(R"({"device": ["pending", "slow_down", "pending"], "interval": 3})");
  TOAuthGrants grants(account.OAuth, kTimeoutMs);
  const TOAuthGrants::TDeviceCode device = grants.StartDeviceLogin();
  EXPECT_EQ(device.userCode, "WDJB-MJHT");
  std::vector<int32_t> waits;
  const TOAuthTokens tokens = grants.PollDeviceLogin(device, [&](int32_t seconds) { waits.push_back(seconds); });
  // There is a wait before each of the four polls. The first two last the given 3 seconds; the
  // second poll is answered with slow_down, which adds 5 for good, so the third and fourth last 8.
  EXPECT_EQ(waits, (std::vector<int32_t>{3, 3, 8, 8}));
  EXPECT_FALSE(tokens.refreshToken.empty());
}

// Each way a sign-in can fail ends with a German message naming the cause, no secret in it.
TEST_F(OAuthTest, FailuresNameTheCauseAndShowNoSecret) {
  struct TCase {
    const char* name;
    std::function<void(OAuthTest&)> arrange;
    const char* expected;
    int32_t timeoutMs = kTimeoutMs;
  };
  // clang-format off
  const std::vector<TCase> cases = {
      {"no sign-in yet", [](OAuthTest&) {}, "liegt keine OAuth-Anmeldung vor. Bitte neu anmelden: velquint /A:Konto1 /OAUTHLOGIN"},
      {"revoked refresh token", [](OAuthTest& t) { t.SignIn(); provider->RevokeRefreshTokens(); },
       "abgelaufen oder widerrufen (Anmeldeserver: HTTP 400, invalid_grant"},
      {"HTTP 400 with an OAuth error", [](OAuthTest& t) { t.SignIn(); provider->SetMode(R"({"token": "error400"})"); },
       "abgelehnt (Anmeldeserver: HTTP 400, invalid_scope"},
      {"malformed JSON", [](OAuthTest& t) { t.SignIn(); provider->SetMode(R"({"token": "malformed"})"); },
       "kein gültiges JSON-Objekt"},
      {"an HTML error page", [](OAuthTest& t) { t.SignIn(); provider->SetMode(R"({"token": "error500html"})"); },
       "(HTTP 500) ist kein gültiges JSON-Objekt"},
      {"endpoint down", [](OAuthTest& t) { t.SignIn(); t.account.OAuth.tokenUrl = "https://127.0.0.1:1/token"; },
       "Der Anmeldeserver 127.0.0.1:1 ist nicht erreichbar"},
      {"endpoint slow", [](OAuthTest& t) { t.SignIn(); provider->SetMode(R"({"token": "slow"})"); },
       "hat nicht innerhalb von 1 Sekunden geantwortet", 1000},
      {"plain http endpoint", [](OAuthTest& t) { t.SignIn(); t.account.OAuth.tokenUrl = "http://127.0.0.1:1/token"; },
       "keine https-Adresse"},
      {"wrong client secret", [](OAuthTest& t) { t.account.OAuth.flow = ofClientCredentials;
                                                 // Client credentials need no earlier sign-in, so
                                                 // this case only swaps the secret. The check below
                                                 // that the message does not show the real secret
                                                 // applies here too.
                                                 t.account.OAuth.clientSecret = "falsch"; },
       "Client-ID oder das Client-Geheimnis"},
      {"access token as a JSON number", [](OAuthTest& t) { t.SignIn(); provider->SetMode(R"({"token": "numeric"})"); },
       "enthält kein Zugangstoken (access_token)"},
      // Control and bidirectional characters of the provider's words are shown escaped.
      {"hostile error text", [](OAuthTest& t) { t.SignIn(); provider->SetMode(R"({"token": "hostile"})"); },
       "invalid_scope\\x1B[2J\\u202E\\u0085\\x07 – Bad\\x1B[2J\\u202E\\u0085\\x07scope)"},
  };
  // clang-format on
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The case before may have changed the account's endpoints and the provider's script, so both
    // are put back first.
    SetUp();
    // SetUp keeps the INI file, so tokens of the previous case are removed here; otherwise the
    // case without a sign-in would find some.
    SaveTokens(account.Accountname, {}, *store);
    provider->SetMode(R"({"expires_in": 0})");  // every stored access token needs renewing
    // Comes after the zero lifetime is set, so that a sign-in made in here stores an access token
    // that is already due. Each case signs in first and breaks the provider or the address
    // afterwards.
    c.arrange(*this);
    // Read before the failing call, which may alter the store, so that the refresh token is known
    // for the secrecy check.
    const TOAuthTokens stored = LoadTokens(account.Accountname, *store);
    const std::string message = FailureOf(c.timeoutMs);
    EXPECT_THAT(message, HasSubstr(c.expected));
    EXPECT_THAT(message, Not(HasSubstr(OAuthTestServer::kClientSecret)));
    // Every text contains the empty string, so the check below would fail for the cases that never
    // had a refresh token.
    if (!stored.refreshToken.empty()) {
      EXPECT_THAT(message, Not(HasSubstr(stored.refreshToken)));
    }
  }
}

// RFC 8628: 5 seconds when the server names no interval; an interval of 0 (or one cut to 0
// from 2^32) would poll many times a second until the code expires.
TEST_F(OAuthTest, DevicePollIntervalHasAFloorAndACap) {
  // Each pair lists the waits before the first poll and after one slow_down, which adds 5 seconds.
  // A value of 1 gives 1 and 6; null, 0, 0.5 and -3 are raised to 5 and then give 10. 4294967296
  // is cut to 300, and 300 + 5 is cut to 300 again.
  const std::pair<const char*, std::vector<int32_t>> cases[] = {
      {"null", {5, 10}},     {"0", {5, 10}}, {"0.5", {5, 10}},           {"-3", {5, 10}},
      {"1", {1, 6}},         {"7", {7, 12}}, {"4294967296", {300, 300}}, {"9e18", {300, 300}},
      {"1e300", {300, 300}},
  };
  for (const auto& [interval, waits] : cases) {
    SCOPED_TRACE(interval);
    // The interval is pasted in as raw JSON text, so null, a fraction or 1e300 can be tried, not
    // only values that fit an integer type.
    provider->SetMode(std::string(R"({"device": ["slow_down"], "interval": )") + interval + "}");
    TOAuthGrants grants(account.OAuth, kTimeoutMs);
    std::vector<int32_t> seen;
    grants.PollDeviceLogin(grants.StartDeviceLogin(), [&](int32_t seconds) { seen.push_back(seconds); });
    EXPECT_EQ(seen, waits);
  }
}

TEST_F(OAuthTest, DeviceCodeTextsAreShownEscaped) {
  provider->SetMode(R"({"device_text": "hostile"})");
  const TOAuthGrants::TDeviceCode device = TOAuthGrants(account.OAuth, kTimeoutMs).StartDeviceLogin();
  // The doubled backslashes stand for visible ones: the expected text holds the escape as plain
  // characters and no control character.
  EXPECT_EQ(device.userCode, "WDJB-MJHT\\x1B[2J\\u202E\\u0085\\x07");
  EXPECT_EQ(device.verificationUri, "https://127.0.0.1/device\\x1B[2J\\u202E\\u0085\\x07");
}

// A provider's absurd lifetime, or an expiry written far ahead, is trusted for a day at most:
// a token revoked early is renewed by the next day at the latest.
TEST_F(OAuthTest, AccessTokenExpiryIsCappedAtOneDay) {
  provider->SetMode(R"({"expires_in": 9000000000000000000})");
  SignIn();
  // Taken after the sign-in, so seconds passing in between can only make this bound later than the
  // stored expiry, never earlier.
  const int64_t dayAhead = OAuthNow() + kMaxAccessTokenLifetimeSeconds;
  EXPECT_LE(LoadTokens(account.Accountname, *store).expiresAt, dayAhead);
  EXPECT_LE(std::stoll(store->Read(account.Accountname, kAccessExpiryName).value()), dayAhead) << "stored capped";
  // The lower bound shows that the lifetime was cut to a day and not dropped to zero; 60 seconds
  // are allowed for the time the test itself takes.
  EXPECT_GT(LoadTokens(account.Accountname, *store).expiresAt, OAuthNow() + kMaxAccessTokenLifetimeSeconds - 60);

  // Written past SaveTokens and so uncapped, which means that loading has to apply the limit on
  // its own.
  ASSERT_TRUE(store->Write(account.Accountname, kAccessExpiryName, "9000000000000000000"));
  // Loaded before the bound is taken: the clock may pass a second in between.
  const int64_t loaded = LoadTokens(account.Accountname, *store).expiresAt;
  EXPECT_LE(loaded, OAuthNow() + kMaxAccessTokenLifetimeSeconds);
}

TEST_F(OAuthTest, RefusedTokenIsRenewedWithTheRefreshTokenOnly) {
  EXPECT_FALSE(RenewRefusedAccessToken(account, kTimeoutMs, *store)) << "no refresh token: nothing to renew with";
  SignIn();
  const TOAuthTokens before = LoadTokens(account.Accountname, *store);
  // The stored token has most of its hour left and CurrentAccessToken would hand it out again.
  // This call must ignore the expiry, because the token has been refused.
  const std::optional<TAccessToken> renewed = RenewRefusedAccessToken(account, kTimeoutMs, *store);
  ASSERT_TRUE(renewed);
  EXPECT_EQ(renewed->origin, TTokenOrigin::Refreshed);
  EXPECT_NE(renewed->token, before.accessToken) << "renewed although the stored one was still fresh";
  EXPECT_EQ(LoadTokens(account.Accountname, *store).accessToken, renewed->token);
}

#ifndef _WIN32  // counted with inotify; on Windows left out (cmake/WindowsTests.cmake)
// The three token values change in one replacement of the INI file: a process killed in
// between can never leave a new access token beside an old, already rotated refresh token.
TEST_F(OAuthTest, TokensAreSavedInOneReplacementOfTheIniFile) {
  // This first save creates the file before the watch exists, so the count covers only the second
  // one.
  ASSERT_TRUE(SaveTokens(account.Accountname, {"at-0", "rt-0", OAuthNow() + 600}, *store));
  // Non-blocking, so the read loop below ends once the queued events are used up instead of
  // waiting for more.
  const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  // The directory is watched, not the file: a replacement puts a new file under the name, and a
  // watch on the old one would not report the move.
  ASSERT_GE(inotify_add_watch(watch, dir.Path().c_str(), IN_MOVED_TO | IN_CLOSE_WRITE), 0);
  ASSERT_TRUE(SaveTokens(account.Accountname, {"at-1", "rt-1", OAuthNow() + 600}, *store));
  int replacements = 0;
  alignas(inotify_event) char buffer[4096];
  for (ssize_t got; (got = read(watch, buffer, sizeof buffer)) > 0;) {
    for (char* at = buffer; at < buffer + got;) {
      const auto* event = reinterpret_cast<const inotify_event*>(at);
      // Only a file moved onto the final name counts as a replacement; the closing of written
      // files is reported as well but skipped. Saving the three values one by one would give 3
      // instead of 1.
      if ((event->mask & IN_MOVED_TO) != 0 && std::string(event->name) == "Velquint.ini") ++replacements;
      // Events vary in length: a fixed header is followed by the name, whose padded size is in
      // len.
      at += sizeof(inotify_event) + event->len;
    }
  }
  close(watch);
  EXPECT_EQ(replacements, 1);
  const TOAuthTokens saved = LoadTokens(account.Accountname, *store);
  EXPECT_EQ(saved.accessToken, "at-1");
  EXPECT_EQ(saved.refreshToken, "rt-1");
}
#endif

// Only the subjectAltName names the provider, as for the SMTP server: a certificate with the
// right common name and no subjectAltName is refused.
TEST_F(OAuthTest, ProviderCertificateMustNameTheHostInItsSubjectAltName) {
  // Keeps the server's port, found after the last colon, and replaces the host by localhost, so
  // that the certificate is checked against a DNS name.
  auto byName = [](const OAuthTestServer& server) {
    const std::string url = server.BaseUrl();
    return "https://localhost" + url.substr(url.rfind(':')) + "/token";
  };
  account.OAuth.flow = ofClientCredentials;
  account.OAuth.tokenUrl = byName(*provider);
  EXPECT_EQ(CurrentAccessToken(account, kTimeoutMs, *store).origin, TTokenOrigin::ClientCredentials)
      << "a DNS name in the subjectAltName";

  OAuthTestServer commonNameOnly(TestPki::Get().CommonNameOnly());
  account.OAuth.tokenUrl = byName(commonNameOnly);
  // The first request saved a token that is still fresh. Left in the store it would be reused, and
  // the server with the other certificate would never be contacted.
  SaveTokens(account.Accountname, {}, *store);
  EXPECT_THAT(FailureOf(), HasSubstr("Das Zertifikat des Anmeldeservers localhost:"));
}

TEST_F(OAuthTest, ReadTimeOutOfZeroOrMoreIsCappedForTheProvider) {
  // Zero and negative values are replaced by the maximum, values above it are cut down to it, and
  // those between stay as they are, with the maximum itself as the edge case.
  for (const auto& [readTimeout, used] :
       std::vector<std::pair<int32_t, int32_t>>{{0, kMaxOAuthTimeoutMs},
                                                {-1, kMaxOAuthTimeoutMs},
                                                {1000, 1000},
                                                {kMaxOAuthTimeoutMs, kMaxOAuthTimeoutMs},
                                                {600000, kMaxOAuthTimeoutMs}}) {
    EXPECT_EQ(OAuthTimeoutMs(readTimeout), used) << readTimeout;
  }
}

TEST_F(OAuthTest, DeviceLoginEndsOnExpiryOrRefusal) {
  for (const auto& [script, expected] : std::vector<std::pair<const char*, const char*>>{
           {R"({"device": ["pending", "expired"]})", "Der Gerätecode ist abgelaufen"},
           {R"({"device": ["denied"]})", "abgelehnt (access_denied)"}}) {
    provider->SetMode(script);
    TOAuthGrants grants(account.OAuth, kTimeoutMs);
    try {
      // The wait callback returns at once, so the scripted answers are worked through without
      // delay. The first script also shows that a pending answer before the expiry does not end
      // the polling.
      grants.PollDeviceLogin(grants.StartDeviceLogin(), [](int32_t) {});
      ADD_FAILURE() << script;
    } catch (const EOAuthSignInNeeded& error) {
      EXPECT_THAT(error.Message(), HasSubstr(expected));
    }
  }
}

TEST_F(OAuthTest, BrowserLoginTakesTheCodeFromTheLoopbackRedirect) {
  TOAuthBrowserLogin login(account.OAuth, kTimeoutMs);
  // Must come before the browser starts: the address returned already contains the port of the
  // loopback listener that will receive the redirect.
  const std::string url = login.BeginAuthorization();
  EXPECT_THAT(url, HasSubstr("code_challenge_method=S256"));
  EXPECT_THAT(url, HasSubstr("redirect_uri=http%3A%2F%2F127.0.0.1%3A"));
  // Runs on its own thread because the browser waits for the page the login sends, while the login
  // waits for the browser's redirect.
  auto browser = std::async(std::launch::async, [url] { return OAuthTestServer::FollowAsBrowser(url); });
  const TOAuthTokens tokens = login.CompleteAuthorization(std::chrono::steady_clock::now() + std::chrono::seconds(60));
  EXPECT_THAT(browser.get(), HasSubstr("Die Anmeldung ist abgeschlossen"));
  EXPECT_TRUE(provider->IssuedAccessToken(tokens.accessToken));
  EXPECT_FALSE(tokens.refreshToken.empty());
}

TEST_F(OAuthTest, BrowserLoginEndsOnTheProvidersRefusal) {
  provider->SetMode(R"({"authorize": "denied"})");
  // Earlier tests may have redeemed codes at the shared provider, so the count is compared with
  // this starting value and not with zero.
  const int redeemed = provider->Count("authorization_code");
  TOAuthBrowserLogin login(account.OAuth, kTimeoutMs);
  const std::string url = login.BeginAuthorization();
  auto browser = std::async(std::launch::async, [url] { return OAuthTestServer::FollowAsBrowser(url); });
  try {
    login.CompleteAuthorization(std::chrono::steady_clock::now() + std::chrono::seconds(60));
    ADD_FAILURE() << "no refusal";
  } catch (const EOAuthError& error) {
    EXPECT_THAT(error.Message(), HasSubstr("nicht erteilt (access_denied)"));
  }
  // Although the login ended with an exception, the browser must still have received its page and
  // not a dropped connection.
  EXPECT_THAT(browser.get(), HasSubstr("Die Anmeldung wurde nicht erteilt"));
  EXPECT_EQ(provider->Count("authorization_code"), redeemed) << "no code is redeemed";
}

// The value of a query parameter of the authorization URL.
std::string QueryValue(const std::string& url, const std::string& name) {
  // The added 2 covers the ampersand and the equals sign: for "state" the value begins 7
  // characters after the match. The parameter must be present and not the first one, which follows
  // a question mark. For the last parameter the second search finds nothing and the rest of the
  // text is taken. The value stays percent-encoded.
  const size_t start = url.find("&" + name + "=") + name.size() + 2;
  return url.substr(start, url.find('&', start) - start);
}

// A TCP connection to the loopback listener, from a process that is not the browser.
class TLocalConnection {
 public:
  // An ASSERT cannot be used here, as it returns from the function, which a constructor does not
  // allow; a failed connection is recorded and the test runs on.
  explicit TLocalConnection(int port) : fd_(ConnectToLoopback(port, 0)) { EXPECT_GE(fd_, 0); }
  ~TLocalConnection() { CloseSocket(fd_); }
  // The destructor closes the socket, so a copy would close the same one twice.
  TLocalConnection(const TLocalConnection&) = delete;
  TLocalConnection& operator=(const TLocalConnection&) = delete;

  void Send(const std::string& text) {
    EXPECT_EQ(SendSome(fd_, text.data(), text.size()), static_cast<long>(text.size()));
  }
  // Sends the request and returns all the listener answers until it closes.
  std::string Ask(const std::string& request) {
    Send(request);
    std::string answer;
    char buffer[1024];
    // Only the listener's closing of the connection, or an error, ends this loop, so the listener
    // has to close after its answer.
    for (long got; (got = ReceiveSome(fd_, buffer, sizeof buffer)) > 0;) answer.append(buffer, got);
    return answer;
  }

 private:
  int fd_;
};

// Before the real redirect: connections that never speak (more than are served at once),
// one that stops mid-request, a request with a forged state, one with our state but no code,
// and the provider redirecting with a forged state. Each stray request gets its error page;
// none ends or holds up the sign-in.
TEST_F(OAuthTest, BrowserLoginWaitsPastStrayForgedAndIdleConnections) {
  TOAuthBrowserLogin login(account.OAuth, kTimeoutMs);
  const std::string url = login.BeginAuthorization();
  // The redirect address is still percent-encoded, so the encoded prefix is skipped; stoi then
  // reads the digits of the port and stops at the first other character.
  const int port = std::stoi(QueryValue(url, "redirect_uri").substr(std::string("http%3A%2F%2F127.0.0.1%3A").size()));
  // The login has to be running while the stray requests come in, so it gets its own thread. It is
  // captured by reference, which holds because the future is declared later, is destroyed first,
  // and waits for the thread.
  auto tokens = std::async(std::launch::async, [&login] {
    return login.CompleteAuthorization(std::chrono::steady_clock::now() + std::chrono::seconds(60));
  });

  std::vector<std::unique_ptr<TLocalConnection>> idle;
  // The connections stay open until the test ends, so they hold their places at the listener
  // during all the requests below.
  for (int i = 0; i < 12; ++i) idle.push_back(std::make_unique<TLocalConnection>(port));
  TLocalConnection halfway(port);
  // No line end follows, so the listener never sees a complete request on this connection.
  halfway.Send("GET /?state=");
  EXPECT_THAT(TLocalConnection(port).Ask("GET /?code=c&state=forged HTTP/1.1\r\n\r\n"),
              AllOf(HasSubstr("400 Bad Request"), HasSubstr("gehört nicht zu der laufenden Anmeldung")));
  // The state is the right one here, so the request passes that check and is turned away only for
  // the missing code.
  EXPECT_THAT(TLocalConnection(port).Ask("GET /?state=" + QueryValue(url, "state") + " HTTP/1.1\r\n\r\n"),
              AllOf(HasSubstr("400 Bad Request"), HasSubstr("keinen Code")));
  provider->SetMode(R"({"authorize": "wrongstate"})");
  EXPECT_THAT(OAuthTestServer::FollowAsBrowser(url), HasSubstr("gehört nicht zu der laufenden Anmeldung"));
  provider->SetMode(R"({"authorize": "ok"})");
  // The same address is followed a second time: the forged redirect before must have used up
  // neither the listener nor the expected state.
  EXPECT_THAT(OAuthTestServer::FollowAsBrowser(url), HasSubstr("Die Anmeldung ist abgeschlossen"));
  // Calling get passes on an exception from the login thread, so a sign-in ended by one of the
  // stray requests fails the test here.
  EXPECT_TRUE(provider->IssuedAccessToken(tokens.get().accessToken));
}

TEST_F(OAuthTest, ScrambledSecretsOfAnyLengthComeBack) {
  // The lengths are 1, 2003 and 255; the second secret ends in two bytes outside printable ASCII
  // and an equals sign, which must survive a line of the form key=value.
  for (const std::string& secret : {std::string("x"), std::string(2000, 'r') + "\x01\xff=", std::string(255, 'a')}) {
    const std::string stored = SecretToIni(secret);
    // For the secret of one letter the prefix is that letter itself, so the scrambled form may not
    // contain it anywhere.
    EXPECT_EQ(stored.find(secret.substr(0, 8)), std::string::npos);
    EXPECT_EQ(SecretFromIni(stored), secret);
  }
}

}  // namespace

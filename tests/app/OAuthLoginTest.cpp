// The command-line sign-in "/A:<Konto> /OAUTHLOGIN" of the real binary against the local provider.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/OAuthTestServer.h"
#include "tests/support/RunVelquint.h"

using testing::HasSubstr;
using testing::Not;

namespace {

// The tests run the real binary against a provider in this process and judge it by exit code,
// output and the INI file left behind.
class OAuthLoginTest : public testing::Test {
 protected:
  void SetUp() override {
    // In the device flow the interval is the pause in seconds between two polls; 0 keeps pending
    // answers from slowing the tests.
    provider.SetMode(R"({"interval": 0})");
    std::filesystem::create_directory(dir.File("velquint"));
    const TOAuthSettings oauth = provider.Settings();
    // Two accounts are needed: PW has no OAuth keys and serves the row that must be refused as a
    // password account, while CLOUD carries the provider's settings. The tests write the names in
    // lower case, so they also rely on a lookup that ignores case.
    dir.Write(
        "velquint/Velquint.ini",
        "[SETTINGS]\nReadTimeOut=5000\n[ACCOUNT-PW]\nSMTPServer=127.0.0.1\n[ACCOUNT-CLOUD]\nSMTPServer=127.0.0.1\n"
        "Username=tester@example.org\nOAuthProvider=3\nOAuthClientID=" +
            oauth.clientId + "\nOAuthTokenURL=" + oauth.tokenUrl + "\nOAuthDeviceURL=" + oauth.deviceUrl +
            "\nOAuthScope=mail\n");
  }

  TRunResult Run(std::vector<std::string> arguments) {
    // No session bus: the tokens go to the INI file.
    return RunVelquint({.arguments = std::move(arguments),
                        .workingDirectory = dir.Path(),
                        .environment = {{"XDG_CONFIG_HOME", dir.Path()}, {"DBUS_SESSION_BUS_ADDRESS", ""}}});
  }

  OAuthTestServer provider;
  TScratchDir dir;
};

TEST_F(OAuthLoginTest, DeviceLoginPrintsTheCodeAndStoresTheTokensScrambled) {
  // The sign-in has to get past two pending answers before it can succeed, so a single poll is not
  // enough.
  provider.SetMode(R"({"device": ["pending", "pending"]})");
  const TRunResult run = Run({"/A:cloud", "/OAUTHLOGIN"});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_THAT(run.out, HasSubstr("https://127.0.0.1/device öffnen und den Code WDJB-MJHT eingeben"));
  EXPECT_THAT(run.out, HasSubstr("Anmeldung gespeichert (INI-Datei)."));
  const std::string ini = dir.Read("velquint/Velquint.ini");
  EXPECT_THAT(ini, HasSubstr("OAuthRefreshToken=vqs:"));
  // The INI as a whole is searched for the clear token beginnings "rt-" and "at-", so no other
  // value that the fixture writes there may contain these letters.
  EXPECT_THAT(ini, Not(HasSubstr("rt-")));
  EXPECT_THAT(ini, Not(HasSubstr("at-")));
  EXPECT_THAT(run.out + run.err, Not(HasSubstr("rt-")));
}

TEST_F(OAuthLoginTest, FailuresEndWithExitOneAndTheCause) {
  struct TCase {
    std::vector<std::string> arguments;
    const char* mode;
    const char* expected;
  };
  // The first two rows fail through the provider's answer to the poll. The other three fail over
  // the account, which is absent, password-based or unknown, and so need no special mode.
  for (const TCase& c :
       std::vector<TCase>{{{"/A:cloud", "/OAUTHLOGIN"}, R"({"device": ["expired"]})", "Der Gerätecode ist abgelaufen"},
                          {{"/A:cloud", "/OAUTHLOGIN"}, R"({"device": ["denied"]})", "abgelehnt (access_denied)"},
                          {{"/OAUTHLOGIN"}, "{}", "bitte das Konto angeben: velquint /A:<Kontoname> /OAUTHLOGIN"},
                          {{"/A:pw", "/OAUTHLOGIN"}, "{}", "meldet sich mit Passwort an"},
                          {{"/A:fehlt", "/OAUTHLOGIN"}, "{}", "\"fehlt\" wurde nicht gefunden"}}) {
    // The trace names the row by its expected text, since all rows share the same two
    // expectations.
    SCOPED_TRACE(c.expected);
    provider.SetMode(c.mode);
    const TRunResult run = Run(c.arguments);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_THAT(run.err, HasSubstr(c.expected));
  }
}

}  // namespace

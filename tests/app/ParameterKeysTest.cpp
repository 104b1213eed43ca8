// The key table and the reading of one parameter line against it.
#include <gtest/gtest.h>

#include "app/OAuthLogin.h"
#include "app/ParameterKeys.h"
#include "app/ParameterLine.h"
#include "platform/AsciiText.h"
#include "tests/app/AppTestFixture.h"

namespace {

using enum TParameterKey;

TEST(ParameterLine, KeysCountWhereTheirRowSaysAndGiveTheirValues) {
  struct Case {
    const char* item;
    std::vector<std::pair<TParameterKey, std::string>> held;  // every key the line holds, with its value
  };
  // clang-format off
  const Case cases[] = {
      {"  /s:Betreff  ", {{Subject, "Betreff"}}},
      // An older key counts anywhere, and every older key's value is the line from its fourth character.
      {"/S:Hallo /T: Welt", {{Subject, "Hallo /T: Welt"}, {To, "Hallo /T: Welt"}}},
      {"/s:Betreff/Log", {{Subject, "Betreff/Log"}, {Log, "Betreff/Log"}}},
      // Characters, not bytes: the value starts after three code points.
      {"ÄÖÜ/S:z", {{Subject, "/S:z"}}},
      // A newer key's line is that parameter alone, whatever its value holds.
      {"/FAILEDLIST:/var/log/velquint/a.txt", {{FailedList, "/var/log/velquint/a.txt"}}},
      {"/MailsPerConnection:5", {{MailsPerConnection, "5"}}},
      {"/RETRYCOUNT:", {{RetryCount, ""}}},
      // Not at the start, a newer key is no key; the older ones around it count.
      {"/S:x /MAILSPERCONNECTION:5", {{Subject, "x /MAILSPERCONNECTION:5"}}},
      {" /pipelining ", {{Pipelining, ""}}},
      {"/PIPELINING /S:x", {{Subject, "PELINING /S:x"}}},
      {"/OAUTHLOGIN", {{OAuthLogin, ""}}},
      {"/OAUTHLOGIN /LOG", {{Log, "UTHLOGIN /LOG"}}},
      {"Betreff ohne Schlüssel", {}},
  };
  // clang-format on
  for (const Case& c : cases) {
    const TParameterLine line(c.item);
    for (const TParameterKeyInfo& info : ParameterKeys()) {
      const auto held = std::find_if(c.held.begin(), c.held.end(), [&](const auto& h) { return h.first == info.key; });
      EXPECT_EQ(line.Holds(info.key), held != c.held.end()) << c.item << " " << info.text;
      if (held != c.held.end()) EXPECT_EQ(line.Value(info.key), held->second) << c.item << " " << info.text;
    }
  }
}

TEST(ParameterLine, BeginsWithLooksAtTheStartOnly) {
  EXPECT_TRUE(TParameterLine(" /a:Konto").BeginsWith(Account));
  EXPECT_FALSE(TParameterLine("/S:x/A:y").BeginsWith(Account));
  EXPECT_TRUE(TParameterLine("/S:x/A:y").Holds(Account));
}

// Each row speaks of its own key: the usage form and the help paragraph open with it.
TEST(ParameterKeys, UsageAndHelpOpenWithTheRowsKey) {
  for (const TParameterKeyInfo& info : ParameterKeys()) {
    EXPECT_EQ(&KeyInfo(info.key), &info);
    if (!info.usage.empty()) {
      EXPECT_EQ(UpperCaseAscii(info.usage.substr(0, info.text.size())), info.text);
    }
    if (!info.help.empty()) EXPECT_TRUE(std::string_view(info.help.front()).starts_with(info.text)) << info.text;
  }
}

class OAuthLoginAccountTest : public AppTest {};

// The sign-in finds its account without choosing it for a mail.
TEST_F(OAuthLoginAccountTest, LeavesTheRequestAsItIs) {
  run.store.accounts.emplace_back().Accountname = "Office";
  EXPECT_EQ(RunOAuthLogin(run, {"/a:office", "/OAUTHLOGIN"}), 1);
  ASSERT_EQ(ui.boxes.size(), 1u);
  EXPECT_NE(ui.boxes[0].text.find("meldet sich mit Passwort an"), std::string::npos) << ui.boxes[0].text;
  EXPECT_EQ(run.request.accountIndex, -1);
}

}  // namespace

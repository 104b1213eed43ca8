// XOAUTH2 and OAUTHBEARER: what they send, how they answer a refused token, and how the
// mechanism list treats an account that logs in with a token.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>

#include "accounts/Account.h"
#include "sasl/OAuthErrorChallenge.h"
#include "sasl/VqOAuthTokenSource.h"
#include "sasl/VqSASLExceptions.h"
#include "sasl/VqSASLOAuth.h"
#include "send/TransportSetup.h"
#include "smtp/connection/VqReplySMTP.h"
#include "tests/support/DeliveringClient.h"
#include "tests/support/SmtpTestServer.h"
#include "tests/support/TestPki.h"

namespace {

using ::testing::EndsWith;
using ::testing::HasSubstr;
using ::testing::StartsWith;

constexpr const char* kToken = "ya29.test-token_0123";

class FixedTokenSource : public TVqOAuthTokenSource {
 public:
  FixedTokenSource(std::string user, std::string token) : user_(std::move(user)), token_(std::move(token)) {}
  std::string UserName() override { return user_; }
  std::string AccessToken() override {
    if (token_.empty()) throw std::runtime_error("Kein Anmelde-Token vorhanden.");
    return token_;
  }
  bool RenewAccessToken() override { return false; }

 private:
  std::string user_;
  std::string token_;
};

// Hands out its tokens in turn: the first, then the next one at each renewal while any is left.
class RenewingTokenSource : public TVqOAuthTokenSource {
 public:
  explicit RenewingTokenSource(std::vector<std::string> tokens) : tokens_(std::move(tokens)) {}
  std::string UserName() override { return "tester"; }
  std::string AccessToken() override { return tokens_.at(used_); }
  bool RenewAccessToken() override {
    ++renewals;
    if (used_ + 1 >= tokens_.size()) return false;
    ++used_;
    return true;
  }
  int renewals = 0;

 private:
  std::vector<std::string> tokens_;
  size_t used_ = 0;
};

TEST(OAuthMechanisms, InitialResponses) {
  struct Case {
    std::string user;
    int port;
    std::string xoauth2;
    std::string bearer;
  };
  // clang-format off
  const Case cases[] = {
      {"anna@example.org", 587, std::string("user=anna@example.org\x01" "auth=Bearer T\x01\x01"),
       std::string("n,a=anna@example.org,\x01host=smtp.example.org\x01port=587\x01" "auth=Bearer T\x01\x01")},
      // ',' and '=' would break the GS2 header; XOAUTH2 has no header and sends the name as it is.
      {"a,b=c@example.org", 465, std::string("user=a,b=c@example.org\x01" "auth=Bearer T\x01\x01"),
       std::string("n,a=a=2Cb=3Dc@example.org,\x01host=smtp.example.org\x01port=465\x01" "auth=Bearer T\x01\x01")},
      {"x@example.org", 0, std::string("user=x@example.org\x01" "auth=Bearer T\x01\x01"),
       std::string("n,a=x@example.org,\x01host=smtp.example.org\x01" "auth=Bearer T\x01\x01")},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.user);
    FixedTokenSource source(c.user, "T");
    TVqSASLXOAuth2 xoauth2;
    TVqSASLOAuthBearer bearer;
    xoauth2.SetTokenSource(&source);
    bearer.SetTokenSource(&source);
    bearer.Port = c.port;
    EXPECT_EQ(xoauth2.InitialResponse("smtp.example.org", "smtp"), c.xoauth2);
    EXPECT_EQ(bearer.InitialResponse("smtp.example.org", "smtp"), c.bearer);
    // Without an initial response the same message answers the empty first challenge.
    EXPECT_EQ(bearer.FirstResponse("", "smtp.example.org", "smtp"), c.bearer);
    // The error challenge: an empty answer for XOAUTH2, a single ^A for OAUTHBEARER.
    EXPECT_EQ(xoauth2.NextResponse("{\"status\":\"401\"}", "smtp.example.org", "smtp"), "");
    EXPECT_EQ(bearer.NextResponse("{\"status\":\"invalid_token\"}", "smtp.example.org", "smtp"), "\x01");
  }
}

TEST(OAuthMechanisms, CannotStartWithoutASource) {
  TVqSASLXOAuth2 mechanism;
  EXPECT_FALSE(mechanism.CanStart());
  EXPECT_TRUE(mechanism.IsTokenLogin());
}

TEST(OAuthErrorChallenge, StatusAndExplanation) {
  struct Case {
    const char* json;
    const char* status;
    const char* explanation;
  };
  // clang-format off
  const Case cases[] = {
      {R"({"status":"401","schemes":"bearer","scope":"https://mail.example.org/"})", "401", "abgelaufen oder widerrufen"},
      {R"({ "scope" : {"a":[1,"}"]}, "status" : "invalid_token" })", "invalid_token", "abgelaufen oder widerrufen"},
      {R"({"status":403})", "403", "Berechtigung"},
      {R"({"status":"invalid_request"})", "invalid_request", "Benutzername"},
      {R"({"status":"weird"})", "weird", "\"weird\""},
      {"not json", "", "abgelaufen oder widerrufen"},
      {R"({"scope":"x"})", "", "abgelaufen oder widerrufen"},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    EXPECT_EQ(VqOAuthErrorStatus(c.json), c.status);
    EXPECT_THAT(VqOAuthRefusalExplanation(c.status), HasSubstr(c.explanation));
  }
}

// A client as the send run builds it for an account with an OAuth login: the password
// mechanisms first in the list, the token mechanisms added last.
struct TokenClient : DeliveringClient {
  TokenClient(int port, const std::string& token, bool implicitTls = false)
      : TokenClient(port, std::make_unique<FixedTokenSource>("tester", token), implicitTls) {}
  TokenClient(int port, std::unique_ptr<TVqOAuthTokenSource> source, bool implicitTls = false)
      : DeliveringClient("Token") {
    TestPki::Get().TrustInEnvironment();
    const TMailAccount account{.SMTPServer = "localhost",
                               .SMTPPort = port,
                               .SMTPUser = "tester",
                               .SMTPPass = "S3cret-pass",
                               .Encryption = implicitTls ? aeImplicitTls : aeNone};
    ConfigureAccount(smtp, account, 10000, credentials_);
    ConfigureTransport(smtp, logins, account, std::move(source));
  }
  TRunCredentials credentials_{"", 10000};
};

SmtpTestServerOptions OfferingTokens(std::vector<std::string> mechanisms, bool implicitTls = false) {
  SmtpTestServerOptions options;
  options.mechanisms = std::move(mechanisms);
  options.oauthToken = kToken;
  options.implicitTls = implicitTls;
  return options;
}

TEST(OAuthRealServer, LogsInWithTheTokenMechanismOnOffer) {
  // Both on offer: OAUTHBEARER. Only XOAUTH2 beside LOGIN, as some providers do: XOAUTH2, never LOGIN.
  struct Case {
    std::vector<std::string> offered;
    bool implicitTls;
    const char* used;
  };
  const Case cases[] = {{{"PLAIN", "LOGIN", "XOAUTH2", "OAUTHBEARER"}, false, "OAUTHBEARER"},
                        {{"LOGIN", "XOAUTH2"}, false, "XOAUTH2"},
                        {{"LOGIN", "XOAUTH2"}, true, "XOAUTH2"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.used) + (c.implicitTls ? " implicit TLS" : " STARTTLS"));
    SmtpTestServer server(OfferingTokens(c.offered, c.implicitTls));
    TokenClient client(server.Port(), kToken, c.implicitTls);
    EXPECT_NO_THROW(client.Send());
    ASSERT_TRUE(server.WaitForMessages(1));
    EXPECT_EQ(server.Messages().at(0).authMechanism, c.used);
  }
}

TEST(OAuthRealServer, RefusedTokenIsExplainedAndTheServerTextKeptApart) {
  for (const char* mechanism : {"XOAUTH2", "OAUTHBEARER"}) {
    SCOPED_TRACE(mechanism);
    SmtpTestServer server(OfferingTokens({"PLAIN", "LOGIN", mechanism}));
    TokenClient client(server.Port(), "revoked-token");
    try {
      client.Send();
      ADD_FAILURE() << "the server accepted a wrong token";
    } catch (const EVqSMTPReplyError& e) {
      // 535, not 501: the server got the acknowledgement it expects for the error challenge.
      EXPECT_EQ(e.ReplyCode(), 535);
      EXPECT_THAT(e.what(),
                  StartsWith("Der Anmelde-Token wurde abgelehnt (abgelaufen oder widerrufen). Bitte neu anmelden"));
      EXPECT_THAT(e.what(), EndsWith("\r\nAntwort des Servers: 535 5.7.8 Authentication credentials invalid"));
    }
    EXPECT_TRUE(server.Messages().empty());
  }
}

// A token refused by the server (revoked before its time) is renewed once and the login tried
// once more on the same connection; a second refusal is final, whatever the source could renew.
TEST(OAuthRealServer, RefusedTokenIsRenewedOnceAndTriedAgain) {
  struct Case {
    const char* name;
    std::vector<std::string> tokens;
    bool sent;
  };
  const Case cases[] = {{"renewed token accepted", {"revoked-token", kToken}, true},
                        {"renewed token refused too", {"revoked-token", "also-revoked", kToken}, false},
                        {"no renewal possible", {"revoked-token"}, false}};
  for (const char* mechanism : {"XOAUTH2", "OAUTHBEARER"}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(mechanism) + ": " + c.name);
      SmtpTestServer server(OfferingTokens({"PLAIN", "LOGIN", mechanism}));
      auto source = std::make_unique<RenewingTokenSource>(c.tokens);
      RenewingTokenSource& renewing = *source;
      TokenClient client(server.Port(), std::move(source));
      if (c.sent) {
        EXPECT_NO_THROW(client.Send());
        ASSERT_TRUE(server.WaitForMessages(1));
      } else {
        try {
          client.Send();
          ADD_FAILURE() << "the server accepted a wrong token";
        } catch (const EVqSMTPReplyError& e) {
          EXPECT_EQ(e.ReplyCode(), 535);
        }
        EXPECT_TRUE(server.Messages().empty());
      }
      EXPECT_EQ(renewing.renewals, 1);
    }
  }
}

TEST(OAuthRealServer, ServerWithoutTokenMechanismGetsNoPassword) {
  SmtpTestServer server(OfferingTokens({"PLAIN", "LOGIN"}));
  TokenClient client(server.Port(), kToken);
  try {
    client.Send();
    ADD_FAILURE() << "no exception";
  } catch (const EVqSASLNoTokenMechanism& e) {
    EXPECT_THAT(
        e.what(),
        StartsWith(
            "Der Server bietet keine Anmeldung per OAuth-Token (XOAUTH2 oder OAUTHBEARER) an, nur: LOGIN PLAIN."));
  }
  EXPECT_TRUE(server.Messages().empty());
}

TEST(OAuthRealServer, TokenSourceFailurePassesThroughUntouched) {
  SmtpTestServer server(OfferingTokens({"XOAUTH2"}));
  TokenClient client(server.Port(), "");
  try {
    client.Send();
    ADD_FAILURE() << "no exception";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "Kein Anmelde-Token vorhanden.");
  }
}

}  // namespace

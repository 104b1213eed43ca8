// The HTTPS requests and the TLS trust policy they share with the SMTP connection, against the
// local OAuth provider.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "platform/HttpsRequest.h"
#include "platform/SystemRoots.h"
#include "tests/support/HashedRoots.h"
#include "tests/support/OAuthTestServer.h"
#include "tests/support/RunVelquint.h"

using testing::HasSubstr;

namespace {

constexpr std::chrono::milliseconds kTimeout{20000};

// Without a second argument the request names no roots of its own, so only those of the system can
// vouch for the server.
THttpsRequest Post(const std::string& url, const TTlsTrust& trust = {}) {
  THttpsRequest request;
  request.url = url;
  request.form = "a=1";
  request.timeout = kTimeout;
  request.trust = trust;
  return request;
}

// Lets a test reach one server under different host names, which is what the certificate is
// checked against.
std::string HostUrl(const std::string& host, const OAuthTestServer& server, const std::string& path) {
  return "https://" + host + ":" + std::to_string(server.Port()) + path;
}

}  // namespace

TEST(TlsTrust, PathListsSplitOnTheSystemsSeparatorAndDropEmptyItems) {
  const std::string s(1, PathListSeparator());
#ifdef _WIN32
  EXPECT_EQ(PathListSeparator(), ';');  // ':' follows a drive letter there
#else
  EXPECT_EQ(PathListSeparator(), ':');
#endif
  EXPECT_TRUE(SplitPathList("").empty());
  EXPECT_EQ(SplitPathList("/a"), (std::vector<std::string>{"/a"}));
  // Separators at the start, doubled in the middle and at the end give no empty items, while a
  // blank inside a path is kept.
  EXPECT_EQ(SplitPathList(s + "/a" + s + s + "/b c" + s), (std::vector<std::string>{"/a", "/b c"}));
}

TEST(TlsTrust, AddressLiteralsAreToldFromNames) {
  for (const char* address : {"127.0.0.1", "::1", "2001:db8::7"}) EXPECT_TRUE(IsAddressLiteral(address)) << address;
  // "1.2.3" counts as a name although some system parsers accept it as a short address, and so
  // does an IPv6 address in its URL brackets.
  for (const char* name : {"localhost", "1.2.3", "", "[::1]", "127.0.0.1.example"})
    EXPECT_FALSE(IsAddressLiteral(name)) << name;
}

// Roots come from the system (here: SSL_CERT_FILE, which replaces OpenSSL's default file) and
// the configured file and folders; nothing else, whatever libcurl would bring of its own.
TEST(HttpsRequest, TrustsTheSystemsRootsAndTheConfiguredOnesOnly) {
  OAuthTestServer provider;
  TScratchDir dir;
  std::filesystem::create_directory(dir.File("empty"));
  std::filesystem::create_directory(dir.File("hashed"));
  // OpenSSL looks up a CA in a folder by a file name made from the hash of its subject, so the
  // certificate has to be stored there under such a name.
  PutHashedTestCa(dir.File("hashed"));
  const std::string s(1, PathListSeparator());
  struct TCase {
    const char* name;
    // Whether SSL_CERT_FILE points to the test CA during the request; the other cases run with the
    // variable unset.
    bool caInEnvironment;
    TTlsTrust trust;
    THttpsFailure expected;
  };
  const TCase cases[] = {
      {"no root for the CA", false, {}, THttpsFailure::Untrusted},
      {"system roots", true, {}, THttpsFailure::None},
      {"root file", false, {TestPki::Get().CaCertFile(), ""}, THttpsFailure::None},
      {"second folder of a list", false, {"", dir.File("empty") + s + dir.File("hashed")}, THttpsFailure::None},
      {"folder without the CA", false, {"", dir.File("empty")}, THttpsFailure::Untrusted},
      {"missing root file", false, {dir.File("none.pem"), ""}, THttpsFailure::Untrusted},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Set or cleared for every case, since the variable would otherwise keep the value the
    // previous case gave it.
    if (c.caInEnvironment)
      TestPki::Get().TrustInEnvironment();
    else
      unsetenv("SSL_CERT_FILE");
    const THttpsAnswer answer = SendHttpsRequest(Post(provider.BaseUrl() + "/admin/stats", c.trust));
    EXPECT_EQ(answer.failure, c.expected) << answer.detail;
    // No failure alone is not enough: the server must really have answered. A refusal has to come
    // with a text that explains it.
    if (c.expected == THttpsFailure::None) {
      EXPECT_EQ(answer.status, 200);
    } else {
      EXPECT_FALSE(answer.detail.empty());
    }
  }
  // The environment outlives this test, so the variable is cleared for those that follow.
  unsetenv("SSL_CERT_FILE");
}

// The certificate must name the host in its subjectAltName: a DNS name or the address.
TEST(HttpsRequest, TheCertificateMustNameTheHostInItsSubjectAltName) {
  const TTlsTrust trust{TestPki::Get().CaCertFile(), ""};
  // The servers differ only in their certificates. The client trusts the CA in every case, so a
  // refusal comes from the name and not from a missing root.
  OAuthTestServer good;
  OAuthTestServer otherName(TestPki::Get().OtherName());
  OAuthTestServer commonNameOnly(TestPki::Get().CommonNameOnly());
  struct TCase {
    const char* host;
    // A reference, so the servers have to be declared before the table and outlive it.
    const OAuthTestServer& server;
    THttpsFailure expected;
  };
  const TCase cases[] = {
      {"localhost", good, THttpsFailure::None},
      {"127.0.0.1", good, THttpsFailure::None},
      {"localhost", otherName, THttpsFailure::Untrusted},
      {"127.0.0.1", otherName, THttpsFailure::Untrusted},
      {"localhost", commonNameOnly, THttpsFailure::Untrusted},
  };
  for (const TCase& c : cases) {
    const THttpsAnswer answer = SendHttpsRequest(Post(HostUrl(c.host, c.server, "/admin/stats"), trust));
    EXPECT_EQ(answer.failure, c.expected) << c.host << " on port " << c.server.Port() << ": " << answer.detail;
  }
}

TEST(HttpsRequest, AGetIsAnsweredWithoutFollowingARedirect) {
  TestPki::Get().TrustInEnvironment();  // for the provider's own statistics
  OAuthTestServer provider;
  // The redirect target is percent-encoded because it is itself a value in the query string.
  THttpsRequest request = Post(provider.BaseUrl() + "/authorize?code_challenge_method=S256&redirect_uri=" +
                                   "http%3A%2F%2F127.0.0.1%3A9%2Fcallback",
                               {TestPki::Get().CaCertFile(), ""});
  // Post does not set the method, so it is chosen here.
  request.method = THttpsMethod::Get;
  const THttpsAnswer answer = SendHttpsRequest(request);
  EXPECT_EQ(answer.failure, THttpsFailure::None) << answer.detail;
  // Had the redirect been followed, the result would be that of its target and not the 302 itself.
  EXPECT_EQ(answer.status, 302);
  // Also shows that the request arrived once and was not repeated.
  EXPECT_EQ(provider.Count("authorize"), 1);
}

TEST(HttpsRequest, FailuresOnTheWayAreToldApart) {
  OAuthTestServer provider;
  const TTlsTrust trust{TestPki::Get().CaCertFile(), ""};
  THttpsRequest tooLong = Post(provider.BaseUrl() + "/admin/stats", trust);
  // The statistics are longer than one byte, so a reply that arrives over a trusted connection
  // still has to end as a failure.
  tooLong.maxBodyBytes = 1;
  struct TCase {
    const char* name;
    THttpsRequest request;
    THttpsFailure expected;
  };
  // The plain http case goes to a port where the server listens, so it is the scheme that is
  // refused. The .invalid domain is reserved and never resolves, which keeps the unknown host
  // independent of the network.
  const TCase cases[] = {
      {"plain http", Post("http://127.0.0.1:" + std::to_string(provider.Port()) + "/admin/stats", trust),
       THttpsFailure::NotHttps},
      {"nothing listening", Post("https://127.0.0.1:1/token", trust), THttpsFailure::Unreachable},
      {"unknown host", Post("https://host.invalid/token", trust), THttpsFailure::Unreachable},
      {"answer too long", tooLong, THttpsFailure::Failed},
  };
  for (const TCase& c : cases) {
    const THttpsAnswer answer = SendHttpsRequest(c.request);
    EXPECT_EQ(answer.failure, c.expected) << c.name << ": " << answer.detail;
    // Every kind of failure must carry a text, including those where no connection was made.
    EXPECT_FALSE(answer.detail.empty()) << c.name;
  }
}

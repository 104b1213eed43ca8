#pragma once
// The local HTTPS OAuth provider for tests: tests/servers/oauth_server.py on 127.0.0.1 and
// a free port, started by the constructor (which waits until it listens) and stopped by
// the destructor. Clients must trust the test CA: TestPki::Get().TrustInEnvironment().
// Every access token it issues is appended as a line to TokensFile(), which an SMTP test
// server can read to accept exactly these tokens.
//
//   OAuthTestServer provider;
//   account.OAuth = provider.Settings();            // own endpoints, client ID and secret
//   provider.SetMode(R"({"device": ["pending"]})");
//   EXPECT_EQ(provider.Count("refresh_token"), 1);
#include <string>

#include "accounts/OAuthSettings.h"
#include "tests/support/PythonServerProcess.h"
#include "tests/support/TestPki.h"

class OAuthTestServer {
 public:
  static constexpr const char* kClientId = "velquint-test";
  static constexpr const char* kClientSecret = "client-s3cret";

  OAuthTestServer();  // with TestPki's Server() certificate
  explicit OAuthTestServer(const TestCertificate& certificate);
  OAuthTestServer(const OAuthTestServer&) = delete;
  OAuthTestServer& operator=(const OAuthTestServer&) = delete;

  int Port() const { return port_; }
  std::string BaseUrl() const;  // https://127.0.0.1:<port>
  const std::string& TokensFile() const { return tokensFile_; }
  // Own endpoints pointing here, with the test client's ID and secret.
  TOAuthSettings Settings() const;

  // Switches of the server: a JSON object (see tests/servers/oauth_server.py).
  void SetMode(const std::string& json) const;
  void RevokeRefreshTokens() const;
  // How often the grant or endpoint was served ("refresh_token", "authorize", ...).
  int Count(const std::string& name) const;
  bool IssuedAccessToken(const std::string& token) const;
  // The browser's part: opens the authorization URL and follows its redirect to the
  // loopback port; returns the page the loopback listener answered with.
  static std::string FollowAsBrowser(const std::string& url);
  std::string Log() const;

 private:
  PythonServerProcess process_;  // holds nothing worth a clean shutdown
  std::string tokensFile_;
  int port_ = 0;
};

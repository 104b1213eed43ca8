/*
 * Runs a local OAuth provider in a child process and gives tests the settings, controls and
 * evidence to work with it. The constructor sets up trust in the test CA, starts the server and
 * keeps the port it reports, from which the endpoint URLs are built. Control requests go out as
 * form posts to the /admin endpoints, whereas issued access tokens are looked up in a file in the
 * process's work folder. FollowAsBrowser stands apart: it uses libcurl and no instance state.
 */
#include "tests/support/OAuthTestServer.h"

#ifndef _WIN32
#include <curl/curl.h>
#endif

#include <sstream>
#include <vector>

#include "accounts/OAuthHttp.h"
#include "tests/support/PythonServerProcess.h"
#include "tests/support/TestPki.h"

#ifndef _WIN32
namespace {

// libcurl takes any return value other than the size it delivered as a write error and aborts the
// transfer, so the full byte count goes back.
size_t Collect(char* data, size_t size, size_t count, void* target) {
  static_cast<std::string*>(target)->append(data, size * count);
  return size * count;
}

}  // namespace
#endif

OAuthTestServer::OAuthTestServer() : OAuthTestServer(TestPki::Get().Server()) {}

OAuthTestServer::OAuthTestServer(const TestCertificate& certificate)
    : process_("vq-oauth-server", "OAuthTestServer", false) {
  TestPki::Get().TrustInEnvironment();
  // process_ is declared before the other members, so its folder is already there to be named.
  tokensFile_ = process_.WorkDir() + "/access-tokens";
  port_ =
      process_.Start("oauth_server.py", {"--cert", certificate.certFile, "--key", certificate.keyFile, "--tokens-file",
                                         tokensFile_, "--client-id", kClientId, "--client-secret", kClientSecret});
}

std::string OAuthTestServer::BaseUrl() const { return "https://127.0.0.1:" + std::to_string(port_); }

TOAuthSettings OAuthTestServer::Settings() const {
  TOAuthSettings settings;
  settings.provider = okpOwn;
  settings.clientId = kClientId;
  settings.clientSecret = kClientSecret;
  settings.authorizeUrl = BaseUrl() + "/authorize";
  settings.tokenUrl = BaseUrl() + "/token";
  settings.deviceUrl = BaseUrl() + "/device";
  settings.scope = "mail.send offline_access";
  return settings;
}

void OAuthTestServer::SetMode(const std::string& json) const {
  PostOAuthForm(BaseUrl() + "/admin/mode", {{"json", json}}, 10000);
}

void OAuthTestServer::RevokeRefreshTokens() const { PostOAuthForm(BaseUrl() + "/admin/revoke", {}, 10000); }

int OAuthTestServer::Count(const std::string& name) const {
  const TOAuthAnswer answer = PostOAuthForm(BaseUrl() + "/admin/stats", {}, 10000);
  // A name missing from the answer counts as 0; a value that is not a number makes std::stoi
  // throw.
  return answer.Has(name) ? std::stoi(answer.Get(name)) : 0;
}

bool OAuthTestServer::IssuedAccessToken(const std::string& token) const {
  // Whole lines are compared, so a mere prefix of a token does not match; an unreadable file gives
  // false.
  std::istringstream lines(ReadFileOrEmpty(tokensFile_));
  for (std::string line; std::getline(lines, line);)
    if (line == token) return true;
  return false;
}

// The browser on Windows: win32/FollowAsBrowser.cpp.
#ifndef _WIN32
std::string OAuthTestServer::FollowAsBrowser(const std::string& url) {
  CURL* curl = curl_easy_init();
  std::string page;
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(curl, CURLOPT_CAINFO, TestPki::Get().CaCertFile().c_str());
  curl_easy_setopt(curl, CURLOPT_TIMEOUT, 30L);
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, Collect);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &page);
  curl_easy_perform(curl);
  curl_easy_cleanup(curl);
  return page;
}
#endif

std::string OAuthTestServer::Log() const { return process_.Log(); }

#include "tests/support/OAuthTestServer.h"

#include "accounts/OAuthHttp.h"
#include "tests/support/TestPeerFiles.h"
#include "tests/support/TestPki.h"

#include <chrono>
#include <csignal>
#include <curl/curl.h>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <sstream>
#include <stdexcept>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

std::string ReadFile(const fs::path& path)
{
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

size_t Collect(char* data, size_t size, size_t count, void* target)
{
  static_cast<std::string*>(target)->append(data, size * count);
  return size * count;
}

}  // namespace

OAuthTestServer::OAuthTestServer()
{
  const TestPki& pki = TestPki::Get();
  pki.TrustInEnvironment();
  std::string pattern = (fs::temp_directory_path() / "vq-oauth-server.XXXXXX").string();
  if (!mkdtemp(pattern.data()))
    throw std::runtime_error("OAuthTestServer: cannot create a temporary directory");
  workDir_ = pattern;
  tokensFile_ = workDir_ + "/access-tokens";
  const std::string readyFile = workDir_ + "/ready";
  const std::string logFile = workDir_ + "/server.log";
  const TestCertificate certificate = pki.Server();

  std::vector<std::string> arguments = {
      "/usr/bin/python3", (TestServersDir() / "oauth_server.py").string(),
      "--cert", certificate.certFile, "--key", certificate.keyFile,
      "--tokens-file", tokensFile_, "--ready-file", readyFile,
      "--client-id", kClientId, "--client-secret", kClientSecret};
  std::vector<char*> argv;
  for (std::string& argument : arguments)
    argv.push_back(argument.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t files;
  posix_spawn_file_actions_init(&files);
  posix_spawn_file_actions_addopen(&files, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&files, STDOUT_FILENO, logFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_adddup2(&files, STDOUT_FILENO, STDERR_FILENO);
  const int spawned = posix_spawn(&pid_, argv[0], &files, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&files);
  if (spawned != 0) {
    pid_ = -1;
    Stop();
    throw std::runtime_error("OAuthTestServer: cannot start /usr/bin/python3");
  }
  const auto deadline = std::chrono::steady_clock::now() + 30s;
  while (std::chrono::steady_clock::now() < deadline) {
    if (const int port = std::atoi(ReadFile(readyFile).c_str()); port > 0) {
      port_ = port;
      return;
    }
    if (waitpid(pid_, nullptr, WNOHANG) == pid_) {
      pid_ = -1;
      break;
    }
    std::this_thread::sleep_for(20ms);
  }
  const std::string log = Log();
  Stop();
  throw std::runtime_error("OAuthTestServer: the server did not start:\n" + log);
}

OAuthTestServer::~OAuthTestServer() { Stop(); }

void OAuthTestServer::Stop()
{
  if (pid_ > 0) {
    kill(pid_, SIGKILL);  // holds nothing worth a clean shutdown
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }
  std::error_code ignored;
  fs::remove_all(workDir_, ignored);
}

std::string OAuthTestServer::BaseUrl() const { return "https://127.0.0.1:" + std::to_string(port_); }

TOAuthSettings OAuthTestServer::Settings() const
{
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

void OAuthTestServer::SetMode(const std::string& json) const
{
  PostOAuthForm(BaseUrl() + "/admin/mode", {{"json", json}}, 10000);
}

void OAuthTestServer::RevokeRefreshTokens() const { PostOAuthForm(BaseUrl() + "/admin/revoke", {}, 10000); }

int OAuthTestServer::Count(const std::string& name) const
{
  const TOAuthAnswer answer = PostOAuthForm(BaseUrl() + "/admin/stats", {}, 10000);
  return answer.Has(name) ? std::stoi(answer.Get(name)) : 0;
}

bool OAuthTestServer::IssuedAccessToken(const std::string& token) const
{
  std::istringstream lines(ReadFile(tokensFile_));
  for (std::string line; std::getline(lines, line);)
    if (line == token)
      return true;
  return false;
}

std::string OAuthTestServer::FollowAsBrowser(const std::string& url)
{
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

std::string OAuthTestServer::Log() const { return ReadFile(workDir_ + "/server.log"); }

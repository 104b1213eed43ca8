#include "tests/support/SmtpTestServer.h"

#include "tests/support/JsonStrings.h"
#include "tests/support/TestPeerFiles.h"

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <sstream>
#include <stdexcept>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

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

std::string Join(const std::vector<std::string>& items, const char* separator)
{
  std::string joined;
  for (const std::string& item : items)
    joined += (joined.empty() ? "" : separator) + item;
  return joined;
}

// The server's options for per-recipient runs.
std::vector<std::string> DeliveryLimitArguments(const SmtpTestServerOptions& options)
{
  std::vector<std::string> arguments;
  if (options.pipelining)
    arguments.push_back("--pipelining");
  for (const std::string& address : options.refused)
    arguments.insert(arguments.end(), {"--refuse", address});
  if (options.mailsPerConnection > 0)
    arguments.insert(arguments.end(), {"--mails-per-connection", std::to_string(options.mailsPerConnection)});
  if (options.sizeLimit > 0)
    arguments.insert(arguments.end(), {"--size-limit", std::to_string(options.sizeLimit)});
  return arguments;
}

}  // namespace

SmtpTestServer::SmtpTestServer(SmtpTestServerOptions options) : options_(std::move(options))
{
  if (options_.certificate.certFile.empty())
    options_.certificate = TestPki::Get().Server();
  std::string pattern = (fs::temp_directory_path() / "vq-smtp-server.XXXXXX").string();
  if (!mkdtemp(pattern.data()))
    throw std::runtime_error("SmtpTestServer: cannot create a temporary directory");
  workDir_ = pattern;
  outputDir_ = workDir_ + "/mail";
  const std::string readyFile = workDir_ + "/ready";
  const std::string logFile = workDir_ + "/server.log";

  std::vector<std::string> arguments = {
      "/usr/bin/python3", (TestServersDir() / "smtp_server.py").string(),
      "--cert", options_.certificate.certFile, "--key", options_.certificate.keyFile,
      "--output", outputDir_, "--user", options_.user, "--password", options_.password,
      "--mechanisms", Join(options_.mechanisms, ","), "--ready-file", readyFile};
  if (options_.implicitTls)
    arguments.push_back("--implicit-tls");
  if (!options_.oauthToken.empty()) {
    arguments.push_back("--oauth-token");
    arguments.push_back(options_.oauthToken);
  }
  if (!options_.oauthTokensFile.empty())
    arguments.insert(arguments.end(), {"--oauth-tokens-file", options_.oauthTokensFile});
  for (std::string& argument : DeliveryLimitArguments(options_))
    arguments.push_back(std::move(argument));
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
    throw std::runtime_error("SmtpTestServer: cannot start /usr/bin/python3");
  }

  // Python and aiosmtpd take a moment to load, more on a busy machine.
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
  throw std::runtime_error("SmtpTestServer: the server did not start:\n" + log);
}

SmtpTestServer::~SmtpTestServer() { Stop(); }

void SmtpTestServer::Stop()
{
  if (pid_ > 0) {
    kill(pid_, SIGTERM);
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    while (waitpid(pid_, nullptr, WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() > deadline) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
        break;
      }
      std::this_thread::sleep_for(10ms);
    }
    pid_ = -1;
  }
  std::error_code ignored;
  fs::remove_all(workDir_, ignored);
}

std::vector<std::string> SmtpTestServer::StoredEnvelopes() const
{
  // The server writes each .json after its .eml, so a .json means a complete pair.
  std::vector<std::string> sides;
  std::error_code error;
  for (const fs::directory_entry& entry : fs::directory_iterator(outputDir_, error))
    if (entry.path().extension() == ".json")
      sides.push_back(entry.path().string());
  std::sort(sides.begin(), sides.end());
  return sides;
}

std::vector<StoredMail> SmtpTestServer::Messages() const
{
  std::vector<StoredMail> mails;
  for (const std::string& side : StoredEnvelopes()) {
    const std::string json = ReadFile(side);
    StoredMail mail;
    mail.file = fs::path(side).replace_extension(".eml").string();
    mail.content = ReadFile(mail.file);
    mail.sender = JsonStringValue(json, "mail_from").value_or("");
    mail.recipients = JsonStringArray(json, "rcpt_tos").value_or(std::vector<std::string>{});
    mail.authMechanism = JsonStringValue(json, "auth_mechanism").value_or("");
    mails.push_back(std::move(mail));
  }
  return mails;
}

bool SmtpTestServer::WaitForMessages(std::size_t count, std::chrono::milliseconds timeout) const
{
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (StoredEnvelopes().size() < count) {
    if (std::chrono::steady_clock::now() > deadline)
      return false;
    std::this_thread::sleep_for(20ms);
  }
  return true;
}

int SmtpTestServer::Connections() const { return std::atoi(ReadFile(outputDir_ + "/.connections").c_str()); }

std::string SmtpTestServer::Log() const { return ReadFile(workDir_ + "/server.log"); }

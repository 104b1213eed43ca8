/*
 * Turns the options into a command line for the Python SMTP server, starts it, and then learns
 * what the server did from the files it writes and from its log. The constructor settles the
 * output folder inside the process's work folder before the start and gets the port back from it.
 * The query methods read that folder anew on each call and keep nothing in between, so a test
 * waits for a count first and fetches the messages afterwards.
 */
#include "tests/support/SmtpTestServer.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "tests/support/JsonStrings.h"
#include "tests/support/PythonServerProcess.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// The separator goes in once there is text before it: "PLAIN" and "LOGIN" with "," give
// "PLAIN,LOGIN", and one item stays as it is.
std::string Join(const std::vector<std::string>& items, const char* separator) {
  std::string joined;
  for (const std::string& item : items) joined += (joined.empty() ? "" : separator) + item;
  return joined;
}

// The server's options for per-recipient runs.
std::vector<std::string> DeliveryLimitArguments(const SmtpTestServerOptions& options) {
  std::vector<std::string> arguments;
  if (options.pipelining) arguments.push_back("--pipelining");
  for (const std::string& address : options.refused) arguments.insert(arguments.end(), {"--refuse", address});
  // Zero leaves the option out instead of passing a 0, so the server's own default applies.
  if (options.mailsPerConnection > 0)
    arguments.insert(arguments.end(), {"--mails-per-connection", std::to_string(options.mailsPerConnection)});
  if (options.sizeLimit > 0) arguments.insert(arguments.end(), {"--size-limit", std::to_string(options.sizeLimit)});
  return arguments;
}

}  // namespace

SmtpTestServer::SmtpTestServer(SmtpTestServerOptions options)
    : options_(std::move(options)), process_("vq-smtp-server", "SmtpTestServer", true) {
  // An empty certFile stands for no choice. The first Get() in a process may have to make the
  // certificates and can throw, here still before the server is started.
  if (options_.certificate.certFile.empty()) options_.certificate = TestPki::Get().Server();
  outputDir_ = process_.WorkDir() + "/mail";

  std::vector<std::string> arguments = {"--cert",       options_.certificate.certFile,
                                        "--key",        options_.certificate.keyFile,
                                        "--output",     outputDir_,
                                        "--user",       options_.user,
                                        "--password",   options_.password,
                                        "--mechanisms", Join(options_.mechanisms, ",")};
  if (options_.implicitTls) arguments.push_back("--implicit-tls");
  if (!options_.oauthToken.empty()) {
    arguments.push_back("--oauth-token");
    arguments.push_back(options_.oauthToken);
  }
  if (!options_.oauthTokensFile.empty())
    arguments.insert(arguments.end(), {"--oauth-tokens-file", options_.oauthTokensFile});
  for (std::string& argument : DeliveryLimitArguments(options_)) arguments.push_back(std::move(argument));
  port_ = process_.Start("smtp_server.py", std::move(arguments));
}

std::vector<std::string> SmtpTestServer::StoredEnvelopes() const {
  // The server writes each .json after its .eml, so a .json means a complete pair.
  std::vector<std::string> sides;
  std::error_code error;
  // With the error argument, a folder that cannot be opened gives an empty range instead of an
  // exception, which reads as no mail yet.
  for (const fs::directory_entry& entry : fs::directory_iterator(outputDir_, error))
    if (entry.path().extension() == ".json") sides.push_back(entry.path().string());
  // Directory iteration has no fixed order. Sorting by path gives the order of arrival because of
  // how the server names its files, so a change of those names must keep them sortable.
  std::sort(sides.begin(), sides.end());
  return sides;
}

std::vector<StoredMail> SmtpTestServer::Messages() const {
  std::vector<StoredMail> mails;
  for (const std::string& side : StoredEnvelopes()) {
    const std::string json = ReadFileOrEmpty(side);
    StoredMail mail;
    mail.file = fs::path(side).replace_extension(".eml").string();
    mail.content = ReadFileOrEmpty(mail.file);
    // A field without a value becomes empty rather than failing the whole list.
    mail.sender = JsonStringValue(json, "mail_from").value_or("");
    mail.recipients = JsonStringArray(json, "rcpt_tos").value_or(std::vector<std::string>{});
    mail.authMechanism = JsonStringValue(json, "auth_mechanism").value_or("");
    mails.push_back(std::move(mail));
  }
  return mails;
}

// The count is checked before the clock, so a zero timeout still looks once and a count of 0
// succeeds at once. More messages than asked for also give true.
bool SmtpTestServer::WaitForMessages(std::size_t count, std::chrono::milliseconds timeout) const {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (StoredEnvelopes().size() < count) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(20ms);
  }
  return true;
}

// An empty text makes atoi return 0, so no counter file reads as no connections.
int SmtpTestServer::Connections() const { return std::atoi(ReadFileOrEmpty(outputDir_ + "/.connections").c_str()); }

std::string SmtpTestServer::Log() const { return process_.Log(); }

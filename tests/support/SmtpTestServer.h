#pragma once
// The real STARTTLS server for end-to-end tests: tests/servers/smtp_server.py (Debian's
// aiosmtpd under /usr/bin/python3) on 127.0.0.1 and a free port, started by the
// constructor (which waits until it listens) and stopped by the destructor.
// STARTTLS is required (or, with implicitTls, TLS from the first byte), then AUTH with the
// one account of the options; every message is stored. Clients must trust the test CA:
// TestPki::Get().TrustInEnvironment().
//
//   SmtpTestServer server;                      // user "tester", password kPassword
//   ... send through 127.0.0.1:server.Port() or localhost:server.Port() ...
//   ASSERT_TRUE(server.WaitForMessages(1));
//   StoredMail mail = server.Messages().at(0);  // mail.content as received
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/PythonServerProcess.h"
#include "tests/support/TestPki.h"

struct SmtpTestServerOptions {
  static constexpr const char* kUser = "tester";
  static constexpr const char* kPassword = "S3cret-pass";

  std::string user = kUser;
  std::string password = kPassword;
  std::vector<std::string> mechanisms = {"PLAIN", "LOGIN",
                                         "CRAM-MD5"};  // offered after STARTTLS; also XOAUTH2, OAUTHBEARER
  TestCertificate certificate;                         // empty: the test PKI's server certificate
  std::string oauthToken;                              // the one token XOAUTH2 and OAUTHBEARER accept for user
  bool implicitTls = false;                            // TLS from the first byte (port-465 style) instead of STARTTLS
  // Also accept every token listed in this file, one a line, read anew at each AUTH
  // (OAuthTestServer::TokensFile(): the tokens the test OAuth provider issued).
  std::string oauthTokensFile;

  // A server that speaks TLS from the first byte, otherwise the defaults.
  static SmtpTestServerOptions ImplicitTls() {
    SmtpTestServerOptions options;
    options.implicitTls = true;
    return options;
  }

  // For per-recipient runs:
  bool pipelining = false;           // announce PIPELINING after STARTTLS
  std::vector<std::string> refused;  // RCPT for these addresses gets 550
  int mailsPerConnection = 0;        // the next MAIL gets 421 and the connection closes; 0: no limit
  std::uint64_t sizeLimit = 0;       // SIZE announced and enforced; 0: the server's default (512 MiB)
};

struct StoredMail {
  std::string file;                     // the .eml file, for parsers outside the test
  std::string content;                  // the message as received (dots unstuffed, CRLF)
  std::string sender;                   // envelope MAIL FROM address
  std::vector<std::string> recipients;  // envelope RCPT TO addresses in order
  std::string authMechanism;            // XOAUTH2 or OAUTHBEARER after a token login, else empty
};

class SmtpTestServer {
 public:
  // Throws std::runtime_error with the server's output when it does not come up in time.
  explicit SmtpTestServer(SmtpTestServerOptions options = {});
  SmtpTestServer(const SmtpTestServer&) = delete;
  SmtpTestServer& operator=(const SmtpTestServer&) = delete;

  int Port() const { return port_; }
  const std::string& OutputDir() const { return outputDir_; }
  const SmtpTestServerOptions& Options() const { return options_; }

  // The messages stored so far, in the order they arrived. Their files go with the server.
  std::vector<StoredMail> Messages() const;
  bool WaitForMessages(std::size_t count, std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;
  // TCP connections the server has accepted so far.
  int Connections() const;
  // What the server wrote to stdout and stderr so far.
  std::string Log() const;

 private:
  std::vector<std::string> StoredEnvelopes() const;  // the .json files, sorted

  SmtpTestServerOptions options_;
  PythonServerProcess process_;  // stopped gracefully: the server may still be storing a mail
  std::string outputDir_;
  int port_ = 0;
};

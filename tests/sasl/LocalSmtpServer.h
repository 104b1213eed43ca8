#pragma once
// The local aiosmtpd server of tests/servers/smtp_server.py in a child process: STARTTLS
// with the test PKI's server certificate, one account, a chosen set of AUTH mechanisms.
// The constructor waits until it listens; the destructor stops it and removes its files.
#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

class LocalSmtpServer {
 public:
  LocalSmtpServer(const std::string& user, const std::string& password, const std::string& mechanisms);
  ~LocalSmtpServer();
  LocalSmtpServer(const LocalSmtpServer&) = delete;
  LocalSmtpServer& operator=(const LocalSmtpServer&) = delete;

  int Port() const { return port_; }
  // The messages received so far, as files.
  std::vector<std::filesystem::path> Messages() const;

 private:
  void Stop();

  std::filesystem::path dir_;
  pid_t pid_ = -1;
  int port_ = 0;
};

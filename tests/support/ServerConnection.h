#pragma once
// One accepted connection of a test server: buffered reading, writing and an optional
// TLS server side, where every wait ends on its deadline or when the server stops.
#include <openssl/ssl.h>

#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>

#include "tests/support/TestPki.h"

class ServerConnection {
 public:
  enum class Result {
    Ok,
    Closed,  // the client closed or reset the connection
    TimedOut,
    Stopped,  // the server is shutting down
    Failed,   // TLS or socket error other than a close
  };

  // Takes the socket; waits give up after `timeout` and whenever `stopFd` turns readable.
  ServerConnection(int socket, int stopFd, std::chrono::milliseconds timeout);
  ~ServerConnection();
  ServerConnection(const ServerConnection&) = delete;
  ServerConnection& operator=(const ServerConnection&) = delete;

  // One line without its CRLF; a bare LF is part of the line. Lines longer than
  // maxLength fail.
  Result ReadLine(std::string& line, std::size_t maxLength = 1 << 20);
  // Bytes already read but not yet taken; Fill() reads more into it.
  std::string& Buffered() { return buffer_; }
  Result Fill();
  Result Write(std::string_view bytes);

  // Server handshake; `error` tells why it failed. A certificate or key that cannot be
  // loaded is the test's own fault: std::runtime_error.
  Result StartTls(const TestCertificate& certificate, std::string& error);
  bool TlsActive() const { return ssl_ != nullptr; }

  // Returns when the client hangs up, the time is over, or the server stops.
  Result Stall(std::chrono::milliseconds duration);
  void Close();
  // Closes the TCP connection without TLS close_notify, as a server or middlebox that
  // simply drops an idle connection does.
  void Hangup();
  void Reset();
  bool IsOpen() const { return socket_ >= 0; }

 private:
  using Clock = std::chrono::steady_clock;
  Result Wait(short events, Clock::time_point deadline);
  // Continues an SSL call that wants to read or write; Ok means "try again".
  Result AfterSslCall(int returned, Clock::time_point deadline);
  void FreeTls();

  int socket_;
  int stopFd_;
  std::chrono::milliseconds timeout_;
  SSL_CTX* context_ = nullptr;
  SSL* ssl_ = nullptr;
  std::string buffer_;
};

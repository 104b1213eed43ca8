#pragma once
// A plain blocking SMTP client on OpenSSL for testing the test peers themselves:
// it trusts only the test CA and checks the server's name like a careful client.
#include <openssl/ssl.h>

#include <chrono>
#include <string>
#include <string_view>

class PeerClient {
 public:
  explicit PeerClient(int port, std::chrono::milliseconds timeout = std::chrono::seconds(5));
  ~PeerClient();
  PeerClient(const PeerClient&) = delete;
  PeerClient& operator=(const PeerClient&) = delete;

  void Write(std::string_view bytes);
  // Sends the line with CRLF and returns the reply.
  std::string Command(std::string_view line);
  // One whole reply, its lines joined by CRLF, without the final CRLF; "" when the
  // connection ended first.
  std::string ReadReply();
  std::string ReadLine();
  // Everything until the server closes or resets, or nothing more comes within the time-out.
  std::string ReadToEnd();
  // Verified handshake for `host`; returns "" or the verification error.
  std::string StartTls(const std::string& host = "localhost");
  void CloseNow();
  // Reads the greeting and sends EHLO, then STARTTLS with a verified handshake for
  // "localhost", then EHLO again: returns that last reply, or "" when a step failed.
  std::string Secure();

  // How the last read ended.
  enum class End { None, Closed, Reset, TimedOut };
  End LastEnd() const { return end_; }

 private:
  int ReadSome(char* into, int size);

  int socket_ = -1;
  SSL_CTX* context_ = nullptr;
  SSL* ssl_ = nullptr;
  std::string buffer_;
  End end_ = End::None;
};

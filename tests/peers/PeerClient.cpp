/*
 * Talks SMTP over one loopback socket, in plain text until StartTls puts an OpenSSL session on the
 * same socket. Received bytes gather in buffer_, from which ReadLine cuts lines and ReadReply
 * builds replies. A failed connect or write throws, while a read that ends gives an empty or
 * shortened result and leaves its cause in end_.
 */
#include "tests/peers/PeerClient.h"

#include <openssl/err.h>
#include <openssl/x509v3.h>

#include <csignal>
#include <stdexcept>

#include "tests/support/TestPki.h"
#include "tests/support/TestSockets.h"

PeerClient::PeerClient(int port, std::chrono::milliseconds timeout) {
#ifndef _WIN32
  signal(SIGPIPE, SIG_IGN);  // a peer that closed on us is what several tests provoke
#endif
  socket_ = ConnectToLoopback(port, static_cast<int>(timeout.count()));
  if (socket_ < 0) throw std::runtime_error("PeerClient: cannot connect");
}

PeerClient::~PeerClient() { CloseNow(); }

void PeerClient::CloseNow() {
  // Both free functions accept null, and the members are reset afterwards, so the destructor may
  // run this again after an explicit call.
  SSL_free(ssl_);
  SSL_CTX_free(context_);
  ssl_ = nullptr;
  context_ = nullptr;
  if (socket_ >= 0) CloseSocket(socket_);
  socket_ = -1;
}

void PeerClient::Write(std::string_view bytes) {
  // One send may take only part of the bytes; the loop goes on with the rest.
  while (!bytes.empty()) {
    const int sent = ssl_ ? SSL_write(ssl_, bytes.data(), static_cast<int>(bytes.size()))
                          : static_cast<int>(SendSome(socket_, bytes.data(), bytes.size()));
    if (sent <= 0) throw std::runtime_error("PeerClient: write failed");
    bytes.remove_prefix(sent);
  }
}

int PeerClient::ReadSome(char* into, int size) {
  // Clears what an earlier call left behind, so that the cause read below belongs to this receive.
  ForgetSocketError();
  const int got = ssl_ ? SSL_read(ssl_, into, size) : static_cast<int>(ReceiveSome(socket_, into, size));
  if (got > 0) return got;
  ERR_clear_error();
  const ReceiveEnd end = LastReceiveEnd();
  end_ = end == ReceiveEnd::TimedOut ? End::TimedOut : end == ReceiveEnd::Reset ? End::Reset : End::Closed;
  return 0;
}

std::string PeerClient::ReadLine() {
  for (;;) {
    const std::size_t end = buffer_.find("\r\n");
    if (end != std::string::npos) {
      std::string line = buffer_.substr(0, end);
      buffer_.erase(0, end + 2);
      return line;
    }
    char chunk[65536];
    const int got = ReadSome(chunk, sizeof chunk);
    // An unfinished line stays in buffer_, where ReadToEnd can still fetch it.
    if (got == 0) return {};
    buffer_.append(chunk, got);
  }
}

std::string PeerClient::ReadReply() {
  std::string reply;
  for (;;) {
    const std::string line = ReadLine();
    if (line.empty()) return reply;
    reply += reply.empty() ? line : "\r\n" + line;
    // A hyphen after the code announces another line: "250-localhost" goes on, "250 SIZE 1000"
    // ends the reply, as does a line of fewer than four characters.
    if (line.size() < 4 || line[3] != '-') return reply;
  }
}

std::string PeerClient::Command(std::string_view line) {
  Write(std::string(line) + "\r\n");
  return ReadReply();
}

std::string PeerClient::ReadToEnd() {
  // Bytes already received beyond the last line come first. The clear is needed because a
  // moved-from string has no defined content.
  std::string all = std::move(buffer_);
  buffer_.clear();
  char chunk[65536];
  while (const int got = ReadSome(chunk, sizeof chunk)) all.append(chunk, got);
  return all;
}

std::string PeerClient::StartTls(const std::string& host) {
  context_ = SSL_CTX_new(TLS_client_method());
  SSL_CTX_set_verify(context_, SSL_VERIFY_PEER, nullptr);
  SSL_CTX_load_verify_locations(context_, TestPki::Get().CaCertFile().c_str(), nullptr);
  ssl_ = SSL_new(context_);
  SSL_set_fd(ssl_, socket_);
  SSL_set_tlsext_host_name(ssl_, host.c_str());
  X509_VERIFY_PARAM* param = SSL_get0_param(ssl_);
  // OpenSSL matches an IP address against the certificate's address entries, not its host names,
  // so it has to be set separately.
  if (host == "127.0.0.1")
    X509_VERIFY_PARAM_set1_ip_asc(param, host.c_str());
  else
    SSL_set1_host(ssl_, host.c_str());
  if (SSL_connect(ssl_) == 1) return {};
  const long verify = SSL_get_verify_result(ssl_);
  ERR_clear_error();
  // A rejected certificate has its own text; any other failure gets the general one.
  return verify != X509_V_OK ? X509_verify_cert_error_string(verify) : "handshake failed";
}

std::string PeerClient::Secure() {
  const bool plainDone = ReadReply().starts_with("220 ") && Command("EHLO client.test").starts_with("250") &&
                         Command("STARTTLS").starts_with("220 ");
  if (!plainDone || !StartTls().empty()) return {};
  return Command("EHLO client.test");
}

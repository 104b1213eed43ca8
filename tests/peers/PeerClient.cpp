#include "tests/peers/PeerClient.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/x509v3.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <stdexcept>

#include "tests/support/TestPki.h"

PeerClient::PeerClient(int port, std::chrono::milliseconds timeout) {
  signal(SIGPIPE, SIG_IGN);  // a peer that closed on us is what several tests provoke
  socket_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const timeval limit{static_cast<time_t>(timeout.count() / 1000),
                      static_cast<suseconds_t>(timeout.count() % 1000 * 1000)};
  setsockopt(socket_, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
  setsockopt(socket_, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(socket_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
    throw std::runtime_error("PeerClient: cannot connect");
}

PeerClient::~PeerClient() { CloseNow(); }

void PeerClient::CloseNow() {
  SSL_free(ssl_);
  SSL_CTX_free(context_);
  ssl_ = nullptr;
  context_ = nullptr;
  if (socket_ >= 0) close(socket_);
  socket_ = -1;
}

void PeerClient::Write(std::string_view bytes) {
  while (!bytes.empty()) {
    const int sent = ssl_ ? SSL_write(ssl_, bytes.data(), static_cast<int>(bytes.size()))
                          : static_cast<int>(send(socket_, bytes.data(), bytes.size(), MSG_NOSIGNAL));
    if (sent <= 0) throw std::runtime_error("PeerClient: write failed");
    bytes.remove_prefix(sent);
  }
}

int PeerClient::ReadSome(char* into, int size) {
  errno = 0;
  const int got = ssl_ ? SSL_read(ssl_, into, size) : static_cast<int>(recv(socket_, into, size, 0));
  if (got > 0) return got;
  ERR_clear_error();
  end_ = errno == EAGAIN ? End::TimedOut : errno == ECONNRESET ? End::Reset : End::Closed;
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
    if (line.size() < 4 || line[3] != '-') return reply;
  }
}

std::string PeerClient::Command(std::string_view line) {
  Write(std::string(line) + "\r\n");
  return ReadReply();
}

std::string PeerClient::ReadToEnd() {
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
  if (host == "127.0.0.1")
    X509_VERIFY_PARAM_set1_ip_asc(param, host.c_str());
  else
    SSL_set1_host(ssl_, host.c_str());
  if (SSL_connect(ssl_) == 1) return {};
  const long verify = SSL_get_verify_result(ssl_);
  ERR_clear_error();
  return verify != X509_V_OK ? X509_verify_cert_error_string(verify) : "handshake failed";
}

std::string PeerClient::Secure() {
  const bool plainDone = ReadReply().starts_with("220 ") && Command("EHLO client.test").starts_with("250") &&
                         Command("STARTTLS").starts_with("220 ");
  if (!plainDone || !StartTls().empty()) return {};
  return Command("EHLO client.test");
}

#pragma once
// A listening TCP socket on 127.0.0.1 with a port chosen by the system, for tests
// that need a peer. Header-only so that every test program can use it.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <stdexcept>
#include <string>

class LocalListener {
 public:
  explicit LocalListener(int backlog = 8) {
    handle_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (handle_ < 0 || bind(handle_, reinterpret_cast<sockaddr*>(&address), sizeof address) < 0 ||
        listen(handle_, backlog) < 0 || getsockname(handle_, reinterpret_cast<sockaddr*>(&address), &length) < 0)
      throw std::runtime_error("cannot listen on 127.0.0.1");
    port_ = ntohs(address.sin_port);
  }
  ~LocalListener() { Close(); }
  LocalListener(const LocalListener&) = delete;
  LocalListener& operator=(const LocalListener&) = delete;

  uint16_t Port() const { return port_; }
  // The next connection's socket; its peer's port in peerPort when asked.
  int Accept(uint16_t* peerPort = nullptr) const {
    sockaddr_in peer{};
    socklen_t length = sizeof peer;
    int client = accept4(handle_, reinterpret_cast<sockaddr*>(&peer), &length, SOCK_CLOEXEC);
    if (peerPort != nullptr) *peerPort = ntohs(peer.sin_port);
    return client;
  }
  void Close() {
    if (handle_ >= 0) close(handle_);
    handle_ = -1;
  }

 private:
  int handle_ = -1;
  uint16_t port_ = 0;
};

// Sends all of text on a raw socket.
inline void SendAll(int handle, const std::string& text) {
  for (size_t sent = 0; sent < text.size();) {
    ssize_t count = send(handle, text.data() + sent, text.size() - sent, MSG_NOSIGNAL);
    if (count <= 0) return;
    sent += static_cast<size_t>(count);
  }
}

// Reads one line (up to LF) from a raw socket; empty when the connection ends first.
inline std::string ReadLine(int handle) {
  std::string line;
  char c;
  while (recv(handle, &c, 1, 0) == 1) {
    line += c;
    if (c == '\n') return line;
  }
  return {};
}

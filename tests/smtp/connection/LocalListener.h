#pragma once
// A listening TCP socket on 127.0.0.1 with a port chosen by the system, for tests
// that need a peer, on POSIX and Windows alike (tests/support/TestSockets).
#include <cstdint>
#include <stdexcept>
#include <string>

#include "tests/support/TestSockets.h"

class LocalListener {
 public:
  explicit LocalListener(int backlog = 8) : handle_(ListenOnLoopback(backlog, port_)) {
    if (handle_ < 0) throw std::runtime_error("cannot listen on 127.0.0.1");
  }
  ~LocalListener() { Close(); }
  LocalListener(const LocalListener&) = delete;
  LocalListener& operator=(const LocalListener&) = delete;

  uint16_t Port() const { return port_; }
  // The next connection's blocking socket (-1 when none came within 30 s); its peer's port in
  // peerPort when asked.
  int Accept(uint16_t* peerPort = nullptr) const { return AcceptWaiting(handle_, 30000, peerPort); }
  void Close() {
    if (handle_ >= 0) CloseSocket(handle_);
    handle_ = -1;
  }

 private:
  uint16_t port_ = 0;
  int handle_ = -1;
};

// Sends all of text on a raw socket.
inline void SendAll(int handle, const std::string& text) {
  for (size_t sent = 0; sent < text.size();) {
    const long count = SendSome(handle, text.data() + sent, text.size() - sent);
    if (count <= 0) return;
    sent += static_cast<size_t>(count);
  }
}

// Reads one line (up to LF) from a raw socket; empty when the connection ends first.
inline std::string ReadLine(int handle) {
  std::string line;
  char c;
  while (ReceiveSome(handle, &c, 1) == 1) {
    line += c;
    if (c == '\n') return line;
  }
  return {};
}

#pragma once
// An I/O handler over one end of a socket pair; the test plays the peer on the other end.
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <string_view>

#include "smtp/connection/VqIOHandler.h"
#include "smtp/connection/VqSocketError.h"

class TSocketPairHandler : public TVqIOHandler {
 public:
  TSocketPairHandler() {
    int fds[2];
    if (socketpair(AF_UNIX, SOCK_STREAM, 0, fds) != 0) throw EVqException("socketpair failed");
    fd_ = fds[0];
    peer_ = fds[1];
    Open();
  }
  ~TSocketPairHandler() override {
    Close();
    ClosePeer();
  }

  void Close() override {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    TVqIOHandler::Close();
  }
  bool SocketAllocated() const override { return fd_ >= 0; }
  bool Readable(int timeoutMs) override {
    pollfd p{fd_, POLLIN, 0};
    return ::poll(&p, 1, timeoutMs) > 0;
  }
  int RawReceive(char* buffer, int size) override { return static_cast<int>(::recv(fd_, buffer, size, 0)); }
  int RawSend(const char* data, int size) override { return static_cast<int>(::send(fd_, data, size, MSG_NOSIGNAL)); }
  int CheckForError(int) override {
    switch (errno) {
      case EPIPE: return 10058;
      case ECONNRESET: return 10054;
      case EAGAIN: return 10060;
      default: VqRaiseOSError(errno);
    }
  }
  [[noreturn]] void RaiseError(int error) override { VqRaiseSocketError(error); }

  // The peer's side.
  void PeerSend(std::string_view bytes) const { ::send(peer_, bytes.data(), bytes.size(), MSG_NOSIGNAL); }
  std::string PeerReceiveAll() const {
    std::string bytes;
    char buffer[65536];
    for (ssize_t n; (n = ::recv(peer_, buffer, sizeof buffer, MSG_DONTWAIT)) > 0;) bytes.append(buffer, n);
    return bytes;
  }
  void ClosePeer() {
    if (peer_ >= 0) ::close(peer_);
    peer_ = -1;
  }

 private:
  int fd_ = -1;
  int peer_ = -1;
};

/*
 * Implements TVqIOHandler's raw operations over one socket of a connected pair and gives the test
 * the other one. The handler owns both: Close ends its own side and ClosePeer the test's, in any
 * order and more than once, since a closed descriptor becomes -1. The base class turns these raw
 * calls into line reading and writing.
 */
#pragma once
// An I/O handler over one end of a socket pair; the test plays the peer on the other end.
#include <cerrno>
#include <stdexcept>
#include <string>
#include <string_view>

#include "smtp/connection/VqIOHandler.h"
#include "smtp/connection/VqSocketError.h"
#include "tests/support/TestSockets.h"

class TSocketPairHandler : public TVqIOHandler {
 public:
  TSocketPairHandler() {
    int fds[2];
    try {
      MakeSocketPair(fds);
    } catch (const std::runtime_error& error) {
      throw EVqException(error.what());
    }
    fd_ = fds[0];
    peer_ = fds[1];
    // Open runs last, when SocketAllocated already answers true.
    Open();
  }
  ~TSocketPairHandler() override {
    Close();
    ClosePeer();
  }

  void Close() override {
    if (fd_ >= 0) CloseSocket(fd_);
    fd_ = -1;
    TVqIOHandler::Close();
  }
  bool SocketAllocated() const override { return fd_ >= 0; }
  bool Readable(int timeoutMs) override {
    // Poll also reports an orderly close as readable; the receive that follows then returns 0.
    pollfd p{static_cast<decltype(pollfd::fd)>(fd_), POLLIN, 0};
    return PollSockets(&p, 1, timeoutMs) > 0;
  }
  int RawReceive(char* buffer, int size) override { return static_cast<int>(ReceiveSome(fd_, buffer, size)); }
  int RawSend(const char* data, int size) override { return static_cast<int>(SendSome(fd_, data, size)); }
  int CheckForError(int) override {
#ifdef _WIN32
    return WSAGetLastError();  // a Windows Sockets number already
#else
    // The argument is ignored and errno read instead, so this must run right after the failed
    // call. The results are Windows Sockets numbers, so that both platforms report alike.
    switch (errno) {
      case EPIPE: return 10058;
      case ECONNRESET: return 10054;
      case EAGAIN: return 10060;
      default: VqRaiseOSError(errno);
    }
#endif
  }
  [[noreturn]] void RaiseError(int error) override { VqRaiseSocketError(error); }

  // The peer's side.
  void PeerSend(std::string_view bytes) const { SendSome(peer_, bytes.data(), bytes.size()); }
  // What has arrived, without waiting for more.
  std::string PeerReceiveAll() const {
    std::string bytes;
    char buffer[65536];
    // A zero wait makes the loop end once nothing is pending; a closed connection stays readable
    // and needs the break below.
    for (pollfd p{static_cast<decltype(pollfd::fd)>(peer_), POLLIN, 0}; PollSockets(&p, 1, 0) > 0;) {
      const long n = ReceiveSome(peer_, buffer, sizeof buffer);
      if (n <= 0) break;
      bytes.append(buffer, n);
    }
    return bytes;
  }
  void ClosePeer() {
    if (peer_ >= 0) CloseSocket(peer_);
    peer_ = -1;
  }

 private:
  int fd_ = -1;
  int peer_ = -1;
};

#pragma once
// One operating-system TCP socket: allocation, bind, connect (optionally within a time
// limit), waiting for bytes, raw receive and send, per-socket time-outs and closing.
// Failures raise the socket errors of VqSocketError.h.
#include <sys/types.h>

#include <cstdint>
#include <string>

#include "smtp/connection/VqIOHandler.h"  // TVqIPVersion, TVqReuseSocket

class TVqSocketHandle {
 public:
  TVqSocketHandle() = default;
  ~TVqSocketHandle() { CloseSocket(); }
  TVqSocketHandle(const TVqSocketHandle&) = delete;
  TVqSocketHandle& operator=(const TVqSocketHandle&) = delete;

  // A fresh TCP stream socket of the family; an allocated one is closed first.
  void AllocateSocket(TVqIPVersion ipVersion);
  // Binds to ip (empty: any local address) and port; with port 0 to the first free port
  // of portMin..portMax, or without such a range to one the system chooses. Address
  // reuse is on only for rsTrue. Raises EVqCouldNotBindSocket.
  void Bind(const std::string& ip, uint16_t port, uint16_t portMin, uint16_t portMax, TVqReuseSocket reuse);
  // Sets TCP_NODELAY to the inverse of useNagle, only when it differs from the value last applied.
  void SetUseNagle(bool useNagle);
  // Connects to a literal address. timeoutMs 0: a plain blocking connect; -1: waits
  // without limit; above 0: "Connect timed out." (EVqConnectTimeout) after that long,
  // checked in steps of 125 ms. A timed-out socket is closed.
  void Connect(const std::string& address, uint16_t port, int timeoutMs);

  // True when bytes (or a close) can be read within timeoutMs (-1: without limit).
  bool Readable(int timeoutMs);
  // Raw receive and send as the system returns them: a count, 0 for an orderly close
  // on receive, -1 with errno set. Sending never raises SIGPIPE.
  ssize_t Receive(void* buffer, size_t count);
  ssize_t Send(const void* buffer, size_t count);
  // Bounds every blocking receive and send; 0 removes the bound.
  void SetTimeouts(int timeoutMs);

  void CloseSocket();
  // Ends both directions without freeing the socket, so that a receive or send blocked
  // in another call returns at once and fails there (a cancel from the user).
  void Shutdown();
  bool HandleAllocated() const { return handle_ >= 0; }
  int Handle() const { return handle_; }

  TVqIPVersion IPVersion() const { return ipVersion_; }
  bool UseNagle() const { return useNagle_; }
  const std::string& IP() const { return ip_; }
  uint16_t Port() const { return port_; }
  const std::string& PeerIP() const { return peerIP_; }
  uint16_t PeerPort() const { return peerPort_; }

 private:
  bool TryBind(const std::string& ip, uint16_t port);
  void WaitForConnect(int timeoutMs);
  void ReadAddresses();

  int handle_ = -1;
  TVqIPVersion ipVersion_ = Vq_IPv4;
  bool useNagle_ = true;
  std::string ip_;
  uint16_t port_ = 0;
  std::string peerIP_;
  uint16_t peerPort_ = 0;
};

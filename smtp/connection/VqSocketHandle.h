#pragma once
// One TCP socket of the connection: allocation, bind, connect (optionally within a time
// limit), waiting for bytes, raw receive and send, per-socket time-outs and closing.
// The system's calls are TStreamSocket's; the rules and failures here raise the socket
// errors of VqSocketError.h.
#include <cstdint>
#include <string>

#include "platform/StreamSocket.h"
#include "smtp/connection/VqIOHandler.h"  // TVqIPVersion, TVqReuseSocket

class TVqSocketHandle {
 public:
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
  // on receive, -1 on failure with its errno value in LastError(). Sending never raises SIGPIPE.
  long Receive(void* buffer, size_t count);
  long Send(const void* buffer, size_t count);
  int LastError() const { return lastError_; }
  // Bounds every blocking receive and send; 0 removes the bound.
  void SetTimeouts(int timeoutMs);

  void CloseSocket() { socket_.Close(); }
  // Ends both directions without freeing the socket, so that a receive or send blocked
  // in another call returns at once and fails there (a cancel from the user).
  void Shutdown() { socket_.Shutdown(); }
  bool HandleAllocated() const { return socket_.IsOpen(); }
  TStreamSocket::TNative Handle() const { return socket_.NativeHandle(); }
  TStreamSocket& Stream() { return socket_; }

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
  long Transferred(const TSocketTransfer& transfer);

  TStreamSocket socket_;
  TVqIPVersion ipVersion_ = Vq_IPv4;
  bool useNagle_ = true;
  std::string ip_;
  uint16_t port_ = 0;
  std::string peerIP_;
  uint16_t peerPort_ = 0;
  int lastError_ = 0;
};

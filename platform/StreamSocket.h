#pragma once
// One stream socket of the system (TCP over IP version 4 or 6, or a local socket), closed with
// the object. It only carries out: what a failure means for the user, the dialogue's time
// limits and the messages are the callers'. Blocking calls that a signal interrupts are resumed.
// Errors are errno values, 0 is success; a system whose codes differ maps them to these
// (SocketErrno.h names those some systems lack).
#include <cstddef>
#include <cstdint>
#include <optional>

#include "platform/SocketAddress.h"

struct TSocketTransfer {
  size_t bytes = 0;  // receiving: 0 without an error when the peer closed its side
  int error = 0;     // EAGAIN when the time-out of SetTimeouts expired
};

struct TSocketWait {
  bool ready = false;
  int error = 0;
};

class TStreamSocket {
 public:
  TStreamSocket() = default;
  ~TStreamSocket() { Close(); }
  TStreamSocket(TStreamSocket&& other) noexcept;
  TStreamSocket& operator=(TStreamSocket&& other) noexcept;
  TStreamSocket(const TStreamSocket&) = delete;
  TStreamSocket& operator=(const TStreamSocket&) = delete;

  // A fresh socket for addresses of the family, not inherited by programs started later; an
  // open one is closed first.
  int Open(TSocketFamily family);
  bool IsOpen() const { return handle_ != kNoHandle; }
  void Close();

  // Lets a bind take an address still lingering from an earlier connection.
  int SetReuseAddress(bool reuse);
  // Sends small writes at once instead of gathering them (no Nagle algorithm).
  int SetNoDelay(bool noDelay);
  int Bind(const TSocketAddress& address);

  // Connects, blocking as long as the system tries.
  int Connect(const TSocketAddress& address);
  // Begins to connect without blocking: 0 when connected already, EINPROGRESS while under way
  // (then AwaitConnect), otherwise the error.
  int StartConnect(const TSocketAddress& address);
  // Waits at most timeoutMs (-1: without limit) for the connect under way: 0 when connected (the
  // socket blocks again from then on), EINPROGRESS while still under way, otherwise its error.
  int AwaitConnect(int timeoutMs);

  // Waits at most timeoutMs (-1: without limit) until bytes or the peer's close can be read.
  TSocketWait WaitReadable(int timeoutMs);
  // Takes what has arrived, blocking until something does (or the time-out expires).
  TSocketTransfer Receive(char* buffer, size_t size);
  // Sends at least one byte unless it fails; a closed peer gives EPIPE, never a signal.
  TSocketTransfer Send(const char* data, size_t size);
  // Bounds every later blocking receive and send to timeoutMs; 0 removes the bound.
  int SetTimeouts(int timeoutMs);
  int ReceiveTimeoutMs() const { return timeoutMs_; }
  // Ends both directions without closing, so that a receive or send blocked in another thread
  // returns at once. Safe from any thread while the socket is open.
  void Shutdown();

  // The addresses of this end and of the peer; none when the system cannot tell.
  std::optional<TSocketAddress> LocalAddress() const;
  std::optional<TSocketAddress> PeerAddress() const;

  // The system's handle of the socket, for the implementation of the socket calls (and tests
  // that set an option the program does not need).
  using TNative = std::intptr_t;
  static constexpr TNative kNoHandle = -1;
  TNative NativeHandle() const { return handle_; }
  // Takes over an accepted handle (see TLoopbackListener).
  void Adopt(TNative handle);

 private:
  TNative handle_ = kNoHandle;
  int timeoutMs_ = 0;
};

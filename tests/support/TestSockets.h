#pragma once
// The socket calls of the scripted server in one form for POSIX and for Windows (Winsock), so
// that its dialogue code stays the same on both. A socket is an int on both systems: Winsock's
// handles are small numbers, as OpenSSL's SSL_set_fd assumes as well.
#include <cstddef>
#include <cstdint>

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <poll.h>
#endif

// Listens on 127.0.0.1 at a port the system picks, not blocking, not inherited; -1 on failure.
int ListenOnLoopback(int backlog, std::uint16_t& port);
// The next waiting client, not inherited by programs started later; -1 when none.
int AcceptClient(int listener);
void CloseSocket(int socket);
void MakeNonBlocking(int socket);
void MakeBlocking(int socket);
// poll(2) or WSAPoll: ready count, -1 on failure (interrupted: 0 on POSIX retried by the caller).
int PollSockets(pollfd* sockets, std::size_t count, int timeoutMs);
bool PollInterrupted();
long ReceiveSome(int socket, char* buffer, std::size_t size);
// Never raises SIGPIPE.
long SendSome(int socket, const char* bytes, std::size_t size);
// The last receive or send would have blocked or was interrupted: try again after a wait.
bool SocketWouldBlock();
// Fixed send and receive buffers of the given size, which fill at once (self-tuned ones keep
// taking bytes for seconds).
void FixBufferSizes(int socket, int bytes);
// The next close sends RST instead of FIN.
void ResetOnClose(int socket);

// Waits up to timeoutMs for the next client of a listener of ListenOnLoopback and takes it as a
// blocking socket (its peer's port in peerPort when asked); -1 when none came.
int AcceptWaiting(int listener, int timeoutMs, std::uint16_t* peerPort = nullptr);
// Two connected stream sockets, blocking: a socketpair(2), or on Windows a connection over
// 127.0.0.1. Throws std::runtime_error when the system refuses.
void MakeSocketPair(int ends[2]);
// A blocking connection to 127.0.0.1:port whose receives and sends give up after timeoutMs;
// -1 when it cannot connect.
int ConnectToLoopback(int port, int timeoutMs);
// Why the last receive got nothing: its time-out, a reset, or the peer's orderly close.
enum class ReceiveEnd { TimedOut, Reset, Closed };
void ForgetSocketError();
ReceiveEnd LastReceiveEnd();

// A handle that turns readable for every poll once Trigger() was called, from any thread.
class StopSignal {
 public:
  StopSignal();  // throws std::runtime_error when the system has no handle to spare
  ~StopSignal();
  StopSignal(const StopSignal&) = delete;
  StopSignal& operator=(const StopSignal&) = delete;
  int Handle() const { return readEnd_; }
  void Trigger();

 private:
  int readEnd_ = -1;
  int writeEnd_ = -1;
};

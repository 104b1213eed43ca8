/*
 * Implements the same socket calls once on Winsock and once on POSIX, followed by a shared part
 * that builds on either set. Most failures come back as -1, while a socket pair or stop signal
 * that cannot be made throws. The reason for a failure stays in the system's last error, so the
 * functions that interpret it must be called right after the call in question and on the same
 * thread. A stop signal's read end can sit in the same poll as the sockets, where one byte sent to
 * its write end ends the wait.
 */
#include "tests/support/TestSockets.h"

#include <algorithm>
#include <stdexcept>

#ifdef _WIN32
#include <windows.h>
#else
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#endif

#ifdef _WIN32
namespace {

void StartWinsock() {
  // The static runs WSAStartup once per process, even with several threads arriving together. A
  // failed start is remembered, so each later call throws too.
  static const bool started = [] {
    WSADATA data;
    return WSAStartup(MAKEWORD(2, 2), &data) == 0;
  }();
  if (!started) throw std::runtime_error("Winsock does not start");
}

int NotInherited(SOCKET socket) {
  // The check comes before the narrowing to int and turns INVALID_SOCKET into -1, so callers can
  // test for < 0 as on POSIX.
  if (socket == INVALID_SOCKET) return -1;
  SetHandleInformation(reinterpret_cast<HANDLE>(socket), HANDLE_FLAG_INHERIT, 0);
  return static_cast<int>(socket);
}

// A UDP socket on 127.0.0.1, bound to a port the system picks.
int BoundDatagramSocket(sockaddr_in& address) {
  const int socket = NotInherited(::socket(AF_INET, SOCK_DGRAM, 0));
  address = {};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  int length = sizeof address;
  // Binding to port 0 lets the system choose; getsockname then writes the chosen port into
  // address, which the caller needs to connect to it.
  if (socket < 0 || bind(socket, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      getsockname(socket, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    if (socket >= 0) closesocket(socket);
    return -1;
  }
  return socket;
}

}  // namespace

int ListenOnLoopback(int backlog, std::uint16_t& port) {
  StartWinsock();
  const int listener = NotInherited(::socket(AF_INET, SOCK_STREAM, 0));
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  int length = sizeof address;
  if (listener < 0 || bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      listen(listener, backlog) != 0 || getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    if (listener >= 0) closesocket(listener);
    return -1;
  }
  // Not blocking, so that an accept returns at once when the client seen by a poll has gone again.
  MakeNonBlocking(listener);
  port = ntohs(address.sin_port);
  return listener;
}

int AcceptClient(int listener) { return NotInherited(accept(listener, nullptr, nullptr)); }
void CloseSocket(int socket) { closesocket(socket); }
void MakeNonBlocking(int socket) {
  u_long on = 1;
  ioctlsocket(socket, FIONBIO, &on);
}
void MakeBlocking(int socket) {
  u_long off = 0;
  ioctlsocket(socket, FIONBIO, &off);
}
int PollSockets(pollfd* sockets, std::size_t count, int timeoutMs) {
  return WSAPoll(sockets, static_cast<ULONG>(count), timeoutMs);
}
bool PollInterrupted() { return WSAGetLastError() == WSAEINTR; }
long ReceiveSome(int socket, char* buffer, std::size_t size) {
  // Winsock takes the length as an int: 3 GiB would turn negative, so one call is capped at 1 GiB.
  // Callers have to go by the returned count anyway.
  return recv(socket, buffer, static_cast<int>(std::min<std::size_t>(size, 1 << 30)), 0);
}
long SendSome(int socket, const char* bytes, std::size_t size) {
  return send(socket, bytes, static_cast<int>(std::min<std::size_t>(size, 1 << 30)), 0);
}
bool SocketWouldBlock() {
  const int error = WSAGetLastError();
  return error == WSAEWOULDBLOCK || error == WSAEINTR;
}
void ResetOnClose(int socket) {
  // Linger switched on with zero seconds makes closesocket drop unsent data and reset the
  // connection.
  const linger abort{1, 0};
  setsockopt(socket, SOL_SOCKET, SO_LINGER, reinterpret_cast<const char*>(&abort), sizeof abort);
}

int ConnectToLoopback(int port, int timeoutMs) {
  StartWinsock();
  const int socket = NotInherited(::socket(AF_INET, SOCK_STREAM, 0));
  // Winsock expects these time-outs as a DWORD of milliseconds, not as a timeval; 0 means no
  // limit.
  const DWORD limit = static_cast<DWORD>(timeoutMs);
  setsockopt(socket, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&limit), sizeof limit);
  setsockopt(socket, SOL_SOCKET, SO_SNDTIMEO, reinterpret_cast<const char*>(&limit), sizeof limit);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (socket >= 0 && connect(socket, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) return socket;
  if (socket >= 0) closesocket(socket);
  return -1;
}
void MakeSocketPair(int ends[2]) {
  std::uint16_t port = 0;
  const int listener = ListenOnLoopback(1, port);
  // The system completes the connection through the listener's backlog before anyone accepts it,
  // so one thread can make both ends in turn. A -1 at any step carries through to the check below.
  ends[0] = listener < 0 ? -1 : ConnectToLoopback(port, 0);
  ends[1] = ends[0] < 0 ? -1 : AcceptWaiting(listener, 10000);
  if (listener >= 0) closesocket(listener);
  if (ends[1] < 0) {
    if (ends[0] >= 0) closesocket(ends[0]);
    throw std::runtime_error("no connection over 127.0.0.1 for a socket pair");
  }
}
// An orderly close is no error and sets none. Without clearing first, an old time-out or reset
// would be taken for the reason.
void ForgetSocketError() { WSASetLastError(0); }
ReceiveEnd LastReceiveEnd() {
  const int error = WSAGetLastError();
  return error == WSAETIMEDOUT ? ReceiveEnd::TimedOut : error == WSAECONNRESET ? ReceiveEnd::Reset : ReceiveEnd::Closed;
}

// WSAPoll waits for sockets only: a datagram the read end never takes keeps it readable.
StopSignal::StopSignal() {
  StartWinsock();
  sockaddr_in address;
  readEnd_ = BoundDatagramSocket(address);
  writeEnd_ = NotInherited(::socket(AF_INET, SOCK_DGRAM, 0));
  // Connecting the write end fixes its destination, so Trigger() can use a plain send.
  if (readEnd_ < 0 || writeEnd_ < 0 || connect(writeEnd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    // The destructor does not run when a constructor throws, so the ends already open are closed
    // here.
    if (readEnd_ >= 0) closesocket(readEnd_);
    if (writeEnd_ >= 0) closesocket(writeEnd_);
    throw std::runtime_error("ScriptedServer: no stop signal");
  }
}
void StopSignal::Trigger() { send(writeEnd_, "x", 1, 0); }
#else
int ListenOnLoopback(int backlog, std::uint16_t& port) {
  // Setting both flags in the creating call leaves no moment in which another thread could start a
  // program that inherits the socket.
  const int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (listener < 0 || bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      listen(listener, backlog) != 0 || getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    if (listener >= 0) close(listener);
    return -1;
  }
  port = ntohs(address.sin_port);
  return listener;
}

// On Linux the accepted socket does not take over the listener's non-blocking mode, so the client
// starts out blocking.
int AcceptClient(int listener) { return accept4(listener, nullptr, nullptr, SOCK_CLOEXEC); }
void CloseSocket(int socket) { close(socket); }
void MakeNonBlocking(int socket) { fcntl(socket, F_SETFL, fcntl(socket, F_GETFL) | O_NONBLOCK); }
void MakeBlocking(int socket) { fcntl(socket, F_SETFL, fcntl(socket, F_GETFL) & ~O_NONBLOCK); }
int PollSockets(pollfd* sockets, std::size_t count, int timeoutMs) { return poll(sockets, count, timeoutMs); }
bool PollInterrupted() { return errno == EINTR; }
long ReceiveSome(int socket, char* buffer, std::size_t size) { return recv(socket, buffer, size, 0); }
long SendSome(int socket, const char* bytes, std::size_t size) { return send(socket, bytes, size, MSG_NOSIGNAL); }
bool SocketWouldBlock() { return errno == EAGAIN || errno == EINTR; }
void ResetOnClose(int socket) {
  const linger abort{1, 0};
  setsockopt(socket, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
}

int ConnectToLoopback(int port, int timeoutMs) {
  const int socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  // Splits milliseconds into seconds and microseconds: 1500 gives 1 s and 500000 µs.
  const timeval limit{static_cast<time_t>(timeoutMs / 1000), static_cast<suseconds_t>(timeoutMs % 1000 * 1000)};
  setsockopt(socket, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
  setsockopt(socket, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (socket >= 0 && connect(socket, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) return socket;
  if (socket >= 0) close(socket);
  return -1;
}
void MakeSocketPair(int ends[2]) {
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) throw std::runtime_error("socketpair failed");
}
void ForgetSocketError() { errno = 0; }
ReceiveEnd LastReceiveEnd() {
  // A receive that runs into SO_RCVTIMEO reports EAGAIN, the same code as a non-blocking socket
  // without data, so TimedOut is meaningful for blocking sockets with a limit.
  return errno == EAGAIN ? ReceiveEnd::TimedOut : errno == ECONNRESET ? ReceiveEnd::Reset : ReceiveEnd::Closed;
}

StopSignal::StopSignal() {
  int ends[2];
  if (pipe2(ends, O_CLOEXEC) != 0) throw std::runtime_error("ScriptedServer: no stop signal");
  readEnd_ = ends[0];
  writeEnd_ = ends[1];
}
// The byte is not taken out of the pipe here, so the read end stays readable after the first call.
void StopSignal::Trigger() {
  const char stop = 1;
  (void)!write(writeEnd_, &stop, 1);
}
#endif

void FixBufferSizes(int socket, int bytes) {
  const char* size = reinterpret_cast<const char*>(&bytes);
  setsockopt(socket, SOL_SOCKET, SO_RCVBUF, size, sizeof bytes);
  setsockopt(socket, SOL_SOCKET, SO_SNDBUF, size, sizeof bytes);
}

int AcceptWaiting(int listener, int timeoutMs, std::uint16_t* peerPort) {
  pollfd waiting{};
  // The field is a SOCKET on Windows and an int on POSIX; decltype fits the cast to both.
  waiting.fd = static_cast<decltype(waiting.fd)>(listener);
  waiting.events = POLLIN;
  // A time-out gives 0 and a failure -1. An interrupted poll is not repeated here and also counts
  // as no client.
  if (PollSockets(&waiting, 1, timeoutMs) != 1) return -1;
  sockaddr_in peer{};
  socklen_t length = sizeof peer;
  const int client = AcceptClient(listener);
  if (client < 0) return -1;
  // peerPort keeps its old value when the peer's address cannot be read; the client is returned
  // all the same.
  if (peerPort != nullptr && getpeername(client, reinterpret_cast<sockaddr*>(&peer), &length) == 0)
    *peerPort = ntohs(peer.sin_port);
  MakeBlocking(client);  // Windows hands on the listener's non-blocking mode
  return client;
}

StopSignal::~StopSignal() {
  CloseSocket(readEnd_);
  CloseSocket(writeEnd_);
}

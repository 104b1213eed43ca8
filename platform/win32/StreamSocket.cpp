/*
 * Wraps one Winsock stream socket and reports failures as errno values instead of Winsock codes.
 * The object owns handle_: moves hand it over, and Open, Adopt and Close release the previous one
 * first. A connect with a time limit takes two calls: StartConnect makes the socket non-blocking,
 * and AwaitConnect returns it to blocking mode once connected, which Receive and Send then rely
 * on. SetTimeouts also records its limit in timeoutMs_, by which transfers recognise an expired
 * wait.
 */
#include "platform/StreamSocket.h"

#include <winsock2.h>
#include <ws2tcpip.h>
// after winsock2.h, which it needs
#include <afunix.h>

#include <cerrno>
#include <climits>
#include <utility>

#include "platform/SocketErrno.h"
#include "platform/win32/Winsock.h"

namespace {

SOCKET Socket(TStreamSocket::TNative handle) { return static_cast<SOCKET>(handle); }

const sockaddr* SystemAddress(const TSocketAddress& address) { return static_cast<const sockaddr*>(address.Data()); }

int SetBlocking(SOCKET socket, bool blocking) {
  u_long nonBlocking = blocking ? 0 : 1;
  return ioctlsocket(socket, FIONBIO, &nonBlocking) == 0 ? 0 : LastSocketErrno();
}

int SetOption(SOCKET socket, int level, int name, DWORD value) {
  return setsockopt(socket, level, name, reinterpret_cast<const char*>(&value), sizeof value) == 0 ? 0
                                                                                                   : LastSocketErrno();
}

// The query is getsockname or getpeername, which share one signature. It receives the capacity in
// size and replaces it with the length it wrote.
std::optional<TSocketAddress> AddressOf(SOCKET socket, int(WSAAPI* query)(SOCKET, sockaddr*, int*)) {
  TSocketAddress address;
  int size = TSocketAddress::kCapacity;
  if (query(socket, static_cast<sockaddr*>(address.Data()), &size) != 0) return std::nullopt;
  address.SetSize(static_cast<unsigned>(size));
  return address;
}

// Winsock takes lengths as int, so a larger transfer is cut short; the caller sees from the byte
// count how much was moved.
int Clamp(size_t size) { return size > INT_MAX ? INT_MAX : static_cast<int>(size); }

// Windows reports the expiry of SO_RCVTIMEO/SO_SNDTIMEO as WSAETIMEDOUT, POSIX as EAGAIN;
// the interface promises EAGAIN.
TSocketTransfer Transferred(int result, bool bounded) {
  // Zero is no error: from recv it means the peer closed its side.
  if (result != SOCKET_ERROR) return {.bytes = static_cast<size_t>(result)};
  const int error = WSAGetLastError();
  // Without a limit set, WSAETIMEDOUT means that the connection itself timed out, so it is passed
  // on as a real error.
  if (error == WSAETIMEDOUT && bounded) return {.error = EAGAIN};
  return {.error = ErrnoOfSocketError(error)};
}

}  // namespace

TStreamSocket::TStreamSocket(TStreamSocket&& other) noexcept
    : handle_(std::exchange(other.handle_, kNoHandle)), timeoutMs_(other.timeoutMs_) {}

TStreamSocket& TStreamSocket::operator=(TStreamSocket&& other) noexcept {
  // Assigning a socket to itself must not reach Close(), which would close the very handle to be
  // kept.
  if (this != &other) {
    Close();
    handle_ = std::exchange(other.handle_, kNoHandle);
    timeoutMs_ = other.timeoutMs_;
  }
  return *this;
}

int TStreamSocket::Open(TSocketFamily family) {
  Close();
  if (int error = StartWinsock()) return error;
  const int domain = family == TSocketFamily::IPv6 ? AF_INET6 : family == TSocketFamily::Local ? AF_UNIX : AF_INET;
  // TCP does not apply to local sockets, so they take protocol 0. Winsock needs the overlapped
  // attribute for the limits of SetTimeouts to work properly, and the other flag keeps child
  // processes from inheriting the socket.
  const SOCKET socket = WSASocketW(domain, SOCK_STREAM, family == TSocketFamily::Local ? 0 : IPPROTO_TCP, nullptr, 0,
                                   WSA_FLAG_OVERLAPPED | WSA_FLAG_NO_HANDLE_INHERIT);
  if (socket == INVALID_SOCKET) return LastSocketErrno();
  handle_ = static_cast<TNative>(socket);
  return 0;
}

// Takes ownership of the handle. It must not be the one already held, since that is closed first.
void TStreamSocket::Adopt(TNative handle) {
  Close();
  handle_ = handle;
}

void TStreamSocket::Close() {
  if (handle_ == kNoHandle) return;
  // The handle is cleared before the socket is closed, so handle_ never names a closed socket,
  // whose value the system may give to a new one.
  const SOCKET socket = Socket(std::exchange(handle_, kNoHandle));
  timeoutMs_ = 0;
  closesocket(socket);
}

// Windows' SO_REUSEADDR means more than POSIX's: it lets a bind take a port another socket is
// bound to and listening on. An address lingering from an earlier connection is free for a
// new bind there without it, so nothing is set.
int TStreamSocket::SetReuseAddress(bool) { return 0; }

int TStreamSocket::SetNoDelay(bool noDelay) { return SetOption(Socket(handle_), IPPROTO_TCP, TCP_NODELAY, noDelay); }

int TStreamSocket::Bind(const TSocketAddress& address) {
  return bind(Socket(handle_), SystemAddress(address), static_cast<int>(address.Size())) == 0 ? 0 : LastSocketErrno();
}

int TStreamSocket::Connect(const TSocketAddress& address) {
  return connect(Socket(handle_), SystemAddress(address), static_cast<int>(address.Size())) == 0 ? 0
                                                                                                 : LastSocketErrno();
}

// Returns 0 when connected at once, with the socket blocking again. EINPROGRESS means that
// AwaitConnect must follow; until it succeeds the socket stays non-blocking.
int TStreamSocket::StartConnect(const TSocketAddress& address) {
  const SOCKET socket = Socket(handle_);
  if (int error = SetBlocking(socket, false)) return error;
  if (connect(socket, SystemAddress(address), static_cast<int>(address.Size())) != 0) {
    const int error = WSAGetLastError();
    // Winsock reports a connect under way as WSAEWOULDBLOCK, where POSIX uses EINPROGRESS.
    return error == WSAEWOULDBLOCK ? EINPROGRESS : ErrnoOfSocketError(error);
  }
  return SetBlocking(socket, true);
}

// EINPROGRESS means the time ran out with the connect still pending, so the call can be repeated.
// A negative timeout waits without limit.
int TStreamSocket::AwaitConnect(int timeoutMs) {
  // select, not WSAPoll: WSAPoll of older Windows versions misses a refused connect.
  const SOCKET socket = Socket(handle_);
  fd_set writable, failed;
  FD_ZERO(&writable);
  FD_ZERO(&failed);
  FD_SET(socket, &writable);
  FD_SET(socket, &failed);
  // Split into seconds and microseconds: 1500 ms becomes 1 and 500000.
  timeval limit{timeoutMs / 1000, (timeoutMs % 1000) * 1000};
  // Winsock ignores the first argument. It reports a finished connect in the write set and a
  // failed one in the except set, so both are watched.
  const int ready = select(0, nullptr, &writable, &failed, timeoutMs < 0 ? nullptr : &limit);
  if (ready == SOCKET_ERROR) return LastSocketErrno();
  if (ready == 0) return EINPROGRESS;
  if (FD_ISSET(socket, &failed)) {
    int error = 0;
    int size = sizeof error;
    if (getsockopt(socket, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error), &size) != 0) return LastSocketErrno();
    // The except set already proves the failure, so an empty SO_ERROR must not be returned as 0,
    // which would mean connected.
    return ErrnoOfSocketError(error != 0 ? error : WSAECONNREFUSED);
  }
  return SetBlocking(socket, true);
}

TSocketWait TStreamSocket::WaitReadable(int timeoutMs) {
  WSAPOLLFD waiting{Socket(handle_), POLLRDNORM, 0};
  const int ready = WSAPoll(&waiting, 1, timeoutMs);
  if (ready == SOCKET_ERROR) return {.error = LastSocketErrno()};
  // A closed or broken connection also counts as ready; the next Receive tells which it is.
  return {.ready = ready > 0};
}

TSocketTransfer TStreamSocket::Receive(char* buffer, size_t size) {
  return Transferred(recv(Socket(handle_), buffer, Clamp(size), 0), timeoutMs_ > 0);
}

TSocketTransfer TStreamSocket::Send(const char* data, size_t size) {
  // Windows raises no signal for a closed peer; it reports a connection shut or reset.
  TSocketTransfer sent = Transferred(send(Socket(handle_), data, Clamp(size), 0), timeoutMs_ > 0);
  // Sending after a shutdown gives EPIPE on POSIX, so callers can test for one value.
  if (sent.error == kErrnoShutDown) sent.error = EPIPE;
  return sent;
}

// Sets the same limit for receiving and sending. Zero means no limit to Winsock, and Transferred
// then reports no EAGAIN for a timeout.
int TStreamSocket::SetTimeouts(int timeoutMs) {
  const SOCKET socket = Socket(handle_);
  const DWORD limit = static_cast<DWORD>(timeoutMs);
  if (int error = SetOption(socket, SOL_SOCKET, SO_RCVTIMEO, limit)) return error;
  if (int error = SetOption(socket, SOL_SOCKET, SO_SNDTIMEO, limit)) return error;
  // Recorded only when both options are set, and reset by Close(), since the limit belongs to the
  // socket and not to the object.
  timeoutMs_ = timeoutMs;
  return 0;
}

void TStreamSocket::Shutdown() {
  // Read once, so that the check and both calls below use the same handle. The socket stays open
  // and owned; Close() still has to release it.
  const TNative handle = handle_;
  if (handle == kNoHandle) return;
  shutdown(Socket(handle), SD_BOTH);
  // A receive already blocked in another thread may outlast the shutdown on Windows; cancelling
  // the socket's pending I/O ends it.
  CancelIoEx(reinterpret_cast<HANDLE>(Socket(handle)), nullptr);
}

std::optional<TSocketAddress> TStreamSocket::LocalAddress() const { return AddressOf(Socket(handle_), getsockname); }

// Empty when the socket is not connected.
std::optional<TSocketAddress> TStreamSocket::PeerAddress() const { return AddressOf(Socket(handle_), getpeername); }

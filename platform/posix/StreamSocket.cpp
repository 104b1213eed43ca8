/*
 * Owns one stream socket descriptor and wraps the system calls on it, reporting failures as errno
 * values. Open and Adopt give the object its descriptor and close an earlier one, and a move
 * empties its source so that two objects do not close the same descriptor. A connection is made
 * either by Connect, which blocks, or by StartConnect followed by AwaitConnect for as long as the
 * result is EINPROGRESS. The second way switches the socket to non-blocking and back to blocking
 * once it is connected.
 */
#include "platform/StreamSocket.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <utility>

#include "platform/posix/SocketWait.h"

namespace {

int Fd(TStreamSocket::TNative handle) { return static_cast<int>(handle); }

const sockaddr* SystemAddress(const TSocketAddress& address) { return static_cast<const sockaddr*>(address.Data()); }

int SetBlocking(int fd, bool blocking) {
  const int flags = fcntl(fd, F_GETFL);
  if (flags < 0 || fcntl(fd, F_SETFL, blocking ? flags & ~O_NONBLOCK : flags | O_NONBLOCK) < 0) return errno;
  return 0;
}

int SetOption(int fd, int level, int name, int value) {
  return setsockopt(fd, level, name, &value, sizeof value) < 0 ? errno : 0;
}

// `query` is getsockname or getpeername, which share a signature. `size` goes in as the room
// available and comes out as the length of the address.
std::optional<TSocketAddress> AddressOf(int fd, int (*query)(int, sockaddr*, socklen_t*)) {
  TSocketAddress address;
  socklen_t size = TSocketAddress::kCapacity;
  if (query(fd, static_cast<sockaddr*>(address.Data()), &size) != 0) return std::nullopt;
  address.SetSize(size);
  return address;
}

// Repeats a call that a signal interrupted before it moved any data. A result of 0 is no error:
// from recv with a non-empty buffer it means the peer has ended its side.
template <typename Call>
TSocketTransfer Transfer(Call call) {
  ssize_t result;
  do {
    result = call();
  } while (result < 0 && errno == EINTR);
  if (result < 0) return {.error = errno};
  return {.bytes = static_cast<size_t>(result)};
}

}  // namespace

TStreamSocket::TStreamSocket(TStreamSocket&& other) noexcept
    : handle_(std::exchange(other.handle_, kNoHandle)), timeoutMs_(other.timeoutMs_) {}

TStreamSocket& TStreamSocket::operator=(TStreamSocket&& other) noexcept {
  if (this != &other) {
    // Closes the descriptor held so far, which would leak otherwise. It must come before the
    // copies, since Close also resets timeoutMs_.
    Close();
    handle_ = std::exchange(other.handle_, kNoHandle);
    timeoutMs_ = other.timeoutMs_;
  }
  return *this;
}

int TStreamSocket::Open(TSocketFamily family) {
  Close();
  const int domain = family == TSocketFamily::IPv6 ? AF_INET6 : family == TSocketFamily::Local ? AF_UNIX : AF_INET;
  // A local socket takes protocol 0, because TCP is no protocol of AF_UNIX and socket() would
  // refuse it.
  const int fd = socket(domain, SOCK_STREAM | SOCK_CLOEXEC, family == TSocketFamily::Local ? 0 : IPPROTO_TCP);
  if (fd < 0) return errno;
  handle_ = fd;
  return 0;
}

void TStreamSocket::Adopt(TNative handle) {
  Close();
  handle_ = handle;
}

void TStreamSocket::Close() {
  if (handle_ == kNoHandle) return;
  // The handle is cleared first, so the object does not keep a number that the system may give to
  // another file once it is closed.
  const int fd = Fd(std::exchange(handle_, kNoHandle));
  timeoutMs_ = 0;
  close(fd);
}

int TStreamSocket::SetReuseAddress(bool reuse) { return SetOption(Fd(handle_), SOL_SOCKET, SO_REUSEADDR, reuse); }

int TStreamSocket::SetNoDelay(bool noDelay) { return SetOption(Fd(handle_), IPPROTO_TCP, TCP_NODELAY, noDelay); }

int TStreamSocket::Bind(const TSocketAddress& address) {
  return bind(Fd(handle_), SystemAddress(address), address.Size()) == 0 ? 0 : errno;
}

int TStreamSocket::Connect(const TSocketAddress& address) {
  return connect(Fd(handle_), SystemAddress(address), address.Size()) == 0 ? 0 : errno;
}

int TStreamSocket::StartConnect(const TSocketAddress& address) {
  if (int error = SetBlocking(Fd(handle_), false)) return error;
  // EINPROGRESS is the usual result here and leaves the socket non-blocking for AwaitConnect. A
  // return of 0 means it connected at once.
  if (connect(Fd(handle_), SystemAddress(address), address.Size()) < 0) return errno;
  return SetBlocking(Fd(handle_), true);
}

int TStreamSocket::AwaitConnect(int timeoutMs) {
  pollfd waiting{Fd(handle_), POLLOUT, 0};
  const int ready = poll(&waiting, 1, timeoutMs);
  // A signal ends this wait early and counts as still connecting, so the caller regains control
  // and can call again.
  if (ready < 0) return errno == EINTR ? EINPROGRESS : errno;
  if (ready == 0) return EINPROGRESS;
  int error = 0;
  socklen_t size = sizeof error;
  // The socket turns writable when connecting fails as well; SO_ERROR tells the two apart.
  if (getsockopt(Fd(handle_), SOL_SOCKET, SO_ERROR, &error, &size) < 0) return errno;
  if (error != 0) return error;
  return SetBlocking(Fd(handle_), true);
}

TSocketWait TStreamSocket::WaitReadable(int timeoutMs) {
  pollfd waiting{Fd(handle_), POLLIN, 0};
  const int ready = PollResumed(&waiting, 1, timeoutMs);
  if (ready < 0) return {.error = errno};
  return {.ready = ready > 0};
}

TSocketTransfer TStreamSocket::Receive(char* buffer, size_t size) {
  return Transfer([&] { return recv(Fd(handle_), buffer, size, 0); });
}

TSocketTransfer TStreamSocket::Send(const char* data, size_t size) {
  // MSG_NOSIGNAL turns a write to a closed connection into an EPIPE error instead of a SIGPIPE
  // that would end the process. Fewer bytes than asked may be sent, so the caller must go by the
  // returned count.
  return Transfer([&] { return send(Fd(handle_), data, size, MSG_NOSIGNAL); });
}

int TStreamSocket::SetTimeouts(int timeoutMs) {
  // 1500 ms becomes 1 s and 500000 µs. A value of 0 means no limit to the system.
  const timeval limit{timeoutMs / 1000, (timeoutMs % 1000) * 1000};
  if (setsockopt(Fd(handle_), SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit) < 0 ||
      setsockopt(Fd(handle_), SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit) < 0)
    return errno;
  timeoutMs_ = timeoutMs;
  return 0;
}

// Ends both directions but keeps the descriptor, so a blocked receive returns while the number
// stays reserved until Close.
void TStreamSocket::Shutdown() {
  const TNative handle = handle_;
  if (handle != kNoHandle) shutdown(Fd(handle), SHUT_RDWR);
}

std::optional<TSocketAddress> TStreamSocket::LocalAddress() const { return AddressOf(Fd(handle_), getsockname); }

std::optional<TSocketAddress> TStreamSocket::PeerAddress() const { return AddressOf(Fd(handle_), getpeername); }

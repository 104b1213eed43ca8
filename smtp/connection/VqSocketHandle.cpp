#include "smtp/connection/VqSocketHandle.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>

#include "platform/ScopeGuard.h"
#include "smtp/connection/VqSocketError.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int ConnectPollStepMs = 125;

// An address and port as a socket address of the family; an empty address is "any".
socklen_t MakeAddress(TVqIPVersion ipVersion, const std::string& address, uint16_t port, sockaddr_storage& out) {
  out = {};
  if (ipVersion == Vq_IPv6) {
    auto& in6 = reinterpret_cast<sockaddr_in6&>(out);
    in6.sin6_family = AF_INET6;
    in6.sin6_port = htons(port);
    in6.sin6_addr = in6addr_any;
    if (!address.empty() && inet_pton(AF_INET6, address.c_str(), &in6.sin6_addr) != 1) VqRaiseSocketError(10049);
    return sizeof(sockaddr_in6);
  }
  auto& in4 = reinterpret_cast<sockaddr_in&>(out);
  in4.sin_family = AF_INET;
  in4.sin_port = htons(port);
  in4.sin_addr.s_addr = htonl(INADDR_ANY);
  if (!address.empty() && inet_pton(AF_INET, address.c_str(), &in4.sin_addr) != 1) VqRaiseSocketError(10049);
  return sizeof(sockaddr_in);
}

void SplitAddress(const sockaddr_storage& address, std::string& ip, uint16_t& port) {
  char text[INET6_ADDRSTRLEN] = {};
  if (address.ss_family == AF_INET6) {
    auto& in6 = reinterpret_cast<const sockaddr_in6&>(address);
    inet_ntop(AF_INET6, &in6.sin6_addr, text, sizeof text);
    port = ntohs(in6.sin6_port);
  } else {
    auto& in4 = reinterpret_cast<const sockaddr_in&>(address);
    inet_ntop(AF_INET, &in4.sin_addr, text, sizeof text);
    port = ntohs(in4.sin_port);
  }
  ip = text;
}

void SetBlocking(int handle, bool blocking) {
  int flags = fcntl(handle, F_GETFL);
  if (flags < 0 || fcntl(handle, F_SETFL, blocking ? flags & ~O_NONBLOCK : flags | O_NONBLOCK) < 0)
    VqRaiseOSError(errno);
}

}  // namespace

void TVqSocketHandle::AllocateSocket(TVqIPVersion ipVersion) {
  CloseSocket();
  ipVersion_ = ipVersion;
  handle_ = socket(ipVersion == Vq_IPv6 ? AF_INET6 : AF_INET, SOCK_STREAM | SOCK_CLOEXEC, IPPROTO_TCP);
  if (handle_ < 0) VqRaiseOSError(errno);
  useNagle_ = true;
}

void TVqSocketHandle::Bind(const std::string& ip, uint16_t port, uint16_t portMin, uint16_t portMax,
                           TVqReuseSocket reuse) {
  int on = reuse == rsTrue ? 1 : 0;
  if (setsockopt(handle_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) < 0) VqRaiseOSError(errno);
  bool bound = false;
  if (port == 0 && portMin > 0 && portMax >= portMin) {
    for (unsigned candidate = portMin; !bound && candidate <= portMax; ++candidate)
      bound = TryBind(ip, static_cast<uint16_t>(candidate));
  } else {
    bound = TryBind(ip, port);
  }
  if (!bound) throw EVqCouldNotBindSocket("Could not bind socket. Address and port are already in use.");
  ReadAddresses();
}

bool TVqSocketHandle::TryBind(const std::string& ip, uint16_t port) {
  sockaddr_storage address;
  socklen_t length = MakeAddress(ipVersion_, ip, port, address);
  return bind(handle_, reinterpret_cast<sockaddr*>(&address), length) == 0;
}

void TVqSocketHandle::SetUseNagle(bool useNagle) {
  if (useNagle == useNagle_) return;
  int noDelay = useNagle ? 0 : 1;
  if (setsockopt(handle_, IPPROTO_TCP, TCP_NODELAY, &noDelay, sizeof noDelay) < 0) VqRaiseOSError(errno);
  useNagle_ = useNagle;
}

void TVqSocketHandle::Connect(const std::string& address, uint16_t port, int timeoutMs) {
  sockaddr_storage peer;
  socklen_t length = MakeAddress(ipVersion_, address, port, peer);
  {
    TScopeFailureGuard closeOnFailure([this] { CloseSocket(); });  // a failed connect leaves no half-open socket behind
    if (timeoutMs == 0) {
      if (connect(handle_, reinterpret_cast<sockaddr*>(&peer), length) < 0) VqRaiseOSError(errno);
    } else {
      // A blocking connect cannot be abandoned from outside, so the wait is ours.
      SetBlocking(handle_, false);
      if (connect(handle_, reinterpret_cast<sockaddr*>(&peer), length) < 0) {
        if (errno != EINPROGRESS) VqRaiseOSError(errno);
        WaitForConnect(timeoutMs);
      }
      SetBlocking(handle_, true);
    }
  }
  ReadAddresses();
}

void TVqSocketHandle::WaitForConnect(int timeoutMs) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    int stepMs = ConnectPollStepMs;
    if (timeoutMs > 0) {
      auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
      if (left <= 0) throw EVqConnectTimeout("Connect timed out.");
      stepMs = static_cast<int>(std::min<long long>(stepMs, left));
    }
    pollfd waiting{handle_, POLLOUT, 0};
    int ready = poll(&waiting, 1, stepMs);
    if (ready < 0 && errno != EINTR) VqRaiseOSError(errno);
    if (ready > 0) break;
  }
  int error = 0;
  socklen_t size = sizeof error;
  if (getsockopt(handle_, SOL_SOCKET, SO_ERROR, &error, &size) < 0) VqRaiseOSError(errno);
  if (error != 0) VqRaiseOSError(error);
}

bool TVqSocketHandle::Readable(int timeoutMs) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    pollfd waiting{handle_, POLLIN, 0};
    int ready = poll(&waiting, 1, timeoutMs);
    if (ready >= 0) return ready > 0;
    if (errno != EINTR) VqRaiseOSError(errno);
    if (timeoutMs > 0) {
      auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
      timeoutMs = static_cast<int>(std::max<long long>(left, 0));
    }
  }
}

ssize_t TVqSocketHandle::Receive(void* buffer, size_t count) {
  ssize_t result;
  do {
    result = recv(handle_, buffer, count, 0);
  } while (result < 0 && errno == EINTR);
  return result;
}

ssize_t TVqSocketHandle::Send(const void* buffer, size_t count) {
  ssize_t result;
  do {
    result = send(handle_, buffer, count, MSG_NOSIGNAL);
  } while (result < 0 && errno == EINTR);
  return result;
}

void TVqSocketHandle::SetTimeouts(int timeoutMs) {
  timeval limit{timeoutMs / 1000, (timeoutMs % 1000) * 1000};
  if (setsockopt(handle_, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit) < 0 ||
      setsockopt(handle_, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit) < 0)
    VqRaiseOSError(errno);
}

void TVqSocketHandle::CloseSocket() {
  if (handle_ < 0) return;
  int handle = handle_;
  handle_ = -1;
  close(handle);
}

void TVqSocketHandle::ReadAddresses() {
  sockaddr_storage address{};
  socklen_t length = sizeof address;
  if (getsockname(handle_, reinterpret_cast<sockaddr*>(&address), &length) == 0) SplitAddress(address, ip_, port_);
  length = sizeof address;
  if (getpeername(handle_, reinterpret_cast<sockaddr*>(&address), &length) == 0)
    SplitAddress(address, peerIP_, peerPort_);
}

void TVqSocketHandle::Shutdown() {
  if (handle_ >= 0) ::shutdown(handle_, SHUT_RDWR);
}

/*
 * Takes one TCP socket from allocation through optional binding and connecting to raw transfer.
 * AllocateSocket comes first, because it opens the socket and fixes the family in which Bind and
 * Connect read their addresses; both then record the resulting end points. Set-up failures leave
 * as exceptions, whereas Receive and Send return -1 and keep the errno value for LastError.
 */
#include "smtp/connection/VqSocketHandle.h"

#include <algorithm>
#include <cerrno>
#include <chrono>

#include "platform/ScopeGuard.h"
#include "smtp/connection/VqResolveHost.h"
#include "smtp/connection/VqSocketError.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int ConnectPollStepMs = 125;

// An address and port of the family; an empty address is "any", one that is no literal
// address of the family "Cannot assign requested address.".
TSocketAddress MakeAddress(TVqIPVersion ipVersion, const std::string& address, uint16_t port) {
  if (address.empty()) return TSocketAddress::Any(VqSocketFamily(ipVersion), port);
  std::optional<TSocketAddress> literal = TSocketAddress::FromLiteral(VqSocketFamily(ipVersion), address, port);
  if (!literal) VqRaiseSocketError(10049);
  return *literal;
}

void Check(int errnum) {
  if (errnum != 0) VqRaiseOSError(errnum);
}

}  // namespace

void TVqSocketHandle::AllocateSocket(TVqIPVersion ipVersion) {
  socket_.Close();
  ipVersion_ = ipVersion;
  Check(socket_.Open(VqSocketFamily(ipVersion)));
  // A fresh socket starts with Nagle's algorithm on. Without this reset SetUseNagle(false) would
  // do nothing on a second socket if the first one had it switched off.
  useNagle_ = true;
}

void TVqSocketHandle::Bind(const std::string& ip, uint16_t port, uint16_t portMin, uint16_t portMax,
                           TVqReuseSocket reuse) {
  Check(socket_.SetReuseAddress(reuse == rsTrue));
  bool bound = false;
  if (port == 0 && portMin > 0 && portMax >= portMin) {
    // The counter is wider than a port: with portMax 65535 a uint16_t would wrap to 0 and pass the
    // limit check again.
    for (unsigned candidate = portMin; !bound && candidate <= portMax; ++candidate)
      bound = TryBind(ip, static_cast<uint16_t>(candidate));
  } else {
    bound = TryBind(ip, port);
  }
  if (!bound) throw EVqCouldNotBindSocket("Could not bind socket. Address and port are already in use.");
  ReadAddresses();
}

bool TVqSocketHandle::TryBind(const std::string& ip, uint16_t port) {
  // A failed bind only moves the search on to the next port of the range, but an ip that is no
  // literal address raises 10049 at once from MakeAddress.
  return socket_.Bind(MakeAddress(ipVersion_, ip, port)) == 0;
}

void TVqSocketHandle::SetUseNagle(bool useNagle) {
  if (useNagle == useNagle_) return;
  Check(socket_.SetNoDelay(!useNagle));
  useNagle_ = useNagle;
}

void TVqSocketHandle::Connect(const std::string& address, uint16_t port, int timeoutMs) {
  // Built ahead of the guard, so a malformed address raises while the allocated socket stays open.
  const TSocketAddress peer = MakeAddress(ipVersion_, address, port);
  {
    TScopeFailureGuard closeOnFailure([this] { CloseSocket(); });  // a failed connect leaves no half-open socket behind
    if (timeoutMs == 0) {
      Check(socket_.Connect(peer));
    } else {
      // A blocking connect cannot be abandoned from outside, so the wait is ours.
      const int started = socket_.StartConnect(peer);
      if (started == EINPROGRESS)
        WaitForConnect(timeoutMs);
      else
        Check(started);
    }
  }
  ReadAddresses();
}

void TVqSocketHandle::WaitForConnect(int timeoutMs) {
  // For -1 this deadline is already past, but the loop does not consult it.
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    int stepMs = ConnectPollStepMs;
    if (timeoutMs > 0) {
      // Rounding up keeps a last fraction of a millisecond from counting as expired. With
      // timeoutMs 300 the waits are about 125, 125 and 50 ms, then the time-out is raised.
      auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
      if (left <= 0) throw EVqConnectTimeout("Connect timed out.");
      stepMs = static_cast<int>(std::min<long long>(stepMs, left));
    }
    const int result = socket_.AwaitConnect(stepMs);
    if (result != EINPROGRESS) {
      Check(result);
      return;
    }
  }
}

bool TVqSocketHandle::Readable(int timeoutMs) {
  const TSocketWait wait = socket_.WaitReadable(timeoutMs);
  Check(wait.error);
  return wait.ready;
}

long TVqSocketHandle::Transferred(const TSocketTransfer& transfer) {
  if (transfer.error == 0) return static_cast<long>(transfer.bytes);
  // Written on failure only, so the value is meaningful just after a -1.
  lastError_ = transfer.error;
  return -1;
}

long TVqSocketHandle::Receive(void* buffer, size_t count) {
  return Transferred(socket_.Receive(static_cast<char*>(buffer), count));
}

long TVqSocketHandle::Send(const void* buffer, size_t count) {
  return Transferred(socket_.Send(static_cast<const char*>(buffer), count));
}

void TVqSocketHandle::SetTimeouts(int timeoutMs) { Check(socket_.SetTimeouts(timeoutMs)); }

void TVqSocketHandle::ReadAddresses() {
  if (const std::optional<TSocketAddress> local = socket_.LocalAddress()) {
    ip_ = local->IP();
    port_ = local->Port();
  }
  if (const std::optional<TSocketAddress> peer = socket_.PeerAddress()) {
    peerIP_ = peer->IP();
    peerPort_ = peer->Port();
  }
}

/*
 * Listens on an IPv4 loopback port and waits for new connections, data on existing ones and a
 * wake-up in a single WSAPoll call. The wake-up socket lives from constructor to destructor, while
 * Open and Close replace only the listening socket, so a wake-up already sent outlasts a reopen.
 * Wait only reports what is ready; Accept then takes the new connection.
 */
#include "platform/LoopbackListener.h"

#include <winsock2.h>

#include <algorithm>
#include <climits>

#include "platform/win32/Winsock.h"

// Windows has no pipe that a socket wait can watch. The wake-up is a datagram socket on the
// loopback that Wake() sends a datagram to: it stays readable, since nobody reads it.
struct TLoopbackListener::TState {
  TStreamSocket socket;
  SOCKET wake = INVALID_SOCKET;
  sockaddr_in wakeAddress{};
};

TLoopbackListener::TLoopbackListener() : state_(std::make_unique<TState>()) {
  // A failure here is not reported: wake stays INVALID_SOCKET and Wait works without a wake-up.
  if (StartWinsock() != 0) return;
  const SOCKET wake = WSASocketW(AF_INET, SOCK_DGRAM, IPPROTO_UDP, nullptr, 0, WSA_FLAG_NO_HANDLE_INHERIT);
  if (wake == INVALID_SOCKET) return;
  const TSocketAddress loopback = TSocketAddress::Loopback(0);
  sockaddr_in bound{};
  int size = sizeof bound;
  u_long nonBlocking = 1;  // a full queue drops a datagram instead of holding Wake()
  // Port 0 lets the system choose, so getsockname is needed to learn the address Wake() sends to.
  if (bind(wake, static_cast<const sockaddr*>(loopback.Data()), static_cast<int>(loopback.Size())) != 0 ||
      getsockname(wake, reinterpret_cast<sockaddr*>(&bound), &size) != 0 ||
      ioctlsocket(wake, FIONBIO, &nonBlocking) != 0) {
    closesocket(wake);
    return;
  }
  state_->wake = wake;
  state_->wakeAddress = bound;
}

TLoopbackListener::~TLoopbackListener() {
  if (state_->wake != INVALID_SOCKET) closesocket(state_->wake);
}

int TLoopbackListener::Open(int backlog) {
  Close();
  TStreamSocket& socket = state_->socket;
  if (int error = socket.Open(TSocketFamily::IPv4)) return error;
  if (int error = socket.Bind(TSocketAddress::Loopback(0))) return error;  // a free port, chosen by the system
  if (listen(static_cast<SOCKET>(socket.NativeHandle()), backlog) != 0) return LastSocketErrno();
  const std::optional<TSocketAddress> bound = socket.LocalAddress();
  if (!bound) return LastSocketErrno();
  // Set last, so port_ stays 0 after Close() whenever a step above fails.
  port_ = bound->Port();
  return 0;
}

bool TLoopbackListener::IsOpen() const { return state_->socket.IsOpen(); }

void TLoopbackListener::Close() {
  state_->socket.Close();
  port_ = 0;
}

TListenerEvents TLoopbackListener::Wait(const std::vector<const TStreamSocket*>& connections,
                                        std::chrono::steady_clock::time_point until) {
  // WSAPoll ignores entries whose socket is INVALID_SOCKET (a wake-up that could not be made).
  std::vector<WSAPOLLFD> entries = {{static_cast<SOCKET>(state_->socket.NativeHandle()), POLLRDNORM, 0},
                                    {state_->wake, POLLRDNORM, 0}};
  for (const TStreamSocket* connection : connections)
    entries.push_back({static_cast<SOCKET>(connection->NativeHandle()), POLLRDNORM, 0});
  const auto left =
      std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now()).count();
  TListenerEvents events;
  events.readable.resize(connections.size());
  // A deadline already past polls once without waiting, and a very distant one is cut to INT_MAX
  // milliseconds, so Wait can return before it. Timeout and error look the same: no event set,
  // with readable already sized to the connections.
  if (WSAPoll(entries.data(), static_cast<ULONG>(entries.size()),
              static_cast<int>(std::clamp<long long>(left, 0, INT_MAX))) <= 0)
    return events;
  events.incoming = entries[0].revents != 0;
  events.woken = entries[1].revents != 0;
  // Any revents bit counts, hang-ups and errors included, so that the next receive finds out about
  // a lost connection.
  for (size_t i = 0; i < connections.size(); ++i) events.readable[i] = entries[i + 2].revents != 0;
  return events;
}

int TLoopbackListener::Accept(TStreamSocket& connection) {
  const SOCKET accepted = accept(static_cast<SOCKET>(state_->socket.NativeHandle()), nullptr, nullptr);
  if (accepted == INVALID_SOCKET) return LastSocketErrno();
  // Keeps child processes from inheriting the connection and holding it open.
  SetHandleInformation(reinterpret_cast<HANDLE>(accepted), HANDLE_FLAG_INHERIT, 0);
  connection.Adopt(static_cast<TStreamSocket::TNative>(accepted));
  return 0;
}

void TLoopbackListener::Wake() {
  const char one = 1;
  // The result can be ignored: if the queue is full, earlier datagrams already keep the socket
  // readable.
  sendto(state_->wake, &one, sizeof one, 0, reinterpret_cast<const sockaddr*>(&state_->wakeAddress),
         sizeof state_->wakeAddress);
}

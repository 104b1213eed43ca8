/*
 * Listens on a loopback port and lets one thread wait for new connections, incoming data and a
 * wake-up all at once. Open binds and listens, Wait polls the listening socket, the wake pipe and
 * the caller's connections, and Accept takes a connection that Wait announced. Wake may be called
 * from another thread to end a Wait early.
 */
#include "platform/LoopbackListener.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>

#include "platform/posix/SocketWait.h"

// The wake-up is a pipe whose reading end stays readable once a byte was written into it.
struct TLoopbackListener::TState {
  TStreamSocket socket;
  int wakeRead = -1;
  int wakeWrite = -1;
};

TLoopbackListener::TLoopbackListener() : state_(std::make_unique<TState>()) {
  int ends[2];
  // Non-blocking, so that Wake cannot hang on a full pipe. If the pipe cannot be made, both ends
  // stay -1; poll skips the negative entry and Wait still works, but without a wake-up.
  if (pipe2(ends, O_CLOEXEC | O_NONBLOCK) == 0) {
    state_->wakeRead = ends[0];
    state_->wakeWrite = ends[1];
  }
}

TLoopbackListener::~TLoopbackListener() {
  if (state_->wakeRead >= 0) close(state_->wakeRead);
  if (state_->wakeWrite >= 0) close(state_->wakeWrite);
}

int TLoopbackListener::Open(int backlog) {
  Close();
  TStreamSocket& socket = state_->socket;
  if (int error = socket.Open(TSocketFamily::IPv4)) return error;
  if (int error = socket.Bind(TSocketAddress::Loopback(0))) return error;  // a free port, chosen by the system
  if (listen(static_cast<int>(socket.NativeHandle()), backlog) != 0) return errno;
  // Port 0 was asked for, so the real number is known only from the bound socket.
  const std::optional<TSocketAddress> bound = socket.LocalAddress();
  if (!bound) return errno;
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
  // The order matters: entry 0 is the listener, entry 1 the wake pipe, and connection i sits at i
  // + 2.
  std::vector<pollfd> entries = {{static_cast<int>(state_->socket.NativeHandle()), POLLIN, 0},
                                 {state_->wakeRead, POLLIN, 0}};
  for (const TStreamSocket* connection : connections)
    entries.push_back({static_cast<int>(connection->NativeHandle()), POLLIN, 0});
  const auto left =
      std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now()).count();
  TListenerEvents events;
  events.readable.resize(connections.size());
  // A deadline already past clamps to 0, which looks once without waiting; a very distant one is
  // cut to what poll's int can hold. On a timeout or error the events stay all false.
  if (PollResumed(entries.data(), entries.size(), static_cast<int>(std::clamp<long long>(left, 0, INT_MAX))) <= 0)
    return events;
  events.incoming = entries[0].revents != 0;
  events.woken = entries[1].revents != 0;
  // Any revents bit counts, hang-ups and errors included, so the caller learns of them from its
  // next read.
  for (size_t i = 0; i < connections.size(); ++i) events.readable[i] = entries[i + 2].revents != 0;
  return events;
}

int TLoopbackListener::Accept(TStreamSocket& connection) {
  const int fd = accept4(static_cast<int>(state_->socket.NativeHandle()), nullptr, nullptr, SOCK_CLOEXEC);
  if (fd < 0) return errno;
  // The connection takes over the descriptor.
  connection.Adopt(fd);
  return 0;
}

void TLoopbackListener::Wake() {
  // Nothing here reads the byte back, so once woken, each later Wait returns at once with woken
  // set.
  const char one = 1;
  (void)!write(state_->wakeWrite, &one, sizeof one);
}

/*
 * Sets a deadline before the first poll and, after an interruption, cuts the timeout to what
 * remains, so repeated signals cannot stretch the wait.
 */
#include "platform/posix/SocketWait.h"

#include <algorithm>
#include <cerrno>
#include <chrono>

int PollResumed(pollfd* entries, nfds_t count, int timeoutMs) {
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    const int ready = poll(entries, count, timeoutMs);
    if (ready >= 0 || errno != EINTR) return ready;
    if (timeoutMs > 0) {
      // Rounded up so that 0.4 ms left waits 1 ms instead of spinning at 0. A negative rest
      // becomes 0, as poll would take it for no limit.
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
      timeoutMs = static_cast<int>(std::max<long long>(left, 0));
    }
  }
}

/*
 * Records the first SIGINT or SIGTERM, so that the program can ask TerminationRequested and wind
 * down in its own time. A second one ends the process.
 */
#include "platform/TerminationSignal.h"

#include <signal.h>

#include <atomic>

namespace {

std::atomic<int> receivedSignal{0};
static_assert(std::atomic<int>::is_always_lock_free, "read and written from a signal handler");

void OnTerminationSignal(int signal) {
  int none = 0;
  // Stores the signal only while the value is still 0, so the name reported later is that of the
  // first.
  if (receivedSignal.compare_exchange_strong(none, signal)) return;
  // The second signal: the default action ends the program.
  ::signal(signal, SIG_DFL);
  ::raise(signal);
}

}  // namespace

void CatchTerminationSignals() {
  struct sigaction action = {};
  action.sa_handler = OnTerminationSignal;
  // Lets an interrupted read or write resume instead of failing with EINTR.
  action.sa_flags = SA_RESTART;
  sigemptyset(&action.sa_mask);
  for (int signal : {SIGINT, SIGTERM}) ::sigaction(signal, &action, nullptr);
}

bool TerminationRequested() { return receivedSignal.load() != 0; }

std::string TerminationSignalName() {
  switch (receivedSignal.load()) {
    case SIGINT: return "SIGINT";
    case SIGTERM: return "SIGTERM";
    default: return {};
  }
}

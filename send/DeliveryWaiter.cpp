#include "send/DeliveryWaiter.h"

#include <algorithm>
#include <thread>

#include "platform/TerminationSignal.h"
#include "platform/UserInterface.h"

bool TUserWaiter::Cancelled() const { return cancelled_ || TerminationRequested(); }

namespace {

// Short enough to notice a cancel at once, long enough never to spin.
constexpr auto kStep = std::chrono::milliseconds(100);

}  // namespace

bool TConnectionWaiter::WaitUntil(Clock::time_point when) {
  while (!Cancelled()) {
    const Clock::time_point now = Clock::now();
    if (now >= when) break;
    std::this_thread::sleep_until(std::min(when, now + kStep));
  }
  return !Cancelled();
}

bool TUserWaiter::WaitUntil(Clock::time_point when) {
  // The cancel comes through the window messages of this thread.
  while (!Cancelled()) {
    UserInterface().ProcessMessages();
    const Clock::time_point now = Clock::now();
    if (Cancelled() || now >= when) break;
    std::this_thread::sleep_until(std::min(when, now + kStep));
  }
  return !Cancelled();
}

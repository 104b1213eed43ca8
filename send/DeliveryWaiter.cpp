#include "send/DeliveryWaiter.h"

#include <algorithm>
#include <thread>

#include "platform/TerminationSignal.h"
#include "platform/UserInterface.h"

bool TUserWaiter::Cancelled() const { return cancelled_ || TerminationRequested(); }

bool TUserWaiter::WaitUntil(Clock::time_point when) {
  // The cancel comes through the window messages of this thread, so the wait sleeps in
  // steps short enough to notice it and never spins.
  constexpr auto kStep = std::chrono::milliseconds(100);
  while (!Cancelled()) {
    UserInterface().ProcessMessages();
    const Clock::time_point now = Clock::now();
    if (Cancelled() || now >= when) break;
    std::this_thread::sleep_until(std::min(when, now + kStep));
  }
  return !Cancelled();
}

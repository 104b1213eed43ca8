#pragma once
// The clock of a per-recipient run and its waits (rate limit, pause before a retry). The
// real one sleeps in short steps while the windows stay responsive and ends the wait
// early when the user cancels or a termination signal comes; tests put in one that only records the waits.
#include <atomic>
#include <chrono>

class TDeliveryWaiter {
 public:
  using Clock = std::chrono::steady_clock;
  virtual ~TDeliveryWaiter() = default;
  virtual Clock::time_point Now() = 0;
  // False when the run was cancelled before the time came.
  virtual bool WaitUntil(Clock::time_point when) = 0;
  virtual void Cancel() = 0;
  virtual bool Cancelled() const = 0;
};

class TUserWaiter : public TDeliveryWaiter {
 public:
  Clock::time_point Now() override { return Clock::now(); }
  bool WaitUntil(Clock::time_point when) override;
  void Cancel() override { cancelled_ = true; }
  // Cancelled by the user, or asked to end by SIGINT or SIGTERM.
  bool Cancelled() const override;

 private:
  std::atomic<bool> cancelled_ = false;
};

// The waits of one connection of a parallel run, on a thread of its own: it sleeps without
// touching the windows (the run's own thread serves them) and shares the cancel of the run.
class TConnectionWaiter : public TDeliveryWaiter {
 public:
  explicit TConnectionWaiter(TDeliveryWaiter& run) : run_(run) {}
  Clock::time_point Now() override { return run_.Now(); }
  bool WaitUntil(Clock::time_point when) override;
  void Cancel() override { run_.Cancel(); }
  bool Cancelled() const override { return run_.Cancelled(); }

 private:
  TDeliveryWaiter& run_;
};

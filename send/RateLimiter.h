#pragma once
// Spreads mails evenly over the minute: with N mails per minute each mail gets its own
// slot 60/N seconds after the previous one. The limiter only plans; waiting is the
// caller's, so that a test can check the planned times without a real clock. One limiter
// serves all connections of a run, so the limit holds for the run as a whole.
#include <chrono>
#include <cstdint>
#include <mutex>

class TRateLimiter {
 public:
  using Clock = std::chrono::steady_clock;

  // 0 or less: no limit, every mail may go at once.
  explicit TRateLimiter(int32_t mailsPerMinute);

  // The time at which the next mail may start when asked at `now`; reserves that slot.
  Clock::time_point Reserve(Clock::time_point now);

 private:
  std::mutex mutex_;
  Clock::duration interval_{};
  Clock::time_point next_{};
  bool started_ = false;
};

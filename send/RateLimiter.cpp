#include "send/RateLimiter.h"

#include <algorithm>

TRateLimiter::TRateLimiter(int32_t mailsPerMinute) {
  if (mailsPerMinute > 0)
    interval_ = std::chrono::duration_cast<Clock::duration>(std::chrono::minutes(1)) / mailsPerMinute;
}

TRateLimiter::Clock::time_point TRateLimiter::Reserve(Clock::time_point now) {
  if (interval_ == Clock::duration::zero()) return now;
  const std::lock_guard lock(mutex_);
  // A mail that comes late does not earn a burst afterwards: the spacing counts from it.
  const Clock::time_point slot = started_ ? std::max(now, next_) : now;
  started_ = true;
  next_ = slot + interval_;
  return slot;
}

/*
 * Judges a retry by result and attempt number, and computes a doubling, capped pause.
 */
#include "send/RetryPolicy.h"

#include <algorithm>

bool TRetryPolicy::MayRetry(TVqMailResult result, int32_t attempt) const {
  if (attempt > retryCount_) return false;
  return result == TVqMailResult::TemporaryFailure || result == TVqMailResult::LostBeforeEnd;
}

std::chrono::seconds TRetryPolicy::PauseAfter(int32_t attempt) const {
  constexpr int64_t kLongest = 3600;
  int64_t pause = std::max<int64_t>(firstPause_, 0);
  // From 60, attempt 3 gives 240; stopping at the cap keeps the doubling from overflowing.
  for (int32_t i = 1; i < attempt && pause < kLongest; ++i) pause *= 2;
  return std::chrono::seconds(std::min(pause, kLongest));
}

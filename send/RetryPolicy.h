#pragma once
// Which failed mail may be tried again, and after what pause. A mail is never sent
// twice: once the final "." may have reached the server only an explicit temporary
// reply to it allows another attempt.
#include <chrono>
#include <cstdint>

#include "smtp/MailTransaction.h"

class TRetryPolicy {
 public:
  TRetryPolicy(int32_t retryCount, int32_t firstPauseSeconds)
      : retryCount_(retryCount), firstPause_(firstPauseSeconds) {}

  // Whether a mail that failed with this result on its attempt number `attempt` (from 1)
  // gets another one.
  bool MayRetry(TVqMailResult result, int32_t attempt) const;
  // The pause before attempt number `attempt` + 1: the first pause, doubled for each
  // further retry, at most one hour.
  std::chrono::seconds PauseAfter(int32_t attempt) const;

 private:
  int32_t retryCount_;
  int32_t firstPause_;
};

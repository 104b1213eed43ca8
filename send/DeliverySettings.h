#pragma once
// How a per-recipient run delivers its mails: connection reuse, command grouping, rate
// limit, retries and the report of failed recipients. The defaults keep one connection per
// mail and no retry, so that a run without these settings behaves as it always did.
#include <cstdint>
#include <string>

struct TDeliverySettings {
  int32_t mailsPerConnection = 1;    // 1: a new connection for every mail
  bool pipelining = false;           // group MAIL, RCPT and DATA when the server announces PIPELINING
  int32_t mailsPerMinute = 0;        // 0: no limit
  int32_t retryCount = 0;            // further attempts after a temporary failure
  int32_t retryPauseSeconds = 30;    // pause before the first retry; doubled for each further one
  std::string failedRecipientsFile;  // empty: no report file

  // Whether any of the settings asks for more than one connection per mail without retry.
  bool Active() const {
    return mailsPerConnection != 1 || pipelining || mailsPerMinute > 0 || retryCount > 0 ||
           !failedRecipientsFile.empty();
  }
};

// The keys of the [SETTINGS] section; a missing or unusable value keeps its default.
TDeliverySettings ReadDeliverySettings(const std::string& iniPath);

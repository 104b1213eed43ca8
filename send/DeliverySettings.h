#pragma once
// How a per-recipient run delivers its mails: connection reuse, command grouping, rate
// limit, retries and the report of failed recipients. The defaults keep one connection per
// mail and no retry, so that a run without these settings behaves as it always did.
#include <cstdint>
#include <string>

// How a per-recipient run meets refusals and stops. A run without any delivery setting keeps
// the rules it always had, those of a single mail; a run with one of them gets the rules
// that fit many mails.
struct TPerRecipientRules {
  bool refusedCopyFailsMail;  // a refused To, CC or BCC fails the mail (else only a refused To)
  bool checkSizeAhead;        // a mail above the server's announced SIZE limit is not begun
  bool reasonWithCode;        // a refusal reads "550 No such user", not the server's text alone
  bool accountsForUntried;    // after a stop, each recipient not yet tried is logged and counted as failed
  bool cancelEndsRun;         // closing the progress window ends the run, not only the mail in progress
  bool reportsSummary;        // the tally goes to the log and to stderr
};

struct TDeliverySettings {
  int32_t mailsPerConnection = 1;    // 1: a new connection for every mail
  bool pipelining = false;           // group MAIL, RCPT and DATA when the server announces PIPELINING
  int32_t mailsPerMinute = 0;        // 0: no limit
  int32_t retryCount = 0;            // further attempts after a temporary failure
  int32_t retryPauseSeconds = 30;    // pause before the first retry; doubled for each further one
  std::string failedRecipientsFile;  // empty: no report file
  int32_t mailsInParallel = 1;       // connections at the same time, each with its own share of the list

  // The most connections a run opens at once: far above any provider's limit per mailbox.
  static constexpr int32_t kMaxMailsInParallel = 100;

  // Whether any of the settings asks for more than one connection per mail without retry.
  bool Active() const {
    return mailsPerConnection != 1 || pipelining || mailsPerMinute > 0 || retryCount > 0 ||
           !failedRecipientsFile.empty() || mailsInParallel != 1;
  }
  TPerRecipientRules Rules() const {
    const bool active = Active();
    return {.refusedCopyFailsMail = !active,
            .checkSizeAhead = active,
            .reasonWithCode = active,
            .accountsForUntried = active,
            .cancelEndsRun = active,
            .reportsSummary = active};
  }
};

// The keys of the [SETTINGS] section; a missing or unusable value keeps its default.
TDeliverySettings ReadDeliverySettings(const std::string& iniPath);

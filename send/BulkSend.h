#pragma once
// A per-recipient run under the delivery settings: connections kept for several mails,
// grouped commands, the rate limit, retries of temporary failures, and the tally of who
// did not get the mail.
#include <functional>
#include <string>

#include "send/DeliverySettings.h"
#include "send/DeliveryWaiter.h"
#include "send/FailedRecipientsReport.h"
#include "send/RateLimiter.h"
#include "send/RecipientSource.h"
#include "send/RunContext.h"
#include "smtp/VqSMTP.h"

// The steps of a single mail that the send run supplies.
struct TBulkMailSteps {
  // Composes the mail for the address (null: the request's To text) with its log lines;
  // false when it cannot be sent (no account).
  std::function<bool(const std::string* address)> compose;
  // Gives the client the account and a fresh TLS handler before a connection is opened.
  std::function<void()> configureConnection;
  std::function<void(const std::string& text)> progress;
  // Logs and shows the error of a mail that is finally not sent.
  std::function<void(const std::string& message)> reportFailure;
  // The mail counts as not sent (the send run's box).
  std::function<void()> notSent;
};

struct TBulkRunResult {
  bool allSent = true;        // every mail went out
  bool stoppedEarly = false;  // the run was stopped while recipients were left untried
};

// What the connections of one run share: the addresses still to be sent, the rate limit of
// the whole run and the tally of who did not get the mail.
struct TBulkShared {
  TRecipientSource& recipients;
  TRateLimiter& limiter;
  TFailedRecipientsReport& report;
};

// Sends one mail per address it takes from shared.recipients, over one connection at a time,
// under run.delivery and its rules; the tally is left in shared.report. Several calls may
// run at once on threads of their own, each with its own client, message, run context copy,
// steps and waiter.
TBulkRunResult RunBulkSend(TVqSMTP& smtp, TVqMessage& message, TBulkShared& shared, TRunContext& run,
                           const TBulkMailSteps& steps, TDeliveryWaiter& waiter);
